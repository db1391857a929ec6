// KvDisplayHold: a connection of the viewer's own to the X display for the length of its
// start-up, and the start-up's answer when no display can be reached.
#pragma once

#include <ViewerShell/ViewerShellExport.h>

#include <string>

/// The start-up makes three application objects one after the other, each with a display
/// connection of its own. An X server that resets when its last client leaves (Xvfb's and
/// Xorg's default) does so when the first one closes while nothing else is connected, and
/// drops the next connection that comes during the reset: the start-up then failed with
/// "could not connect to display". Holding one more connection from before the first
/// application object until the last one is up keeps the server from ever seeing the viewer
/// leave. Only local displays (":N", ":N.S", "unix:N") are held; the connection makes no
/// request and takes no event.
class VIEWERSHELL_EXPORT KvDisplayHold {
public:
    /// The exit code of a start whose display cannot be reached.
    static constexpr int kExitNoDisplay = 2;

    KvDisplayHold() = default;
    KvDisplayHold(const KvDisplayHold&) = delete;
    KvDisplayHold& operator=(const KvDisplayHold&) = delete;
    KvDisplayHold(KvDisplayHold&& other) noexcept;
    KvDisplayHold& operator=(KvDisplayHold&& other) noexcept;
    ~KvDisplayHold();

    /// Connects to the local display `display` and completes the X connection setup, with the
    /// MIT-MAGIC-COOKIE-1 that `authorityFile` (an Xauthority file; empty: none) holds for it,
    /// waiting at most `timeoutMs` for the server's answer. A connection the server drops or
    /// refuses while it resets is tried again until the time is up. Not open, with the reason
    /// in *why, for a display that is not local or cannot be reached.
    static KvDisplayHold open(const std::string& display, const std::string& authorityFile,
                              int timeoutMs, std::string* why = nullptr);
    /// The display number of a local display name, or -1.
    static int localDisplayNumber(const std::string& display);

    bool isOpen() const { return m_fd >= 0; }
    /// Closes the connection (nothing when not open).
    void close();

private:
    int m_fd = -1;
};

/// Before the first application object: holds the display the xcb platform will use (DISPLAY,
/// unless QT_QPA_PLATFORM names another platform), and until releaseDisplayAfterStartUp makes
/// a platform that cannot start end the program with a line naming the display and
/// KvDisplayHold::kExitNoDisplay instead of an abort. The hold is not open when no display is
/// held.
VIEWERSHELL_EXPORT KvDisplayHold holdDisplayForStartUp();
/// Once the last application object is up: closes the hold and gives Qt's messages back to the
/// handler that had them before.
VIEWERSHELL_EXPORT void releaseDisplayAfterStartUp(KvDisplayHold& hold);
