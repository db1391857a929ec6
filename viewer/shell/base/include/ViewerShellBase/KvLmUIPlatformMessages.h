// KvLmUIPlatformMessages: the viewer's message sink for the platform's messages.
#pragma once

#include <ViewerShellBase/ViewerShellBaseExport.h>

#include <BK_Root/KvMessageSink.h>

#include <QString>

/// Installed for its lifetime (the sink before it back after): each message the platform
/// reports, from any thread, is shown on the GUI thread as a notice through the prompts
/// (KvLmUIPrompts::message, in turn with the other prompts), titled "Kestrel Viewer": a warning
/// box for a warning or an error, an information box for a note. A message that arrives once
/// the application has gone is dropped.
class VIEWERSHELLBASE_EXPORT KvLmUIPlatformMessages {
public:
    KvLmUIPlatformMessages();
    ~KvLmUIPlatformMessages();
    KvLmUIPlatformMessages(const KvLmUIPlatformMessages&) = delete;
    KvLmUIPlatformMessages& operator=(const KvLmUIPlatformMessages&) = delete;

    /// Shows one message now, on the calling (GUI) thread.
    static void show(KvMessageLevel level, const QString& text);

private:
    KvMessageSinkScope m_scope;
};
