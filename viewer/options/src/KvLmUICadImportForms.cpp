// The DWG, DWF, DGN, BIM, NW, PRC and exchange-format import options forms.
#include <ViewerOptions/KvLmUIImportForms.h>

#include "KvLmUIFormTable.h"

#include <ViewerShellBase/KvLmUIPrompts.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <LM_Orrery/KvLmImportParams.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// Tells Qt to write a number with the fewest digits that still read back as the same value. The
// PRC and Datakit facet rows use it where the DWG row gives a fixed 6.
constexpr int kShortest = QLocale::FloatingPointShortest;

// Tooltips the DWG and DWF forms share.
constexpr const char* kObjectNamingTip =
    "Gives the names of the Orrery SDK entities according to the native object names (for "
    "example, AcDbCircle, etc).";
constexpr const char* kClearEmptyTip = "Cleans empty objects.";
constexpr const char* kIndexedTip = "Converted indexed colors to RGB during import";
constexpr const char* kMhbCacheTip =
    "Sets whether it is need to store native properties to MHB (Model Hub) nodes during import "
    "process. It will significantly increase a memory usage.";

// A label and its field, enabled exactly when a check box state is Checked.
void enableRow(QWidget* label, QWidget* field, int state) {
    // A partially checked state counts as off, since the comparison is with Qt::Checked alone.
    // Disabling leaves the field's content alone, so the value is still there when the row is
    // enabled again.
    label->setEnabled(state == Qt::Checked);
    field->setEnabled(state == Qt::Checked);
}

QLabel* rightLabel(const char* caption, QWidget* owner) {
    auto* l = new QLabel(QString::fromUtf8(caption), owner);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// The facet resolution's label and its edit, which takes 0.01 to 10 in the C locale.
void makeFacetRow(QWidget* owner, const char* caption, QLabel*& label, QLineEdit*& edit) {
    // label and edit are references to the form's own members, so this call is what sets them.
    // Handlers such as facetResChanged use both without a null test, so a form has to call this
    // before any state reaches those handlers.
    label = rightLabel(caption, owner);
    edit = new QLineEdit(owner);
    edit->setFixedWidth(70);
    // The 1000 decimals amount to no limit on digits after the point. The validator is a child of
    // the edit and is deleted with it. It checks what the user types; text set from code is not
    // refused.
    auto* validator = new QDoubleValidator(0.01, 10.0, 1000, edit);
    // Standard notation rules out exponents, so 0.5 can be typed but 5e-1 cannot. The C locale on
    // the next line makes the decimal separator a point, whatever the user's system uses.
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(QLocale::c());
    edit->setValidator(validator);
}

// The thread count's label and its spin box of 0 to 99, side by side in the row returned.
QHBoxLayout* makeThreadsRow(QWidget* owner, const char* caption, int width, QLabel*& label,
                            QSpinBox*& spin) {
    label = rightLabel(caption, owner);
    spin = new QSpinBox(owner);
    // QSpinBox clamps values set from code as well as typed ones, so a count of 150 would turn
    // into 99 here.
    spin->setRange(0, 99);
    spin->setFixedWidth(width);
    // The row has no parent yet. The caller has to add it to a layout of the form, while the label
    // and the spin box already belong to owner.
    auto* row = new QHBoxLayout();
    row->addWidget(label);
    row->addWidget(spin, 1);
    return row;
}

// The "Import Brep as Brep" box with its facet row beside it, the first row of a grid.
QGridLayout* brepGrid(QCheckBox* brepAsBrep, QLabel* facetLabel, QLineEdit* facetRes) {
    auto* grid = new QGridLayout();
    grid->addWidget(brepAsBrep, 0, 0);
    grid->addWidget(facetLabel, 0, 1);
    grid->addWidget(facetRes, 0, 2);
    return grid;
}

// Shows an advanced dialog around widgets of the form; they stay with it afterwards.
void runAdvancedDialog(KvLmUIImportParameters* form, QLayout* top, QGroupBox* deviation,
                       QWidget* extra) {
    // The dialog borrows its content: adding the widgets to its layout makes them children of the
    // dialog for as long as it is open. The form's members go on pointing at them throughout.
    auto* dialog = new QDialog(form);
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog->setWindowTitle(QStringLiteral("Advanced parameters"));
    auto* layout = new QVBoxLayout(dialog);
    layout->setSpacing(12);
    // Each of the three parts may be null and is then left out; the NW form passes just the
    // Deviation group. Those given are stacked as top, extra, deviation, with OK below them.
    if (top)
        layout->addLayout(top);
    if (extra)
        layout->addWidget(extra);
    if (deviation)
        layout->addWidget(deviation);
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(ok);
    // The loop that follows takes the content out of the dialog, so this call must not return
    // before the user has finished with it. How the dialog was closed is not looked at: whatever
    // was changed in the widgets stays changed.
    KvLmUIPrompts::dialog(*dialog);
    // Hand the widgets back so applyParams and a later dialog find them.
    for (QWidget* w : dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w != ok) {
            // The widget goes back to the form but into none of its layouts. Without the explicit
            // hide it could turn up loose in the form's corner the next time the form is shown.
            // Whoever opens the dialog again has to show the widget first.
            w->hide();
            w->setParent(form);
        }
    dialog->hide();
}

// The advanced dialog of the DWG and DWF forms: object naming beside the selectability row,
// indexed colours and the Deviation group.
void runCadAdvancedDialog(KvLmUIImportParameters* form, QCheckBox* naming,
                          QLabel* selectabilityLabel, QComboBox* selectability, QCheckBox* indexed,
                          QGroupBox* deviation) {
    auto* top = new QHBoxLayout();
    // The form's constructor hid this box explicitly, and Qt does not show an explicitly hidden
    // child along with its parent. Each borrowed widget is therefore shown before the dialog
    // opens, and again on each later opening because runAdvancedDialog hides it at the end.
    naming->show();
    top->addWidget(naming);
    top->addStretch();
    selectabilityLabel->show();
    selectability->show();
    top->addWidget(selectabilityLabel);
    top->addWidget(selectability);
    indexed->show();
    deviation->show();
    runAdvancedDialog(form, top, deviation, indexed);
}
} // namespace

