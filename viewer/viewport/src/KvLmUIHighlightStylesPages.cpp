// KvLmUIHighlightStylesDlg: the "2D"/"3D" entry pages and their slots, which write each change
// into the preview's current style at once.
#include <ViewerViewport/KvLmUIHighlightStylesDlg.h>

#include <ViewerViewport/KvLmUIHighlightStylesPreview.h>

#include <ViewerBrowsers/KvLmUIColorComboBox.h>
#include <ViewerShellBase/KvLmUIGuard.h>

#include <LM_Orrery/KvLmDatabase.h>

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QSignalMapper>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Builds the 2D and 3D tabs for the current style and writes control changes into the preview's
// current style as they happen. Controls share a few slots, so a control carries under this
// property name a tag that says which entry it edits and whether it stands for faces or edges. The
// slot gets the tag through senderTag() and hands a small edit to editEntry(), which reads the
// entry, changes one field, stores it and refreshes the preview. Selecting or resetting a style
// rebuilds the pages from scratch. m_colorControls keeps the widgets per tag, so that switching to
// stipple can disable them.
const char* const kTag = "PropertyFlag";

// Entries are numbered 1, 2, 4 and 8; the default branch serves 8. The text is untranslated, and
// the caller passes it through tr().
const char* entryCaption(int entry) {
    switch (entry) {
    case 1:
        return "2D Entry";
    case 2:
        return "2D Top Entry";
    case 4:
        return "3D Entry";
    default:
        return "3D Top Entry";
    }
}

} // namespace

// The parent owns the filter, so making the watched control the parent ties their lifetimes
// together.
WheelEventHandler::WheelEventHandler(QObject* parent)
    : QObject(parent) {}

WheelEventHandler::~WheelEventHandler() = default;

// Returning true stops the wheel event before the control sees it, so scrolling across the page
// cannot change a colour or a number by accident.
bool WheelEventHandler::eventFilter(QObject*, QEvent* event) {
    return event->type() == QEvent::Wheel;
}

// Deletes what the layout holds, nested layouts included, but not the layout itself. A null layout
// is accepted.
void KvLmUIHighlightStylesDlg::clearLayout(QLayout* layout) {
    if (!layout)
        return;
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* nested = item->layout()) {
            clearLayout(nested);
            delete nested; // the nested layout is the item itself
            continue;
        }
        // A layout item does not own its widget, so the two are deleted separately.
        if (QWidget* w = item->widget())
            delete w;
        delete item;
    }
}

// Deletes the old controls at once. Do not call it from a slot triggered by one of them, as that
// would destroy the sender in the middle of its signal.
void KvLmUIHighlightStylesDlg::rebuildEntryPages() {
    clearLayout(m_pagesLayout);
    // clearLayout() has deleted the tab widget and the controls, so the pointers kept to them must
    // go before anything uses them.
    m_entryTabs = nullptr;
    m_colorControls.clear();
    // Created even when there is no style to show, so that the mode switch still finds a tab
    // widget.
    m_entryTabs = new QTabWidget;
    m_pagesLayout->addWidget(m_entryTabs);
    m_pagesLayout->setContentsMargins(0, 0, 0, 0);
    KvLmHighlightStylePtr style =
        m_currentStyle.isNull() ? KvLmHighlightStylePtr() : m_currentStyle.openObject(0);
    if (!style)
        return;
    // Collects the groups of one tab. Entries 1 and 2 fill the 2D tab, 4 and 8 the 3D tab, and a
    // fresh layout is started after each pair.
    auto* page = new QVBoxLayout;
    for (int entry : {1, 2, 4, 8}) {
        auto* group = new QGroupBox(tr(entryCaption(entry)));
        group->setObjectName(QStringLiteral("HSGB"));
        // The selector goes by object name, so the borderless look applies to this outer box and
        // not to the Faces and Edges boxes inside it.
        group->setStyleSheet(QStringLiteral("#HSGB{border: none; padding-top: 10px;}"));
        QFont font = group->font();
        font.setWeight(75);
        group->setFont(font);
        auto* groupLayout = new QVBoxLayout(group);
        // Belongs to the style as a whole and not to an entry, so it carries no tag and has its
        // own slot.
        if (entry == 8) {
            auto* onTop = new QCheckBox(tr("On Top of Depth"), group);
            onTop->setChecked(style->getOnTopOfDepth());
            connect(onTop, &QCheckBox::stateChanged, this,
                    &KvLmUIHighlightStylesDlg::onTopOfDepthChanged);
            groupLayout->addWidget(onTop);
        }
        auto* parts = new QHBoxLayout;
        parts->addWidget(createFacesGroup(style, entry));
        parts->addWidget(createEdgesGroup(style, entry));
        groupLayout->addLayout(parts);
        page->addWidget(group);
        if (entry == 2 || entry == 8) {
            auto* widget = new QWidget;
            widget->setLayout(page);
            m_entryTabs->addTab(widget, entry == 2 ? tr("2D") : tr("3D"));
            page = new QVBoxLayout;
        }
    }
    // The layout started after entry 8 was never given to a widget, so nothing else would delete
    // it.
    delete page;
    // Tab 0 is 2D and tab 1 is 3D, the order in which they were added; switchPreviewMode() relies
    // on the same order.
    m_entryTabs->setCurrentIndex(m_preview && m_preview->is2DMode ? 0 : 1);
}

