// KvLmUICommonParamsDlg.
#include <ViewerOptions/KvLmUICommonParamsDlg.h>

#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <QHBoxLayout>
#include <QIcon>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

struct PageKind {
    const char* text;
    const char* icon;
};
// The position in this table is the page number used everywhere else: the row in the list, the
// index in the stack, the stored last page and the cases in connectPage and onOk. Moving an entry
// means changing all of them together.
const PageKind kPageKinds[4] = {
    {"General", ":/images/generalSettings.png"},
    {"Appearance", ":/images/appearanceSettings.png"},
    {"Performance", ":/images/performanceSettings.png"},
    {"Grid", ":/images/gridSettings.png"},
};
} // namespace

// The stored page is selected near the end because that runs changePage, which needs the list
// items, the stacked pages and the Apply and Reset buttons to exist already.
KvLmUICommonParamsDlg::KvLmUICommonParamsDlg(const PerformanceParams& performance,
                                             const GridParams& grid,
                                             const AppearanceParams& appearance,
                                             const GeneralParams& general,
                                             ImportParamsSet* importParams,
                                             KvLmUIOptionsView* activeView, QWidget* parent)
    : QDialog(parent)
    , m_activeView(activeView) {
    setStyleSheet(QStringLiteral(
        "QGroupBox{ font-weight: bold; } QGroupBox::title{ color: rgb(40, 53, 142); }"));

    m_list = new QListWidget(this);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setViewMode(QListView::IconMode);
    // Must be set before createPageList, which scales each icon to this size.
    m_list->setIconSize(scaledSize(70, 70));
    m_list->setMovement(QListView::Free);
    m_list->setContentsMargins(0, 0, 0, 0);
    // Items are 90 wide before scaling, so two (180) cannot fit side by side in 95 and the list
    // wraps into a single column.
    setScaledFixedWidth(m_list, 95);
    m_list->setUniformItemSizes(true);

    m_general = new KvLmUIGeneralParamsPage(general, importParams, this);
    m_appearance = new KvLmUIAppearanceParamsPage(appearance, activeView, this);
    m_performance = new KvLmUIPerformanceParamsPage(performance, this);
    m_grid = new KvLmUIGridParamsPage(grid, this);
    // Linking needs both other pages, so it follows their construction.
    m_general->setLinkedPages(m_performance, m_appearance);
    const QString deviceName = generalDeviceName(general.device);
    m_performance->applyDeviceRules(deviceName);
    m_appearance->updateDeviceOptions(deviceName);

    m_stack = new QStackedWidget(this);
    m_stack->addWidget(m_general);
    m_stack->addWidget(m_appearance);
    m_stack->addWidget(m_performance);
    m_stack->addWidget(m_grid);

    // Only the low 8 bits count, as a signed number; an index that names no page shows the
    // General page with its item chosen, so its edits reach the buttons.
    int stored = int(int8_t(openViewerSettings()->value(KvSetting::kCommonLastpage).toInt()));
    // For example, a stored 257 is read as 1 and opens Appearance, while 255 is read as -1 and
    // falls back to 0.
    if (stored < 0 || stored > 3)
        stored = 0;
    m_stack->setCurrentIndex(stored);

    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_ok = new QPushButton(QStringLiteral("Ok"), this);
    m_apply = new QPushButton(QStringLiteral("Apply"), this);
    m_reset = new QPushButton(QStringLiteral("Reset"), this);
    // Close commits nothing itself, and edits already committed through Apply are not rolled back
    // here.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ok, &QPushButton::clicked, this, &KvLmUICommonParamsDlg::onOk);

    createPageList();

    auto* pages = new QHBoxLayout;
    pages->setSpacing(0);
    pages->setContentsMargins(0, 0, 0, 0);
    pages->addWidget(m_list);
    pages->addWidget(m_stack);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pages);
    addScaledSpacing(layout, 12);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_reset);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_close);
    buttons->addWidget(m_apply);
    layout->addLayout(buttons);

    setWindowTitle(QStringLiteral("Options"));
    // Connected before the row is set, so the first selection also goes through changePage.
    // Otherwise Apply and Reset would do nothing for the opening page and Ok would skip it.
    connect(m_list, &QListWidget::currentItemChanged, this, &KvLmUICommonParamsDlg::changePage);
    m_list->setCurrentRow(stored);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

