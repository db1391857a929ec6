// The import options dialog: eight families' forms as tabs on the left.
#include <ViewerOptions/KvLmUIImportForms.h>

#include <ViewerOptions/ImportParamsSet.h>

#include <QDialogButtonBox>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QVBoxLayout>

// Gathers eight import forms as pages of one modal dialog, with tabs down the left side whose
// labels read horizontally. The tab bar swaps its size hint and paints the labels itself, because
// a west-side bar would otherwise turn the text. Each form gets its own part of one
// ImportParamsSet, and its own buttons give way to a row shared by all pages. OK runs applyParams
// on each form and then accepts, Reset runs each form's resetImportParams, and Cancel closes
// without applying.
KvLmUICustomTabBar::KvLmUICustomTabBar(int width, int height, QWidget* parent)
    : QTabBar(parent)
    , m_width(width)
    , m_height(height) {}

// Both dimensions of the base hint are overwritten, then swapped: with the dialog's 25 and 50,
// each tab ends up 50 wide and 25 high.
QSize KvLmUICustomTabBar::tabSizeHint(int index) const {
    QSize s = QTabBar::tabSizeHint(index);
    s.setWidth(m_width);
    s.setHeight(m_height);
    s.transpose();
    return s;
}

// The tab shape is drawn in place, but the label is drawn with the painter turned 90 degrees about
// the tab's centre, which cancels the quarter turn the style gives a west-side label. The option's
// rectangle is transposed first, 50x25 to 25x50, so that after the turn it covers the tab again.
void KvLmUICustomTabBar::paintEvent(QPaintEvent* event) {
    QStylePainter painter(this);
    QStyleOptionTab option;
    for (int i = 0; i < count(); ++i) {
        initStyleOption(&option, i);
        painter.drawControl(QStyle::CE_TabBarTabShape, option);
        painter.save();
        QSize size = option.rect.size();
        size.transpose();
        QRect r(QPoint(), size);
        r.moveCenter(option.rect.center());
        option.rect = r;
        const QPoint centre = tabRect(i).center();
        painter.translate(centre);
        painter.rotate(90);
        painter.translate(-centre);
        painter.drawControl(QStyle::CE_TabBarTabLabel, option);
        painter.restore();
    }
    // QTabBar::paintEvent is bypassed on purpose: it would draw the standard tabs with turned
    // labels over these.
    QWidget::paintEvent(event);
}

KvLmUITabControl::KvLmUITabControl(int width, int height, QWidget* parent)
    : QTabWidget(parent)
    , m_width(width)
    , m_height(height) {}

KvLmUITabControl::~KvLmUITabControl() = default;

void KvLmUIImportOptionsDialog::hideFormButtons(KvLmUIImportParameters* form) {
    if (!form || !form->buttonBox())
        return;
    form->buttonBox()->setEnabled(false);
    form->buttonBox()->hide();
}

KvLmUIImportOptionsDialog::KvLmUIImportOptionsDialog(ImportParamsSet& params, bool modelHubOptions,
                                                     QWidget* parent)
    : QDialog(parent) {
    auto* layout = new QVBoxLayout(this);
    m_tabs = new KvLmUITabControl(25, 50, this);
    // Qt requires a tab bar to be replaced before the first page is added, so this stands ahead of
    // the addTab loop.
    m_tabs->useTabBar(new KvLmUICustomTabBar(25, 50, this));
    m_tabs->setTabPosition(QTabWidget::West);
    m_tabs->setStyleSheet(QStringLiteral(
        "QTabWidget::pane { background-color: #efeff6; }"
        "QTabBar::tab { background-color: #dee0ed; color: #363b63; "
        "border-bottom: 1px solid #bdc1db; }"
        "QTabBar::tab:selected { background-color: #efeff6; color: #363b63; font-weight: bold; "
        "border-bottom: 1px solid #363b63; }"));
    const bool hub = modelHubOptions;
    // Created without a parent; addTab below hands each form to the tab widget, which then owns
    // it. The order must match titles, as both arrays are walked with one index.
    KvLmUIImportParameters* forms[] = {
        new KvLmUIRcsImportParameters(params.rcs, false, nullptr),
        new KvLmUIStlImportParameters(params.stl, hub, false, nullptr),
        new KvLmUIObjImportParameters(params.obj, hub, false, nullptr),
        new KvLmUIDwgImportParameters(params.dwg, hub, nullptr),
        new KvLmUIDgnImportParameters(params.dgn, hub, nullptr),
        new KvLmUIPrcImportParameters(params.prc, false, nullptr),
        new KvLmUIBimImportParameters(params.bim, hub, nullptr),
        new KvLmUIIfcImportParameters(params.ifc, hub, false, nullptr),
    };
    const char* const titles[] = {"RCS", "STL", "OBJ", "DRW", "DGN", "PRC", "BIM", "IFC"};
    for (int i = 0; i < 8; ++i) {
        forms[i]->setStyleSheet(QStringLiteral("background-color: #efeff6;"));
        hideFormButtons(forms[i]);
        m_tabs->addTab(forms[i], QString::fromLatin1(titles[i]));
    }
    m_buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Reset, this);
    QPushButton* reset = m_buttons->button(QDialogButtonBox::Reset);
    for (KvLmUIImportParameters* form : forms) {
        // Each form's own applyParams and resetImportParams, by name: the slots are the forms'.
        connect(m_buttons, SIGNAL(accepted()), form, SLOT(applyParams()));
        connect(reset, SIGNAL(clicked()), form, SLOT(resetImportParams()));
    }
    // Connected after the forms' applyParams: Qt calls slots in the order of connection, so the
    // forms have applied their values before the dialog closes.
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this,
            &QDialog::close);
    layout->addWidget(m_tabs);
    layout->addWidget(m_buttons);
    setWindowTitle(QStringLiteral("Import parameters"));
    setModal(true);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}
