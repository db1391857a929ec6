// KvLmOffscreenGui: Qt's GUI object for programs without one, started through the toolkit's Qt
// module.
#pragma once

#include <LM_Orrery/LM_OrreryExport.h>

#include <BK_Root/KvString.h>

/// Fonts (text in pictures and PDF pages) need Qt's GUI object. A program that has none, such as
/// a command-line tool, holds one of these while it renders or exports: it starts an offscreen
/// QGuiApplication when the process has no Qt application, and ends it when destroyed. The
/// toolkit's Qt module is loaded for it; when that fails, ok() is false and error() tells why.
class LM_ORRERY_EXPORT KvLmOffscreenGui {
public:
    KvLmOffscreenGui();
    ~KvLmOffscreenGui();
    KvLmOffscreenGui(const KvLmOffscreenGui&) = delete;
    KvLmOffscreenGui& operator=(const KvLmOffscreenGui&) = delete;

    bool ok() const { return m_error.isEmpty(); }
    const KvString& error() const { return m_error; }

private:
    void* m_app = nullptr;
    KvString m_error;
};