using Table = KvLmUIFormTable;

// ---- DWG ----

struct KvLmUIDwgImportParameters::Rows
    : KvLmUIRowTypes<KvLmUIDwgImportParameters, KvLmDwgImportParams> {
    // The tables are static and shared by all forms of this class; what belongs to one form is
    // reached through member pointers. The first number of a row is its bit in the word kept under
    // S::kImportDwgFlag, so renumbering a row would change the meaning of words already stored.
    // Row order is separate from bit order: dontShow has bit 2 but stands near the end.
    static inline const Flag flags[] = {
        objectNaming(0, {.tooltip = kObjectNamingTip}),
        storeSource(1, {.hub = KvLmUIHub::kWithout}),
        clearEmpty(3, {.tooltip = kClearEmptyTip}),
        {4, "Enable multithreading", &D::m_multithreading, &P::getMultithreading,
         &P::setMultithreading,
         More{.tooltip = "Enables (or disables) multi-threading mode.",
              .follow = &D::multhrChanged,
              .changed = &D::multhrChanged}},
        {5, "Use advanced tess", &D::m_advancedTess, &P::getUseAdvancedTess, &P::setUseAdvancedTess,
         More{.tooltip = "Uses facet tessellation.",
              .follow = &D::tessLoaded,
              .changed = &D::facetResChanged,
              .shown = &D::tessShown}},
        {6, "Import Brep as Brep", &D::m_brepAsBrep, &P::getImportBrepAsBrep,
         &P::setImportBrepAsBrep,
         More{.tooltip = "Import B-Reps as KvLmBrepData.", .changed = &D::brepAsBrepChanged}},
        {7, "Indexed to RGB", &D::m_indexedToRgb, &P::getConvertIndexedToRGB,
         &P::setConvertIndexedToRGB, More{.tooltip = kIndexedTip}},
        mhbCache(10, {.tooltip = kMhbCacheTip}),
        dontShow(2),
        custom(8),
    };
    static inline const Threads threads{S::kImportDwgThreads, "Max. Threads:", &D::m_threads,
                                        &P::getCountOfThreads, &P::setCountOfThreads};
    // The 6 is in the place where the PRC and Datakit rows pass kShortest, so it is the number of
    // digits used to write the value.
    static inline const Facet facet{S::kImportDwgFacetres, "Facet res:",    &D::m_facetRes,
                                    &P::getFacetRes,       &P::setFacetRes, 6};
    static inline const Colour background = backgroundColour(S::kImportDwgBgColor);
    // The null pointer is where the DGN, BIM, PRC and Datakit tables name their m_rect; this form
    // has its rectangle in the Deviation group instead. The 8 repeats the number given to custom
    // in flags, as DWF pairs 6 with 6 and NW 4 with 4, so the two numbers have to change together.
    static inline const Rect rect{S::kImportDwgDcrect, "Deviation", nullptr, 8};
    // Declared last because the initializer of a static member can use just the names declared
    // above it. The mask covers bits 0 to 15, which the table needs: mhbCache is bit 10, or 0x400,
    // and 0xFF would cut it off. Loading and storing have their own orders, but the rectangle ends
    // both.
    static inline const Steps steps{
        .flag = S::kImportDwgFlag,
        .flagMask = 0xFFFF,
        .load = {Flags{flags}, &threads, &facet, &background, &rect},
        .store = {&background, &threads, &facet, Flags{flags}, &rect},
        .vectorization = "Dwg",
    };
};

