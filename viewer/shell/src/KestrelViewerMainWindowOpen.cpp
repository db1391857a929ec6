// KestrelViewerMainWindow: the open road, the options forms and dropped files.
#include <ViewerShell/KestrelViewerMainWindow.h>

#include <ViewerShell/KvLmUIApplication.h>
#include <ViewerShell/KvLmUIMenuToolbar.h>
#include <ViewerShell/KvLmUISliderMenu.h>
#include <ViewerShell/KvLmUITabBar.h>
#include <ViewerShell/ThreadWorker.h>
#include <ViewerShell/ViewerTasks.h>

#include <ViewerOptions/KvLmUIImportForms.h>
#include <ViewerRevisions/KvqRevTab.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerShellBase/KvViewerFormats.h>
#include <ViewerShellBase/KvViewerSettings.h>
#include <ViewerShellBase/KvViewerStaticData.h>

#include <LM_Orrery/KvLmDatabase.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMovie>
#include <QScopeGuard>
#include <QStackedWidget>

#include <cstring>
#include <memory>

namespace {
bool flagBit(KvSetting key, int bit) {
    return (openViewerSettings()->value(key).toInt() >> bit) & 1;
}

// Whether a family's options form is shown for a request that may (or may not) ask.
bool formShown(const KvViewerFormRule& rule, bool ask) {
    if (rule.key == KvSetting::kCount || (!ask && !rule.evenUnasked))
        return false;
    if (rule.bit < 0)
        return !openViewerSettings()->value(rule.key).toBool();
    return !flagBit(rule.key, rule.bit);
}

// A file of a type the viewer does not open gets one message, however it was asked for.
bool supportedOrSay(QWidget* parent, const QString& path) {
    if (isSupportedSuffix(QFileInfo(path).suffix()))
        return true;
    kvPromptWarning(parent, QStringLiteral("Kestrel Viewer"),
                    QStringLiteral("Format of file \"%1\" is not supported.").arg(path));
    return false;
}

// A file named ".stl" that holds text not beginning with "solid" is no STL file (neither form
// of it): it is told so before its options form is shown. A binary file, or one that may be,
// is left to the importer, which says why it refuses it.
bool stlKindOrSay(QWidget* parent, const QString& path) {
    // (Only a regular file is read here: a pipe or a device would wait for its writer.)
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray first = file.read(4096);
    if (file.size() >= 84) {
        uint32_t count = 0;
        std::memcpy(&count, first.constData() + 80, 4);
        if (uint64_t(count) * 50 + 84 == uint64_t(file.size()))
            return true;
    }
    // (A text STL may begin with a byte-order mark and write its keywords in either case.)
    const QByteArray text = first.startsWith("\xEF\xBB\xBF") ? first.mid(3) : first;
    if (first.isEmpty() || first.contains('\0') || text.trimmed().left(5).toLower() == "solid")
        return true;
    // The importer's own refusal, as the import would have said it.
    kvPromptWarning(parent, QStringLiteral("Kestrel Viewer"),
                    QStringLiteral("Error: Importing of file \"%1\" was failed due to following "
                                   "error: STL: not an STL file: it is text, and text STL begins "
                                   "with \"solid\"")
                        .arg(path));
    return false;
}

template <class Callback>
Callback callbackFor(KvViewerCallback when, bool interactive, Callback callback) {
    return when == KvViewerCallback::kAlways || interactive ? callback : nullptr;
}

using FormMaker = std::unique_ptr<KvLmUIImportParameters> (*)(ImportParamsSet& p, bool hub,
                                                              bool preview, QWidget* parent);

// How a form's constructor takes its arguments after the parameter object: the model hub flag,
// the hub flag and a flag of its own, or only a flag of its own. The form's own flags (the
// hidden rows) are false on the open road.
enum class FormArgs { kHub, kHubAndFlag, kFlag };

// The form `Form` on the set's parameter object `member`.
template <class Form, auto member, FormArgs args>
std::unique_ptr<KvLmUIImportParameters> makeForm(ImportParamsSet& p, bool hub, bool,
                                                 QWidget* parent) {
    if constexpr (args == FormArgs::kHub)
        return std::make_unique<Form>(p.*member, hub, parent);
    else if constexpr (args == FormArgs::kHubAndFlag)
        return std::make_unique<Form>(p.*member, hub, false, parent);
    else
        return std::make_unique<Form>(p.*member, false, parent);
}

// The point-cloud form shows its preview for XYZ files.
std::unique_ptr<KvLmUIImportParameters> makePointCloudForm(ImportParamsSet& p, bool, bool preview,
                                                           QWidget* parent) {
    return std::make_unique<KvLmUIPointCloudImportParameters>(p.pointCloud, preview, false, parent);
}

// The options form class of each family, with its extra arguments.
struct FormRow {
    int32_t format;
    FormMaker make;
};
using S = ImportParamsSet;
using A = FormArgs;
constexpr FormRow kForms[] = {
    {KvLmImportFormat::kStl, makeForm<KvLmUIStlImportParameters, &S::stl, A::kHubAndFlag>},
    {KvLmImportFormat::kRcs, makeForm<KvLmUIRcsImportParameters, &S::rcs, A::kFlag>},
    {KvLmImportFormat::kPointCloud, makePointCloudForm},
    {KvLmImportFormat::kObj, makeForm<KvLmUIObjImportParameters, &S::obj, A::kHubAndFlag>},
    {KvLmImportFormat::kDwg, makeForm<KvLmUIDwgImportParameters, &S::dwg, A::kHub>},
    {KvLmImportFormat::kDgn, makeForm<KvLmUIDgnImportParameters, &S::dgn, A::kHub>},
    {KvLmImportFormat::kPrc, makeForm<KvLmUIPrcImportParameters, &S::prc, A::kFlag>},
    {KvLmImportFormat::kBim, makeForm<KvLmUIBimImportParameters, &S::bim, A::kHub>},
    {KvLmImportFormat::kNw, makeForm<KvLmUINwImportParameters, &S::nw, A::kHub>},
    {KvLmImportFormat::kIfc, makeForm<KvLmUIIfcImportParameters, &S::ifc, A::kHubAndFlag>},
    {KvLmImportFormat::kDwf, makeForm<KvLmUIDwfImportParameters, &S::dwf, A::kHub>},
    {KvLmImportFormat::kDatakit,
     makeForm<KvLmUIDatakitImportParameters, &S::datakit, A::kHubAndFlag>},
};

const FormRow* formRowOf(int32_t format) {
    for (const FormRow& r : kForms)
        if (r.format == format)
            return &r;
    return nullptr;
}
} // namespace

