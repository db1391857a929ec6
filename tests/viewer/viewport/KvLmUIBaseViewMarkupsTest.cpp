// Tests of markups: the markups model, drawing, the save and load dialogs, saved cameras,
// clearing before camera changes, a scene stream saved and opened again, and crafted markups.
#include "ThreeBoxesFixture.h"
#include "ViewportFixture.h"

#include <ViewerViewport/KvLmUIMarkupDialogs.h>

#include <ViewerShellBase/KvLmUIHelpers.h>

#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmUserData.h>
#include <LM_OrreryTools/KvLmMarkupDragger.h>
#include <LM_OrreryTools/KvLmSaveViewParams.h>

#include <BK_Ge/KvGePlane.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <functional>
#include <string>

namespace {
const KvString kTemp(u"$MarkupTempEntity");
}

// Drives markups the way a user does, through the view's command numbers: 0 draws a rectangle, 1 a
// circle, 5 saves and 6 loads. Dialogs are handled by the recording prompts, whose callback fills
// them in while the command is still running.
class MarkupsTest : public ViewportFixture {
protected:
    // Needs the markups model to exist. The view makes it on the first markup command, and its id
    // is null before that.
    KvLmModelPtr markups() const { return m_view->markupsModelId().openObject(0); }
    std::vector<QString> names() const {
        std::vector<QString> out;
        for (KvLmEntityIterator it = markups()->getEntitiesIterator(); !it.done(); it.step())
            out.push_back(toQString(it.current().openObject(0)->getName()));
        return out;
    }
    // Returns the first entity with that name, or a null pointer if there is none, so callers that
    // go on to use the entity need a name that exists.
    KvLmEntityPtr named(const QString& name) const {
        for (KvLmEntityIterator it = markups()->getEntitiesIterator(); !it.done(); it.step())
            if (toQString(it.current().openObject(0)->getName()) == name)
                return it.current().openObject(1);
        return KvLmEntityPtr();
    }
    // Anything other than plainly invisible counts as shown, so an entity whose visibility was
    // never set is visible.
    static bool visible(const KvLmEntityPtr& e) {
        return e->getVisibility().getType() != KvLmVisibilityDef::kInvisible;
    }
    /// A rectangle by two clicks.
    void rectangle(QPoint a, QPoint b) {
        m_view->startMarkupDragger(0);
        press(Qt::LeftButton, a);
        // Releasing on the pressed point makes this a click, which leaves the rectangle open for
        // its second corner. A release elsewhere would end it at once, as the one-drag test shows.
        release(Qt::LeftButton, a);
        move(b);
        press(Qt::LeftButton, b);
        release(Qt::LeftButton, b);
    }
    /// Saves the shown markup under `name` through the dialog.
    void saveAs(const QString& name) {
        // The name is captured by value and the callback runs inside startMarkupDragger(5), before
        // the dialog gets its answer.
        m_prompts.onDialog = [name](QDialog& d) {
            auto* save = dynamic_cast<KvLmUISaveMarkupDlg*>(&d);
            ASSERT_NE(save, nullptr);
            save->nameEdit()->setText(name);
            save->onOk();
        };
        // The answer decides whether the markup is saved: with Rejected nothing is stored, even if
        // onOk ran. Assigning the queue also removes answers left by an earlier step.
        m_prompts.dialogAnswers = {QDialog::Accepted};
        m_view->startMarkupDragger(5);
        // Cleared so that a later dialog of another kind does not run into the cast check above.
        m_prompts.onDialog = nullptr;
    }
    /// Loads `name` through the dialog (empty: closes it without a click).
    void load(const QString& name) {
        m_prompts.onDialog = [name](QDialog& d) {
            auto* dlg = dynamic_cast<KvLmUILoadMarkupDlg*>(&d);
            ASSERT_NE(dlg, nullptr);
            if (!name.isEmpty()) {
                const auto items = dlg->markupList()->findItems(name, Qt::MatchExactly);
                ASSERT_FALSE(items.isEmpty());
                dlg->setCurrentMarkupEntity(items.front());
            }
            // Called even when no item was picked, which is how the tests reach the case of
            // loading without a choice.
            dlg->loadMarkupEntity();
        };
        m_view->startMarkupDragger(6);
        m_prompts.onDialog = nullptr;
        // Plays a camera move to its end, so callers compare the final camera and not one on the
        // way.
        pumpAnimation();
    }
    // One drawn rectangle or circle is one geometry of the entity, so this counts strokes. The
    // named markup must exist.
    uint32_t strokes(const QString& name) const { return named(name)->numGeometries(); }
};

