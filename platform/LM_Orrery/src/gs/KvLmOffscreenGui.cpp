// KvLmOffscreenGui: an offscreen QGuiApplication started through the toolkit's Qt module.
#include <LM_Orrery/KvLmOffscreenGui.h>

#include "LmQt.h"

KvLmOffscreenGui::KvLmOffscreenGui() {
    if (const LmQt::Functions* f = LmQt::functions(&m_error))
        m_app = f->startOffscreenGui();
}

KvLmOffscreenGui::~KvLmOffscreenGui() {
    if (!m_app)
        return;
    if (const LmQt::Functions* f = LmQt::functions())
        f->endOffscreenGui(m_app);
}