KvLmUIDwgImportParameters::KvLmUIDwgImportParameters(KvLmDwgImportParams& params,
                                                     bool modelHubOptions, QWidget* parent)
    : KvLmUIImportParameters(parent) {
    using D = KvLmUIDwgImportParameters;
    Table::start(*this, params, modelHubOptions, Rows::steps,
                 {&D::m_objectNaming, &D::m_mhbCache, &D::m_storeSource, &D::m_clearEmpty,
                  &D::m_brepAsBrep, &D::m_indexedToRgb, &D::m_advancedTess});
    // These two are children of the form without a place in its layouts, so left visible they
    // would be drawn over its corner. showAdvDlg brings them out in the advanced dialog.
    m_objectNaming->hide();
    m_indexedToRgb->hide();
    makeFacetRow(this, Rows::facet.caption, m_facetLabel, m_facetRes);
    Table::makeBoxes(*this, Rows::flags, {&D::m_multithreading});
    // multhrChanged reaches the label and the spin box through the members set here, so no check
    // box state may be passed to it before this line has run.
    QHBoxLayout* threadsRow =
        makeThreadsRow(this, Rows::threads.caption, m_spinBoxWidth, m_threadsLabel, m_threads);

    auto* main = new QVBoxLayout();
    auto* common = new QGroupBox(QStringLiteral("Common"), this);
    auto* commonRow = new QHBoxLayout(common);
    commonRow->setSpacing(m_spacing);
    auto* left = new QVBoxLayout();
    // One of two boxes fills this place. The storeSource row is marked KvLmUIHub::kWithout, and a
    // null m_mhbCache tells that the cache box was not made. The choice is valid only after
    // Table::start has created the boxes.
    left->addWidget(m_mhbCache ? m_mhbCache : m_storeSource);
    left->addWidget(m_multithreading);
    auto* right = new QVBoxLayout();
    right->addWidget(m_clearEmpty);
    // The stretch takes up the spare height, which keeps the clear-empty box at the top of the
    // column and the thread row at the bottom.
    if (modelHubOptions)
        right->addStretch();
    right->addLayout(threadsRow);
    commonRow->addLayout(left);
    commonRow->addSpacing(15);
    commonRow->addLayout(right);
    main->addWidget(common);
    auto* solids = new QGroupBox(QStringLiteral("3D objects"), this);
    auto* solidsRow = new QHBoxLayout(solids);
    solidsRow->setSpacing(m_spacing);
    auto* solidsLeft = new QVBoxLayout();
    solidsLeft->addWidget(m_brepAsBrep);
    solidsLeft->addWidget(m_advancedTess);
    auto* facetGrid = new QGridLayout();
    facetGrid->addWidget(m_facetLabel, 0, 0);
    facetGrid->addWidget(m_facetRes, 0, 1, Qt::AlignLeft);
    facetGrid->setColumnStretch(1, 1);
    solidsRow->addLayout(solidsLeft);
    solidsRow->addSpacing(15);
    solidsRow->addLayout(facetGrid);
    main->addWidget(solids);
    // main was created without a parent and is attached to nothing before this call, so handing it
    // over here is what brings the groups into the form's layout.
    endWithAdvancedDeviation(main, 4);
    setWindowTitle(QStringLiteral("Dwg/Dxf import parameters"));
    m_threads->setToolTip(QStringLiteral("Quantity of threads for multi-threading mode."));
    m_threadsLabel->setToolTip(m_threads->toolTip());
    m_facetRes->setToolTip(
        QStringLiteral("Value of the facet resolution using during triangulation."));
    m_facetLabel->setToolTip(m_facetRes->toolTip());
    // Comes last in each form's constructor, once the widgets, layouts and title are in place. Add
    // new widgets above it.
    Table::finish(*this);
}

// Besides enabling the facet row, this records the choice in m_tessState. facetResChanged leaves
// m_tessState alone on purpose of the B-rep logic: brepAsBrepChanged clears the box from code, and
// recording that change would wipe out the remembered choice.
void KvLmUIDwgImportParameters::tessLoaded(int state) {
    m_tessState = state == Qt::Checked;
    m_facetLabel->setEnabled(m_tessState);
    m_facetRes->setEnabled(m_tessState);
}

// For example, tick advanced tessellation and then B-rep as B-rep: the box now reads off,
// m_tessState is true, and the result is true.
bool KvLmUIDwgImportParameters::tessShown() const {
    // While B-reps come in as B-reps the box is off and disabled; the choice it had counts.
    return m_brepAsBrep->isChecked() ? m_tessState : m_advancedTess->isChecked();
}

void KvLmUIDwgImportParameters::multhrChanged(int state) {
    enableRow(m_threadsLabel, m_threads, state);
}

// The B-rep box is asked as well because brepAsBrepChanged clears the tessellation box while B-rep
// is on. That arrives here as Unchecked, yet the facet row has to stay usable, since B-rep import
// keeps it enabled.
void KvLmUIDwgImportParameters::facetResChanged(int state) {
    const bool on = state == Qt::Checked || m_brepAsBrep->isChecked();
    m_facetLabel->setEnabled(on);
    m_facetRes->setEnabled(on);
}