// Shared by faces and edges; the tag alone tells the slots which of the two is meant. Initial
// values are set before the signals are connected, so filling the page does not write to the
// style.
void KvLmUIHighlightStylesDlg::addColorRows(QGroupBox* group, QVBoxLayout* layout, int tag,
                                            KvLmRGBColorDef colorValue, int transparencyValue,
                                            bool stipple) {
    auto* radios = new QHBoxLayout;
    // Radio buttons with the same parent exclude one another. As the group is the parent, the
    // choice for faces is independent of the choice for edges.
    auto* colorRadio = new QRadioButton(tr("Color"), group);
    auto* stippleRadio = new QRadioButton(tr("Stipple"), group);
    colorRadio->setProperty(kTag, tag);
    stippleRadio->setProperty(kTag, tag);
    // clicked is not emitted by setChecked(), so the initial selection at the end does not trigger
    // an edit.
    connect(colorRadio, &QRadioButton::clicked, this, &KvLmUIHighlightStylesDlg::onEnableColor);
    connect(stippleRadio, &QRadioButton::clicked, this, &KvLmUIHighlightStylesDlg::onEnableStipple);
    radios->addWidget(colorRadio, 1);
    radios->addWidget(stippleRadio);
    layout->addLayout(radios);
    auto* colorLabel = new QLabel(tr("Color:"), group);
    auto* color = new KvLmUIColorComboBox(KvLmGsDeviceId(), colorValue, true, this);
    color->setProperty(kTag, tag);
    connect(color, QOverload<KvLmRGBColorDef>::of(&KvLmUIColorComboBox::colorChanged), this,
            &KvLmUIHighlightStylesDlg::onColorChanged);
    color->installEventFilter(new WheelEventHandler(color));
    auto* transparencyLabel = new QLabel(tr("Transparency:"), group);
    auto* transparency = new QSpinBox(group);
    // The same range as the byte that onTransparencyChanged() stores.
    transparency->setRange(0, 255);
    transparency->setValue(transparencyValue);
    transparency->setProperty(kTag, tag);
    connect(transparency, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &KvLmUIHighlightStylesDlg::onTransparencyChanged);
    transparency->installEventFilter(new WheelEventHandler(transparency));
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(colorLabel);
    colorRow->addWidget(color);
    auto* transparencyRow = new QHBoxLayout;
    transparencyRow->addWidget(transparencyLabel);
    transparencyRow->addWidget(transparency);
    layout->addLayout(colorRow);
    layout->addLayout(transparencyRow);
    // Kept under the tag so that setStippleMode() can find these widgets. They are disabled from
    // the start when the part uses stipple.
    QList<QWidget*>& controls = m_colorControls[tag];
    controls << colorLabel << color << transparencyLabel << transparency;
    (stipple ? stippleRadio : colorRadio)->setChecked(true);
    for (QWidget* w : controls)
        w->setEnabled(!stipple);
}

