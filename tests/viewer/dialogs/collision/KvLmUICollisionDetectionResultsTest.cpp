// The collision panel: its options and settings, the all-with-all and side runs, the results
// table (titles, sorting, renaming, removing) and the pair display with its return.
#include "../../support/FramePixels.h"
#include "CollisionFixture.h"

#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmGsSelector.h>

#include <QLineEdit>

#include <ViewerShellBase/KvViewerSettings.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTableWidget>

namespace {

// Exercises the collision panel on the fixture's painted scene, from real collision runs to
// hand-made pair lists. pairsOf() builds lists for showResults() where a test needs chosen
// distances or many rows, while collideModel() and the selection button run the toolkit. Clicks in
// the table are imitated by emitting its signals, and some slots are invoked by name. The tests
// that show a pair compare the entities' own visual styles, the camera and the view's style
// before, during and after the display, since the panel changes the database's styles for it and
// has to put them back.
class CollisionPanelTest : public CollisionFixture {
protected:
    // Pairs of (entity, entity) paths with distances, as the toolkit gives them.
    static KvLmCollidedPairsArray
    pairsOf(const std::vector<std::tuple<KvLmEntityId, KvLmEntityId, double>>& list) {
        KvLmCollidedPairsArray pairs;
        // Each path names a single entity and leaves its second list empty.
        for (const auto& [a, b, d] : list)
            pairs.append(KvLmCollidedPair{KvLmSubItemPath({a}, {}), KvLmSubItemPath({b}, {}), d});
        return pairs;
    }
    // Reads the style set on the entity itself. A null id means it has none.
    KvLmVisualStyleId ownStyle(const KvLmEntityId& e) const {
        return e.openObject(0)->getVisualStyle();
    }
};

} // namespace

TEST_F(CollisionPanelTest, OptionsComeFromAndGoToTheSettings) {
    KvLmUICollisionDetectionResults& panel = makePanel();
    EXPECT_EQ(panel.title(), QStringLiteral("Collisions"));
    EXPECT_EQ(panel.objectName(), QStringLiteral("CollideResultDialog"));
    const CollisionOptionControls& o = panel.options();
    EXPECT_EQ(o.type->currentText(), QStringLiteral("Intersection"));
    EXPECT_EQ(o.level->currentText(), QStringLiteral("Entity"));
    EXPECT_FALSE(o.level->isEnabled());
    EXPECT_EQ(o.tolerance->text(), QStringLiteral("0"));
    EXPECT_FALSE(o.distance->isChecked());
    EXPECT_EQ(panel.opacitySliderA()->value(), 100);
    EXPECT_EQ(panel.opacitySliderB()->value(), 100);
    EXPECT_EQ(panel.modelCombo()->count(), 2);
    // The group with the table stays hidden until a run has produced results.
    EXPECT_FALSE(panel.resultsGroup()->isVisible());
    EXPECT_FALSE(panel.collideSelectionButton()->isEnabled());
    // The three styles exist in the database with the options the display needs.
    KvLmDatabasePtr db = m_db.openObject(0);
    const KvLmVisualStyleId a = db->findVisualStyle(u"$ASideCollision");
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a.openObject(0)->getOption(2), 3.0);
    EXPECT_EQ(a.openObject(0)->getOption(6), 255.0);
    // Only the lowest bit matters here, so it is masked out and other bits may have any value.
    EXPECT_EQ(int(a.openObject(0)->getOption(3)) & 1, 1);
    // The two sides use different bytes of option 6: 255 in the lowest for A, 255 << 16 in the
    // third for B.
    EXPECT_EQ(db->findVisualStyle(u"$BSideCollision").openObject(0)->getOption(6),
              double(255 << 16));
    // Option 4 is where the sliders put their value divided by 100, so 0.01 corresponds to one per
    // cent.
    EXPECT_EQ(db->findVisualStyle(u"$X-Ray_for_collision").openObject(0)->getOption(4), 0.01);

    o.type->setCurrentIndex(1);
    // Text that is no number counts as 0, both in the options handed to the run and in the stored
    // setting.
    o.tolerance->setText(QStringLiteral("not a number"));
    o.distance->setChecked(true);
    // This call also saves the options, which is why the settings are opened just after it and
    // already show the new values.
    const KvLmCollisionOptions options = o.toCollisionOptions();
    EXPECT_EQ(options.getType(), 1);
    EXPECT_EQ(options.getTolerance(), 0.0);
    EXPECT_TRUE(options.getCalculateDistance());
    auto s = openViewerSettings();
    EXPECT_EQ(s->valueAtPath(QStringLiteral("settings/collision_dlg/type")).toInt(), 1);
    EXPECT_EQ(s->valueAtPath(QStringLiteral("settings/collision_dlg/tolerance")).toDouble(), 0.0);
    EXPECT_TRUE(s->valueAtPath(QStringLiteral("settings/collision_dlg/calcdist")).toBool());
    s->setValueAtPath(QStringLiteral("settings/collision_dlg/tolerance"), 0.25);
    s->setValueAtPath(QStringLiteral("settings/collision_dlg/level"), 1);
    // The test lets go of its settings object before load() reads the values written above.
    s = nullptr;
    o.load();
    EXPECT_EQ(o.tolerance->text(), QStringLiteral("0.25"));
    EXPECT_EQ(o.level->currentIndex(), 1);

    // Close stores the opacities and removes the styles; a new panel makes them again.
    panel.opacitySliderA()->setValue(35);
    // The spy has to be connected before the slot runs, or the signal would be missed.
    QSignalSpy killed(&panel, &KvLmUICollisionDetectionResults::killMeSg);
    QMetaObject::invokeMethod(&panel, "closeCollisionResultsSl");
    // Closing just emits the signal. The panel object stays alive in the fixture while a second
    // one is made on the same view below.
    EXPECT_EQ(killed.count(), 1);
    EXPECT_EQ(
        openViewerSettings()->valueAtPath(QStringLiteral("settings/collisions/opacity_a")).toInt(),
        35);
    EXPECT_EQ(
        openViewerSettings()->valueAtPath(QStringLiteral("settings/collisions/opacity_b")).toInt(),
        100);
    EXPECT_TRUE(m_db.openObject(0)->findVisualStyle(u"$ASideCollision").isNull());
    // The constructor alone creates the styles: buildUi() is not called on this panel.
    KvLmUICollisionDetectionResults again(m_view.get(), nullptr);
    const KvLmVisualStyleId a2 = m_db.openObject(0)->findVisualStyle(u"$ASideCollision");
    ASSERT_FALSE(a2.isNull());
    // The stored 35 comes back as 0.35 in the new style, so the opacity survives from one panel to
    // the next.
    EXPECT_EQ(a2.openObject(0)->getOption(4), 0.35);
}

