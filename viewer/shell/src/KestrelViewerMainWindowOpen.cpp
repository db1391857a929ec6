// KestrelViewerMainWindow: the open road, the options forms and dropped files.
#include <ViewerShell/KestrelViewerMainWindow.h>

#include <ViewerShell/KvLmUIApplication.h>
#include <ViewerShell/KvLmUITabBar.h>
#include <ViewerShell/ThreadWorker.h>
#include <ViewerShell/ViewerTasks.h>

#include <ViewerOptions/KvLmUIImportParameters.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerShellBase/KvViewerSettings.h>
#include <ViewerShellBase/KvViewerStaticData.h>

#include <LM_Orrery/KvLmDatabase.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMovie>
#include <QStackedWidget>

#include <memory>

namespace {
const QStringList& datakitSuffixes() {
    static const QStringList s_suffixes = {
        "3DM",     "FBX",        "MODEL",      "DLV",      "SESSION", "3DXML",   "_PD",    "CGR",
        "CATPART", "CATPRODUCT", "CATDRAWING", "CATSHAPE", "OL",      "ED",      "EDZ",    "PVS",
        "PVZ",     "ART",        "SDT",        "DCM",      "CCD",     "C3S",     "IGS",    "IPT",
        "IAM",     "JT",         "X_T",        "X_B",      "XMT_TXT", "XMT_BIN", "PLMXML", "PRT",
        "ASM",     "XAR",        "XPR",        "PAR",      "PSM",     "PWD",     "DFT",    "SLDPRT",
        "SLDASM",  "STEP",       "STP",        "STPZ",     "STPX",    "STPXZ",   "VDA"};
    return s_suffixes;
}

bool flagBit(const char* key, int bit, int def) {
    return (openViewerSettings()->value(QLatin1String(key), def).toInt() >> bit) & 1;
}
} // namespace

