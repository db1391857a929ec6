// KvLmUICollisionDetectionResults: construction, controls, options, styles and closing.
#include <ViewerCollisionPanel/KvLmUICollisionDetectionResults.h>

#include <ViewerCollisionPanel/KvLmUISelectionTree.h>

#include <ViewerShellBase/KvLmUIGuard.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvViewerSettings.h>
#include <ViewerViewport/KvLmUIBaseView.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmModel.h>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Builds the collision panel and looks after the three visual styles it keeps in the model's
// database. The constructor finds or creates the styles and lays out an empty scrolling frame;
// buildUi then fills it group by group, the general options first because the selection trees take
// their level from them. CollisionOptionControls carries the options between controls and viewer
// settings and turns them into the options of a run. Closing gives the entities their styles back,
// removes the panel's styles, stores the opacities and emits killMeSg; the destructor repeats the
// restoring part. Toolkit work runs inside guarded, so an error becomes a prompt and the code
// after the block still runs.
constexpr KvSetting kTypeKey = KvSetting::kCollisionDlgType;
constexpr KvSetting kLevelKey = KvSetting::kCollisionDlgLevel;
constexpr KvSetting kToleranceKey = KvSetting::kCollisionDlgTolerance;
constexpr KvSetting kDistanceKey = KvSetting::kCollisionDlgCalcdist;
constexpr KvSetting kOpacityAKey = KvSetting::kCollisionsOpacityA;
constexpr KvSetting kOpacityBKey = KvSetting::kCollisionsOpacityB;

// The view style of a shown pair and the two side styles (option codes of KvLmVisualStyle).
const char16_t* const kXrayStyle = u"$X-Ray_for_collision";
const char16_t* const kSideAStyle = u"$ASideCollision";
const char16_t* const kSideBStyle = u"$BSideCollision";

// The opacity is a whole percentage, as the sliders give it. A stored value that is no number
// reads as 0.
int storedOpacity(KvSetting key) {
    return openViewerSettings()->value(key).toInt();
}

KvLmVisualStyleId findOrCreate(const KvLmDatabasePtr& db, const KvString& name,
                               const KvString& base) {
    // Looking the name up first lets a style already in the database be used again instead of
    // being created twice. A found style keeps whatever options it had, which is why createStyles
    // sets the options it needs after each call.
    KvLmVisualStyleId id = db->findVisualStyle(name);
    if (id.isNull())
        id = db->createVisualStyle(name, base);
    return id;
}

// A side style: faces of one colour (option 2 = 3, colour in option 6), face opacity in use
// (option 3 bit 0) at the slider's opacity (option 4).
void setSideOptions(const KvLmVisualStyleId& id, uint8_t r, uint8_t g, uint8_t b, int opacity) {
    KvLmVisualStylePtr style = id.openObject(1);
    if (!style)
        return;
    style->setOption(2, 3, 1);
    // The colour is packed with red in the lowest byte: side A's 255, 0, 0 gives 255 and side B's
    // 0, 0, 255 gives 255 << 16 = 16711680.
    style->setOption(6, double(uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16), 1);
    // Option 3 is a set of bits, so bit 0 is added to what is there and the others stay: 6 becomes
    // 7, and 7 is not written again.
    const int32_t modifiers = int32_t(style->getOption(3));
    if ((modifiers & 1) == 0)
        style->setOption(3, double(modifiers | 1), 1);
    // The slider's percentage becomes a fraction, so 35 is stored as 0.35.
    style->setOption(4, opacity / 100.0, 1);
}

QComboBox* optionCombo(const QStringList& items, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->addItems(items);
    combo->setObjectName(QStringLiteral("TreeQComboBox"));
    combo->setStyleSheet(QStringLiteral("QComboBox{background: white;}"));
    return combo;
}

// The returned row belongs to nobody until the caller adds it to a layout, which then owns it. The
// label is a child of the given parent from the start.
QHBoxLayout* labelled(const QString& label, QWidget* control, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(label, parent));
    row->addWidget(control);
    return row;
}