// The model appears with the first command and keeps its id after that. A second model would split
// the markups between two places. It is also marked as not sectionable, so cutting planes leave
// the strokes alone.
TEST_F(MarkupsTest, FirstCommandMakesTheModelLaterOnesReuseIt) {
    makeView();
    EXPECT_TRUE(m_view->markupsModelId().isNull());
    m_view->startMarkupDragger(0);
    const KvLmModelId first = m_view->markupsModelId();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.openObject(0)->getName(), KvString(u"$KESTREL_LMVIEWER_MARKUPS"));
    EXPECT_FALSE(first.openObject(0)->getSectionable());
    m_view->startMarkupDragger(1);
    EXPECT_EQ(m_view->markupsModelId(), first);
    EXPECT_NE(dynamic_cast<KvLmCircleMarkupDragger*>(active()), nullptr);
}

// Draws from (100, 80) to (200, 160) in one drag with a stop at (150, 120). The far corner must
// come from the release, not from the last move, and the stroke must survive the choice of two
// other tools.
TEST_F(MarkupsTest, ARectangleDrawnInOneDragIsKeptWhenAnotherToolIsChosen) {
    makeView();
    m_view->startMarkupDragger(0);
    press(Qt::LeftButton, QPoint(100, 80));
    move(QPoint(150, 120), Qt::LeftButton);
    release(Qt::LeftButton, QPoint(200, 160));
    // The drag ended the rectangle and the view is back at the select tool; choosing the
    // circle and then the pan tool keeps it.
    EXPECT_EQ(active(), m_view->selectDragger());
    m_view->startMarkupDragger(1);
    m_view->runNavigationAction(0);
    ASSERT_EQ(names(), std::vector<QString>{QStringLiteral("$MarkupTempEntity")});
    KvLmEntityPtr temp = named(QStringLiteral("$MarkupTempEntity"));
    ASSERT_EQ(temp->numGeometries(), 1u);
    KvLmEntityPtr stroke = temp->getGeometriesIterator().ids()[0].openAsSubEntity(0);
    const std::vector<KvGePoint3d> pts =
        stroke->getGeometriesIterator().ids()[0].openAsPolyline()->getPoints();
    // A rectangle is stored as a closed line of five points with the first repeated at the end.
    // Points 0 and 2 are therefore opposite corners, here the press and the release.
    ASSERT_EQ(pts.size(), 5u);
    const QPointF a = pixelOf(pts[0]), b = pixelOf(pts[2]);
    EXPECT_NEAR(a.x(), devicePx(QPoint(100, 80)).x(), 1.0);
    EXPECT_NEAR(a.y(), devicePx(QPoint(100, 80)).y(), 1.0);
    EXPECT_NEAR(b.x(), devicePx(QPoint(200, 160)).x(), 1.0);
    EXPECT_NEAR(b.y(), devicePx(QPoint(200, 160)).y(), 1.0);
}

// Follows one rectangle from half drawn to saved: the save command ends it at the pointer, a
// cancelled dialog keeps it under its temporary name, two unusable names are refused, and a good
// name replaces the temporary one.
TEST_F(MarkupsTest, SavingCompletesAnOpenRectangleAndNamesIt) {
    makeView();
    // Nothing yet: the warning.
    m_view->saveMarkupView();
    ASSERT_FALSE(m_prompts.messages.empty());
    EXPECT_EQ(m_prompts.messages.back().text,
              QStringLiteral("No one markups in active view! \nPlease create markup."));
    m_view->startMarkupDragger(0);
    press(Qt::LeftButton, QPoint(100, 80));
    release(Qt::LeftButton, QPoint(100, 80));
    move(QPoint(200, 160));
    // State 1 means that the first corner is set and the second is still open, so the save command
    // has a stroke to complete.
    ASSERT_EQ(active()->state(), 1);
    // A value that no dialog would offer, so the empty text expected below proves that the
    // callback ran.
    QString offered = QStringLiteral("unset");
    m_prompts.onDialog = [&offered](QDialog& d) {
        offered = dynamic_cast<KvLmUISaveMarkupDlg&>(d).nameEdit()->text();
    };
    // Cancelling the dialog does not undo the stroke: the save command has already completed it,
    // and it stays in the temporary markup.
    m_prompts.dialogAnswers = {QDialog::Rejected};
    m_view->startMarkupDragger(5);
    EXPECT_EQ(offered, QString()); // the temporary markup offers an empty field
    // The stroke was ended where the pointer was, not at the device's corner.
    ASSERT_EQ(names(), std::vector<QString>{QStringLiteral("$MarkupTempEntity")});
    KvLmEntityPtr temp = named(QStringLiteral("$MarkupTempEntity"));
    ASSERT_EQ(temp->numGeometries(), 1u);
    KvLmEntityPtr stroke = temp->getGeometriesIterator().ids()[0].openAsSubEntity(0);
    std::vector<KvGePoint3d> pts =
        stroke->getGeometriesIterator().ids()[0].openAsPolyline()->getPoints();
    ASSERT_EQ(pts.size(), 5u);
    const QPointF far = pixelOf(pts[2]);
    EXPECT_NEAR(far.x(), devicePx(QPoint(200, 160)).x(), 1.0);
    EXPECT_NEAR(far.y(), devicePx(QPoint(200, 160)).y(), 1.0);
    // The two refused names keep the dialog open.
    struct Case {
        QString name;
        QString error;
    };
    const Case refused[] = {
        {QString(), QStringLiteral("Please enter a non-empty name")},
        {QStringLiteral("$MarkupTempEntity"), QStringLiteral("Please enter another name")}};
    for (const Case& c : refused) {
        // Builds the dialog directly to look at its result and field after a refusal. Both the
        // empty name and the temporary name must leave it unaccepted, with the field cleared for
        // another try.
        KvLmUISaveMarkupDlg dlg(m_view->markupsModelId(), temp->getId(), nullptr);
        dlg.nameEdit()->setText(c.name);
        dlg.onOk();
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(m_prompts.messages.back().text, c.error);
        EXPECT_TRUE(dlg.nameEdit()->text().isEmpty());
    }
    saveAs(QStringLiteral("A"));
    // The temporary entity took the new name. A copy would have left two names in the model.
    EXPECT_EQ(names(), std::vector<QString>{QStringLiteral("A")});
    m_prompts.onDialog = [&offered](QDialog& d) {
        offered = dynamic_cast<KvLmUISaveMarkupDlg&>(d).nameEdit()->text();
    };
    m_prompts.dialogAnswers = {QDialog::Rejected};
    m_view->startMarkupDragger(5);
    // A saved markup that is still shown offers its own name, so saving again updates it.
    EXPECT_EQ(offered, QStringLiteral("A"));
}

