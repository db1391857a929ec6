// The select dragger: point picks at each level, the window and crossing frames, the Ctrl
// rules, hover highlight, the context menu and its level submenu, isolate / hide / unisolate
// and Escape; the stored options record.
#include "SelectionFixture.h"
#include "ThreeBoxesFixture.h"

#include <ViewerViewport/KvLmUISelectionOptions.h>

#include <ViewerShellBase/KvViewerSettings.h>

#include <QSignalSpy>

using SelectDraggerTest = SelectionFixture;

namespace {
// Builds a path that names entities and no geometry. The entities go from the outermost reference
// inwards.
KvLmSubItemPath entitiesPath(std::vector<KvLmEntityId> e) {
    return KvLmSubItemPath(std::move(e), {});
}
} // namespace

// One click is made per selection level: 0 entity, 1 nested entity, 2 geometry, 3 sub-geometry.
// The item's entity is the top-level one throughout, and the level decides how far the path leads
// into it; at level 0 the path stays empty, even for an insert.
TEST_F(SelectDraggerTest, PointPicksGiveTheItemOfTheLevelAndHighlightIt) {
    makeView();
    struct Case {
        const char* name;
        int level;
        int box;
        std::function<KvLmSubItemPath()> path;
    };
    const std::vector<Case> cases = {
        {"entity", 0, 0, [] { return KvLmSubItemPath(); }},
        {"entity of an insert", 0, 2, [] { return KvLmSubItemPath(); }},
        {"nested entity", 1, 2,
         [&] {
             return entitiesPath({m_boxes[2], m_inner});
         }},
        {"geometry", 2, 1, [&] { return KvLmSubItemPath({m_boxes[1]}, {m_shells[1]}); }},
        {"nested geometry", 2, 2,
         [&] {
             return KvLmSubItemPath({m_boxes[2], m_inner}, {m_shells[2]});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Selection and highlight are both cleared before each case. Otherwise an item left lit by
        // the previous case could satisfy the check for this one.
        key(Qt::Key_Escape);
        KvLmGsHighlighter::clear(activeViewId());
        dragger().setSelectLevel(c.level);
        QSignalSpy selected(&dragger(), &KvLmUISelectDragger::selectSg);
        click(boxTop(c.box));
        ASSERT_TRUE(dragger().selectionSet());
        ASSERT_EQ(dragger().selectionSet()->numItems(), 1u);
        const KvLmSelectionItem& item = dragger().selectionSet()->items().front();
        // For box 2 this is the insert and not the entity inside it. The nested entity appears in
        // the path alone.
        EXPECT_EQ(item.m_entity, m_boxes[c.box]);
        EXPECT_EQ(item.m_path, c.path());
        EXPECT_TRUE(lit(item.m_entity, item.m_path));
        ASSERT_EQ(selected.count(), 1);
        // The fourth argument of the signal carries the model that the picked entity belongs to.
        EXPECT_EQ(selected[0][3].value<KvLmModelId>(), m_model);
    }
    // Sub-geometry: the face under the pointer.
    key(Qt::Key_Escape);
    dragger().setSelectLevel(3);
    QSignalSpy multiple(&dragger(), &KvLmUISelectDragger::selectSg);
    click(boxTop(0));
    ASSERT_TRUE(dragger().selectionSet());
    const KvLmSubItemPath& p = dragger().selectionSet()->items().front().m_path;
    EXPECT_EQ(p.subGeometry().getKind(), KvLmSubGeometryId::kFaces);
    EXPECT_EQ(p.subGeometry().getIndices(), std::vector<int32_t>{5}) << "the top face";
}

// A wireframe draws no pixels in the middle of a face, so a pick that relied on what is visible
// would miss there. The same click has to give the same result in all four modes, for whole
// entities and for faces.
TEST_F(SelectDraggerTest, AClickInsideASurfacePicksItInEveryRenderMode) {
    // The viewer's first view draws in 2D wireframe: only the boxes' edges are on the screen.
    m_general.renderMode = 0;
    makeView();
    const struct {
        const char* name;
        int32_t mode;
    } modes[] = {{"2D wireframe", 0}, {"3D wireframe", 1}, {"hidden line", 2}, {"shaded", 3}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.name);
        // The mode is changed on the live view and repainted before the click, so that the pick
        // runs against the new mode.
        activeViewId().openObject(1)->setRenderMode(m.mode);
        m_view->repaintNow();
        for (int32_t level : {0, 3}) {
            SCOPED_TRACE(level);
            key(Qt::Key_Escape);
            KvLmGsHighlighter::clear(activeViewId());
            dragger().setSelectLevel(level);
            QSignalSpy selected(&dragger(), &KvLmUISelectDragger::selectSg);
            click(boxTop(1)); // the middle of the top face, far from every edge
            ASSERT_TRUE(dragger().selectionSet());
            ASSERT_EQ(dragger().selectionSet()->numItems(), 1u);
            const KvLmSelectionItem& item = dragger().selectionSet()->items().front();
            EXPECT_EQ(item.m_entity, m_boxes[1]);
            EXPECT_TRUE(lit(item.m_entity, item.m_path));
            EXPECT_EQ(selected.count(), 1);
            if (level == 3) {
                EXPECT_EQ(item.m_path.subGeometry().getKind(), KvLmSubGeometryId::kFaces);
                EXPECT_EQ(item.m_path.subGeometry().getIndices(), std::vector<int32_t>{5});
            }
        }
    }
    // Between the boxes there is still nothing: the click begins a frame.
    key(Qt::Key_Escape);
    activeViewId().openObject(1)->setRenderMode(0);
    dragger().setSelectLevel(0);
    // The click falls into the gap between two boxes. It makes sure that picking inside surfaces
    // does not reach beyond them.
    click(at(1.5, 0.5));
    EXPECT_TRUE(!dragger().selectionSet() || dragger().selectionSet()->isEmpty());
    // The click on nothing has begun a selection frame, which is cancelled here.
    key(Qt::Key_Escape);
}

// The view's tree selection flag gates the left button: a press while it is clear must neither
// select nor send a signal.
TEST_F(SelectDraggerTest, LeftPressesWaitWhileTheTreeSelectionFlagIsClear) {
    makeView();
    QSignalSpy selected(&dragger(), &KvLmUISelectDragger::selectSg);
    m_view->setTreeSelection(false);
    click(boxTop(0));
    EXPECT_EQ(selected.count(), 0) << "collision results are shown: no pick";
    // Both a missing set and an empty one count as nothing selected.
    EXPECT_FALSE(dragger().selectionSet() && dragger().selectionSet()->numItems() > 0);
    m_view->setTreeSelection(true);
    // The same click on the same box works as soon as the flag is set again, so the earlier
    // silence came from the flag and not from a missed box.
    click(boxTop(0));
    EXPECT_EQ(selected.count(), 1);
}

// The frame is drawn with two clicks. Its direction decides the kind: left to right is a window
// that takes what is wholly inside, right to left a crossing that takes what it touches.
TEST_F(SelectDraggerTest, AClickOnNothingStartsAFrameThatTheSecondClickEnds) {
    makeView();
    const KvLmModelId draggers = m_view->draggersModelId();
    struct Case {
        const char* name;
        QPoint from, to;
        // Expected state after the moves: 1 for a window, 2 for a crossing. State 0 means that no
        // frame is in progress.
        int frameState;
        KvLmColorDef color;
        bool dashed;
        std::vector<int> selected;
    };
    const std::vector<Case> cases = {
        // Left to right around the first two boxes: a window keeps what lies wholly inside.
        {"window",
         QPoint(5, 5),
         QPoint(at(3.5, 0).x(), m_view->height() - 3),
         1,
         KvLmColorDef(0, 0, 255),
         false,
         {0, 1}},
        // Right to left from right of the middle box over part of the first: touching counts.
        {"crossing",
         at(3.5, 1.5),
         QPoint(at(0.5, 0).x(), m_view->height() - 3),
         2,
         KvLmColorDef(0, 255, 0),
         true,
         {0, 1}},
        {"empty window", QPoint(3, 3), QPoint(30, 30), 1, KvLmColorDef(0, 0, 255), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        key(Qt::Key_Escape);
        click(c.from);
        // The state is 1 after the first click in the crossing case too, because there is no
        // direction yet. It becomes 2 once the pointer has gone to the left.
        EXPECT_EQ(dragger().frameState(), 1);
        EXPECT_TRUE(dragger().frameEntityId().isNull()) << "no frame before the pointer moves";
        // The frame is moved twice, first halfway and then to its end, so it has to be updated as
        // well as created.
        moveTo((c.from + c.to) / 2);
        moveTo(c.to);
        EXPECT_EQ(dragger().frameState(), c.frameState);
        KvLmEntityPtr frame = dragger().frameEntityId().openObject(0);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->getColor(), c.color);
        // The frame entity holds the polygon of the fill first and the outline second. Stepping on
        // once gives the geometry whose linetype tells window and crossing apart.
        KvLmGeometryIterator it = frame->getGeometriesIterator();
        ASSERT_FALSE(it.done());
        EXPECT_EQ(it.current().getType(), KvLmGeometryType::kPolygon);
        it.step();
        ASSERT_FALSE(it.done());
        const KvLmLinetypeDef lt = it.current().openObject()->getLinetype();
        // Both comparisons work in two directions: a crossing must have the selector linetype and
        // the scale 0.03, and a window must have neither.
        EXPECT_EQ(lt.getLinetype() == dragger().selectorLinetypeId(), c.dashed);
        EXPECT_EQ(frame->getLinetypeScale() == 0.03, c.dashed);
        click(c.to);
        EXPECT_EQ(dragger().frameState(), 0);
        EXPECT_EQ(draggers.openObject(0)->numEntities(), 0u) << "the frame is gone";
        std::vector<KvLmEntityId> got;
        // The empty window may leave no set at all, so a missing set is read as an empty list.
        if (dragger().selectionSet())
            for (const KvLmSelectionItem& item : dragger().selectionSet()->items())
                got.push_back(item.m_entity);
        std::vector<KvLmEntityId> want;
        for (int i : c.selected)
            want.push_back(m_boxes[i]);
        // The vectors are compared in order, so the boxes must also be reported in the fixture's
        // order and without duplicates.
        EXPECT_EQ(got, want);
        if (!want.empty())
            EXPECT_EQ(dragger().selectionSet()->getMode(), c.frameState == 1
                                                               ? KvLmSelectionOptions::kWindow
                                                               : KvLmSelectionOptions::kCrossing);
    }
}

// Ctrl extends a selection. Clicking something already held leaves the set as it is and does not
// toggle it off, yet the result is still reported with a signal.
TEST_F(SelectDraggerTest, CtrlAddsAndNeverRemoves) {
    makeView();
    struct Case {
        const char* name;
        int level;
        std::function<void()> first, second;
        std::function<std::vector<KvLmSelectionItem>()> expected;
        // Names the signal that carries the result: sub-geometry picks with Ctrl arrive through
        // selectMultipleSg, the coarser levels through selectSg.
        const char* signal;
    };
    // Two clicks at sub-geometry level on the same face, then on its neighbour.
    const std::vector<Case> cases = {
        {"a selected entity again keeps the set", 0, [&] { click(boxTop(0)); },
         [&] { click(boxTop(0), Qt::ControlModifier); },
         [&] {
             return std::vector<KvLmSelectionItem>{{m_boxes[0], {}}};
         },
         "selectSg"},
        {"a new entity is appended", 0, [&] { click(boxTop(0)); },
         [&] { click(boxTop(1), Qt::ControlModifier); },
         [&] {
             return std::vector<KvLmSelectionItem>{{m_boxes[0], {}}, {m_boxes[1], {}}};
         },
         "selectSg"},
        {"a nested entity already held is skipped", 1, [&] { click(boxTop(2)); },
         [&] { click(boxTop(2), Qt::ControlModifier); },
         [&] {
             return std::vector<KvLmSelectionItem>{
                 {m_boxes[2], entitiesPath({m_boxes[2], m_inner})}};
         },
         "selectSg"},
        {"a face already held adds nothing", 3, [&] { click(boxTop(1)); },
         [&] { click(boxTop(1), Qt::ControlModifier); },
         [&] {
             // The path leads to the shell and then to face 5 of it (kind 1 stands for faces). The
             // second click finds the same index, so the set keeps this single item.
             return std::vector<KvLmSelectionItem>{
                 {m_boxes[1],
                  KvLmSubItemPath({m_boxes[1]}, {m_shells[1]}, KvLmSubGeometryId(1, {5}))}};
         },
         "selectMultipleSg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QVariant> args =
            selectTwice(c.level, std::string(c.signal) == "selectSg", c.first, c.second);
        // The returned list holds the signal's arguments: the set first, then the flag for a
        // multiple selection. The checks for emptiness come first because the indexing below
        // depends on them.
        ASSERT_FALSE(args.isEmpty());
        const KvLmSelectionSetPtr received = args[0].value<KvLmSelectionSetPtr>();
        ASSERT_TRUE(received);
        // Whole items are compared, entity and path, and in order, so a new item has to be
        // appended behind those already held.
        EXPECT_EQ(received->items(), c.expected());
        EXPECT_TRUE(args[1].toBool()) << "reported as a multiple selection";
        EXPECT_FALSE(dragger().selectionSet()) << "the receivers hold the set";
        for (const KvLmSelectionItem& item : c.expected())
            EXPECT_TRUE(lit(item.m_entity, item.m_path));
    }
}

// Both picks have the same top-level entity, the reference, and differ in their paths alone. A
// duplicate check that looked at the entity only would drop the second box.
TEST_F(SelectDraggerTest, CtrlAddsASecondItemInsideTheSameReference) {
    // A reference to a block of two boxes side by side, above the fixture's scene.
    KvLmDatabasePtr db = m_db.openObject(1);
    const KvLmBlockId pair = db->createBlock(u"PairBlock");
    const std::array<KvLmEntityId, 2> inner = {pair.openObject(1)->appendEntity(u"left"),
                                               pair.openObject(1)->appendEntity(u"right")};
    // The shells span x from 0 to 1 and from 2 to 3 in the block, which leaves a gap of one unit
    // between them.
    std::array<KvLmGeometryDataId, 2> shells;
    for (int i = 0; i < 2; ++i)
        shells[i] = appendBoxShell(inner[i].openObject(1), KvGePoint3d(2.0 * i, 0, 0),
                                   KvGePoint3d(2.0 * i + 1, 1, 1));
    const KvLmEntityId ref = m_model.openObject(1)->appendInsert(u"pairref", pair);
    // The insert moves the block up by 6 in y, so the middles of the two top faces lie at (0.5,
    // 6.5) and (2.5, 6.5), the points clicked below.
    ref.openObjectAsInsert(1)->setPosition(KvGePoint3d(0, 6, 0));
    // The view is made after the insert exists, with extents that reach up to y = 9 so that the
    // added boxes are in the picture.
    makeView(500, 500, KvGePoint3d(-2, -2, 0), KvGePoint3d(7, 9, 1));
    const QPoint left = at(0.5, 6.5), right = at(2.5, 6.5);
    struct Case {
        const char* name;
        int level;
        std::function<KvLmSubItemPath(int)> path;
        const char* signal;
    };
    const std::vector<Case> cases = {
        {"nested entity", 1,
         [&](int i) {
             return entitiesPath({ref, inner[i]});
         },
         "selectSg"},
        {"geometry", 2,
         [&](int i) {
             return KvLmSubItemPath({ref, inner[i]}, {shells[i]});
         },
         "selectSg"},
        {"sub-geometry", 3,
         [&](int i) {
             return KvLmSubItemPath({ref, inner[i]}, {shells[i]}, KvLmSubGeometryId(1, {5}));
         },
         "selectMultipleSg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QVariant> args = selectTwice(
            c.level, std::string(c.signal) == "selectSg", [&] { click(left); },
            [&] { click(right, Qt::ControlModifier); });
        ASSERT_FALSE(args.isEmpty());
        const KvLmSelectionSetPtr received = args[0].value<KvLmSelectionSetPtr>();
        ASSERT_TRUE(received);
        // Two items with the same entity: the left box from the plain click, then the right one
        // added with Ctrl.
        const std::vector<KvLmSelectionItem> want = {{ref, c.path(0)}, {ref, c.path(1)}};
        EXPECT_EQ(received->items(), want);
        for (const KvLmSelectionItem& item : want)
            EXPECT_TRUE(lit(item.m_entity, item.m_path));
        // The left box again, with the set held by the view as an explorer leaves it: nothing new.
        m_view->setSelectionSet(received);
        QSignalSpy single(&dragger(), &KvLmUISelectDragger::selectSg);
        QSignalSpy multiple(&dragger(), &KvLmUISelectDragger::selectMultipleSg);
        click(left, Qt::ControlModifier);
        const QSignalSpy& again = std::string(c.signal) == "selectSg" ? single : multiple;
        // A signal is expected even though the click adds nothing; the check is that its set is
        // unchanged.
        ASSERT_EQ(again.count(), 1);
        EXPECT_EQ(again[0][0].value<KvLmSelectionSetPtr>()->items(), want);
        // The view's set is taken away again, since the next level would otherwise merge into the
        // items of this one.
        m_view->setSelectionSet(KvLmSelectionSetPtr());
    }
}

// Merging works on single indices. With {1} held and {1, 2} picked, the held item stays untouched
// and a second item with {2} alone is appended.
TEST_F(SelectDraggerTest, CtrlMergeAtSubGeometryAddsOnlyTheNewIndices) {
    makeView();
    dragger().setSelectLevel(3);
    // Vertices (kind 3) merge the way faces and edges do.
    struct Case {
        const char* name;
        int32_t kind;
    };
    for (const Case& c : {Case{"faces", 1}, Case{"edges", 2}, Case{"vertices", 3}}) {
        SCOPED_TRACE(c.name);
        KvLmSelectionOptions o;
        o.setLevel(3);
        KvLmSelectionSetPtr held = KvLmSelectionSet::createObject(o);
        const KvLmSubItemPath first({m_boxes[0]}, {m_shells[0]}, KvLmSubGeometryId(c.kind, {1}));
        held->append(m_boxes[0], first);
        // The held set is given to the view and the dragger lets go of its own, so the merge has
        // one source for what is already selected.
        m_view->setSelectionSet(held);
        dragger().releaseSelectionSet();
        // The picked set overlaps the held one in index 1, which has to be filtered out without
        // losing index 2.
        KvLmSelectionSetPtr picked = KvLmSelectionSet::createObject(o);
        picked->append(m_boxes[0], KvLmSubItemPath({m_boxes[0]}, {m_shells[0]},
                                                   KvLmSubGeometryId(c.kind, {1, 2})));
        QSignalSpy multiple(&dragger(), &KvLmUISelectDragger::selectMultipleSg);
        // applySelection is called directly, with no mouse event to carry the modifier, so Ctrl
        // has to be held around the call. It is released before the first assertion, which could
        // leave the test early.
        holdModifiers(Qt::ControlModifier);
        dragger().applySelection(picked);
        holdModifiers(Qt::NoModifier);
        ASSERT_EQ(multiple.count(), 1);
        const std::vector<KvLmSelectionItem> want = {
            {m_boxes[0], first},
            {m_boxes[0],
             KvLmSubItemPath({m_boxes[0]}, {m_shells[0]}, KvLmSubGeometryId(c.kind, {2}))}};
        EXPECT_EQ(multiple[0][0].value<KvLmSelectionSetPtr>()->items(), want);
        m_view->setSelectionSet(KvLmSelectionSetPtr());
    }
}

// Hover and selection light entities in the same way, so moving the pointer away must undo the
// hover's share only. Box 0 is selected and box 1 merely hovered, and the two are followed
// separately.
TEST_F(SelectDraggerTest, HoverNeverClearsTheSelectionAndSwitchingItOffClearsTheHover) {
    // Set before makeView, so that the view starts with the GPU switch on and option 36 has
    // something to follow.
    m_general.useGpuForSelection = true;
    makeView();
    // The prepared answer stands in for the user's choice in the context menu that the right click
    // opens.
    m_prompts.menuAnswers = {QStringLiteral("Highlight while hover")};
    rightClick(at(1.5, 2.0));
    ASSERT_TRUE(dragger().hoverHighlight());
    EXPECT_TRUE(m_view->isHoverHighlightEnabled());
    EXPECT_TRUE(dragger().freeMove());
    KvLmGsDevicePtr device = m_view->deviceId().openObject(0);
    EXPECT_TRUE(device->getOptionBool(36)) << "option 36 follows the GPU switch while hovering";
    click(boxTop(0));
    ASSERT_TRUE(lit(m_boxes[0]));
    // The pointer first hovers over the selected box and then leaves it for box 1. Leaving is the
    // step that could wrongly switch off the highlight of box 0.
    hover(boxTop(0));
    hover(boxTop(1));
    EXPECT_TRUE(lit(m_boxes[0])) << "hovering off a selected entity keeps it lit";
    EXPECT_TRUE(lit(m_boxes[1])) << "the entity under the pointer is lit";
    m_prompts.menuAnswers = {QStringLiteral("Highlight while hover")};
    // The menu is opened over box 1 while that is still lit by the hover, so switching off has a
    // highlight to clear.
    rightClick(boxTop(1));
    EXPECT_FALSE(dragger().hoverHighlight());
    EXPECT_FALSE(lit(m_boxes[1])) << "switching hover off clears the hover highlight";
    EXPECT_TRUE(lit(m_boxes[0]));
    EXPECT_FALSE(device->getOptionBool(36));
    // The switch is also read back from the settings, which shows that the menu entry stores the
    // new value and does not just change the running dragger.
    EXPECT_TRUE(KvLmUISelectionOptions::read(dragger().settingsKey()).hoverHighlightFlag == false);
}

// Which levels the context menu offers depends on the selectability setting, the blocks cache and
// the file's extension. The second half follows one choice through to its effects.
TEST_F(SelectDraggerTest, LevelMenuVisibilityAndChoice) {
    struct Case {
        const char* name;
        const char* selectability;
        bool blocksCache;
        const char* file;
        QStringList levels; ///< the level entries shown; empty: the submenu is hidden
    };
    const QString e = "Selection level/Entity", n = "Selection level/Nested entity",
                  g = "Selection level/Geometry";
    // As the rows show, the nested level needs the blocks cache. With "Default" the submenu
    // appears only for the drawing with the cache on, while "Geometries" offers entity and
    // geometry even without it.
    const std::vector<Case> cases = {
        {"default, no cache", "Default", false, "/m/a.obj", {}},
        {"default, cache, not a drawing", "Default", true, "/m/a.obj", {}},
        {"default, cache, drawing", "Default", true, "/m/a.dwg", {e, n, g}},
        {"geometries, no cache", "Geometries", false, "/m/a.dwg", {e, g}},
        {"geometries, cache, drawing", "Geometries", true, "/m/a.dwg", {e, n, g}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings are changed before the view is constructed, because each case builds its
        // own view from them.
        m_general.selectability = QString::fromLatin1(c.selectability);
        m_performance.blocksCache = c.blocksCache;
        KvLmUIDatabaseInfo info;
        info.setFileName(KvString(reinterpret_cast<const char16_t*>(QString(c.file).utf16())));
        // The view is constructed directly since the case needs its own file name in the database
        // info. Size, paint release and first paint therefore have to be done by hand below,
        // before the menu is opened.
        m_view = std::make_unique<KvLmUIBaseView>(info, m_model, KvLmGsDeviceId(), m_performance,
                                                  m_grid, m_appearance, m_general,
                                                  KvString(u"Kestrel Viewer"), nullptr);
        m_view->resize(300, 200);
        m_view->setPaintBlocked(false);
        m_view->repaintNow();
        // Menus recorded by earlier cases are discarded, so exactly one must be there after the
        // right click.
        m_prompts.menus.clear();
        rightClick(QPoint(5, 5));
        ASSERT_EQ(m_prompts.menus.size(), 1u);
        // Entries are recorded with their submenu as a prefix. A hidden submenu leaves no entry
        // with that prefix, and the list stays empty.
        QStringList shown;
        for (const QString& t : m_prompts.menus[0])
            if (t.startsWith("Selection level/"))
                shown << t;
        EXPECT_EQ(shown, c.levels);
        m_view.reset();
    }
    // A level chosen from the menu writes the record, resets the browsers, drops the set.
    m_general.selectability = "Geometries";
    makeView();
    click(boxTop(0));
    ASSERT_TRUE(dragger().selectionSet());
    // The spy is created after the box was picked, so it counts only the reset caused by the level
    // change.
    QSignalSpy reset(m_view.get(), &KvLmUIBaseView::resetBrowserSg);
    m_prompts.menuAnswers = {g};
    rightClick(at(1.5, 2.0));
    // The choice must reach both the running dragger and the stored record. The old selection
    // goes, because its items were built for another level.
    EXPECT_EQ(dragger().options().getLevel(), 2);
    EXPECT_EQ(KvLmUISelectionOptions::read(dragger().settingsKey()).level, 2);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_FALSE(dragger().selectionSet());
}

// Isolate and hide send their signal in any case. The flag withModel decides whether the dragger
// also changes the model, and with it the extents cache, the browsers and the selection.
TEST_F(SelectDraggerTest, IsolateHideAndUnisolate) {
    struct Case {
        const char* name;
        const char* action;
        bool withModel;
        bool box1Shown;
        const char* signal;
    };
    const std::vector<Case> cases = {
        {"isolate", "Isolate", true, false, "isolate"},
        {"isolate, signal only", "Isolate", false, true, "isolate"},
        {"hide", "Hide", true, true, "hide"},
        {"hide, signal only", "Hide", false, true, "hide"},
    };
    makeView();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvLmModelPtr model = m_model.openObject(1);
        // Undoes what the previous case did to the model. Box 0 has to be visible again before it
        // can be clicked.
        model->unisolate(true);
        model->unhide({}, true, true);
        dragger().setNeedActionsWithModelSl(c.withModel);
        click(boxTop(0));
        KvLmExtendedView* ev = m_view->activeExtendedView();
        // Plants a cached extents value, so that the later query can tell a cleared cache from one
        // that was left alone.
        ev->setViewExtentsForCaching(KvGeExtents3d(KvGePoint3d(0, 0, 0), KvGePoint3d(1, 1, 1)));
        QSignalSpy isolated(m_view.get(), &KvLmUIBaseView::isolateSg);
        QSignalSpy hidden(m_view.get(), &KvLmUIBaseView::hideSg);
        QSignalSpy reset(m_view.get(), &KvLmUIBaseView::resetBrowserSg);
        m_prompts.menuAnswers = {QString::fromLatin1(c.action)};
        rightClick(boxTop(0));
        EXPECT_EQ(isolated.count(), std::string(c.signal) == "isolate" ? 1 : 0);
        EXPECT_EQ(hidden.count(), std::string(c.signal) == "hide" ? 1 : 0);
        const bool hideCase = std::string(c.signal) == "hide";
        // Box 0 disappears in one case only, hide with the model actions on. Isolating it keeps it
        // shown and hides box 1 instead.
        EXPECT_EQ(model->isEntityShown(m_boxes[0]), !(hideCase && c.withModel));
        EXPECT_EQ(model->isEntityShown(m_boxes[1]), c.box1Shown);
        KvGeExtents3d cached;
        EXPECT_EQ(ev->getCachedExtents(cached), !c.withModel) << "the extents cache is cleared";
        EXPECT_EQ(reset.count(), c.withModel ? 1 : 0);
        // The selection is dropped together with the model change. In the signal-only cases it
        // stays, and the Escape below clears it for the next round.
        EXPECT_EQ(!dragger().selectionSet(), c.withModel);
        key(Qt::Key_Escape);
    }
    // Unisolate acts on the model even without the model actions, then signals.
    dragger().setNeedActionsWithModelSl(false);
    // The model is isolated directly, without the menu, so box 1 is hidden before Unisolate is
    // chosen.
    m_model.openObject(1)->isolate({m_boxes[0]}, true);
    QSignalSpy unisolated(m_view.get(), &KvLmUIBaseView::unIsolateSg);
    m_prompts.menus.clear();
    m_prompts.menuAnswers = {QStringLiteral("Unisolate")};
    rightClick(at(1.5, 2.0));
    ASSERT_EQ(m_prompts.menus.size(), 1u);
    // The set was cleared before and the right click hits empty space, so there is nothing to
    // isolate and the entry is shown disabled.
    EXPECT_TRUE(m_prompts.menus[0].contains("Isolate (disabled)")) << "nothing selected";
    EXPECT_TRUE(m_model.openObject(0)->isEntityShown(m_boxes[1]));
    EXPECT_EQ(unisolated.count(), 1);
}

TEST_F(SelectDraggerTest, EscapeDropsTheFrameAndTheSelection) {
    makeView();
    click(boxTop(0));
    // Created after the first click, so the count covers the frame and the Escape. Dropping both
    // the frame and the selection must lead to one reset, not two.
    QSignalSpy reset(m_view.get(), &KvLmUIBaseView::resetBrowserSg);
    click(at(1.5, 2.0));
    // The frame entity comes into being with the first move, so without it there would be no
    // geometry for Escape to remove.
    moveTo(at(1.0, 2.5));
    ASSERT_FALSE(dragger().frameEntityId().isNull());
    key(Qt::Key_Escape);
    EXPECT_EQ(dragger().frameState(), 0);
    EXPECT_EQ(m_view->draggersModelId().openObject(0)->numEntities(), 0u);
    EXPECT_FALSE(dragger().selectionSet());
    EXPECT_EQ(reset.count(), 1);
}

// ---- the stored record ------------------------------------------------------------------------

TEST_F(SelectDraggerTest, OptionsRecordRoundTripDefaultsAndBadValues) {
    const KvSetting key = KvSetting::kSelectionOptSelDragger;
    const QString path = QStringLiteral("settings/selection_opt/sel_dragger");
    // With nothing stored yet, read must supply the defaults: level 0, mode 5, a pick box of 3 and
    // no hover.
    KvLmUISelectionOptions none = KvLmUISelectionOptions::read(key);
    EXPECT_EQ(none.level, 0);
    EXPECT_EQ(none.mode, 5);
    EXPECT_EQ(none.pickBoxSize, 3);
    EXPECT_FALSE(none.hoverHighlightFlag);

    KvLmUISelectionOptions r;
    // Each field differs from its default, so a field lost in writing or reading would show up.
    r.level = 2, r.mode = 1, r.pickBoxSize = 9, r.hoverHighlightFlag = true;
    KvLmUISelectionOptions::write(key, r);
    const KvLmUISelectionOptions back = KvLmUISelectionOptions::read(key);
    EXPECT_EQ(back.level, 2);
    EXPECT_EQ(back.mode, 1);
    EXPECT_EQ(back.pickBoxSize, 9);
    EXPECT_TRUE(back.hoverHighlightFlag);
    // The value is looked up by its path and type name, which ties the enum key to that path and
    // shows that the record is stored as a typed value.
    EXPECT_EQ(openViewerSettings()->valueAtPath(path).typeName(),
              QStringLiteral("KvLmUISelectionOptions"));

    struct Case {
        const char* name;
        int level, mode, box;
        int wantLevel, wantMode, wantBox;
    };
    // A bad field is replaced by its own default and the others are kept: mode 3 becomes 5 while
    // level 1 and box 4 stay. The boxes 0 and 500 both become 3.
    for (const Case& c : {Case{"level 7", 7, 0, 4, 0, 0, 4}, Case{"level -1", -1, 5, 4, 0, 5, 4},
                          Case{"mode 3", 1, 3, 4, 1, 5, 4}, Case{"box 0", 1, 1, 0, 1, 1, 3},
                          Case{"box 500", 3, 0, 500, 3, 0, 3}}) {
        SCOPED_TRACE(c.name);
        KvLmUISelectionOptions bad;
        // The values 7, -1 and 500 fit into the narrower types, so they reach the store as they
        // are and it is read that has to correct them.
        bad.level = int8_t(c.level), bad.mode = int8_t(c.mode), bad.pickBoxSize = int16_t(c.box);
        KvLmUISelectionOptions::write(key, bad);
        const KvLmUISelectionOptions got = KvLmUISelectionOptions::read(key);
        EXPECT_EQ(got.level, c.wantLevel);
        EXPECT_EQ(got.mode, c.wantMode);
        EXPECT_EQ(got.pickBoxSize, c.wantBox);
    }
    // A value of a foreign type at the same path must give the defaults and not an error.
    openViewerSettings()->setValueAtPath(path, QStringLiteral("not a record"));
    const KvLmUISelectionOptions foreign = KvLmUISelectionOptions::read(key);
    EXPECT_EQ(foreign.mode, 5);
    EXPECT_EQ(foreign.pickBoxSize, 3);

    // The dragger takes mode and pick box from the record but not the level.
    KvLmUISelectionOptions stored;
    // Level 3 is valid in the record, so the level 0 found in the dragger shows that it is ignored
    // on purpose and not rejected as out of range.
    stored.level = 3, stored.mode = 5, stored.pickBoxSize = 7;
    KvLmUISelectionOptions::write(key, stored);
    // The view is made after the record was written, because the test expects the new dragger to
    // have picked the values up.
    makeView();
    EXPECT_EQ(dragger().options().getLevel(), 0);
    EXPECT_EQ(dragger().options().getPickBoxSize(), 7);
}

using SelectFrameTest = ThreeBoxesFixture;

namespace {
// True when each of the three color bytes is below 96. It is symmetric in them, so their order
// does not matter.
bool dark(uint32_t rgb) {
    return (rgb & 0xFF) < 96 && ((rgb >> 8) & 0xFF) < 96 && ((rgb >> 16) & 0xFF) < 96;
}
} // namespace

// Checks the frame in the rendered image and not in the model: its place, its fill and its
// outline. Half of the cases run after a temporary orbit, which must leave nothing behind that
// changes how the frame is drawn.
TEST_F(SelectFrameTest, TheFrameIsDrawnOnceFilledAndOutlinedByItsDirection) {
    struct Case {
        const char* name;
        bool orbitFirst;
        bool leftToRight;
        Hue fill;
        bool dashed;
    };
    const Case cases[] = {
        {"window", false, true, kBlue, false},
        {"crossing", false, false, kGreen, true},
        {"window after an orbit", true, true, kBlue, false},
        {"crossing after an orbit", true, false, kGreen, true},
    };
    // The frame spans the green and the blue box, well away from the world origin.
    const KvGePoint3d lo(2.2, -1.3, 1.0), hi(7.3, 2.3, 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeBoxesView();
        if (c.orbitFirst) {
            const QPoint from = at(5.0, -1.0);
            drag(Qt::MiddleButton, from, from + QPoint(40, 25), Qt::ShiftModifier);
            ASSERT_EQ(active(), select()) << "the temporary orbit ended";
            // The orbit has tilted the camera. Looking straight down again is needed before the
            // pixel rectangles computed with topRect can match the picture.
            lookDown();
        }
        // Taken before the first click, this image is the reference for what the frame changes.
        const KvLmGsImage before = frame();
        // A window runs from the upper left to the lower right corner, a crossing from the lower
        // right to the upper left. Both cover the same rectangle, so the checks below hold for
        // either.
        const QPoint first = c.leftToRight ? at(lo.x, hi.y) : at(hi.x, lo.y);
        const QPoint second = c.leftToRight ? at(hi.x, lo.y) : at(lo.x, hi.y);
        click(first);
        // Four moves update the frame step by step, so a leftover from an earlier step would be
        // visible in the image.
        for (int i = 1; i <= 4; ++i)
            move(first + (second - first) * i / 4);
        ASSERT_EQ(dragger().frameState(), c.leftToRight ? 1 : 2);
        const KvLmGsImage shown = frame();
        const QRect frameRect = topRect(lo.x, lo.y, hi.x, hi.y);

        // Nothing changes outside the frame (no second frame at the origin or anywhere).
        int changedOutside = 0;
        // Compares the pixels outside the frame one by one. The rectangle is widened by 3 pixels
        // so that the width of the outline does not count as a change.
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (!frameRect.adjusted(-3, -3, 3, 3).contains(x, y))
                    changedOutside += shown.pixelRGB(x, y) != before.pixelRGB(x, y);
        EXPECT_EQ(changedOutside, 0);

        // The inside is tinted where it covers the background (between red and green box).
        const QRect empty = topRect(2.4, -1.1, 2.8, -0.4);
        const int area = empty.width() * empty.height();
        // Without the frame no pixel here may look tinted; only then does the count in the second
        // image measure the fill.
        EXPECT_EQ(countIf(
                      before, empty, [&](uint32_t p) { return FramePixels::tinted(p, c.fill); }),
                  0);
        EXPECT_GE(countIf(shown, empty, [&](uint32_t p) { return FramePixels::tinted(p, c.fill); }),
                  area * 9 / 10);

        // The outline: continuous for a window, dashed for a crossing (its top row).
        const int row = frameRect.top();
        // The outline may fall a row or two beside the computed edge, so five rows are searched
        // and the one with the most dark pixels is used.
        int best = 0;
        for (int y = row - 2; y <= row + 2; ++y)
            best = std::max(
                best,
                countIf(shown, QRect(frameRect.left() + 4, y, frameRect.width() - 8, 1), dark));
        // Four pixels are left out at each end to keep the vertical sides out of the count. For a
        // frame 200 pixels wide the length is 192: a dashed line must have from 39 to 152 dark
        // pixels, a continuous one more than 172.
        const int length = frameRect.width() - 8;
        if (c.dashed) {
            EXPECT_GT(best, length / 5);
            EXPECT_LT(best, length * 4 / 5);
        } else {
            EXPECT_GT(best, length * 9 / 10);
        }
        key(Qt::Key_Escape);
        EXPECT_EQ(dragger().frameState(), 0);
        m_view.reset();
    }
}