// The two boxes exclude each other, and m_tessState carries the tessellation choice across. With
// tessellation on, ticking B-rep stores true and clears the box; unticking B-rep sets it again.
// With it off, unticking B-rep leaves the box clear and disables the facet row.
void KvLmUIDwgImportParameters::brepAsBrepChanged(int state) {
    m_advancedTess->setEnabled(state != Qt::Checked);
    if (state == Qt::Checked) {
        // Read before the box is cleared below, or the choice would be lost. For the same reason a
        // second call with Checked in a row would store false, as the box is off by then. A loaded
        // tessellation value must also be in the box before the B-rep value is applied, which is
        // the order of the rows in flags.
        m_tessState = m_advancedTess->isChecked();
        if (m_tessState)
            m_advancedTess->setChecked(false);
        m_facetLabel->setEnabled(true);
        m_facetRes->setEnabled(true);
    } else {
        if (m_tessState)
            m_advancedTess->setChecked(true);
        // Set outright rather than left to facetResChanged: when m_tessState is false the
        // tessellation box does not change, so no signal would arrive to disable the row.
        m_facetLabel->setEnabled(m_tessState);
        m_facetRes->setEnabled(m_tessState);
    }
}

void KvLmUIDwgImportParameters::showAdvDlg() {
    // Has to come first: m_deviationGroup is passed by value in the next call and shown there
    // without a null test.
    createDeviationGroup();
    runCadAdvancedDialog(this, m_objectNaming, m_selectabilityLabel, m_selectability,
                         m_indexedToRgb, m_deviationGroup);
}

// ---- DWF ----

struct KvLmUIDwfImportParameters::Rows
    : KvLmUIRowTypes<KvLmUIDwfImportParameters, KvLmDwfImportParams> {
    // Bits are numbered separately for each format. Indexed to RGB is bit 7 for DWG and 5 here,
    // and custom is 8 there and 6 here, so a row copied between tables needs its number checked.
    static inline const Flag flags[] = {
        objectNaming(0, {.tooltip = kObjectNamingTip}),
        storeSource(1),
        clearEmpty(3, {.tooltip = kClearEmptyTip}),
        {5, "Indexed to RGB", &D::m_indexedToRgb, &P::getConvertIndexedToRGB,
         &P::setConvertIndexedToRGB, More{.tooltip = kIndexedTip}},
        dontShow(2),
        custom(6),
    };
    static inline const Colour background = backgroundColour(S::kImportDwfBgColor);
    static inline const Rect rect{S::kImportDwfDcrect, "Deviation", nullptr, 6};
    // KvLmUINoModelHub takes part in loading and has no counterpart in store. It goes with a table
    // that has no mhbCache row.
    static inline const Steps steps{
        .flag = S::kImportDwfFlag,
        .flagMask = 0xFFFF,
        .load = {Flags{flags}, KvLmUINoModelHub{}, &background, &rect},
        .store = {&background, Flags{flags}, &rect},
        .vectorization = "Dwf",
    };
};

KvLmUIDwfImportParameters::KvLmUIDwfImportParameters(KvLmDwfImportParams& params,
                                                     bool modelHubOptions, QWidget* parent)
    : KvLmUIImportParameters(parent) {
    using D = KvLmUIDwfImportParameters;
    Table::start(*this, params, modelHubOptions, Rows::steps,
                 {&D::m_objectNaming, &D::m_storeSource, &D::m_clearEmpty, &D::m_indexedToRgb});
    m_objectNaming->hide();
    m_indexedToRgb->hide();
    auto* main = new QVBoxLayout();
    auto* common = new QGroupBox(QStringLiteral("Common"), this);
    auto* row = new QHBoxLayout(common);
    // Added without the choice the DWG form makes: this table has no cache box, and its
    // storeSource row carries no hub condition.
    row->addWidget(m_storeSource);
    row->addSpacing(15);
    auto* right = new QVBoxLayout();
    right->addWidget(m_clearEmpty);
    if (modelHubOptions)
        right->addStretch();
    row->addLayout(right);
    main->addWidget(common);
    endWithAdvancedDeviation(main, 11);
    setWindowTitle(QStringLiteral("Dwf/Dwfx import parameters"));
    Table::finish(*this);
}

void KvLmUIDwfImportParameters::showAdvDlg() {
    createDeviationGroup();
    runCadAdvancedDialog(this, m_objectNaming, m_selectabilityLabel, m_selectability,
                         m_indexedToRgb, m_deviationGroup);
}
// ---- rectangle rows ----

