// The real program on an X server of its own: closed through its window (the road Exit takes),
// idle after a load or in the middle of one, it ends in order with status 0 and its settings
// written.
#include "ShellTestEnvironment.h"

#include "../../support/StalledPipeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace {

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// An Xvfb server on a display number it picks itself.
class Server {
public:
    ~Server() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool start() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (program.isEmpty())
            return false;
        m_process.start(program, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                  QStringLiteral("-screen"), QStringLiteral("0"),
                                  QStringLiteral("1280x900x24"), QStringLiteral("-nolisten"),
                                  QStringLiteral("tcp")});
        if (!m_process.waitForStarted(10000))
            return false;
        QByteArray out;
        waitFor(
            [&] {
                m_process.waitForReadyRead(50);
                out += m_process.readAllStandardOutput();
                return out.contains('\n') || m_process.state() == QProcess::NotRunning;
            },
            20000);
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (!ok)
            return false;
        m_display = QStringLiteral(":%1").arg(number);
        return true;
    }
    const QString& display() const { return m_display; }

private:
    QProcess m_process;
    QString m_display;
};

// A client of the server that finds a top-level window by its title and asks it to close, as a
// window manager's close button does.
class Client {
public:
    explicit Client(const QString& display)
        : m_conn(xcb_connect(display.toLatin1().constData(), nullptr)) {}
    ~Client() { xcb_disconnect(m_conn); }
    bool ok() const { return !xcb_connection_has_error(m_conn); }

    /// The program's title, or a file's before it ("name - Kestrel Viewer").
    static bool isTitled(const std::string& shown, const std::string& title) {
        const std::string suffix = " - " + title;
        return shown == title ||
               (shown.size() > suffix.size() &&
                shown.compare(shown.size() - suffix.size(), suffix.size(), suffix) == 0);
    }
    xcb_window_t windowTitled(const char* title) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, screen->root), nullptr);
        if (!tree)
            return 0;
        xcb_window_t found = 0;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i)
            if (isTitled(titleOf(children[i]), title) && mapped(children[i]))
                found = children[i];
        free(tree);
        return found;
    }
    void askToClose(xcb_window_t window) {
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_conn, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(m_conn);
    }

private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            m_conn, xcb_intern_atom(m_conn, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        free(r);
        return a;
    }
    std::string titleOf(xcb_window_t w) {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            m_conn,
            xcb_get_property(m_conn, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr);
        std::string title;
        if (r)
            title.assign(static_cast<const char*>(xcb_get_property_value(r)),
                         size_t(xcb_get_property_value_length(r)));
        free(r);
        return title;
    }
    bool mapped(xcb_window_t w) {
        xcb_get_window_attributes_reply_t* r =
            xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, w), nullptr);
        const bool shown = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
        free(r);
        return shown;
    }
    xcb_connection_t* m_conn;
};

// Runs xdotool on the display with the arguments; false when it fails.
bool xdotool(const QString& display, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStandardPaths::findExecutable(QStringLiteral("xdotool")), args);
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class ProcessTest : public ShellFixture {
protected:
    // The settings of the program's run: its own folder, the STL options form off.
    QString settingsFile() const {
        return m_tmp.path() + QStringLiteral("/config/Kestrel Group/Kestrel Viewer.conf");
    }
    void writeSettings() {
        QSettings s(settingsFile(), QSettings::IniFormat);
        s.setValue(QStringLiteral("settings/import_params/stl/flag"), 8 | 3);
    }
    QStringList recentFiles() const {
        QSettings s(settingsFile(), QSettings::IniFormat);
        return s.value(QStringLiteral("settings/files/recent")).toStringList();
    }
    // Starts the program on the display with `file`, in the temporary folder; its window.
    // The program's environment: the display, its own settings folder.
    QProcessEnvironment viewerEnvironment(const QString& display) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_tmp.path() + QStringLiteral("/config"));
#if defined(__SANITIZE_ADDRESS__)
        // The xcb platform's GL integration loads the GL driver and unloads it before the leak
        // check, which then cannot trace what the driver keeps to Qt (the fast unwinder stops in
        // the unloaded code; the slow one, which gets through, makes every allocation of the
        // program several times slower). The program draws without GL.
        env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