// Saves two markups under two cameras and loads them in turn. Loading has to bring back the
// camera, show the chosen markup and hide the other, except where the stored camera does not
// belong to this main model.
TEST_F(MarkupsTest, LoadRestoresTheCameraAndHidesTheOthers) {
    makeView();
    const KvLmViewCamera atA = camera();
    rectangle(QPoint(50, 50), QPoint(120, 100));
    saveAs(QStringLiteral("A"));
    m_view->setStandardView(6, false); // SW: A is hidden
    EXPECT_FALSE(visible(named(QStringLiteral("A"))));
    const KvLmViewCamera atB = camera();
    // A is hidden by now, so this rectangle goes into a new temporary markup. While A was visible
    // it would have been added to A.
    rectangle(QPoint(150, 50), QPoint(220, 100));
    saveAs(QStringLiteral("B"));
    EXPECT_TRUE(visible(named(QStringLiteral("B"))));
    load(QStringLiteral("A"));
    expectSameCamera(camera(), atA, 1e-6);
    EXPECT_TRUE(visible(named(QStringLiteral("A"))));
    EXPECT_FALSE(visible(named(QStringLiteral("B"))));
    load(QStringLiteral("B"));
    expectSameCamera(camera(), atB, 1e-6);
    // Load without a clicked item: nothing changes.
    load(QString());
    expectSameCamera(camera(), atB, 1e-6);
    EXPECT_TRUE(visible(named(QStringLiteral("B"))));
    // A camera of another main model: camera and the markup's visibility stay.
    m_model.openObject(1)->setIdentityValue(m_model.openObject(0)->getIdentityValue() + 1);
    load(QStringLiteral("A"));
    expectSameCamera(camera(), atB, 1e-6);
    EXPECT_FALSE(visible(named(QStringLiteral("A"))));
    // B is hidden although the camera of A was refused, so the others are hidden whatever becomes
    // of the camera.
    EXPECT_FALSE(visible(named(QStringLiteral("B"))));
}

TEST_F(MarkupsTest, LoadDialogListsSavedMarkupsAndDeletesTheClickedOne) {
    makeView();
    rectangle(QPoint(50, 50), QPoint(120, 100));
    saveAs(QStringLiteral("A"));
    m_view->setStandardView(0, false); // hides "A": the next rectangle is unsaved
    rectangle(QPoint(150, 50), QPoint(220, 100));
    ASSERT_EQ(names().size(), 2u);
    // Created after both rectangles exist; its list has to leave out the unsaved one, which is in
    // the model too.
    KvLmUILoadMarkupDlg dlg(m_view->markupsModelId(), nullptr);
    ASSERT_EQ(dlg.markupList()->count(), 1); // never the temporary one
    EXPECT_EQ(dlg.markupList()->item(0)->text(), QStringLiteral("A"));
    // Without a clicked item the delete does nothing, even though the list holds one entry that
    // could have been taken by default.
    dlg.removeMarkupEntity(); // nothing clicked
    EXPECT_EQ(names().size(), 2u);
    dlg.setCurrentMarkupEntity(dlg.markupList()->item(0));
    dlg.removeMarkupEntity();
    EXPECT_EQ(dlg.markupList()->count(), 0);
    EXPECT_EQ(names(), std::vector<QString>{QStringLiteral("$MarkupTempEntity")});
    dlg.loadMarkupEntity(); // nothing current
    // The deleted item must not remain as the choice, or loading would hand back an entity that is
    // gone.
    EXPECT_TRUE(dlg.chosenEntity().isNull());
}