void KvLmUIDcRectRows::build(QWidget* owner) {
    // The group belongs to owner and the edits belong to the group, so this struct just points at
    // them and deletes nothing. show and read use the edits without a null test, so build has to
    // run before either.
    group = new QGroupBox(QStringLiteral("DCRect"), owner);
    const auto edit = [this] {
        auto* e = new QLineEdit(group);
        e->setFixedWidth(70);
        return e;
    };
    // Created in the order they appear across the two rows, which is also the order Qt's Tab key
    // follows by default.
    minX = edit();
    maxX = edit();
    minY = edit();
    maxY = edit();
    auto* rows = new QVBoxLayout(group);
    auto* x = new QHBoxLayout();
    x->addWidget(new QLabel(QStringLiteral("X min:"), group));
    x->addWidget(minX);
    x->addWidget(new QLabel(QStringLiteral("X max:"), group));
    x->addWidget(maxX);
    auto* y = new QHBoxLayout();
    y->addWidget(new QLabel(QStringLiteral("Y min:"), group));
    y->addWidget(minY);
    y->addWidget(new QLabel(QStringLiteral("Y max:"), group));
    y->addWidget(maxY);
    rows->addLayout(x);
    rows->addLayout(y);
}

// Fills the edits by way of DcRect, the same type read builds from, so both directions use the
// same four named sides.
void KvLmUIDcRectRows::show(const KvLmDCRect& r) {
    const DcRect d(r);
    minX->setText(QString::number(d.m_minX));
    maxX->setText(QString::number(d.m_maxX));
    maxY->setText(QString::number(d.m_maxY));
    minY->setText(QString::number(d.m_minY));
}

KvLmDCRect KvLmUIDcRectRows::read() const {
    // DcRect takes the maximum Y before the minimum Y, unlike the order on screen, so swapping the
    // last two arguments would turn the rectangle over. toInt gives 0 for empty text and for text
    // that is not a whole number: "-3" is read as -3, "12.5" as 0.
    return DcRect(minX->text().toInt(), maxX->text().toInt(), maxY->text().toInt(),
                  minY->text().toInt())
        .toKvLmDCRect();
}

// ---- DGN ----

struct KvLmUIDgnImportParameters::Rows
    : KvLmUIRowTypes<KvLmUIDgnImportParameters, KvLmDgnImportParams> {
    static inline const Flag flags[] = {
        objectNaming(0),
        storeSource(1, {.hub = KvLmUIHub::kWithout}),
        clearEmpty(3),
        {4, "Use isolines for 3D objects", &D::m_isolines, &P::getUseIsolinesFor3DObjects,
         &P::setUseIsolinesFor3DObjects},
        mhbCache(5),
        dontShow(2),
    };
    static inline const Rect rect{S::kImportDgnDcrect, "DCRect", &D::m_rect};
    static inline const Steps steps{
        .flag = S::kImportDgnFlag,
        .flagMask = 0xFF,
        .load = {Flags{flags}, &rect},
        .store = {Flags{flags}, &rect},
        .vectorization = "Dgn",
    };
};

KvLmUIDgnImportParameters::KvLmUIDgnImportParameters(KvLmDgnImportParams& params,
                                                     bool modelHubOptions, QWidget* parent)
    : KvLmUIImportParameters(parent) {
    using D = KvLmUIDgnImportParameters;
    // Needed before the rectangle step fills or reads the edits. The Datakit form calls build
    // after Table::start, so start itself does not depend on it.
    m_rect.build(this);
    Table::start(
        *this, params, modelHubOptions, Rows::steps,
        {&D::m_objectNaming, &D::m_mhbCache, &D::m_storeSource, &D::m_clearEmpty, &D::m_isolines});
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(m_objectNaming);
    outer->addWidget(m_mhbCache ? m_mhbCache : m_storeSource);
    outer->addWidget(m_clearEmpty);
    outer->addWidget(m_isolines);
    endWithRectAndPage(outer, m_rect.group, 5, true);
    setWindowTitle(QStringLiteral("Dgn import parameters"));
    Table::finish(*this);
}

// ---- BIM ----

struct KvLmUIBimImportParameters::Rows
    : KvLmUIRowTypes<KvLmUIBimImportParameters, KvLmBimImportParams> {
    // The row numbered -1 has no bit in the flag word and names a settings key of its own instead.
    // Its handler is given as both follow and changed, so one function covers both cases.
    static inline const Flag flags[] = {
        objectNaming(0),
        storeSource(1, {.hub = KvLmUIHub::kWithout}),
        {3, "Use thin lines", &D::m_thinLines, &P::getThinLines, &P::setThinLines},
        clearEmpty(4),
        {6, "Ignore edge's colors", &D::m_ignoreEdgeColours, &P::getIgnoreEdgesColors,
         &P::setIgnoreEdgesColors},
        {7, "Use silhouettes", &D::m_silhouettes, &P::getUseSilhouettes, &P::setUseSilhouettes},
        {-1, "Use MT for views import", &D::m_viewsMtBox, &P::getUseMTforViewsImport,
         &P::setUseMTforViewsImport,
         More{.follow = &D::multhrChanged,
              .changed = &D::multhrChanged,
              .key = S::kImportBimUsemtforviewsimport}},
    };
    // Apart from `flags` because the thread count is applied between the two.
    static inline const Flag hubFlags[] = {
        mhbCache(5),
        dontShow(2),
    };
    static inline const Threads threads{S::kImportBimThreads, "Max. Threads:", &D::m_threads,
                                        &P::getViewsImportThreads, &P::setViewsImportThreads};
    static inline const Colour background = backgroundColour(S::kImportBimBgColor);
    static inline const Rect rect{S::kImportBimDcrect, "DCRect", &D::m_rect};
    // Loading applies both flag groups and then the threads; the thread count stands between the
    // groups in store alone. The two groups together use bits 0 to 7, which fills the 0xFF mask:
    // bit 7 is 0x80, while a bit 8 would be 0x100 and fall outside it.
    static inline const Steps steps{
        .flag = S::kImportBimFlag,
        .flagMask = 0xFF,
        .load = {Flags{flags}, Flags{hubFlags}, &threads, &background, &rect},
        .store = {&background, Flags{flags}, &threads, Flags{hubFlags}, &rect},
        .vectorization = "Bim",
    };
};