QString KestrelViewerMainWindow::upperSuffixOf(const QString& path) {
    // The suffix of the file name: a "." in a folder name is not a suffix.
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    QString suffix = name.mid(dot + 1);
    for (QChar& c : suffix) {
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return suffix;
}

QString KestrelViewerMainWindow::importFamilyOf(const QString& s) {
    if (s == "NWD" || s == "NWC" || s == "NWF")
        return QStringLiteral("Nw");
    if (s == "RVT" || s == "RFA")
        return QStringLiteral("Bim");
    if (s == "DWG" || s == "DXF" || s == "PSF" || s == "DRW")
        return QStringLiteral("Dwg");
    if (s == "PRC" || s == "U3D")
        return QStringLiteral("Prc");
    if (s == "DWF" || s == "DWFX")
        return QStringLiteral("Dwf");
    if (s == "STL")
        return QStringLiteral("Stl");
    if (s == "OBJ")
        return QStringLiteral("Obj");
    if (s == "DGN")
        return QStringLiteral("Dgn");
    if (s == "IFC")
        return QStringLiteral("IFC");
    return QString();
}

bool KestrelViewerMainWindow::hasModelHubTree(const KvString& fileName,
                                              const KvLmDatabaseId& database) {
    const QString name = toQString(fileName);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString s = (dot < 0 ? name : name.mid(dot + 1)).toUpper();
    if (s == "RCS")
        return false;
    static const QStringList kTrue = {"DWG", "DXF", "DRW", "DGN", "STL", "OBJ", "NWD",
                                      "NWC", "NWF", "PRC", "RFA", "RVT", "BIM", "IFC"};
    if (kTrue.contains(s) || datakitSuffixes().contains(s))
        return true;
    if (s == "LSF") {
        if (database.isNull())
            return false;
        KvLmDatabasePtr db = database.openObject(0);
        return db && !db->getMHBTreeStoragesIterator().done();
    }
    return false;
}

int KestrelViewerMainWindow::runImportOptionsForm(const QString& name) {
    const bool hub = m_mode == 0;
    ImportParamsSet& p = m_importParams;
    std::unique_ptr<QDialog> form;
    if (name == "STL") {
        if (hub && hasModelHubTree(toKvString(name), KvLmDatabaseId())) {
            p.stl.setNeedMHBTree(true);
            p.stl.setNeedCollectPropertiesInMHB(true);
        }
        form = std::make_unique<KvLmUIStlImportParameters>(&p.stl, hub, false, this);
    } else if (name == "RCS" || name == "RCP") {
        form = std::make_unique<KvLmUIRcsImportParameters>(&p.rcs, false, this);
    } else if (name == "PTS" || name == "XYZ") {
        form = std::make_unique<KvLmUIPointCloudImportParameters>(&p.pointCloud, name == "XYZ",
                                                                  false, this);
    } else if (name == "OBJ") {
        if (hub && hasModelHubTree(toKvString(name), KvLmDatabaseId())) {
            p.obj.setNeedMHBTree(true);
            p.obj.setNeedCollectPropertiesInMHB(true);
        }
        form = std::make_unique<KvLmUIObjImportParameters>(&p.obj, hub, false, this);
    } else if (name == "DRW") {
        form = std::make_unique<KvLmUIDwgImportParameters>(&p.dwg, hub, false, this);
    } else if (name == "DGN") {
        form = std::make_unique<KvLmUIDgnImportParameters>(&p.dgn, hub, false, this);
    } else if (name == "PRC" || name == "U3D") {
        form = std::make_unique<KvLmUIPrcImportParameters>(&p.prc, false, this);
    } else if (name == "BIM") {
        form = std::make_unique<KvLmUIBimImportParameters>(&p.bim, hub, false, this);
    } else if (name == "NW") {
        form = std::make_unique<KvLmUINwImportParameters>(&p.nw, hub, this);
    } else if (name == "IFC") {
        form = std::make_unique<KvLmUIIfcImportParameters>(&p.ifc, hub, false, this);
    } else if (name == "DWF" || name == "DWFX") {
        form = std::make_unique<KvLmUIDwfImportParameters>(&p.dwf, hub, false, this);
    } else if (datakitSuffixes().contains(name)) {
        form = std::make_unique<KvLmUIDatakitImportParameters>(&p.datakit, hub, false, this);
    } else {
        return 0;
    }
    return KvLmUIPrompts::current().execDialog(*form);
}

KvLmBaseImportParams* KestrelViewerMainWindow::selectImportParams(const QString& s, bool ask,
                                                                  bool interactive) {
    ImportParamsSet& p = m_importParams;
    static const QStringList kRectSuffixes = {"DWG", "DXF", "DGN", "PRC", "U3D", "RFA", "RVT",
                                              "PSF", "NWF", "NWD", "NWC", "DWF", "DWFX"};
    if (kRectSuffixes.contains(s) || datakitSuffixes().contains(s)) {
        const QSize size = m_centralStack->size();
        const KvLmDCRect rect{0, size.width(), size.height(), 0};
        p.dwg.setDCRect(rect);
        p.dgn.setDCRect(rect);
        p.prc.setDCRect(rect);
        p.bim.setDCRect(rect);
        p.nw.setDCRect(rect);
        p.datakit.setDCRect(rect);
    }
    auto form = [&](bool shown, const QString& name) {
        return !shown || runImportOptionsForm(name) != 0;
    };
    KvLmFeedbackForChooseCallback choose = interactive ? chooseObjectsCallback : nullptr;
    if (s == "LSF")
        return &p.base;
    if (s == "RCS" || s == "RCP") {
        if (!form(ask && !flagBit("settings/import_params/rcs/flag", 0, 0), s))
            return nullptr;
        return &p.rcs;
    }
    if (s == "PTS" || s == "XYZ") {
        if (!form(ask && !flagBit("settings/import_params/upc/flag", 0, 0), s))
            return nullptr;
        return &p.pointCloud;
    }
    if (s == "DWG" || s == "DXF" || s == "PSF" || s == "DRW") {
        const bool shown = ask && s != "PSF" && !flagBit("settings/import_params/dwg/flag", 2, 0);
        if (!form(shown, QStringLiteral("DRW")))
            return nullptr;
        p.dwg.setFeedbackForChooseCallback(choose);
        return &p.dwg;
    }
    if (s == "DGN") {
        if (!form(ask && !flagBit("settings/import_params/dgn/flag", 2, 0), s))
            return nullptr;
        p.dgn.setFeedbackForChooseCallback(choose);
        return &p.dgn;
    }
    if (s == "STL") {
        if (!form(ask && !flagBit("settings/import_params/stl/flag", 3, 3), s))
            return nullptr;
        return &p.stl;
    }
    if (s == "OBJ") {
        if (!form(ask && !flagBit("settings/import_params/obj/flag", 0, 0), s))
            return nullptr;
        return &p.obj;
    }
    if (s == "PRC" || s == "U3D") {
        if (!form(ask && !flagBit("settings/import_params/prc/flag", 2, 0), QStringLiteral("PRC")))
            return nullptr;
        return &p.prc;
    }
    if (s == "RFA" || s == "RVT") {
        if (!form(ask && !flagBit("settings/import_params/bim/flag", 2, 0), QStringLiteral("BIM")))
            return nullptr;
        p.bim.setFeedbackForChooseCallback(choose);
        p.bim.setFeedbackForWarningCallback(interactive ? warningCallback : nullptr);
        return &p.bim;
    }
    if (s == "IFC") {
        const bool dontShow =
            openViewerSettings()
                ->value(QStringLiteral("settings/import_params/ifc/dontshow"), false)
                .toBool();
        if (!form(!dontShow, QStringLiteral("IFC")))
            return nullptr;
        p.ifc.setFeedbackForChooseCallback(chooseObjectsCallback);
        return &p.ifc;
    }
    if (s == "NWD" || s == "NWC" || s == "NWF") {
        const bool dontShow =
            openViewerSettings()
                ->value(QStringLiteral("settings/import_params/nw/dontshow"), false)
                .toBool();
        if (!form(ask && !dontShow, QStringLiteral("NW")))
            return nullptr;
        p.nw.setFeedbackForChooseCallback(choose);
        return &p.nw;
    }
    if (s == "DWF" || s == "DWFX") {
        if (!form(ask && !flagBit("settings/import_params/dwf/flag", 2, 0), QStringLiteral("DWF")))
            return nullptr;
        p.dwf.setFeedbackForChooseCallback(chooseObjectsCallback);
        return &p.dwf;
    }
    if (datakitSuffixes().contains(s)) {
        if (!form(ask && !flagBit("settings/import_params/dtk/flag", 2, 0), s))
            return nullptr;
        return &p.datakit;
    }
    return nullptr;
}

void KestrelViewerMainWindow::openFilePath(const QString& path) {
    FileOpenRequest request;
    request.filePath = path;
    openFile(request);
}

void KestrelViewerMainWindow::openFile(FileOpenRequest& request) {
    if (m_closing)
        return;
    runGuarded(this, [&] {
        const QString s = upperSuffixOf(request.filePath);
        const QString family = importFamilyOf(s);
        const KvString path = toKvString(request.filePath);
        if (family == "Nw")
            m_importParams.nw.setFilePath(path);
        m_importParams.pointCloud.setFilePath(path);

        KvLmBaseImportParams* params =
            selectImportParams(s, request.mayAskImportOptions, request.interactiveImport);
        if (!params) {
            // Nothing to load. A load still running keeps its loading page.
            if (isBusy())
                return;
            m_loadingMovie->stop();
            showIdlePage();
            return;
        }
        if (!family.isEmpty()) {
            readGeneralSettings(m_generalParams, family);
            readPerformanceSettings(m_performanceParams, family);
        }
        setCursor(Qt::WaitCursor);
        if (request.shareFirstFileOptions && request.mayAskImportOptions)
            request.mayAskImportOptions = false;
        m_centralStack->setCurrentWidget(m_loadingLabel);
        m_loadingMovie->start();

        m_loadStatistics.reset();
        m_loadStatistics.setFileKind(s == "LSF" ? 2 : (s == "PSF" ? 5 : 4));
        params->setProfiling(&m_loadStatistics);

        if (m_revisionTask) {
            // A revision import gives way to a file; a load is never stopped for another.
            if (m_worker->terminateTask(5000)) {
                delete m_revisionTask;
                m_revisionTask = nullptr;
                m_worker->setTask(nullptr);
            }
        }
        if (m_loadStatistics.fileKind() == 5) {
            if (!openRevisionStorage(m_reader, path, params)) {
                if (!isBusy()) {
                    m_loadingMovie->stop();
                    showIdlePage();
                }
                setCursor(Qt::ArrowCursor);
                kvPromptWarning(this, QStringLiteral("Kestrel Viewer"),
                                QStringLiteral("Revision storage \"%1\" can't be opened.")
                                    .arg(request.filePath));
                return;
            }
            requestTask(new RevisionImportTaskImpl(&m_reader));
            return;
        }
        const bool partial = m_generalParams.partialOpen;
        const bool multithreaded = partial ? false : m_generalParams.multithreadedOpen;
        requestTask(new FileLoadTaskImpl(&m_reader, *params, m_loadStatistics, path, multithreaded,
                                         partial));
    });
}

void KestrelViewerMainWindow::onOpenMenuClick() {
    const QString allFiles =
        QStringLiteral("All Supported files(") + supportedPatterns() + QLatin1Char(')');
    QString dir, filter;
    {
        const auto s = openViewerSettings();
        dir = s->value(QStringLiteral("default_dir"), QDir::currentPath()).toString();
        filter = s->value(QStringLiteral("default_filter"), allFiles).toString();
    }
    const QString chosen = KvLmUIPrompts::current().getOpenFileName(
        nullptr, QStringLiteral("Open file"), dir, openFileFilters(), &filter);
    if (chosen.isEmpty())
        return;
    {
        const auto s = openViewerSettings();
        s->setValue(QStringLiteral("default_dir"), QFileInfo(chosen).absoluteDir().absolutePath());
        s->setValue(QStringLiteral("default_filter"), filter);
    }
    openFilePath(chosen);
}

void KestrelViewerMainWindow::openDroppedUrls(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls) {
        if (paths.size() == 20)
            break;
        paths << url.toLocalFile();
    }
    QString firstSuffix;
    bool allSame = true;
    QStringList accepted;
    for (const QString& path : paths) {
        const QString suffix = QFileInfo(path).suffix();
        if (!isSupportedSuffix(suffix)) {
            kvPromptWarning(this, QStringLiteral("Kestrel Viewer"),
                            QStringLiteral("Format of file \"%1\" is not supported.").arg(path));
            continue;
        }
        if (accepted.isEmpty())
            firstSuffix = suffix;
        else if (suffix.compare(firstSuffix, Qt::CaseInsensitive) != 0)
            allSame = false;
        accepted << path;
    }
    if (accepted.isEmpty())
        return;
    activateWindow();
    FileOpenRequest request;
    request.mayAskImportOptions = accepted.size() == 1 || allSame;
    request.interactiveImport = accepted.size() == 1;
    request.shareFirstFileOptions = allSame;
    for (const QString& path : accepted) {
        request.filePath = path;
        openFile(request);
    }
}