QString KestrelViewerMainWindow::upperSuffixOf(const QString& path) {
    // The suffix of the file name: a "." in a folder name is not a suffix.
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    return kvViewerUpperAscii(name.mid(dot + 1));
}

QString KestrelViewerMainWindow::importFamilyOf(const QString& s) {
    const KvViewerFormat* row = kvViewerFormatOf(s);
    const KvViewerFamily* family = row ? kvViewerFamilyOf(row->format) : nullptr;
    return family ? QString::fromLatin1(family->settingsName) : QString();
}

bool KestrelViewerMainWindow::hasModelHubTree(const KvString& fileName,
                                              const KvLmDatabaseId& database) {
    const QString name = toQString(fileName);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const KvViewerFormat* row = kvViewerFormatOf((dot < 0 ? name : name.mid(dot + 1)).toUpper());
    if (!row || row->hubTree == KvViewerHubTree::kNo)
        return false;
    if (row->hubTree == KvViewerHubTree::kYes)
        return true;
    if (database.isNull())
        return false;
    KvLmDatabasePtr db = database.openObject(0);
    return db && !db->getMHBTreeStoragesIterator().done();
}

int KestrelViewerMainWindow::runImportOptionsForm(const QString& name) {
    const KvViewerFamily* family = kvViewerFamilyOfForm(name);
    const FormRow* row = family ? formRowOf(family->format) : nullptr;
    if (!row)
        return 0;
    const bool hub = m_mode == 0;
    std::unique_ptr<KvLmUIImportParameters> form =
        row->make(m_importParams, hub, name == "XYZ", this);
    m_importOptionsLoaded.insert(row->format);
    chooseHierarchyTree(name);
    return KvLmUIPrompts::dialog(*form);
}

void KestrelViewerMainWindow::chooseHierarchyTree(const QString& name) {
    const KvViewerFamily* family = kvViewerFamilyOfForm(name);
    if (!family || m_mode != 0 || (name != "STL" && name != "OBJ") ||
        !hasModelHubTree(toKvString(name), KvLmDatabaseId()))
        return;
    KvLmBaseImportParams* params = m_importParams.of(family->format);
    params->setNeedMHBTree(true);
    params->setNeedCollectPropertiesInMHB(true);
}

void KestrelViewerMainWindow::loadStoredImportOptions(int32_t format) {
    const FormRow* row = formRowOf(format);
    if (!row || m_importOptionsLoaded.contains(format))
        return;
    // Building the form runs its update step: the stored options reach the parameter object.
    row->make(m_importParams, m_mode == 0, false, nullptr);
    m_importOptionsLoaded.insert(format);
}

