// kvload: the viewer's main window, offscreen, opening files as the command line does, for the
// hostile suite. It prints every message box ("message: TEXT", each further line of the text
// indented), then the file tabs ("tab: TITLE") once no task runs or waits, and exits 0; with
// --close-after MS it closes the window that long after the first open, as Exit does, and
// prints "closed after N ms (within a second)" when the close returned. Settings live in a fresh
// folder and the import option forms are off.
#include <ViewerShell/KestrelViewerMainWindow.h>
#include <ViewerShell/KvLmUIApplication.h>
#include <ViewerShell/KvLmUITabBar.h>
#include <ViewerShellBase/KvLmUIPlatformMessages.h>
#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerShellBase/KvViewerSettings.h>
#include <ViewerShellBase/RxSystemServicesImpl.h>

#include <BK_Root/KvRxDynamicLinker.h>
#include <BK_Root/KvRxObject.h>
#include <LM_Orrery/KvLmFactory.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Every prompt is answered at once with its default and the messages are printed.
class PrintingPrompts : public KvLmUIPrompts {
public:
    QMessageBox::StandardButton showMessage(const Message& message) override {
        QString text = message.text;
        text.replace(QLatin1Char('\n'), QStringLiteral("\n  "));
        std::printf("message: %s\n", text.toUtf8().constData());
        std::fflush(stdout);
        return message.defaultButton != QMessageBox::NoButton ? message.defaultButton
                                                              : QMessageBox::Ok;
    }
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&,
                            QString*) override {
        return QString();
    }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&,
                            QString*) override {
        return QString();
    }
    int execDialog(QDialog&) override { return QDialog::Rejected; }
};

bool idle(KestrelViewerMainWindow& window) {
    return !window.isBusy() && window.waitingTaskCount() == 0;
}

int run(KvLmUIApplication& app, const QStringList& files, int closeAfterMs) {
    auto window = std::make_unique<KestrelViewerMainWindow>(0, nullptr);
    QElapsedTimer clock;
    clock.start();
    for (const QString& path : files)
        window->openFilePath(path);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (closeAfterMs < 0 ? idle(*window) : clock.elapsed() >= closeAfterMs)
            app.quit();
    });
    poll.start(10);
    app.exec();
    poll.stop();
    if (closeAfterMs >= 0) {
        QElapsedTimer closing;
        closing.start();
        window->close();
        window.reset();
        std::printf("closed after %lld ms (%s)\n", (long long)closing.elapsed(),
                    closing.elapsed() < 1000 ? "within a second" : "more than a second");
        return 0;
    }
    if (KvLmUIFileTabBar* tabs = window->fileTabs())
        for (int i = 0; i < tabs->count(); ++i)
            std::printf("tab: %s\n", tabs->tabText(i).toUtf8().constData());
    window->close();
    window.reset();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int status = 0;
    {
        KvLmUIApplication app(argc, argv);
        const KvLmUIPlatformMessages messages; // as the viewer shows them
        QStringList files;
        int closeAfterMs = -1;
        const QStringList args = QCoreApplication::arguments().mid(1);
        for (int i = 0; i < args.size(); ++i)
            if (args[i] == QLatin1String("--close-after") && i + 1 < args.size())
                closeAfterMs = args[++i].toInt();
            else
                files << args[i];
        QTemporaryDir settings;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
        {
            const auto s = openViewerSettings();
            s->setValueAtPath(QStringLiteral("settings/import_params/stl/flag"), 8 | 3);
            s->setValueAtPath(QStringLiteral("settings/import_params/obj/flag"), 1);
            s->setValueAtPath(QStringLiteral("settings/import_params/dwg/flag"), 4);
            s->setValueAtPath(QStringLiteral("settings/import_params/upc/flag"), 1);
        }
        PrintingPrompts prompts;
        KvLmUIPrompts* previous = KvLmUIPrompts::install(&prompts);
        KvSmartPtr<RxSystemServicesImpl> services = RxSystemServicesImpl::createObject();
        kvrxSetSystemServices(services.get());
        kvLmInitialize();
        status = run(app, files, closeAfterMs);
        kvLmUninitialize();
        kvrxSetSystemServices(nullptr);
        services = nullptr;
        KvLmUIPrompts::install(previous);
    }
    kvCleanUpStaticData();
    return status;
}