QGroupBox* group(const QString& title, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QStringLiteral("CollideListGroupBox"));
    // A layout constructed with a widget installs itself there, so box->layout() returns this one.
    // The builders rely on its type when they cast it to QVBoxLayout.
    new QVBoxLayout(box);
    return box;
}

// Calls `fit` whenever the watched widget's size changes.
class ResizeWatch : public QObject {
public:
    // The watch is a child of the widget it watches and goes away with it, so callers keep no
    // pointer. Whatever the callback captures must live as long as that widget.
    ResizeWatch(QWidget* watched, std::function<void()> fit)
        : QObject(watched)
        , m_fit(std::move(fit)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            m_fit();
        // False passes the event on, so the watched widget still handles its own resize. The
        // callback has already run by then.
        return false;
    }

private:
    std::function<void()> m_fit;
};

} // namespace

// ---- options ----------------------------------------------------------------------------------

void CollisionOptionControls::load() const {
    // Everything is read before any control changes: a level change stores the options.
    const auto s = openViewerSettings();
    // A stored value that does not convert reads as 0 or false, which selects the first item of a
    // combo.
    const int typeValue = s->value(kTypeKey).toInt();
    const int levelValue = s->value(kLevelKey).toInt();
    const double toleranceValue = s->value(kToleranceKey).toDouble();
    const bool distanceValue = s->value(kDistanceKey).toBool();
    if (type)
        type->setCurrentIndex(typeValue);
    if (tolerance)
        tolerance->setText(
            QStringLiteral("%1").arg(toleranceValue, 0, 'g', QLocale::FloatingPointShortest));
    if (distance)
        distance->setChecked(distanceValue);
    // The level goes last because its change can run collisionLevelChanged, which saves all four
    // controls. By then the other three already show the loaded values, so the save does not
    // overwrite the settings with their earlier contents.
    if (level)
        level->setCurrentIndex(levelValue);
}

void CollisionOptionControls::save() const {
    const auto s = openViewerSettings();
    if (type)
        s->setValue(kTypeKey, type->currentIndex());
    if (level)
        s->setValue(kLevelKey, level->currentIndex());
    if (tolerance)
        s->setValue(kToleranceKey, tolerance->text().toDouble());
    if (distance)
        s->setValue(kDistanceKey, distance->isChecked());
}

KvLmCollisionOptions CollisionOptionControls::toCollisionOptions() const {
    save();
    // An absent control leaves its option as KvLmCollisionOptions sets it by default, just as save
    // leaves its setting alone.
    KvLmCollisionOptions options;
    // The type combo is editable, so a text typed in and entered can become a third item. Index 2
    // then gives type 1, like "Clearance".
    if (type)
        options.setType(type->currentIndex() == 0 ? 0 : 1);
    if (level)
        options.setLevel(level->currentIndex() == 0 ? 0 : 2);
    if (tolerance)
        options.setTolerance(tolerance->text().toDouble());
    if (distance)
        options.setCalculateDistance(distance->isChecked());
    options.setMaxPairs(kMaxPairs);
    return options;
}

void CollisionOptionControls::deleteControls() {
    // Deleting a null pointer does nothing, so absent controls need no test. Resetting the
    // pointers afterwards makes a second call harmless and lets load and save skip the deleted
    // controls.
    delete type;
    delete level;
    delete tolerance;
    delete distance;
    *this = CollisionOptionControls();
}

// ---- the panel --------------------------------------------------------------------------------