#endif
        return env;
    }
    xcb_window_t startViewer(QProcess& viewer, Client& client, const QString& display,
                             const QString& file) {
        viewer.setProcessEnvironment(viewerEnvironment(display));
        viewer.setWorkingDirectory(m_tmp.path());
        viewer.setProcessChannelMode(QProcess::MergedChannels);
        viewer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/KestrelViewer"),
                     {file});
        if (!viewer.waitForStarted(10000))
            return 0;
        xcb_window_t window = 0;
        waitFor(
            [&] {
                window = client.windowTitled("Kestrel Viewer");
                return window != 0 || viewer.state() == QProcess::NotRunning;
            },
            60000);
        return window;
    }
    // Why an export through the program's menu cannot run here (empty when it can); when it
    // can, the program's settings are made afresh.
    std::string whyNoExportRun(Server& server) {
        if (!server.start())
            return "no Xvfb to run the program on";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            return "no xdotool to start the export with";
        QFile::remove(settingsFile());
        writeSettings();
        return {};
    }
    // The PDF an export of `file` writes (beside the program's working folder).
    QString pdfOf(const QString& file) const {
        return m_tmp.path() + QLatin1Char('/') + QFileInfo(file).completeBaseName() +
               QStringLiteral(".pdf");
    }
    // The program, asked to close, ends in order with status 0 and leaves no temporary file.
    void expectEndsInOrder(QProcess& viewer, const QString& pdf) {
        ASSERT_TRUE(viewer.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(viewer.readAll());
        EXPECT_EQ(viewer.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(viewer.exitCode(), 0) << output.toStdString();
        EXPECT_FALSE(QFileInfo::exists(pdf + QStringLiteral(".part")));
    }
    // Starts the program with `file`, waits for it to be shown and starts its export.
    void openAndExport(QProcess& viewer, Client& client, const QString& display,
                       const QString& file, xcb_window_t& window) {
        window = startViewer(viewer, client, display, file);
        ASSERT_NE(window, 0u) << viewer.readAll().toStdString();
        ASSERT_TRUE(waitFor([&] { return recentFiles().contains(file); }, 60000));
        ASSERT_NO_FATAL_FAILURE(startExport(display, client, window));
    }
    // Starts an export of the shown file through the slide-out menu and its dialog as a user
    // does (xdotool's pointer and keys).
    void startExport(const QString& display, Client& client, xcb_window_t window) {
        const QString id = QString::number(window);
        // The slide-out menu's button, then its "Export to PDF" row (window coordinates); again,
        // with longer pauses, while the dialog does not show (a slow run's menu may still slide
        // in).
        xcb_window_t dialog = 0;
        for (int attempt = 1; attempt <= 5 && !dialog; ++attempt) {
            ASSERT_TRUE(xdotool(display, {QStringLiteral("mousemove"), QStringLiteral("--window"),
                                          id, QStringLiteral("37"), QStringLiteral("24"),
                                          QStringLiteral("click"), QStringLiteral("1")}));
            QThread::msleep(500 * attempt);
            ASSERT_TRUE(xdotool(display, {QStringLiteral("mousemove"), QStringLiteral("--window"),
                                          id, QStringLiteral("115"), QStringLiteral("235"),
                                          QStringLiteral("click"), QStringLiteral("1")}));
            waitFor(
                [&] {
                    dialog = client.windowTitled("PDF export parameters");
                    return dialog != 0;
                },
                3000 * attempt);
        }
        ASSERT_NE(dialog, 0u) << "the export dialog did not open";
        ASSERT_TRUE(xdotool(display, {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                      QString::number(dialog), QStringLiteral("key"),
                                      QStringLiteral("Return")}));
    }
};

TEST_F(ProcessTest, ClosingTheWindowEndsTheProgramInOrderWithStatusZero) {
    Server server;
    if (!server.start())
        GTEST_SKIP() << "no Xvfb to run the program on";
    struct Case {
        const char* name;
        int triangles;
        bool afterLoad; // close once the file is shown, else as soon as the window is there
    };
    const Case cases[] = {
        {"idle after a load (its frame drew text)", 20000, true},
        {"in the middle of a load", 3000000, false},
        {"once loaded, while its first frame is drawn off the GUI thread", 3000000, true},
    };
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/KestrelViewer");
    ASSERT_TRUE(QFile::exists(program));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(settingsFile());
        writeSettings();
        const QString file = writeLargeStl(c.triangles);
        QProcess viewer;
        viewer.setProcessEnvironment(viewerEnvironment(server.display()));
        viewer.setProcessChannelMode(QProcess::MergedChannels);
        viewer.start(program, {file});
        ASSERT_TRUE(viewer.waitForStarted(10000));
        Client client(server.display());
        ASSERT_TRUE(client.ok());
        xcb_window_t window = 0;
        ASSERT_TRUE(waitFor(
            [&] {
                window = client.windowTitled("Kestrel Viewer");
                return window != 0 || viewer.state() == QProcess::NotRunning;
            },
            60000));
        ASSERT_NE(window, 0u) << viewer.readAll().toStdString();
        if (c.afterLoad)
            ASSERT_TRUE(waitFor([&] { return recentFiles().contains(file); }, 60000));
        client.askToClose(window);
        ASSERT_TRUE(viewer.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(viewer.readAll());
        EXPECT_EQ(viewer.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(viewer.exitCode(), 0) << output.toStdString();
        // What the run stored is still there.
        if (c.afterLoad)
            EXPECT_TRUE(recentFiles().contains(file));
    }
}

TEST_F(ProcessTest, ExitDuringAPdfExportStopsItAndEndsWithStatusZero) {
    // The export of a big mesh, started through the slide-out menu and its dialog as a user
    // does (xdotool's pointer and keys), is running (its file being written) when the window is
    // asked to close: the export stops, leaves no file, and the program ends with status 0
    // (an export that did not stop would end it with 3).
    Server server;
    if (const std::string why = whyNoExportRun(server); !why.empty())
        GTEST_SKIP() << why;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer's freeing of the page's primitives alone (poisoned, unmapped) outlasts the
    // wait of Exit at two million triangles; a quarter still exports for seconds there.
    const QString file = writeLargeStl(500000);
#else
    const QString file = writeLargeStl(2000000);
#endif
    const QString pdf = pdfOf(file);
    Client client(server.display());
    ASSERT_TRUE(client.ok());
    QProcess viewer;
    xcb_window_t window = 0;
    ASSERT_NO_FATAL_FAILURE(openAndExport(viewer, client, server.display(), file, window));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(pdf + QStringLiteral(".part")); }, 60000))
        << "the export did not start writing " << pdf.toStdString();
    client.askToClose(window);
    ASSERT_NO_FATAL_FAILURE(expectEndsInOrder(viewer, pdf));
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(recentFiles().contains(file));
}