TEST_F(CollisionPanelTest, AllWithAllListsThePairsOfTheChosenModel) {
    KvLmUICollisionDetectionResults& panel = makePanel();
    // The arguments are the model's position in the combo and the level. Wall0 spans x -0.5 to 0.5
    // and Wall1 0 to 1, so they overlap; Wall2 spans 9.5 to 10.5 and the inserted door 10 to 11.
    EXPECT_TRUE(panel.collideModel(0, 0));
    EXPECT_EQ(rows(), (QStringList{"Collision 1|Wall0|Wall1|-", "Collision 2|Wall2|Door|-"}));
    EXPECT_TRUE(panel.resultsGroup()->isVisibleTo(&panel));
    EXPECT_TRUE(panel.resultsGroup()->title().startsWith(QStringLiteral("Results")));
    EXPECT_EQ(panel.resultsTable()->item(0, 1)->toolTip(), QStringLiteral("Wall0\nwith\nWall1"));
    // Geometry level, with distances.
    panel.options().distance->setChecked(true);
    panel.options().level->setCurrentIndex(1);
    EXPECT_TRUE(panel.collideModel(0, 1));
    // At this level the cells name the shells, and the insert is replaced by the entity inside its
    // block: Door becomes Leaf/Shell. Overlapping boxes have distance 0, where a run without
    // distances shows a dash.
    EXPECT_EQ(rows(), (QStringList{"Collision 1|Wall0/Shell|Wall1/Shell|0",
                                   "Collision 2|Wall2/Shell|Leaf/Shell|0"}));
    EXPECT_EQ(panel.resultsTable()->item(0, 0)->foreground().color(), QColor(101, 108, 158));
    // Bad positions and levels run nothing.
    EXPECT_FALSE(panel.collideModel(2, 0));
    EXPECT_FALSE(panel.collideModel(0, 2));
    // Finding nothing is still a successful run: it returns true and clears the rows of the
    // previous one.
    EXPECT_TRUE(panel.collideModel(1, 0));
    EXPECT_TRUE(rows().isEmpty()) << "Pipes alone meet nothing";
}