KvLmUICollisionDetectionResults::KvLmUICollisionDetectionResults(KvLmUIBaseView* view,
                                                                 QWidget* parent)
    : KvLmUIPaletteFrame(parent)
    , m_view(view) {
    setObjectName(QStringLiteral("CollideResultDialog"));
    // It takes the height its host gives; the scroll area inside holds what does not fit.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // If the toolkit fails here, the style ids not yet set stay null and the panel is still built.
    // Later users of the ids have to test for null, as closing does.
    guarded([&] {
        if (m_view)
            m_modelId = m_view->modelId();
        createStyles();
    });
    m_savedRenderMode = 4;
    // The controls sit in a scroll area, so a short window scrolls the panel instead of
    // growing past the screen when the results group appears.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("CollideResultScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    m_mainLayout = new QVBoxLayout(inner);
    m_splitter = new QSplitter(Qt::Vertical, this);
    // Without opaque resizing the groups are laid out once, when the handle is released, and not
    // at every step of the drag.
    m_splitter->setOpaqueResize(false);
    m_splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

KvLmUICollisionDetectionResults::~KvLmUICollisionDetectionResults() {
    // The view goes back to normal; entities keep their own styles whatever was shown.
    guarded([&] {
        // After a close both calls run a second time here, so they must bear being repeated. The
        // guard also matters in its own right: an exception leaving a destructor would end the
        // program.
        unisolateAllSl();
        giveBackEntityStyles();
    });
    m_pairs.clear();
    // The button goes before m_resultsGroup, its parent. The other way round the group would
    // already have deleted it and this pointer would dangle. A deleted child leaves its parent's
    // list, so the base class does not delete these widgets again.
    delete m_returnButton;
    delete m_treeA;
    delete m_treeB;
    delete m_modelCombo;
    delete m_resultsGroup;
    m_entityVisualStyles.clear();
    m_options.deleteControls();
}

QString KvLmUICollisionDetectionResults::title() const {
    return tr("Collisions");
}

void KvLmUICollisionDetectionResults::guarded(const std::function<void()>& body) {
    // The view is the widget handed to runGuarded; the panel stands in when it was made without a
    // view.
    runGuarded(m_view ? static_cast<QWidget*>(m_view) : this, body);
}

void KvLmUICollisionDetectionResults::createStyles() {
    // Without a view, or with a view that has no model, there is no database to hold the styles
    // and all three ids stay null.
    if (m_modelId.isNull())
        return;
    KvLmModelPtr model = m_modelId.openObject(0);
    const KvLmDatabaseId dbId = model ? m_modelId.getDatabase() : KvLmDatabaseId();
    KvLmDatabasePtr db = dbId.openObject(1);
    if (!db)
        return;
    m_xrayStyleId = findOrCreate(db, kXrayStyle, u"X-Ray");
    if (KvLmVisualStylePtr x = m_xrayStyleId.openObject(1)) {
        x->setOption(2, 3, 1);
        // This writes option 3 as a whole, unlike setSideOptions, which keeps its other bits. With
        // bit 0 set the opacity below takes effect, and 0.01 leaves faces at one percent.
        x->setOption(3, 1, 1);
        x->setOption(4, 0.01, 1);
        x->setOption(7, 0, 1);
    }
    m_sideAStyleId = findOrCreate(db, kSideAStyle, u"Shaded");
    // The opacities come from the settings because the constructor calls this before buildUi has
    // made the sliders.
    setSideOptions(m_sideAStyleId, 255, 0, 0, storedOpacity(kOpacityAKey));
    m_sideBStyleId = findOrCreate(db, kSideBStyle, u"Shaded");
    setSideOptions(m_sideBStyleId, 0, 0, 255, storedOpacity(kOpacityBKey));
}

std::vector<KvLmModelId> KvLmUICollisionDetectionResults::viewModels() const {
    std::vector<KvLmModelId> out;
    KvLmGsViewPtr v = m_view ? m_view->activeViewId().openObject(0) : KvLmGsViewPtr();
    if (!v)
        return out;
    for (int32_t i = 0; i < v->numModels(); ++i) {
        const KvLmModelId id = v->modelAt(i);
        KvLmModelPtr m = id.openObject(0);
        // Models that cannot be opened and names holding "$" are left out. For models named
        // "Part", "$tmp" and "Frame" the list is "Part", "Frame", so a position in it is not the
        // view's own model index.
        if (m && !toQString(m->getName()).contains(QLatin1Char('$')))
            out.push_back(id);
    }
    return out;
}

int KvLmUICollisionDetectionResults::levelCode() const {
    const int index = m_options.level ? m_options.level->currentIndex() : 0;
    // Index 1 gives 2, the geometry level. The last case, 1, also covers a combo with no current
    // item, whose index is -1; toCollisionOptions gives 2 for that index. Without a combo the
    // level is 0.
    return index == 0 ? 0 : index == 1 ? 2 : 1;
}

void KvLmUICollisionDetectionResults::buildUi() {
    setStyleSheet(QStringLiteral(
        "QGroupBox{ font-weight: bold; } QGroupBox::title{ color: rgb(40, 53, 142); }"));
    // A set m_resultsTable means the controls exist, so a repeated call adds no second set. On an
    // early return every control pointer of a new panel is still null, which is why the slots test
    // them.
    if (!m_view || !m_view->activeExtendedView() || m_resultsTable)
        return;
    std::vector<KvLmModelId> models;
    // If reading the models fails, the list stays empty and the panel is built with an empty model
    // combo.
    guarded([&] { models = viewModels(); });
    // This group must be built before the selection group, whose trees are created with
    // levelCode(), read from the level combo made here.
    QGroupBox* general = buildGeneralGroup();
    QGroupBox* all = buildAllWithAllGroup(models);
    QGroupBox* selection = buildSelectionGroup();
    buildResultsGroup();
    m_splitter->addWidget(selection);
    m_splitter->addWidget(m_resultsGroup);
    m_splitter->setCollapsible(0, false);
    m_splitter->setCollapsible(1, false);
    m_mainLayout->addWidget(general);
    m_mainLayout->addWidget(all);
    m_mainLayout->addWidget(m_splitter);
    auto* remove = new QPushButton(tr("Remove selected collisions"), this);
    connect(remove, &QPushButton::clicked, this,
            &KvLmUICollisionDetectionResults::removeSelectedCollisionsSl);
    m_mainLayout->addWidget(remove);
    auto* close = new QPushButton(tr("Close"), this);
    connect(close, &QPushButton::clicked, this,
            &KvLmUICollisionDetectionResults::closeCollisionResultsSl);
    m_mainLayout->addWidget(close);
}

// The "General" group: collision type, level, tolerance and distance, from the stored options.
QGroupBox* KvLmUICollisionDetectionResults::buildGeneralGroup() {
    QGroupBox* general = group(tr("General"), this);
    m_options.type =
        optionCombo({QStringLiteral("Intersection"), QStringLiteral("Clearance")}, general);
    m_options.type->setEditable(true);
    m_options.level = optionCombo({QStringLiteral("Entity"), QStringLiteral("Geometry")}, general);
    m_options.level->setEnabled(false);
    m_options.tolerance = new QLineEdit(QStringLiteral("0"), general);
    m_options.tolerance->setObjectName(QStringLiteral("TreeQLineEdit"));
    m_options.tolerance->setStyleSheet(QStringLiteral("background-color: white;"));
    m_options.distance = new QCheckBox(general);
    m_options.distance->setObjectName(QStringLiteral("TreeQCheckBox"));
    auto* generalLayout = static_cast<QVBoxLayout*>(general->layout());
    generalLayout->addLayout(labelled(tr("Collision type"), m_options.type, general));
    generalLayout->addLayout(labelled(tr("Collision level"), m_options.level, general));
    generalLayout->addLayout(labelled(tr("Tolerance"), m_options.tolerance, general));
    generalLayout->addLayout(labelled(tr("Calculate distance"), m_options.distance, general));
    m_options.load();
    // Connecting after load keeps the restored level from counting as a change made by the user.
    connect(m_options.level, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &KvLmUICollisionDetectionResults::collisionLevelChanged);
    guarded([&] {
        KvLmDatabasePtr db = m_view->databaseId().openObject(0);
        // An iterator that is not done at its start means the database has at least one hierarchy
        // tree, and the level is then held at "Entity". If "Geometry" was stored, the index change
        // runs collisionLevelChanged, which saves level 0; the trees do not exist yet, hence its
        // null test.
        if (db && !db->getMHBTreeStoragesIterator().done()) {
            m_options.level->setEnabled(false);
            m_options.level->setCurrentIndex(0);
        }
    });

    return general;
}

// The "All with all" group: the model to collide within and its button.
QGroupBox*
KvLmUICollisionDetectionResults::buildAllWithAllGroup(const std::vector<KvLmModelId>& models) {
    QGroupBox* all = group(tr("All with all"), this);
    m_modelCombo = optionCombo({}, all);
    // Rows follow the order of the given models, so a row number is also a position in that list
    // as long as each model opens. Sorting the combo or adding other rows would break this match.
    guarded([&] {
        for (const KvLmModelId& id : models)
            if (KvLmModelPtr m = id.openObject(0))
                m_modelCombo->addItem(toQString(m->getName()));
    });
    m_modelCombo->setCurrentIndex(0);
    static_cast<QVBoxLayout*>(all->layout())
        ->addLayout(labelled(tr("Model for collision"), m_modelCombo, all));
    auto* collideAll = new QPushButton(tr("Collide all with all"), all);
    connect(collideAll, &QPushButton::clicked, this,
            &KvLmUICollisionDetectionResults::collideAllSg);
    all->layout()->addWidget(collideAll);

    return all;
}

// The "Selection" group: its button over the trees of side A and side B.
QGroupBox* KvLmUICollisionDetectionResults::buildSelectionGroup() {
    QGroupBox* selection = group(tr("Selection"), this);
    m_collideSelectionButton = new QPushButton(tr("Collide selection"), selection);
    connect(m_collideSelectionButton, &QPushButton::clicked, this,
            &KvLmUICollisionDetectionResults::collideSelected);
    m_collideSelectionButton->setEnabled(false);
    selection->layout()->addWidget(m_collideSelectionButton);
    auto* sides = new QHBoxLayout;
    // An error while a tree is made can leave m_treeB, or both trees, null with the rest of the
    // panel in place. Code that uses the trees must allow for that.
    guarded([&] {
        for (int side = 0; side < 2; ++side) {
            auto* column = new QVBoxLayout;
            column->addWidget(new QLabel(side == 0 ? tr("Side A") : tr("Side B"), selection));
            auto* tree = new KvLmUISelectionTree(m_view->databaseId(), levelCode(), this);
            column->addWidget(tree);
            sides->addLayout(column);
            (side == 0 ? m_treeA : m_treeB) = tree;
            // The tree's slot takes no level, so collisionLevelChanged sets the level on each tree
            // before it emits this signal.
            connect(this, &KvLmUICollisionDetectionResults::onLevelChangeSg, tree,
                    &KvLmUISelectionTree::onLevelChangeSl);
            connect(tree, &QTreeWidget::itemSelectionChanged, this,
                    &KvLmUICollisionDetectionResults::itemSelectionChangedSl);
        }
    });
    static_cast<QVBoxLayout*>(selection->layout())->addLayout(sides);

    return selection;
}

// The "Results" group, hidden until a run: the return button, the table of pairs and the
// opacity of each side.
void KvLmUICollisionDetectionResults::buildResultsGroup() {
    m_resultsGroup = group(QStringLiteral("Results"), this);
    m_returnButton = new QPushButton(tr("Return to normal view"), m_resultsGroup);
    connect(m_returnButton, &QPushButton::clicked, this,
            &KvLmUICollisionDetectionResults::unisolateAllSl);
    m_returnButton->setEnabled(false);
    m_resultsTable = new QTableWidget(0, 4, m_resultsGroup);
    m_resultsTable->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Object 1"),
                                               QStringLiteral("Object 2"),
                                               QStringLiteral("Distance")});
    m_resultsTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_resultsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_resultsTable->setFocusPolicy(Qt::NoFocus);
    QHeaderView* header = m_resultsTable->horizontalHeader();
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    m_resultsTable->setTextElideMode(Qt::ElideMiddle);
    m_resultsTable->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_resultsTable->verticalHeader()->hide();
    // The viewport is watched, not the table, because its width also changes when the vertical
    // scroll bar appears or goes while the table keeps its size.
    new ResizeWatch(m_resultsTable->viewport(), [this] { fitResultColumns(); });
    // At least six rows are in sight; the panel's scroll area holds what a short window cannot.
    m_resultsTable->setMinimumHeight(header->sizeHint().height() +
                                     6 * m_resultsTable->verticalHeader()->defaultSectionSize() +
                                     m_resultsTable->horizontalScrollBar()->sizeHint().height() +
                                     2 * m_resultsTable->frameWidth());
    m_resultsTable->setObjectName(QStringLiteral("CollisionResultsTableWidget"));
    // With sorting on, a row can move as soon as its cell in the sorted column is set. A row
    // number taken before that may then point at another pair, and table order need not be the
    // order of m_pairs.
    m_resultsTable->setSortingEnabled(true);
    connect(m_resultsTable, &QTableWidget::itemDoubleClicked, this,
            &KvLmUICollisionDetectionResults::onItemDoubleClicked);
    connect(m_resultsTable, &QTableWidget::itemClicked, this,
            &KvLmUICollisionDetectionResults::onItemClicked);
    auto* sliders = new QHBoxLayout;
    for (int side = 0; side < 2; ++side) {
        auto* slider = new QSlider(Qt::Horizontal, m_resultsGroup);
        slider->setRange(1, 100);
        slider->setTickInterval(10);
        slider->setTickPosition(QSlider::TicksBelow);
        // Both sliders share one slot that receives just the value; this property on the sender
        // tells the sides apart.
        slider->setProperty("isA", side == 0);
        // The value is set before the signal is connected, so restoring it does not run
        // onOpacityChanged. The slider clamps to its range: a stored 0 shows as 1.
        slider->setValue(storedOpacity(side == 0 ? kOpacityAKey : kOpacityBKey));
        connect(slider, &QSlider::valueChanged, this,
                &KvLmUICollisionDetectionResults::onOpacityChanged);
        sliders->addWidget(
            new QLabel(side == 0 ? QStringLiteral("Opacity 1:") : QStringLiteral("Opacity 2:"),
                       m_resultsGroup));
        sliders->addWidget(slider);
        (side == 0 ? m_opacitySliderA : m_opacitySliderB) = slider;
    }
    auto* resultsLayout = static_cast<QVBoxLayout*>(m_resultsGroup->layout());
    resultsLayout->addWidget(m_returnButton);
    resultsLayout->addWidget(m_resultsTable);
    resultsLayout->addLayout(sliders);
    m_resultsGroup->hide();
}