KvLmUIBimImportParameters::KvLmUIBimImportParameters(KvLmBimImportParams& params,
                                                     bool modelHubOptions, QWidget* parent)
    : KvLmUIImportParameters(parent) {
    using D = KvLmUIBimImportParameters;
    m_rect.build(this);
    Table::start(*this, params, modelHubOptions, Rows::steps,
                 {&D::m_objectNaming, &D::m_mhbCache, &D::m_storeSource, &D::m_thinLines,
                  &D::m_clearEmpty, &D::m_ignoreEdgeColours, &D::m_silhouettes, &D::m_viewsMtBox});
    QHBoxLayout* threads =
        makeThreadsRow(this, Rows::threads.caption, m_spinBoxWidth, m_threadsLabel, m_threads);
    auto* outer = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout();
    auto* left = new QVBoxLayout();
    left->addWidget(m_objectNaming);
    left->addWidget(m_mhbCache ? m_mhbCache : m_storeSource);
    left->addWidget(m_clearEmpty);
    left->addWidget(m_viewsMtBox);
    auto* right = new QVBoxLayout();
    right->addWidget(m_thinLines);
    right->addWidget(m_ignoreEdgeColours);
    right->addWidget(m_silhouettes);
    right->addLayout(threads);
    columns->addLayout(left);
    columns->addLayout(right);
    outer->addLayout(columns);
    endWithRectAndPage(outer, m_rect.group, 7, false);
    setWindowTitle(QStringLiteral("Bim import parameters"));
    Table::finish(*this);
}

// Depends on nothing but the state passed in, so repeated calls do no harm once makeThreadsRow has
// run.
void KvLmUIBimImportParameters::multhrChanged(int state) {
    enableRow(m_threadsLabel, m_threads, state);
}

// ---- NW ----

struct KvLmUINwImportParameters::Rows
    : KvLmUIRowTypes<KvLmUINwImportParameters, KvLmNwImportParams> {
    // The numbering differs from the other tables: storeSource is bit 2 rather than 1, and
    // dontShow is bit 5 rather than 2.
    static inline const Flag flags[] = {
        mhbCache(0),
        storeSource(2, {.hub = KvLmUIHub::kWithout}),
        // The bit reaches every NW file; only NWF files show the box.
        {1, "Replace by Nwc", &D::m_replaceByNwc, &P::getReplaceByNwc, &P::setReplaceByNwc},
        {3, "Import cutting planes", &D::m_cuttingPlanes, &P::getImportCuttingPlanes,
         &P::setImportCuttingPlanes},
        // The main window reads this key.
        dontShow(5, {.key = S::kImportNwDontshow}),
        custom(4),
    };
    static inline const Colour background = backgroundColour(S::kImportNwBgColor);
    // Loading goes through setNwColour rather than straight into m_nwColour, because the button
    // has to be repainted along with the stored value.
    static inline const Colour nwColour{
        S::kImportNwDefaultNwColor, "Default color:",   &D::m_nwColour, &D::setNwColour,
        &P::getDefaultColor,        &P::setDefaultColor};
    static inline const Rect rect{S::kImportNwDcrect, "Deviation", nullptr, 4};
    static inline const Steps steps{
        .flag = S::kImportNwFlag,
        .flagMask = 0xFFFF,
        .load = {Flags{flags}, &background, &nwColour, &rect},
        .store = {&background, &nwColour, Flags{flags}, &rect},
        .vectorization = "Nw",
        .transform = false,
        .reassertHub = true,
    };
};