QGroupBox* KvLmUIHighlightStylesDlg::createFacesGroup(const KvLmHighlightStylePtr& style,
                                                      int entry) {
    // Adding 256 marks faces above the low byte that holds the entry: entry 4 gives 260, from
    // which editEntry() gets back 260 & 0xFF = 4 and 260 >> 8 = 1.
    const int tag = entry + 256;
    const KvLmHighlightEntry e = style->getEntry(entry);
    auto* group = new QGroupBox(tr("Faces"));
    auto* layout = new QVBoxLayout(group);
    auto* visible = new QCheckBox(tr("Visible"), group);
    visible->setCheckState(e.m_facesVisible ? Qt::Checked : Qt::Unchecked);
    visible->setProperty(kTag, tag);
    connect(visible, &QCheckBox::stateChanged, this,
            &KvLmUIHighlightStylesDlg::onVisibilityChanged);
    layout->addWidget(visible);
    addColorRows(group, layout, tag, e.m_facesColor, e.m_facesTransparency, e.m_facesStipple);
    layout->addStretch();
    return group;
}

QGroupBox* KvLmUIHighlightStylesDlg::createEdgesGroup(const KvLmHighlightStylePtr& style,
                                                      int entry) {
    // The bare entry number, so tag >> 8 is 0 and the edit goes to the edges.
    const int tag = entry;
    const KvLmHighlightEntry e = style->getEntry(entry);
    auto* group = new QGroupBox(tr("Edges"));
    auto* layout = new QVBoxLayout(group);
    auto* first = new QHBoxLayout;
    auto* visible = new QCheckBox(tr("Visible"), group);
    visible->setCheckState(e.m_edgesVisible ? Qt::Checked : Qt::Unchecked);
    visible->setProperty(kTag, tag);
    connect(visible, &QCheckBox::stateChanged, this,
            &KvLmUIHighlightStylesDlg::onVisibilityChanged);
    auto* lineweight = new QSpinBox(group);
    lineweight->setRange(0, 99);
    // A stored weight above 99 is shown as 99. That does not alter the style, because the signal
    // is connected afterwards.
    lineweight->setValue(e.m_edgesLineWeight & 0xFF);
    lineweight->setProperty(kTag, tag);
    connect(lineweight, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &KvLmUIHighlightStylesDlg::onLineweightChanged);
    lineweight->installEventFilter(new WheelEventHandler(lineweight));
    first->addWidget(visible, 1);
    first->addWidget(new QLabel(tr("Lineweight"), group));
    first->addWidget(lineweight);
    layout->addLayout(first);
    addColorRows(group, layout, tag, e.m_edgesColor, e.m_edgesTransparency, e.m_edgesStipple);
    // Draw mode: its own exclusive row, mapped to 0, 1, 2.
    auto* modes = new QGroupBox(tr("Draw mode"), group);
    modes->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* modeRow = new QHBoxLayout(modes);
    modeRow->setContentsMargins(6, 2, 6, 2);
    auto* mapper = new QSignalMapper(this);
    // The mapper, not the radio button, is the sender that onEdgeModeChanged() sees, so the tag
    // has to be on the mapper.
    mapper->setProperty(kTag, tag);
    const char* names[] = {"Exist", "Isolines", "Contour"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(tr(names[i]), modes);
        modeRow->addWidget(radio);
        connect(radio, &QRadioButton::clicked, mapper, QOverload<>::of(&QSignalMapper::map));
        mapper->setMapping(radio, i);
        // A draw mode outside 0 to 2 leaves the three buttons unchecked.
        if (e.m_edgesDrawMode == i)
            radio->setChecked(true);
    }
    connect(mapper, &QSignalMapper::mappedInt, this, &KvLmUIHighlightStylesDlg::onEdgeModeChanged);
    layout->addWidget(modes);
    return group;
}

// Works only inside a slot called by a signal, since sender() is null otherwise. Senders must be
// widgets unless anyObject is set, which the signal mapper needs. On false the tag is left
// untouched.
bool KvLmUIHighlightStylesDlg::senderTag(int& tag, bool anyObject) const {
    const QObject* s = sender();
    if (!s || !m_preview || (!anyObject && !s->isWidgetType()))
        return false;
    tag = s->property(kTag).toInt();
    return true;
}