KvLmBaseImportParams* KestrelViewerMainWindow::selectImportParams(const QString& s, bool ask,
                                                                  bool interactive) {
    const KvViewerFormat* row = kvViewerFormatOf(s);
    const KvViewerFamily* family = row ? kvViewerFamilyOf(row->format) : nullptr;
    KvLmBaseImportParams* params = family ? m_importParams.of(family->format) : nullptr;
    if (!params)
        return nullptr;
    if (row->deviceRect) {
        ImportParamsSet& p = m_importParams;
        const QSize size = m_centralStack->size();
        // The device's bottom, the height, is the toolkit's Y min (stored as Y max).
        KvLmDCRect rect;
        rect.m_min_x = 0;
        rect.m_max_x = size.width();
        rect.m_min_y = size.height();
        rect.m_max_y = 0;
        p.dwg.setDCRect(rect);
        p.dgn.setDCRect(rect);
        p.prc.setDCRect(rect);
        p.bim.setDCRect(rect);
        p.nw.setDCRect(rect);
        p.datakit.setDCRect(rect);
    }
    if (!row->noForm && formShown(family->rule, ask)) {
        if (runImportOptionsForm(kvViewerFormNameOf(*row)) == 0)
            return nullptr;
    } else {
        loadStoredImportOptions(family->format);
        // The stored options give what the form would have given.
        if (!row->noForm)
            chooseHierarchyTree(kvViewerFormNameOf(*row));
    }
    if (family->choose != KvViewerCallback::kUntouched)
        params->setFeedbackForChooseCallback(
            callbackFor(family->choose, interactive, &chooseObjectsCallback));
    if (family->warning != KvViewerCallback::kUntouched)
        params->setFeedbackForWarningCallback(
            callbackFor(family->warning, interactive, &warningCallback));
    return params;
}

void KestrelViewerMainWindow::openFilePath(const QString& path) {
    FileOpenRequest request;
    request.filePath = path;
    openFile(request);
}

bool KestrelViewerMainWindow::existsOrSay(const QString& path) {
    // What exists but is no file the import tells about itself.
    if (QFileInfo::exists(path))
        return true;
    // A recent row of a file that went is taken out of the list as the message tells.
    const bool wasRecent =
        m_sliderMenu && m_sliderMenu->removeRecentFile(QFileInfo(path).absoluteFilePath());
    if (wasRecent)
        rebuildRecentRows();
    const QString text = QStringLiteral("The file \"%1\" does not exist.").arg(path);
    kvPromptWarning(this, QStringLiteral("Kestrel Viewer"),
                    wasRecent ? text + QStringLiteral(" It is removed from the recent files.")
                              : text);
    return false;
}

void KestrelViewerMainWindow::openFile(FileOpenRequest& request) {
    if (m_closing || !supportedOrSay(this, request.filePath) || !existsOrSay(request.filePath))
        return;
    const QString s = upperSuffixOf(request.filePath);
    if (s == QLatin1String("STL") && !stlKindOrSay(this, request.filePath))
        return;
    runGuarded(this, [&] {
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
            readGeneralSettings(m_generalParams, family, false);
            readPerformanceSettings(m_performanceParams, family);
        }
        setCursor(Qt::WaitCursor);
        if (request.shareFirstFileOptions && request.mayAskImportOptions)
            request.mayAskImportOptions = false;
        m_centralStack->setCurrentWidget(m_loadingLabel);
        m_loadingMovie->start();

        // The request's own statistics: a task that runs or waits keeps those it was made with.
        KvLmUIDatabaseInfo statistics;
        const KvViewerFormat* format = kvViewerFormatOf(s);
        statistics.setSourceKind(format ? format->loadKind : KvViewerLoadKind::kImport);
        params->setProfiling(nullptr);

        // Nothing open changes before the request's own turn comes: a running task (a
        // revision's conversion or refresh included) ends first, and the request waits.
        if (statistics.sourceKind() == KvViewerLoadKind::kRevisionStorage) {
            requestTask(new RevisionImportTaskImpl(&m_reader, path, *params, statistics));
            return;
        }
        const bool partial = m_generalParams.partialOpen;
        const bool multithreaded = partial ? false : m_generalParams.mtOpen;
        requestTask(
            new FileLoadTaskImpl(&m_reader, *params, statistics, path, multithreaded, partial));
    });
}

void KestrelViewerMainWindow::onOpenMenuClick() {
    if (QWidget* pan = findButton(QStringLiteral("Pan")))
        pan->setStyleSheet(QStringLiteral(
            "border-bottom: 2px solid gray;border-top: 0px;border-right: 0px;border-left: 0px;"));
    if (m_sliderMenu)
        m_sliderMenu->hideMenu();
    m_menuToolbar->disableNavigation();
    // What the dialog leaves open (cancelled, refused, nothing started) gets its tools back.
    auto restoreUnlessLoading = qScopeGuard([this] {
        if (!isBusy())
            updateUiState();
    });
    const QString allFiles =
        QStringLiteral("All Supported files(") + supportedPatterns() + QLatin1Char(')');
    QString dir, filter;
    {
        const auto s = openViewerSettings();
        dir = s->valueOr(KvSetting::kDefaultDir, QDir::currentPath()).toString();
        filter = s->valueOr(KvSetting::kDefaultFilter, allFiles).toString();
    }
    const QString chosen = KvLmUIPrompts::current().getOpenFileName(
        nullptr, QStringLiteral("Open file"), dir, openFileFilters(), &filter);
    if (chosen.isEmpty())
        return;
    {
        const auto s = openViewerSettings();
        s->setValue(KvSetting::kDefaultDir, QFileInfo(chosen).absoluteDir().absolutePath());
        s->setValue(KvSetting::kDefaultFilter, filter);
    }
    // A file that is open already is shown, as the recent list shows it.
    if (!showOpenFile(chosen))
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
        if (!supportedOrSay(this, path))
            continue;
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