KvLmUINwImportParameters::KvLmUINwImportParameters(KvLmNwImportParams& params, bool modelHubOptions,
                                                   QWidget* parent)
    : KvLmUIImportParameters(parent) {
    using D = KvLmUINwImportParameters;
    const QString path = QString::fromStdU16String(std::u16string(params.getFilePath().c_str()));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // Takes what follows the last dot, in any letter case: "plant.nwf" gives true, while
    // "plant.nwd" and a path without a dot give false. The result decides whether the replace box
    // exists, what addCommonRows is told and which title is set; anything that is not NWF gets the
    // Nwd title.
    m_nwf = dot >= 0 && path.mid(dot + 1).toUpper() == QLatin1String("NWF");
    Table::start(*this, params, modelHubOptions, Rows::steps,
                 {&D::m_cuttingPlanes, &D::m_mhbCache, &D::m_storeSource});
    // For other files the box is not made and m_replaceByNwc stays null, which is why the layout
    // code below tests the pointer before adding it.
    if (m_nwf)
        Table::makeBoxes(*this, Rows::flags, {&D::m_replaceByNwc});
    // The button has no text, as its background shows the colour. setNwColour uses it without a
    // null test, so it has to exist before the default colour is loaded.
    m_nwColourButton = new QPushButton(QString(), this);
    m_nwColourButton->setFixedWidth(m_buttonWidth);
    connect(m_nwColourButton, &QPushButton::clicked, this,
            &KvLmUINwImportParameters::chooseDefaultNwColor);
    auto* main = new QVBoxLayout();
    auto* common = new QGroupBox(QStringLiteral("Common"), this);
    auto* columns = new QHBoxLayout(common);
    auto* left = new QVBoxLayout();
    left->addWidget(m_cuttingPlanes);
    left->addWidget(m_mhbCache ? m_mhbCache : m_storeSource);
    if (m_replaceByNwc)
        left->addWidget(m_replaceByNwc);
    auto* right = new QVBoxLayout();
    auto* nwRow = new QHBoxLayout();
    nwRow->addWidget(new QLabel(QString::fromUtf8(Rows::nwColour.caption), common));
    nwRow->addStretch();
    nwRow->addWidget(m_nwColourButton);
    auto* bgRow = new QHBoxLayout();
    bgRow->addWidget(m_colourLabel, 1);
    bgRow->addWidget(m_colourButton);
    right->addLayout(nwRow);
    right->addLayout(bgRow);
    columns->addLayout(left);
    columns->addLayout(right);
    main->addWidget(common);
    addVectorizationPage(main, 8, true);
    // The group appears just in the advanced dialog, but the rectangle step works on it, so it is
    // created before updateParams. It is hidden because this form's layouts have no place for it.
    createDeviationGroup();
    m_deviationGroup->hide();
    updateParams();
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(main);
    addCommonRows(outer, true, false, m_nwf);
    m_colourLabel->show();
    m_colourButton->show();
    setWindowTitle(m_nwf ? QStringLiteral("Nwf import parameters")
                         : QStringLiteral("Nwd import parameters"));
    Table::finish(*this);
}

// The value holds red in the lowest byte, then green, then blue. 0x00FF8000 gives red 0, green 128
// and blue 255, so the button is painted #0080ff. The top byte is kept in m_nwColour but not
// drawn.
void KvLmUINwImportParameters::setNwColour(uint32_t value) {
    m_nwColour = value;
    const QColor c(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
    m_nwColourButton->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name()));
}

void KvLmUINwImportParameters::chooseDefaultNwColor() {
    const QColor initial(int(m_nwColour & 0xFF), int((m_nwColour >> 8) & 0xFF),
                         int((m_nwColour >> 16) & 0xFF));
    const QColor c = KvLmUIPrompts::current().getColor(initial, this, QString());
    // An invalid colour means the user cancelled, and the current colour stays as it is.
    if (!c.isValid())
        return;
    // Packs the bytes the way setNwColour unpacks them: red 255, green 128, blue 0 gives 255 + 128
    // * 256 = 33023, or 0x80FF. The top byte becomes 0.
    setNwColour(uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16);
}

void KvLmUINwImportParameters::showAdvDlg() {
    createDeviationGroup();
    // The constructor hid the group, and runAdvancedDialog hides it again after each use, so it
    // has to be shown on each opening.
    m_deviationGroup->show();
    runAdvancedDialog(this, nullptr, m_deviationGroup, nullptr);
}

// ---- PRC and exchange formats ----

struct KvLmUIPrcImportParameters::Rows
    : KvLmUIRowTypes<KvLmUIPrcImportParameters, KvLmPrcImportParams> {
    static inline const Flag flags[] = {
        objectNaming(0),
        storeSource(1),
        clearEmpty(3),
        {4, "Rearrange objects", &D::m_rearrange, &P::getRearrangeObjects, &P::setRearrangeObjects},
        {5, "Import Brep as Brep", &D::m_brepAsBrep, &P::getImportBrepAsBrep,
         &P::setImportBrepAsBrep,
         More{.follow = &D::brepAsBrepChanged, .changed = &D::brepAsBrepChanged}},
        dontShow(2),
    };
    static inline const Facet facet{S::kImportPrcBrepfacetres, "Facet res:",        &D::m_facetRes,
                                    &P::getBrepFacetRes,       &P::setBrepFacetRes, kShortest};
    static inline const Rect rect{S::kImportPrcDcrect, "DCRect", &D::m_rect};
    // No vectorization name is set, in keeping with a constructor that adds no vectorization page.
    // The highest bit in the table is 5, well within the 0xFF mask.
    static inline const Steps steps{
        .flag = S::kImportPrcFlag,
        .flagMask = 0xFF,
        .load = {Flags{flags}, &facet, &rect},
        .store = {&facet, Flags{flags}, &rect},
    };
};