// Follows the stroke count of A through several camera changes. Strokes drawn since the last save
// go and saved ones stay, while a markup that was never saved is removed as a whole.
TEST_F(MarkupsTest, StandardViewsDropOnlyTheStrokesSinceTheLastSave) {
    makeView();
    // Each change that drops strokes asks first; Discard lets it drop them.
    m_prompts.messageAnswers = {QMessageBox::Discard, QMessageBox::Discard, QMessageBox::Discard};
    rectangle(QPoint(50, 50), QPoint(120, 100));
    saveAs(QStringLiteral("A"));
    rectangle(QPoint(150, 50), QPoint(220, 100)); // into the visible "A"
    EXPECT_EQ(names(), std::vector<QString>{QStringLiteral("A")});
    // One saved stroke plus the new one makes 2. The standard view then takes the count back to 1
    // and hides A.
    EXPECT_EQ(strokes(QStringLiteral("A")), 2u);
    m_view->setStandardView(0, false);
    EXPECT_EQ(strokes(QStringLiteral("A")), 1u);
    EXPECT_FALSE(visible(named(QStringLiteral("A"))));
    // Load "A", draw more, a standard view: only the new strokes go.
    load(QStringLiteral("A"));
    rectangle(QPoint(60, 150), QPoint(120, 200));
    EXPECT_EQ(strokes(QStringLiteral("A")), 2u);
    m_view->setStandardView(1, false);
    EXPECT_EQ(strokes(QStringLiteral("A")), 1u);
    // Load "A", draw more, Save as "A": the strokes stay for good.
    load(QStringLiteral("A"));
    rectangle(QPoint(60, 150), QPoint(120, 200));
    saveAs(QStringLiteral("A"));
    m_view->setStandardView(2, false);
    // Saving moved the line between old and new strokes, so both now survive the change that would
    // have dropped the second.
    EXPECT_EQ(strokes(QStringLiteral("A")), 2u);
    // An unsaved markup is removed for good.
    rectangle(QPoint(60, 150), QPoint(120, 200));
    EXPECT_EQ(names().size(), 2u);
    m_view->setStandardView(3, false);
    EXPECT_EQ(names(), std::vector<QString>{QStringLiteral("A")});
    EXPECT_EQ(m_prompts.messages.size(), 3u) << "the change after the save asked nothing";
    EXPECT_TRUE(m_prompts.messageAnswers.empty());
}

// Writes a scene with two markups and three cutting planes, opens it as a new database and checks
// that planes, markups and their cameras are still there.
TEST_F(MarkupsTest, MarkupsAndPlanesSurviveSavingAndOpeningTheScene) {
    makeView();
    const KvLmViewCamera atA = camera();
    rectangle(QPoint(50, 50), QPoint(120, 100));
    saveAs(QStringLiteral("A"));
    m_view->setStandardView(6, false);
    const KvLmViewCamera atB = camera();
    rectangle(QPoint(150, 50), QPoint(220, 100));
    saveAs(QStringLiteral("B"));
    for (const KvGeVector3d& n : {KvGeVector3d::kXAxis, KvGeVector3d::kYAxis, KvGeVector3d::kZAxis})
        ASSERT_TRUE(m_view->addCuttingPlane(n, nullptr));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scene.lsf"));
    ASSERT_TRUE(m_view->writeStream(path));
    m_view.reset();
    // Starts at a failure value, so the 0 checked below must have been set by the read.
    int32_t result = -1;
    const KvLmDatabaseId back = kvLmGetFactory().readFile(toKvString(path), false, false, &result);
    ASSERT_EQ(result, 0);
    KvLmGsDeviceId device = back.openObject(0)->getDevicesIterator().ids().at(0);
    // Points the fixture at the model of the opened database, so that the new view and the helpers
    // work on what was read and not on the original.
    m_model = back.openObject(0)->findModel(u"Model");
    makeView(400, 300, device, toKvString(path));
    ASSERT_FALSE(m_view->markupsModelId().isNull());
    EXPECT_EQ(activeView()->numCuttingPlanes(), 3);
    // The stored markups are drawn over the view again, not in it.
    EXPECT_FALSE(activeView()->hasModel(m_view->markupsModelId()));
    // Searches the sibling views of the active one, since the markups belong to a view lying over
    // it. In the active view itself they would be drawn among the model's own geometry.
    bool over = false;
    for (KvLmGsViewIterator it = activeView()->getSiblingViews(); !it.done(); it.step())
        over = over || it.current().openObject(0)->hasModel(m_view->markupsModelId());
    EXPECT_TRUE(over);
    KvLmUILoadMarkupDlg dlg(m_view->markupsModelId(), nullptr);
    ASSERT_EQ(dlg.markupList()->count(), 2);
    load(QStringLiteral("A"));
    expectSameCamera(camera(), atA, 1e-6);
    EXPECT_TRUE(visible(named(QStringLiteral("A"))));
    load(QStringLiteral("B"));
    expectSameCamera(camera(), atB, 1e-6);
    // The view has to go before its database is removed, because it still refers to the device and
    // models in it.
    m_view.reset();
    kvLmGetFactory().removeDatabase(back);
}