// Does nothing without a current style. The callback gets a copy of the entry and a flag that is
// true for faces: tag 264 means the faces of entry 8, tag 2 the edges of entry 2.
void KvLmUIHighlightStylesDlg::editEntry(
    int tag, const std::function<void(KvLmHighlightEntry&, bool faces)>& edit) {
    if (!m_preview || m_preview->currentStyle.isNull())
        return;
    runGuarded(this, [&] {
        KvLmHighlightStylePtr style = m_preview->currentStyle.openObject(1);
        if (!style)
            return;
        const int entry = tag & 0xFF;
        KvLmHighlightEntry e = style->getEntry(entry);
        edit(e, (tag >> 8) == 1);
        // The edit was made on a local copy, so it reaches the style only here.
        style->setEntry(entry, e);
        // Releases the style, opened for writing, before the preview draws with it.
        style = nullptr;
        m_preview->refresh();
    });
}

// Does not go through editEntry() because the flag is stored on the style and not in an entry. The
// style is released at the end of the if, before the refresh.
void KvLmUIHighlightStylesDlg::onTopOfDepthChanged(int state) {
    if (!m_preview || m_preview->currentStyle.isNull())
        return;
    runGuarded(this, [&] {
        if (KvLmHighlightStylePtr style = m_preview->currentStyle.openObject(1))
            style->setOnTopOfDepth(state == Qt::Checked);
        m_preview->refresh();
    });
}

void KvLmUIHighlightStylesDlg::onVisibilityChanged(int state) {
    int tag = 0;
    // The conditional picks the field itself, so the assignment writes straight into the faces or
    // the edges member. The colour, transparency and stipple edits work the same way.
    if (senderTag(tag))
        editEntry(tag, [&](KvLmHighlightEntry& e, bool faces) {
            (faces ? e.m_facesVisible : e.m_edgesVisible) = state == Qt::Checked;
        });
}

void KvLmUIHighlightStylesDlg::onColorChanged(const KvLmRGBColorDef& color) {
    int tag = 0;
    if (senderTag(tag))
        editEntry(tag, [&](KvLmHighlightEntry& e, bool faces) {
            (faces ? e.m_facesColor : e.m_edgesColor) = color;
        });
}

void KvLmUIHighlightStylesDlg::onTransparencyChanged(int value) {
    int tag = 0;
    if (senderTag(tag))
        editEntry(tag, [&](KvLmHighlightEntry& e, bool faces) {
            (faces ? e.m_facesTransparency : e.m_edgesTransparency) = uint8_t(value & 0xFF);
        });
}

// Only the Edges group has this control, so the faces flag is ignored.
void KvLmUIHighlightStylesDlg::onLineweightChanged(int value) {
    int tag = 0;
    if (senderTag(tag))
        editEntry(
            tag, [&](KvLmHighlightEntry& e, bool) { e.m_edgesLineWeight = uint8_t(value & 0xFF); });
}

// The value is the index mapped to the radio button: 0 for Exist, 1 for Isolines, 2 for Contour.
void KvLmUIHighlightStylesDlg::onEdgeModeChanged(int value) {
    int tag = 0;
    if (senderTag(tag, true))
        editEntry(tag, [&](KvLmHighlightEntry& e, bool) { e.m_edgesDrawMode = value; });
}

void KvLmUIHighlightStylesDlg::onEnableColor() {
    int tag = 0;
    if (senderTag(tag))
        setStippleMode(0, tag);
}

void KvLmUIHighlightStylesDlg::onEnableStipple() {
    int tag = 0;
    if (senderTag(tag))
        setStippleMode(1, tag);
}

// Stores the choice, then enables the colour and transparency widgets of the same tag for colour
// and disables them for stipple.
void KvLmUIHighlightStylesDlg::setStippleMode(int stipple, int flag) {
    if (!m_preview || m_preview->currentStyle.isNull())
        return;
    editEntry(flag, [&](KvLmHighlightEntry& e, bool faces) {
        (faces ? e.m_facesStipple : e.m_edgesStipple) = stipple != 0;
    });
    // find() is used because operator[] would add an empty list for an unknown tag.
    const auto it = m_colorControls.find(flag);
    if (it != m_colorControls.end())
        for (QWidget* w : it->second)
            w->setEnabled(stipple == 0);
}