KvLmUIPrcImportParameters::KvLmUIPrcImportParameters(KvLmPrcImportParams& params, bool hideDontShow,
                                                     QWidget* parent)
    : KvLmUIImportParameters(parent) {
    using D = KvLmUIPrcImportParameters;
    m_rect.build(this);
    // The false stands for the model hub options, which this form does not take. Its table has no
    // cache row and its storeSource row has no hub condition, so m_storeSource is added below
    // without a choice between two boxes.
    Table::start(*this, params, false, Rows::steps,
                 {&D::m_objectNaming, &D::m_storeSource, &D::m_clearEmpty, &D::m_rearrange,
                  &D::m_brepAsBrep});
    makeFacetRow(this, Rows::facet.caption, m_facetLabel, m_facetRes);
    // By now everything the load steps name exists: the boxes, the facet row and the rectangle's
    // edits. brepAsBrepChanged, the B-rep row's follow handler, would otherwise reach a facet row
    // that has not been made.
    updateParams();
    QGridLayout* grid = brepGrid(m_brepAsBrep, m_facetLabel, m_facetRes);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(m_objectNaming);
    outer->addWidget(m_storeSource);
    outer->addWidget(m_clearEmpty);
    outer->addWidget(m_rearrange);
    outer->addLayout(grid);
    outer->addWidget(m_rect.group);
    addCommonRows(outer, true, hideDontShow, false);
    setWindowTitle(QStringLiteral("Prc import parameters"));
    Table::finish(*this);
}

// The facet value can be edited only while B-rep import is ticked. No tessellation choice is
// involved here, so unlike the DWG handler of the same name it has nothing to remember.
void KvLmUIPrcImportParameters::brepAsBrepChanged(int state) {
    enableRow(m_facetLabel, m_facetRes, state);
}

struct KvLmUIDatakitImportParameters::Rows
    : KvLmUIRowTypes<KvLmUIDatakitImportParameters, KvLmDatakitImportParams> {
    // There is no storeSource row, so the form has no box to put in place of the cache box when
    // that one is absent.
    static inline const Flag flags[] = {
        {5, "Import Brep as Brep", &D::m_brepAsBrep, &P::getImportBrepAsBrep,
         &P::setImportBrepAsBrep,
         More{.follow = &D::brepAsBrepChanged, .changed = &D::brepAsBrepChanged}},
        mhbCache(6, {.defaulted = false}),
        dontShow(2),
    };
    static inline const Facet facet{S::kImportDtkBrepfacetres, "Facet res:",        &D::m_facetRes,
                                    &P::getBrepFacetRes,       &P::setBrepFacetRes, kShortest};
    // The rectangle is the PRC form's: a rectangle accepted in either shows in the other.
    static inline const Rect rect{S::kImportPrcDcrect, "DCRect", &D::m_rect};
    static inline const Steps steps{
        .flag = S::kImportDtkFlag,
        .flagMask = 0xFF,
        .load = {Flags{flags}, &facet, &rect},
        .store = {&facet, Flags{flags}, &rect},
        .reassertHub = true,
    };
};

KvLmUIDatakitImportParameters::KvLmUIDatakitImportParameters(KvLmDatakitImportParams& params,
                                                             bool modelHubOptions,
                                                             bool hideDontShow, QWidget* parent)
    : KvLmUIImportParameters(parent) {
    using D = KvLmUIDatakitImportParameters;
    Table::start(*this, params, modelHubOptions, Rows::steps, {&D::m_mhbCache});
    m_rect.build(this);
    Table::makeBoxes(*this, Rows::flags, {&D::m_brepAsBrep});
    makeFacetRow(this, Rows::facet.caption, m_facetLabel, m_facetRes);
    // Placed after the rectangle, the B-rep box and the facet row have been made, since loading
    // fills all three.
    updateParams();
    QGridLayout* grid = brepGrid(m_brepAsBrep, m_facetLabel, m_facetRes);
    // The cache box may not have been made. Its grid cell then stays empty and the second row
    // takes no space.
    if (m_mhbCache)
        grid->addWidget(m_mhbCache, 1, 0);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addWidget(m_rect.group);
    addCommonRows(outer, true, hideDontShow, false);
    setWindowTitle(QStringLiteral("Import parameters"));
    Table::finish(*this);
}

void KvLmUIDatakitImportParameters::brepAsBrepChanged(int state) {
    enableRow(m_facetLabel, m_facetRes, state);
}