TEST_F(ProcessTest, ExitWhileAPdfExportEndsItsPageEndsInOrderWithStatusZero) {
    // The export's last step, Qt compressing its page as the page ends, cannot be stopped; here
    // it cannot end either, its temporary file being a pipe nobody reads. Exit then leaves that
    // step to end by itself: the program ends with status 0 and its settings, no temporary file
    // is left and the file that was at the target stays (a waited-for export would end it with
    // 3 and leave the temporary file).
    Server server;
    if (const std::string why = whyNoExportRun(server); !why.empty())
        GTEST_SKIP() << why;
    const QString file = writeLargeStl(50000);
    const QString pdf = pdfOf(file);
    {
        QFile old(pdf);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    StalledPipeFile part((pdf + QStringLiteral(".part")).toStdString());
    ASSERT_TRUE(part.ok());
    Client client(server.display());
    ASSERT_TRUE(client.ok());
    QProcess viewer;
    xcb_window_t window = 0;
    ASSERT_NO_FATAL_FAILURE(openAndExport(viewer, client, server.display(), file, window));
    // The page's data flows only as the page ends (the file's start is a few hundred bytes).
    ASSERT_TRUE(part.waitForBytes(4096, 60000)) << "the export's page did not end";
    client.askToClose(window);
    ASSERT_NO_FATAL_FAILURE(expectEndsInOrder(viewer, pdf));
    QFile kept(pdf);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    EXPECT_TRUE(recentFiles().contains(file));
}

} // namespace