// Puts markups with odd names and damaged camera records into the model by hand, then loads each
// one. All of them must be listed, and a record that cannot be read must leave the camera where it
// was.
TEST_F(MarkupsTest, CraftedMarkupsLoadWhatTheyCan) {
    makeView();
    m_view->startMarkupDragger(0); // makes the model
    const KvLmModelId mm = m_view->markupsModelId();
    const KvLmRegAppId app = m_view->appRegAppId();
    KvLmSaveViewParams good;
    ASSERT_TRUE(good.fillParams(m_view->activeViewId()));
    // The record must carry the identity value of the current main model; with another value the
    // camera would be refused, as the load test shows.
    good.m_model = int64_t(m_model.openObject(0)->getIdentityValue());
    // Moves eye and target by the same 5 units in x, so the record differs from the current camera
    // by a shift without a turn.
    good.m_position = KvGePoint3d(good.m_position.x + 5, good.m_position.y, good.m_position.z);
    good.m_target = KvGePoint3d(good.m_target.x + 5, good.m_target.y, good.m_target.z);
    std::vector<uint8_t> bytes = good.toBytes();
    std::vector<uint8_t> future = bytes;
    future[4] = 2; // version 2
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 40);
    struct Case {
        QString name;
        std::vector<uint8_t> camera;
        bool moves;
    };
    // In order: an empty name, a name of 3000 characters, two markups that share a name with a
    // shortened and a newer record, and one with no record at all. The first two carry a good
    // camera and must move the view.
    const Case cases[] = {
        {QString(), bytes, true},
        {QString(3000, QLatin1Char('m')), bytes, true},
        {QStringLiteral("dup"), cut, false},
        {QStringLiteral("dup"), future, false},
        {QStringLiteral("none"), {}, false},
    };
    for (const Case& c : cases) {
        KvLmEntityPtr e = mm.openObject(1)->appendEntity(toKvString(c.name)).openObject(1);
        e->appendPolyline(2, std::vector<KvGePoint3d>{{0, 0, 0}, {1, 1, 0}}.data());
        // The "none" case gets no user data at all, which is different from a record that is
        // present but empty.
        if (!c.camera.empty())
            e->appendUserData(KvLmByteUserData(c.camera.data(), uint32_t(c.camera.size())), app);
    }
    // A rectangle whose index data is too short.
    KvLmEntityPtr rect = m_view->sectioningModelId()
                             .openObject(1)
                             ->appendEntity(u"$_CUTTINGPLANE_ENTITY0")
                             .openObject(1);
    const uint8_t two[2] = {1, 0};
    rect->appendUserData(KvLmByteUserData(two, 2), app);
    rect->setViews({m_view->sectioningViewId()});
    // Turns on the plane dragger while the short record is in place; the view has to get past it
    // for the rest of the test to run.
    m_view->setCuttingPlaneDraggerActive(true);
    KvLmUILoadMarkupDlg dlg(mm, nullptr);
    ASSERT_EQ(dlg.markupList()->count(), int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        const KvLmViewCamera before = camera();
        const QListWidgetItem* item = dlg.markupList()->item(i);
        // Picks the entry by its row, because two markups are called "dup" and a search by name
        // would find the first one both times.
        m_prompts.onDialog = [i](QDialog& d) {
            auto& l = dynamic_cast<KvLmUILoadMarkupDlg&>(d);
            l.setCurrentMarkupEntity(l.markupList()->item(i));
            l.loadMarkupEntity();
        };
        m_view->startMarkupDragger(6);
        pumpAnimation();
        EXPECT_EQ(item->text(), cases[i].name);
        const bool moved = (camera().m_target - before.m_target).length() > 1e-6;
        // The second good record can find the camera already at its target, in which case nothing
        // moves. Being at the target is therefore accepted as well as having moved.
        if (cases[i].moves)
            EXPECT_TRUE(moved || (camera().m_target - good.m_target).length() < 1e-6);
        else
            EXPECT_FALSE(moved);
        // Back away from the good camera so the next good record moves it again.
        activeView()->setView(before.m_position, before.m_target, before.m_up, before.m_fieldWidth,
                              before.m_fieldHeight, 0);
    }
    m_prompts.onDialog = nullptr;
}

using MarkupsOverTest = ThreeBoxesFixture;