// The results table's four columns (name, object 1, object 2, distance) fill its width: the
// name and the distance as wide as their texts (measured on the first 256 rows), the two objects
// the rest in equal shares, elided. Where the width is short the objects keep two fifths of it.
void KvLmUICollisionDetectionResults::fitResultColumns() {
    if (!m_resultsTable)
        return;
    QHeaderView* h = m_resultsTable->horizontalHeader();
    const int width = m_resultsTable->viewport()->width();
    const int least = h->minimumSectionSize();
    const QFontMetrics fm(m_resultsTable->font());
    const int padding = 2 * m_resultsTable->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    auto natural = [&](int c) {
        int text = 0;
        // The bound keeps the measuring cheap, since it runs at every resize and a run may list
        // 10000 rows. The rows measured are the topmost in the current sort order; wider texts
        // further down are elided.
        for (int r = 0, rows = std::min(m_resultsTable->rowCount(), 256); r < rows; ++r)
            if (const QTableWidgetItem* item = m_resultsTable->item(r, c))
                text = std::max(text, fm.horizontalAdvance(item->text()));
        const QTableWidgetItem* title = m_resultsTable->horizontalHeaderItem(c);
        if (title)
            text = std::max(text, QFontMetrics(h->font()).horizontalAdvance(title->text()));
        // The padding keeps a column without any text wider than zero, so the sum in fixed can be
        // used as a divisor below.
        return std::max(text + padding, least);
    };
    int name = natural(0), distance = natural(3);
    const int fixed = name + distance;
    const int objectsLeast = width * 2 / 5;
    // Example with a least width of 30: width 300, name 150 and distance 90 leave 60, less than
    // the 120 kept for the objects. The budget is 180, so the name gets 150 * 180 / 240 = 112, the
    // distance 68 and each object 60.
    if (width - fixed < objectsLeast) {
        const int budget = std::max(width - objectsLeast, 2 * least);
        // The product is taken in 64 bits because a very long text times the budget could overflow
        // an int.
        name = std::max(least, int(int64_t(name) * budget / fixed));
        distance = std::max(least, budget - name);
    }
    const int objects = std::max(width - name - distance, 2 * least);
    h->resizeSection(0, name);
    h->resizeSection(1, objects / 2);
    // The second object takes the odd pixel: 321 is split into 160 and 161, so the four columns
    // still fill the width exactly.
    h->resizeSection(2, objects - objects / 2);
    h->resizeSection(3, distance);
}

