// The program's start-up and shutdown sequence.
#include "KvViewerStartup.h"

#include <ViewerResources/ViewerResources.h>
#include <ViewerShell/KestrelViewerMainWindow.h>
#include <ViewerShell/KvDisplayHold.h>
#include <ViewerShell/KvLmUIApplication.h>
#include <ViewerShell/KvLmUIStartupHelpers.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPlatformMessages.h>
#include <ViewerShellBase/RxSystemServicesImpl.h>

#include <BK_Root/KvRxDynamicLinker.h>
#include <BK_Root/KvRxObject.h>
#include <LM_Orrery/KvLmFactory.h>
#include <LM_Orrery/KvLmPdfExporter.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDesktopWidget>
#include <QScreen>
#include <QSplashScreen>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
// Starts a Qt viewer in three stages, each with an application object of its own, since Qt allows
// one at a time: measure the screen, show a splash, run the main window. ScreenProbe carries the
// measurements out of the first stage as plain values, because the QScreen ends with its
// application. They size the splash and decide on high-DPI mode before the last application is
// built. Shutdown then undoes the start-up steps in reverse order.
struct ScreenProbe {
    int horizontalDpi = 96;
    int verticalDpi = 96;
    QSize desktop{1920, 1080};
};

ScreenProbe probeScreen(int argc, char** argv) {
    ScreenProbe probe;
    QApplication app(argc, argv);
    // Without a primary screen the defaults of 96 dpi and 1920 x 1080 stay.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        probe.horizontalDpi = qRound(screen->physicalDotsPerInchX());
        probe.verticalDpi = qRound(screen->physicalDotsPerInchY());
        // The virtual size spans the whole virtual desktop: two 1920 x 1080 screens side by side
        // give 3840 x 1080.
        probe.desktop = screen->virtualSize();
    }
    return probe;
}

void showSplash(int argc, char** argv, const ScreenProbe& probe) {
    QApplication app(argc, argv);
    initViewerResources();
    const QSize box = splashSizeFor(probe.desktop);
    const QPixmap picture =
        scaledPixmap(QStringLiteral(":/images/splash.png"), box, Qt::KeepAspectRatio);
    QSplashScreen splash(picture);
    showSplashVersion(splash);
    splash.show();
    // No event loop runs in this stage, so the pending paint has to be handled here, before the
    // sleep blocks the thread.
    QCoreApplication::processEvents();
    QThread::msleep(2000);
}
} // namespace

int runKestrelViewer(int argc, char** argv) {
    // One connection of our own spans the three application objects (see KvDisplayHold).
    KvDisplayHold display = holdDisplayForStartUp();
    const ScreenProbe probe = probeScreen(argc, argv);
    showSplash(argc, argv, probe);
    // Qt needs the scaling attribute set before the application object is constructed, which is
    // why the DPI comes from an earlier one.
    if (isHighDpi(probe.horizontalDpi, probe.verticalDpi)) {
        QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
        QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
        highDpiMode = true;
        screenDpi = probe.horizontalDpi;
    }
    int result = 0;
    {
        KvLmUIApplication app(argc, argv);
        releaseDisplayAfterStartUp(display);
        const KvLmUIPlatformMessages messages; // the platform's messages as notices
        KvSmartPtr<RxSystemServicesImpl> services = RxSystemServicesImpl::createObject();
        // Registered as a raw pointer, so `services` must hold the object until the registration
        // is cleared after `kvLmUninitialize`.
        kvrxSetSystemServices(services.get());
        kvLmInitialize();
        {
            auto parser = std::make_unique<QCommandLineParser>();
            parser->setApplicationDescription(QStringLiteral("Kestrel Viewer"));
            parser->addHelpOption();
            parser->addVersionOption();
            parser->addPositionalArgument(QStringLiteral("file"),
                                          QStringLiteral("The file to open."), QString());
            // Has to precede `process`, which answers `--version` itself with this text.
            QCoreApplication::setApplicationVersion(viewerVersionText());
            parser->process(app);
            auto window = std::make_unique<KestrelViewerMainWindow>(0, nullptr);
            for (const QString& path : parser->positionalArguments())
                window->openFilePath(path);
            window->show();
            result = app.exec();
            // The window goes while the toolkit is still initialized; left to the end of the
            // scope, it would go after the parser it was built after.
            window.reset();
            parser.reset();
        }
        // Reverses the start: toolkit down, services unregistered, then released, static data
        // last, all while `app` still exists.
        kvLmUninitialize();
        kvrxSetSystemServices(nullptr);
        services = nullptr;
        kvCleanUpStaticData();
    }
    // A stopped PDF export may still be ending its last page on a thread of its own (its file
    // removed, nothing of ours held): the program ends without the static destructors running
    // under it.
    if (KvLmPdfExporter::unfinishedWritings() > 0) {
        // `_Exit` does not flush the C streams, so buffered output would be lost without this.
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}