TEST_F(CollisionPanelTest, AShortHostScrollsThePanelInsteadOfGrowing) {
    KvLmUICollisionDetectionResults& panel = makePanel();
    EXPECT_TRUE(panel.collideModel(0, 0));
    auto* scroll = panel.findChild<QScrollArea*>(QStringLiteral("CollideResultScroll"));
    ASSERT_NE(scroll, nullptr);
    // The table must live inside the scroll area, otherwise its height would still push the
    // panel's minimum up.
    EXPECT_TRUE(scroll->isAncestorOf(panel.resultsTable()));
    // With the results group shown the controls need more height than a short window has,
    // yet the panel asks for no more than the scroll area's own least height.
    EXPECT_LT(panel.minimumSizeHint().height(), 200);
    // The content needs more height than the panel asks for, and the scroll area absorbs the
    // difference.
    EXPECT_GT(scroll->widget()->minimumSizeHint().height(), panel.minimumSizeHint().height());
    EXPECT_EQ(panel.sizePolicy().verticalPolicy(), QSizePolicy::Expanding)
        << "any host gives it its full height";
}

TEST_F(CollisionPanelTest, TheResultsShowSixRowsAndEveryColumnInThePanelsWidth) {
    KvLmUICollisionDetectionResults& panel = makePanel();
    KvLmModelPtr pipes = m_pipes.openObject(1);
    // The boxes get long names to strain the column widths. They are added after the panel is
    // built, which does no harm because the pairs are passed in by hand.
    const KvLmEntityId a = box(pipes, u"a_rather_long_group_name_for_box_number_0", 40, 0, 0);
    const KvLmEntityId b = box(pipes, u"a_rather_long_group_name_for_box_number_1", 40.5, 0, 0);
    panel.options().distance->setChecked(true);
    // Twenty copies of one pair give more rows than fit and titles up to "Collision 20", the text
    // measured below.
    panel.showResults(
        pairsOf(std::vector<std::tuple<KvLmEntityId, KvLmEntityId, double>>(20, {a, b, 0.125})), 3);
    QTableWidget* t = panel.resultsTable();
    ASSERT_EQ(t->rowCount(), 20);
    QHeaderView* h = t->horizontalHeader();
    const QFontMetrics fm(t->font());
    // The dock's first-start width, then a narrow one; the window short.
    for (const int panelWidth : {420, 260}) {
        panel.resize(panelWidth, 420);
        panel.show();
        // The new size reaches the columns through queued layout events, so these must run before
        // anything is measured.
        QApplication::processEvents();
        const int width = t->viewport()->width();
        ASSERT_GT(width, 100) << panelWidth;
        // A scroll bar maximum of 0 means that the columns fit the viewport entirely.
        EXPECT_EQ(t->horizontalScrollBar()->maximum(), 0)
            << panelWidth << ": no column needs scrolling to";
        int objects = 0;
        for (int c = 0; c < 4; ++c) {
            EXPECT_GE(h->sectionViewportPosition(c), 0) << panelWidth << " " << c;
            EXPECT_LE(h->sectionViewportPosition(c) + h->sectionSize(c), width)
                << panelWidth << " " << c;
            if (c == 1 || c == 2)
                objects += h->sectionSize(c);
        }
        // The subtracted 1 leaves room for integer rounding. At a width of 400 the two object
        // columns must take at least 159 pixels together.
        EXPECT_GE(objects, width * 2 / 5 - 1) << panelWidth << ": the objects keep two fifths";
        // The full text widths of the first and last columns are demanded at the larger width
        // alone. In the narrow panel the object columns' share comes first.
        if (panelWidth == 420) {
            EXPECT_GE(h->sectionSize(0), fm.horizontalAdvance(QStringLiteral("Collision 20")));
            EXPECT_GE(h->sectionSize(3), fm.horizontalAdvance(QStringLiteral("Distance")));
        }
        EXPECT_GE(t->viewport()->height(), 6 * t->rowHeight(0)) << panelWidth << ": six rows";
    }
    EXPECT_EQ(t->item(0, 1)->toolTip(),
              QStringLiteral("a_rather_long_group_name_for_box_number_0\nwith\n"
                             "a_rather_long_group_name_for_box_number_1"))
        << "the whole names are a hover away";
}