void KvLmUICollisionDetectionResults::collisionLevelChanged(int) {
    m_options.save();
    for (KvLmUISelectionTree* tree : {m_treeA, m_treeB})
        if (tree)
            tree->setLevel(levelCode());
    // Emitting calls the connected tree slots directly, so the guard covers errors raised in them
    // too. The new level is already set on both trees by then.
    guarded([&] { emit onLevelChangeSg(); });
}

void KvLmUICollisionDetectionResults::itemSelectionChangedSl() {
    // This slot just switches the button on, once both sides hold a mark. Marks removed later do
    // not switch it off here, so a run has to cope with an empty side itself.
    if (m_collideSelectionButton && !m_collideSelectionButton->isEnabled() && m_treeA && m_treeB &&
        !m_treeA->selectedList().isEmpty() && !m_treeB->selectedList().isEmpty())
        m_collideSelectionButton->setEnabled(true);
}

void KvLmUICollisionDetectionResults::closeCollisionResultsSl() {
    guarded([&] {
        // The view and the entities let go of the collision styles before these are removed below;
        // in the reverse order they would still refer to styles that are gone.
        unisolateAllSl();
        giveBackEntityStyles();
        // Opening the model first checks that it still exists. If it does not, db stays null and
        // no style is removed.
        KvLmModelPtr model = m_modelId.openObject(0);
        KvLmDatabasePtr db = model ? m_modelId.getDatabase().openObject(1) : KvLmDatabasePtr();
        if (db)
            for (const KvLmVisualStyleId& id : {m_xrayStyleId, m_sideAStyleId, m_sideBStyleId})
                if (!id.isNull())
                    db->removeVisualStyle(id);
    });
    // This stands outside the guard, so the opacities are kept even when a toolkit error cut the
    // restoring short. The sliders are null if buildUi returned early.
    const auto s = openViewerSettings();
    if (m_opacitySliderA)
        s->setValue(kOpacityAKey, m_opacitySliderA->value());
    if (m_opacitySliderB)
        s->setValue(kOpacityBKey, m_opacitySliderB->value());
    // The signal comes last because a receiver may dispose of the panel; no member is touched
    // after it.
    emit killMeSg();
}

void KvLmUICollisionDetectionResults::clearCollisionResults() {
    // Just the kept pairs are dropped; the rows of the table and the results title stay as they
    // are.
    m_pairs.clear();
}