KvLmUICommonParamsDlg::~KvLmUICommonParamsDlg() = default;

void KvLmUICommonParamsDlg::createPageList() {
    for (int kind = 0; kind < 4; ++kind) {
        auto* item = new QListWidgetItem;
        item->setText(QString::fromLatin1(kPageKinds[kind].text));
        item->setIcon(QIcon(scaledPixmap(QString::fromLatin1(kPageKinds[kind].icon),
                                         m_list->iconSize(), Qt::KeepAspectRatio)));
        item->setData(Qt::UserRole, kind);
        item->setTextAlignment(Qt::AlignCenter);
        // Without the drag flag an item cannot be moved, even though the list's movement is Free,
        // so rows keep matching the stack.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        item->setSizeHint(scaledSize(90, 100));
        m_list->addItem(item);
    }
}

void KvLmUICommonParamsDlg::changePage(QListWidgetItem* current, QListWidgetItem* previous) {
    // When the list loses its current item, the previous one keeps its page; with neither there is
    // nothing to show.
    QListWidgetItem* item = current ? current : previous;
    if (!item)
        return;
    const int row = m_list->row(item);
    m_stack->setCurrentIndex(row);
    // Saved at every page change rather than on Ok, so the page is remembered even when the dialog
    // is dismissed with Close.
    openViewerSettings()->setValue(KvSetting::kCommonLastpage, row);
    m_pageKind = item->data(Qt::UserRole).toInt();
    connectPage(m_pageKind);
}

void KvLmUICommonParamsDlg::connectPage(int kind) {
    // A page is connected once however often it is shown, so a click commits it once.
    auto wire = [this](auto* page) {
        using Page = std::remove_pointer_t<decltype(page)>;
        // Connections stay when the user moves on, so Apply and Reset act on every page shown so
        // far, not just the visible one. Qt can only detect duplicates for member function slots,
        // so a lambda here would defeat UniqueConnection.
        connect(m_apply, &QPushButton::clicked, page, &Page::okSl, Qt::UniqueConnection);
        connect(m_reset, &QPushButton::clicked, page, &Page::resetSl, Qt::UniqueConnection);
    };
    switch (kind) {
    case 0:
        wire(m_general);
        break;
    case 1:
        wire(m_appearance);
        break;
    case 2:
        wire(m_performance);
        break;
    case 3:
        wire(m_grid);
        break;
    // An unknown kind returns before the insert, so the set holds only 0 to 3, the cases onOk
    // handles.
    default:
        return;
    }
    m_shownPages.insert(kind);
}

// Pages never opened are skipped, as they cannot hold edits by the user.
void KvLmUICommonParamsDlg::onOk() {
    // Every page shown is committed before the dialog closes; a Grid page whose input check
    // fails keeps the dialog open on it, so the edit is not lost.
    bool gridRefused = false;
    for (int kind : m_shownPages) {
        switch (kind) {
        case 0:
            m_general->okSl();
            break;
        case 1:
            m_appearance->okSl();
            break;
        case 2:
            m_performance->okSl();
            break;
        case 3:
            m_grid->okSl();
            // Read straight after okSl, so that the answer belongs to this commit.
            gridRefused = !m_grid->lastCheckPassed();
            break;
        }
    }
    // Tested after the loop, so a refusal by Grid does not stop the other shown pages from being
    // committed. Selecting row 3 goes through changePage, which also stores Grid as the last page
    // if another one was showing.
    if (gridRefused) {
        m_list->setCurrentRow(3);
        return;
    }
    accept();
}