TEST_F(CollisionPanelTest, SideRunsNameSideAFirstInEveryCase) {
    KvLmUICollisionDetectionResults& panel = makePanel();
    KvLmUISelectionTree* a = panel.treeA();
    KvLmUISelectionTree* b = panel.treeB();
    // The clicks below are real mouse events aimed at row rectangles, so the panel must be shown,
    // tall enough and laid out first.
    panel.resize(500, 1400);
    panel.show();
    QCoreApplication::processEvents();
    // A child under a collapsed item has no visible rectangle to click, so the models are opened
    // before any case runs.
    auto expandAll = [](KvLmUISelectionTree* t) {
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            t->topLevelItem(i)->setExpanded(true);
    };
    expandAll(a);
    expandAll(b);
    QTreeWidgetItem* wallsA = topItem(a, QStringLiteral("Walls"));
    QTreeWidgetItem* pipesA = topItem(a, QStringLiteral("Pipes"));
    QTreeWidgetItem* wallsB = topItem(b, QStringLiteral("Walls"));
    QTreeWidgetItem* pipesB = topItem(b, QStringLiteral("Pipes"));
    struct Case {
        const char* name;
        std::vector<QTreeWidgetItem*> sideA, sideB;
        QStringList rows;
    };
    // Side A fills the first name column in each case, so swapping the sides swaps the names.
    // Pipe0 spans x -0.3 to 0.7 and z 0 to 1, which makes it cross both Wall0 and Wall1. In the
    // insert case the row names Leaf, the entity in the block, not Door. In the last case Wall2 is
    // marked first, yet the result is that of the whole model.
    const std::vector<Case> cases = {
        {"one model in both trees: all with all once",
         {wallsA},
         {wallsB},
         {"Collision 1|Wall0|Wall1|-", "Collision 2|Wall2|Door|-"}},
        {"two whole models",
         {pipesA},
         {wallsB},
         {"Collision 1|Pipe0|Wall0|-", "Collision 2|Pipe0|Wall1|-"}},
        {"a whole model against entities",
         {wallsA},
         {child(pipesB, "Entity<Pipe0>")},
         {"Collision 1|Wall0|Pipe0|-", "Collision 2|Wall1|Pipe0|-"}},
        {"entities against a whole model",
         {child(pipesA, "Entity<Pipe0>")},
         {wallsB},
         {"Collision 1|Pipe0|Wall0|-", "Collision 2|Pipe0|Wall1|-"}},
        {"entities against entities, in the order marked",
         {child(pipesA, "Entity<Pipe0>")},
         {child(wallsB, "Entity<Wall1>"), child(wallsB, "Entity<Wall0>")},
         {"Collision 1|Pipe0|Wall1|-", "Collision 2|Pipe0|Wall0|-"}},
        {"an insert adds its block's entities",
         {child(wallsA, "Insert<Door>")},
         {child(wallsB, "Entity<Wall2>")},
         {"Collision 1|Leaf|Wall2|-"}},
        {"a model marked after its entities makes the group whole",
         {child(wallsA, "Entity<Wall2>"), wallsA},
         {child(pipesB, "Entity<Pipe0>")},
         {"Collision 1|Wall0|Pipe0|-", "Collision 2|Wall1|Pipe0|-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The trees are reused from case to case, so leftover marks would add to the next
        // selection.
        a->clearSelection();
        b->clearSelection();
        // Control adds each item to those already marked, and the order of the clicks matters:
        // marking Wall1 before Wall0 lists Wall1 first.
        for (QTreeWidgetItem* item : c.sideA)
            click(a, item, Qt::ControlModifier);

        for (QTreeWidgetItem* item : c.sideB)
            click(b, item, Qt::ControlModifier);
        // The message prints both the tree's selected items and the panel's own marked lists, so a
        // failure shows which of the two missed a click.
        EXPECT_TRUE(panel.collideSelectionButton()->isEnabled())
            << a->selectedItems().size() << " " << b->selectedItems().size() << " "
            << a->selectedList().size() << " " << b->selectedList().size();
        panel.collideSelectionButton()->click();
        EXPECT_EQ(rows(), c.rows);
    }
    // The group of a model marked after its entities is whole, with an empty set.
    a->clearSelection();
    click(a, child(wallsA, "Entity<Wall0>"), Qt::ControlModifier);
    click(a, wallsA, Qt::ControlModifier);
    const std::vector<CollisionSideGroup> groups = panel.collectSideGroups(a);
    ASSERT_EQ(groups.size(), 1u);
    // The model id stands for its whole content. The earlier mark on Wall0 is dropped, so the set
    // cannot narrow the run to one box.
    EXPECT_EQ(groups[0].wholeModel, m_model);
    EXPECT_TRUE(groups[0].selection->isEmpty());
}

TEST_F(CollisionPanelTest, CollidableGeometryDecidesWhatASideHolds) {
    KvLmModelPtr walls = m_model.openObject(1);
    // A brep-only entity is added; one whose first shell shows only vertices is not, even
    // with a later shell that does not.
    KvLmEntityId dots = walls->appendEntity(u"Dots");
    const KvGePoint3d v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The face list is a count followed by that many vertex indices: 3, then 0, 1, 2, which makes
    // four entries for one triangle.
    const int32_t tri[] = {3, 0, 1, 2};
    // The order of the two shells matters: the vertices-only one has to come first, as the first
    // shell decides.
    dots.openObject(1)->appendShell(3, v, 4, tri).openAsShell()->setShowOnlyVertices(true);
    dots.openObject(1)->appendShell(3, v, 4, tri);
    // The write pointer to the model is released before the panel and the view start opening it.
    walls = nullptr;
    KvLmUICollisionDetectionResults& panel = makePanel();
    const KvLmSelectionSetPtr set = panel.modelSelectionSet(m_model);
    std::vector<KvLmEntityId> held;
    for (const KvLmSelectionItem& item : set->items())
        held.push_back(item.m_entity);
    // The comparison covers order as well as content: the model's entities in the order appended,
    // with the leaf in the insert's place.
    EXPECT_EQ(held, (std::vector<KvLmEntityId>{m_wall0, m_wall1, m_wall2, m_leaf}))
        << "boxes are shells, the insert gives its leaf, the vertices shell nothing";
}

TEST_F(CollisionPanelTest, TitlesSortingRenamingAndRemoving) {
    EXPECT_EQ(KvLmUICollisionDetectionResults::resultsTitle(0), QStringLiteral("Results"));
    // Exactly 1000 is still shown in milliseconds, and 1001 is the first value shown in seconds.
    EXPECT_EQ(KvLmUICollisionDetectionResults::resultsTitle(1000),
              QStringLiteral("Results (1000 msec)"));
    EXPECT_EQ(KvLmUICollisionDetectionResults::resultsTitle(1001),
              QStringLiteral("Results (1.001 sec)"));
    KvLmUICollisionDetectionResults& panel = makePanel();
    panel.options().distance->setChecked(true);
    std::vector<std::tuple<KvLmEntityId, KvLmEntityId, double>> list;
    // Eleven values are needed to reach "Collision 11". They mix a negative, a zero, fractions and
    // a two-digit number, so sorting as text would give another order.
    const double distances[] = {0.3, -0.5, 12, 0, 2.5, 0.25, 1, 0.7, 3, 4, 5};
    for (double d : distances)
        list.emplace_back(m_wall0, m_wall1, d);
    panel.showResults(pairsOf(list), 1500);
    // Trailing zeros are dropped: 1500 milliseconds reads 1.5 sec, not 1.500.
    EXPECT_EQ(panel.resultsGroup()->title(), QStringLiteral("Results (1.5 sec)"));
    QTableWidget* t = panel.resultsTable();
    ASSERT_EQ(t->rowCount(), 11);
    EXPECT_EQ(t->item(1, 3)->foreground().color(), t->palette().text().color())
        << "a pair at -0.5 is drawn in the default colour";
    // Row 3 holds the distance 0, which gets the highlight colour.
    EXPECT_EQ(t->item(3, 3)->foreground().color(), QColor(101, 108, 158));
    // The title column sorts by its number. As text, "Collision 10" and "Collision 11" would come
    // before "Collision 2".
    t->sortItems(0, Qt::AscendingOrder);
    EXPECT_EQ(t->item(1, 0)->text(), QStringLiteral("Collision 2"));
    EXPECT_EQ(t->item(10, 0)->text(), QStringLiteral("Collision 11"));
    // Distances sort by value too. As text, "12" would land before "2.5".
    t->sortItems(3, Qt::AscendingOrder);
    EXPECT_EQ(t->item(0, 3)->text(), QStringLiteral("-0.5"));
    EXPECT_EQ(t->item(10, 3)->text(), QStringLiteral("12"));
    // Restores the first order, so row 0 is Collision 1 again for the clicks below.
    t->sortItems(0, Qt::AscendingOrder);

    // A slow second click on the same name renames.
    qint64 clock = 1000;
    // The clock is static and the lambda refers to a local variable, so it must not outlive this
    // test. The fixture's TearDown() sets it back to null.
    KvLmUICollisionDetectionResults::setClock([&] { return clock; });
    // Sets the time first and then emits the click, because the handler reads the clock while the
    // signal is being delivered.
    auto clickCell = [&](int row, int column, qint64 at) {
        clock = at;
        emit t->itemClicked(t->item(row, column));
    };
    clickCell(0, 0, 1000);
    // The gap of 900 milliseconds is too long to count as a slow second click, so no editor may
    // appear.
    clickCell(0, 0, 1900);
    EXPECT_FALSE(t->isPersistentEditorOpen(t->item(0, 0)));
    EXPECT_EQ(t->findChild<QLineEdit*>(), nullptr);
    clickCell(0, 0, 2000);
    clickCell(0, 1, 2100); // other columns are ignored
    // This click comes 500 milliseconds after the one at 2000 on the same name and opens the
    // editor, despite the click on another column in between.
    clickCell(0, 0, 2500);
    ASSERT_NE(t->findChild<QLineEdit*>(), nullptr);
    // The item stays non-editable even while its editor is open, so Qt's usual edit triggers
    // cannot start a rename.
    EXPECT_FALSE(t->item(0, 0)->flags() & Qt::ItemIsEditable);
    t->closePersistentEditor(t->item(0, 0));
    t->setCurrentItem(nullptr);

    // Remove rows 2 and 5 of 6: the others keep their pairs.
    panel.options().distance->setChecked(false);
    panel.showResults(pairsOf({{m_wall0, m_wall1, 0},
                               {m_wall1, m_wall2, 0},
                               {m_wall2, m_leaf, 0},
                               {m_leaf, m_pipe0, 0},
                               {m_pipe0, m_pipe1, 0},
                               {m_pipe1, m_wall0, 0}}),
                      7);
    EXPECT_EQ(panel.resultsGroup()->title(), QStringLiteral("Results (7 msec)"));
    m_prompts.messages.clear();
    // Nothing is selected in the fresh table, so the slot must answer with a message and remove no
    // row.
    QMetaObject::invokeMethod(&panel, "removeSelectedCollisionsSl");
    ASSERT_EQ(m_prompts.messages.size(), 1u);
    EXPECT_EQ(m_prompts.messages[0].title, QStringLiteral("Remove collisions"));
    EXPECT_EQ(m_prompts.messages[0].text, QStringLiteral("No one item selected."));
    // Rows count from 0, so rows 1 and 4 are Collision 2 and Collision 5. selectRow() replaces the
    // selection, while setRangeSelected() adds to it.
    t->selectRow(1);
    t->setRangeSelected(QTableWidgetSelectionRange(4, 0, 4, 3), true);
    QMetaObject::invokeMethod(&panel, "removeSelectedCollisionsSl");
    // The remaining rows keep their titles and are not numbered anew.
    EXPECT_EQ(rows(), (QStringList{"Collision 1|Wall0|Wall1|-", "Collision 3|Wall2|Leaf|-",
                                   "Collision 4|Leaf|Pipe0|-", "Collision 6|Pipe1|Wall0|-"}));
    // Each name cell stores the index of its pair. Collision 6 has moved up to row 3 but still
    // points at index 5.
    EXPECT_EQ(t->item(3, 0)->data(Qt::UserRole).toInt(), 5);
    // Removing rows leaves the pair array at six entries. Shrinking it would shift the indices
    // stored in the rows that remain.
    EXPECT_EQ(panel.pairs().size(), 6);
}

TEST_F(CollisionPanelTest, ADoubleClickShowsThePairAndReturnRestoresTheView) {
    KvLmModelPtr walls = m_model.openObject(1);
    const KvLmVisualStyleId own = m_db.openObject(1)->createVisualStyle(u"Own", u"Shaded");
    // Wall0 will take part in the pair and Wall2 will not at first, so the test covers own styles
    // both on a shown entity and on a bystander.
    m_wall0.openObject(1)->setVisualStyle(own);
    m_wall2.openObject(1)->setVisualStyle(own);
    walls = nullptr;
    KvLmUICollisionDetectionResults& panel = makePanel();
    KvLmGsViewPtr v = m_view->openActiveView();
    // A mode set by the test makes it visible whether Return brings back the real former mode or
    // just some default.
    v->setRenderMode(2);
    v = nullptr;
    // Camera and centre are recorded before the first pair is shown, because Return has to lead
    // back to this state and not to the one between the two pairs.
    const KvLmViewCamera before = m_view->openActiveView()->getCamera();
    const KvGePoint3d centre = m_view->extentsCenter();
    ASSERT_TRUE(panel.collideModel(0, 0));
    QTableWidget* t = panel.resultsTable();
    emit t->itemDoubleClicked(t->item(0, 0)); // Wall0 with Wall1
    // Showing a pair starts a camera animation, and the checks must not run in the middle of it.
    pumpFrames();
    EXPECT_TRUE(panel.displayActive());
    EXPECT_TRUE(panel.returnButton()->isEnabled());
    EXPECT_EQ(m_view->openActiveView()->getVisualStyle(), panel.xrayStyleId());
    EXPECT_EQ(ownStyle(m_wall0), panel.sideAStyleId());
    EXPECT_EQ(ownStyle(m_wall1), panel.sideBStyleId());
    EXPECT_TRUE(ownStyle(m_wall2).isNull()) << "own styles are cleared while a pair is shown";
    // The two boxes together span x -0.5 to 1, so the centre moves to 0.25.
    EXPECT_TRUE(m_view->extentsCenter().isEqualTo(KvGePoint3d(0.25, 0, 0)));
    // The second pair replaces the first; the insert's block entities take side B.
    emit t->itemDoubleClicked(t->item(1, 0));
    pumpFrames();
    // Wall0 loses its side style but does not get its own style back yet. That waits for Return.
    EXPECT_TRUE(ownStyle(m_wall0).isNull());
    EXPECT_EQ(ownStyle(m_wall2), panel.sideAStyleId());
    // The insert takes part through the entity in its block, so the style goes on Leaf.
    EXPECT_EQ(ownStyle(m_leaf), panel.sideBStyleId());
    // The opacity sliders change the side styles at once.
    panel.opacitySliderB()->setValue(40);
    // The slider's 40 per cent is written into the style as 0.4 while the pair stays on display.
    EXPECT_EQ(panel.sideBStyleId().openObject(0)->getOption(4), 0.4);

    panel.returnButton()->click();
    pumpFrames();
    EXPECT_FALSE(panel.displayActive());
    EXPECT_FALSE(panel.returnButton()->isEnabled());
    expectSameCamera(m_view->openActiveView()->getCamera(), before, 1e-9);
    EXPECT_EQ(m_view->openActiveView()->getRenderMode(), 2);
    // The X-ray style was the view's only one, so afterwards the view has none again.
    EXPECT_TRUE(m_view->openActiveView()->getVisualStyle().isNull());
    EXPECT_EQ(ownStyle(m_wall0), own);
    EXPECT_EQ(ownStyle(m_wall2), own);
    // Wall1 and the leaf had no style before and must end with none, not with a leftover side
    // style.
    EXPECT_TRUE(ownStyle(m_wall1).isNull());
    EXPECT_TRUE(ownStyle(m_leaf).isNull());
    EXPECT_TRUE(m_view->extentsCenter().isEqualTo(centre));
}

TEST_F(CollisionPanelTest, OwnStylesComeBackWithoutSideStylesOnEveryPath) {
    KvLmModelPtr walls = m_model.openObject(1);
    const KvLmVisualStyleId own = m_db.openObject(1)->createVisualStyle(u"Own", u"Shaded");
    m_wall0.openObject(1)->setVisualStyle(own);
    walls = nullptr;
    for (const char* path : {"return", "close", "destructor"}) {
        SCOPED_TRACE(path);
        // The earlier panel was given a plain pointer to the view, so it is destroyed before
        // makePanel() paints a view again.
        m_panel = nullptr;
        KvLmUICollisionDetectionResults& panel = makePanel();
        // The side styles are gone: a double-click clears the own styles and shows no pair.
        KvLmDatabasePtr db = m_db.openObject(1);
        // The removal follows makePanel() because building a panel creates the side styles anew in
        // each round.
        db->removeVisualStyle(db->findVisualStyle(u"$ASideCollision"));
        db = nullptr;
        ASSERT_TRUE(panel.collideModel(0, 0));
        emit panel.resultsTable()->itemDoubleClicked(panel.resultsTable()->item(0, 0));
        // Two states are told apart here: no pair is on display, yet the own styles are already
        // cleared. Restoring them must depend on the second, or Wall0 would stay without its style
        // on all three paths.
        EXPECT_FALSE(panel.displayActive());
        EXPECT_TRUE(panel.entityStylesCleared());
        EXPECT_TRUE(ownStyle(m_wall0).isNull());
        if (std::string(path) == "return")
            panel.returnButton()->click();
        else if (std::string(path) == "close")
            QMetaObject::invokeMethod(&panel, "closeCollisionResultsSl");
        else
            m_panel = nullptr;
        // Checked at the end of each round, which also makes it the starting state of the next.
        EXPECT_EQ(ownStyle(m_wall0), own);
    }
}

TEST_F(CollisionPanelTest, ToolkitErrorsReachThePromptsAndLeaveTheViewAsItWas) {
    KvLmUICollisionDetectionResults& panel = makePanel();
    ASSERT_TRUE(panel.collideModel(0, 0));
    // The database goes while the results are shown: a double-click and the sliders say so
    // or do nothing, and never throw.
    m_prompts.messages.clear();
    // The model that both listed entities belong to is removed, while the table still has its rows
    // and the panel its stored pairs. An exception escaping from any of the next three actions
    // would fail the test.
    m_db.openObject(1)->removeModel(m_model);
    emit panel.resultsTable()->itemDoubleClicked(panel.resultsTable()->item(0, 0));
    panel.opacitySliderA()->setValue(20);
    panel.returnButton()->click();
    EXPECT_FALSE(panel.displayActive());
}

TEST_F(CollisionPanelTest, AnEntitySelectedBeforeTheRunShowsInThePlainSideColour) {
    struct Case {
        const char* name;
        bool selectedBefore;
    };
    // The unselected case must come first, since its pixel count is the reference for the second.
    const Case cases[] = {{"not selected", false}, {"selected before the run", true}};
    // Negative means not measured yet; a real pixel count is 0 or more.
    int plain = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvLmUICollisionDetectionResults& panel = makePanel();
        m_view->setRenderMode(4);
        const KvLmGsViewId view = m_view->activeViewId();
        // The highlight is set before the run, so the panel meets it as an existing state of the
        // view and has to remember it.
        if (c.selectedBefore)
            KvLmGsHighlighter::highlight(view, m_wall0);
        ASSERT_TRUE(panel.collideModel(0, 0));
        QTableWidget* t = panel.resultsTable();
        emit t->itemDoubleClicked(t->item(0, 0)); // Wall0 (side A, red) with Wall1
        pumpFrames();
        ASSERT_TRUE(panel.displayActive());
        // Side A's own part: Wall0 reaches from x -0.5 to 0.5, Wall1 from 0 on.
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0, depth = 0;
        // The sample area covers x -0.4 to -0.1 and y -0.4 to 0.4 on Wall0's upper face. It keeps
        // clear of the box's edges and of Wall1, which starts at x 0.
        KvLmGsRenderer::worldToDevice(view, KvGePoint3d(-0.4, -0.4, 0.5), x0, y0, depth);
        KvLmGsRenderer::worldToDevice(view, KvGePoint3d(-0.1, 0.4, 0.5), x1, y1, depth);
        // The corners may come out swapped, since a device's y axis can run against the world's.
        // Normalizing gives a rectangle with positive width and height.
        const QRect own = QRectF(QPointF(x0, y0), QPointF(x1, y1)).normalized().toAlignedRect();
        const int red =
            FramePixels::count(FramePixels::lastFrame(m_view->deviceId()), FramePixels::kRed, own);
        // More than half of the area must be red, which guards against both cases agreeing on a
        // frame without any red.
        EXPECT_GT(red, own.width() * own.height() / 2) << "side A is red";
        if (plain < 0)
            plain = red;
        else
            EXPECT_EQ(red, plain) << "as red as without the selection";
        panel.returnButton()->click();
        EXPECT_EQ(KvLmGsHighlighter::isHighlighted(view, m_wall0), c.selectedBefore)
            << "the selection's highlight comes back with the normal view";
        // Panel first, then view, because the panel was built on a plain pointer to the view. The
        // next case then starts with a new view that carries no highlight from this one.
        m_panel.reset();
        m_view.reset();
    }
}