// Draws a stroke partly over a box and samples the finished image along the expected outline. A
// sample without red nearby means that the box covers the stroke there.
TEST_F(MarkupsOverTest, ARectangleOrCircleAcrossABoxIsDrawnWhole) {
    // From inside the green box's top out past its edges: the strokes cross the box, which
    // stands in front of the plane the markup lies on.
    struct Case {
        const char* name;
        int type;
        double ax, ay, bx, by; ///< the clicks (a circle: centre and a point on it)
    };
    // The rectangle goes from (3.5, 0.5) to (4.6, 1.6); the circle has its centre at (3, 0) and a
    // radius of 0.7. Both start over the box and reach past it.
    const Case cases[] = {{"rectangle", 0, 3.5, 0.5, 4.6, 1.6}, {"circle", 1, 3.0, 0.0, 3.7, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeBoxesView();
        const QPoint a = at(c.ax, c.ay), b = at(c.bx, c.by);
        m_view->startMarkupDragger(c.type);
        click(a);
        // Moves in quarters of the way, the last one landing on b, so the second click comes where
        // the pointer already is.
        for (int i = 1; i <= 4; ++i)
            move(a + (b - a) * i / 4);
        click(b);
        ASSERT_EQ(active(), select()) << "the stroke ended";
        const KvLmGsImage image = frame();
        // The stroke's points in device pixels, as the dragger drew them.
        std::vector<QPointF> points;
        const QPointF pa = devicePx(a), pb = devicePx(b);
        if (c.type == 0) {
            const QPointF corners[5] = {pa, {pb.x(), pa.y()}, pb, {pa.x(), pb.y()}, pa};
            // Takes 97 samples a side, from 2 to 98 percent, which leaves out the corners: 388 in
            // total.
            for (int k = 0; k < 4; ++k)
                for (int s = 2; s <= 98; ++s)
                    points.push_back(corners[k] + (corners[k + 1] - corners[k]) * (s / 100.0));
        } else {
            // The second click lies on the circle, so its distance from the centre is the radius.
            // A sample every 2 degrees gives 180 points.
            const double r = std::hypot(pb.x() - pa.x(), pb.y() - pa.y());
            for (int s = 0; s < 360; s += 2)
                points.push_back(
                    pa + QPointF(r * std::cos(s * M_PI / 180.0), r * std::sin(s * M_PI / 180.0)));
        }
        int overBox = 0, missing = 0;
        const QRect green = boxRect(1, 0);
        for (const QPointF& p : points) {
            // A block of 3 by 3 pixels around the rounded point, so a stroke that falls one pixel
            // to the side still counts as found.
            const QRect around(int(std::lround(p.x())) - 1, int(std::lround(p.y())) - 1, 3, 3);
            overBox += green.contains(around.center());
            missing += count(image, kRed, around) == 0;
        }
        // Guards the test itself: if the stroke missed the box, finding it whole would prove
        // nothing.
        EXPECT_GT(overBox, 20) << "the stroke crosses the box";
        EXPECT_EQ(missing, 0) << "of " << points.size() << " stroke points";
        m_view.reset();
    }
}

// ---- the question before a camera change that clears the markups -----------------------------

namespace {

/// The eye's direction (target to position), unit length.
KvGeVector3d eyeDirection(const KvLmViewCamera& c) {
    // Position and target must differ, since a zero vector has no direction.
    KvGeVector3d d = c.m_position - c.m_target;
    d.normalize();
    return d;
}

/// How far a camera's eye and up vector moved.
double turnedBy(const KvLmViewCamera& a, const KvLmViewCamera& b) {
    // Adding the up vector's change catches a roll about the line of sight, where the eye stays in
    // place.
    return (a.m_position - b.m_position).length() + (a.m_up - b.m_up).length();
}

} // namespace

// Runs five ways of changing the camera against three states of the markups and four replies, 60
// combinations in all. Each one checks whether the question came, what happened to the strokes,
// and whether camera and tool went on or stayed.
TEST_F(MarkupsTest, ACameraChangeAsksBeforeItDropsMarkupWork) {
    struct Road {
        const char* name;
        // Decides which camera checks apply. These roads leave the active tool running, and a
        // press that raised the question must not turn the camera.
        bool drag; ///< a road that orbits by a drag (the camera moves at once)
        std::function<void()> run;
    };
    const Road roads[] = {
        {"orbit tool", false, [this] { m_view->runNavigationAction(1); }},
        {"free orbit tool", false, [this] { m_view->runNavigationAction(2); }},
        // Pressed away from the pivot in the middle, which a press there would move.
        {"Shift + middle drag", true,
         [this] {
             drag(Qt::MiddleButton, {100, 220}, {160, 180}, Qt::ShiftModifier);
         }},
        {"Ctrl + middle drag", true,
         [this] {
             drag(Qt::MiddleButton, {300, 80}, {240, 120}, Qt::ControlModifier);
         }},
        {"SE standard view", false,
         [this] {
             m_view->setStandardView(7, true);
             pumpAnimation();
         }},
    };
    // The direction from which the south-east view looks: x positive, y negative, z positive,
    // scaled to unit length by 1 / sqrt(3).
    const KvGeVector3d se = KvGeVector3d(1, -1, 1) * (1.0 / std::sqrt(3.0));
    enum class Work { kNone, kTemp, kNewStrokes };
    struct State {
        const char* name;
        Work work;
    };
    const State states[] = {{"nothing unsaved (a saved markup shown)", Work::kNone},
                            {"an unsaved markup", Work::kTemp},
                            {"new strokes on a saved markup", Work::kNewStrokes}};
    // Save splits in two because the dialog behind it can still be cancelled, and that must count
    // as cancelling the camera change.
    enum class Answer { kSave, kSaveCancelled, kDiscard, kCancel };
    struct Reply {
        const char* name;
        Answer answer;
    };
    const Reply replies[] = {{"Save, OK in the dialog", Answer::kSave},
                             {"Save, Cancel in the dialog", Answer::kSaveCancelled},
                             {"Discard", Answer::kDiscard},
                             {"Cancel", Answer::kCancel}};
    const QString kQuestion = QStringLiteral("not saved as a markup view");
    for (const Road& road : roads) {
        for (const State& state : states) {
            for (const Reply& reply : replies) {
                SCOPED_TRACE(std::string(road.name) + " / " + state.name + " / " + reply.name);
                makeView();
                rectangle(QPoint(50, 50), QPoint(120, 100));
                if (state.work != Work::kTemp)
                    saveAs(QStringLiteral("A"));
                if (state.work == Work::kNewStrokes)
                    rectangle(QPoint(150, 50), QPoint(220, 100));
                const QString name =
                    state.work == Work::kTemp ? QStringLiteral("$MarkupTempEntity") : "A";
                // Holds 2 for new strokes on a saved markup and 1 in the other states. It is the
                // count to keep, or to reduce by one on Discard.
                const uint32_t drawn = strokes(name);
                const KvLmViewCamera before = camera();
                KvLmDragger* tool = active();
                ASSERT_EQ(m_view->hasMarkupsToLose(), state.work != Work::kNone);

                m_prompts.messages.clear();
                m_prompts.dialogCount = 0;
                QString offered = QStringLiteral("no dialog");
                // Queues a single answer for the one question expected. In the state with nothing
                // unsaved it stays unused.
                m_prompts.messageAnswers = {reply.answer == Answer::kDiscard  ? QMessageBox::Discard
                                            : reply.answer == Answer::kCancel ? QMessageBox::Cancel
                                                                              : QMessageBox::Save};
                m_prompts.onDialog = [&](QDialog& d) {
                    auto* save = dynamic_cast<KvLmUISaveMarkupDlg*>(&d);
                    ASSERT_NE(save, nullptr);
                    offered = save->nameEdit()->text();
                    // An empty field means that the markup is temporary and needs a name, here
                    // "N". A saved markup offers "A", which is left so that the save goes back
                    // into it.
                    if (offered.isEmpty())
                        save->nameEdit()->setText(QStringLiteral("N"));
                    save->onOk();
                };
                // onOk runs for both Save replies, so this result alone separates a completed save
                // from a cancelled one.
                m_prompts.dialogAnswers = {reply.answer == Answer::kSave ? QDialog::Accepted
                                                                         : QDialog::Rejected};
                road.run();
                m_prompts.onDialog = nullptr;

                const bool asked = state.work != Work::kNone;
                int questions = 0;
                for (const auto& m : m_prompts.messages)
                    questions += m.text.contains(kQuestion);
                ASSERT_EQ(questions, asked ? 1 : 0);
                if (asked) {
                    const auto& m = m_prompts.messages.front();
                    EXPECT_EQ(m.buttons,
                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
                    EXPECT_EQ(m.title, QStringLiteral("Kestrel Viewer"));
                }
                const bool saving = asked && (reply.answer == Answer::kSave ||
                                              reply.answer == Answer::kSaveCancelled);
                EXPECT_EQ(m_prompts.dialogCount, saving ? 1 : 0);
                if (saving)
                    EXPECT_EQ(offered, state.work == Work::kTemp ? QString() : QStringLiteral("A"));
                // The camera change goes ahead if nothing was at stake, the save was completed or
                // the strokes were given up. Cancel and a cancelled save dialog both stop it.
                const bool goesOn =
                    !asked || reply.answer == Answer::kSave || reply.answer == Answer::kDiscard;

                // The markups model.
                if (!goesOn) {
                    // Everything as it was: the markup shown, every stroke, still unsaved.
                    ASSERT_TRUE(named(name));
                    EXPECT_EQ(names().size(), 1u);
                    EXPECT_TRUE(visible(named(name)));
                    EXPECT_EQ(strokes(name), drawn);
                    EXPECT_TRUE(m_view->hasMarkupsToLose());
                } else if (state.work == Work::kTemp && reply.answer == Answer::kDiscard) {
                    EXPECT_TRUE(names().empty()) << "the unsaved markup is gone";
                } else {
                    // Saved before (nothing unsaved, or Save) or saved strokes kept (Discard):
                    // one markup, hidden.
                    const QString kept = state.work == Work::kTemp ? QStringLiteral("N") : "A";
                    ASSERT_EQ(names(), std::vector<QString>{kept});
                    EXPECT_FALSE(visible(named(kept)));
                    const bool dropped =
                        state.work == Work::kNewStrokes && reply.answer == Answer::kDiscard;
                    // Discard on new strokes takes away the one drawn since the save, from 2 to 1.
                    // In the remaining cases the count is unchanged.
                    EXPECT_EQ(strokes(kept), dropped ? drawn - 1 : drawn);
                    EXPECT_FALSE(m_view->hasMarkupsToLose());
                    // The stored camera must be the one from before the change, so the save has to
                    // happen before the camera moves.
                    if (asked && reply.answer == Answer::kSave) {
                        // Saved with the camera it was drawn under.
                        const KvLmUserDataPtr data =
                            named(kept)->getUserData(m_view->appRegAppId());
                        const KvLmByteUserData* bytes = KvLmByteUserData::cast(data.get());
                        ASSERT_NE(bytes, nullptr);
                        KvLmSaveViewParams saved;
                        ASSERT_TRUE(saved.fromBytes(bytes->data(), bytes->length()));
                        EXPECT_NEAR((saved.m_target - before.m_target).length(), 0.0, 1e-9);
                        EXPECT_NEAR((saved.m_position - before.m_position).length(), 0.0, 1e-9);
                    }
                }

                // The camera, and the tool.
                const bool orbitTool =
                    !road.drag && std::string(road.name).find("orbit") != std::string::npos;
                if (orbitTool) {
                    expectSameCamera(camera(), before, 1e-9);
                    EXPECT_EQ(active() != tool, goesOn) << "the orbit tool took over";
                } else if (road.drag) {
                    // A press that raised the question orbits nothing; without one it orbits.
                    const double turned = turnedBy(camera(), before);
                    // The drag that raised the question is lost even if the reply lets the change
                    // go ahead, so the user has to drag again.
                    if (asked)
                        expectSameCamera(camera(), before, 1e-9);
                    else
                        EXPECT_GT(turned, 1e-3);
                    EXPECT_EQ(active(), tool) << "the tool that ran runs on";
                    if (asked && goesOn) {
                        // Nothing is left to ask about: the next drag orbits at once.
                        m_prompts.messages.clear();
                        // Repeats the same drag. After Save or Discard nothing is unsaved, so it
                        // must orbit without asking, which shows that the first answer was carried
                        // out in full.
                        road.run();
                        EXPECT_TRUE(m_prompts.messages.empty());
                        EXPECT_GT(turnedBy(camera(), before), 1e-3);
                    }
                } else {
                    // The starting camera must be clearly away from the south-east view, or
                    // arriving there would prove nothing.
                    ASSERT_GT((eyeDirection(before) - se).length(), 0.1) << "not there already";
                    if (goesOn)
                        EXPECT_NEAR((eyeDirection(camera()) - se).length(), 0.0, 1e-6);
                    else
                        expectSameCamera(camera(), before, 1e-9);
                }
                // The database outlives the view: the next view starts without markups.
                m_view->markupsModelId().openObject(1)->removeAllEntities();
                m_view.reset();
            }
        }
    }
}

TEST_F(MarkupsTest, AQuestionWithNobodyToAskKeepsTheMarkupsAndTheCamera) {
    // A command-line tool runs offscreen with the prompts' defaults: the question must answer
    // itself. A box that waits for a person is closed after a while and counts as a failure.
    makeView();
    rectangle(QPoint(50, 50), QPoint(120, 100));
    ASSERT_TRUE(m_view->hasMarkupsToLose());
    const KvLmViewCamera before = camera();
    // Takes the recording prompts out so that the default ones answer, and keeps the pointer to
    // put them back afterwards.
    KvLmUIPrompts* recording = KvLmUIPrompts::install(nullptr);
    bool waited = false;
    QTimer watchdog; // every box that waits is closed
    // A modal box runs its own event loop, in which this timer still fires. It notes that a box
    // was waiting and closes it, so the test fails instead of hanging.
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            waited = true;
            modal->close();
        }
    });
    watchdog.start(2000);
    // Tries both a standard view and the orbit tool. With nobody to ask, each has to be given up,
    // as if the question had been cancelled.
    m_view->setStandardView(7, false);
    m_view->runNavigationAction(1);
    watchdog.stop();
    // Restored before the checks, so the fixture has its recording prompts back for whatever
    // follows.
    KvLmUIPrompts::install(recording);
    EXPECT_FALSE(waited) << "a prompt waited for a person";
    EXPECT_EQ(names(), std::vector<QString>{QStringLiteral("$MarkupTempEntity")});
    EXPECT_TRUE(visible(named(QStringLiteral("$MarkupTempEntity"))));
    expectSameCamera(camera(), before, 1e-9);
    EXPECT_EQ(active(), select());
}
