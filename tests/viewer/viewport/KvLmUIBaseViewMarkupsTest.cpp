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

#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

namespace {
const KvString kTemp(u"$MarkupTempEntity");
}

class MarkupsTest : public ViewportFixture {
protected:
    KvLmModelPtr markups() const { return m_view->markupsModelId().openObject(0); }
    std::vector<QString> names() const {
        std::vector<QString> out;
        for (KvLmEntityIterator it = markups()->getEntitiesIterator(); !it.done(); it.step())
            out.push_back(toQString(it.current().openObject(0)->getName()));
        return out;
    }
    KvLmEntityPtr named(const QString& name) const {
        for (KvLmEntityIterator it = markups()->getEntitiesIterator(); !it.done(); it.step())
            if (toQString(it.current().openObject(0)->getName()) == name)
                return it.current().openObject(1);
        return KvLmEntityPtr();
    }
    static bool visible(const KvLmEntityPtr& e) {
        return e->getVisibility().getType() != KvLmVisibilityDef::kInvisible;
    }
    /// A rectangle by two clicks.
    void rectangle(QPoint a, QPoint b) {
        m_view->startMarkupDragger(0);
        press(Qt::LeftButton, a);
        release(Qt::LeftButton, a);
        move(b);
        press(Qt::LeftButton, b);
        release(Qt::LeftButton, b);
    }
    /// Saves the shown markup under `name` through the dialog.
    void saveAs(const QString& name) {
        m_prompts.onDialog = [name](QDialog& d) {
            auto* save = dynamic_cast<KvLmUISaveMarkupDlg*>(&d);
            ASSERT_NE(save, nullptr);
            save->nameEdit()->setText(name);
            save->onOk();
        };
        m_prompts.dialogAnswers = {QDialog::Accepted};
        m_view->startMarkupDragger(5);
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
            dlg->loadMarkupEntity();
        };
        m_view->startMarkupDragger(6);
        m_prompts.onDialog = nullptr;
        pumpAnimation();
    }
    uint32_t strokes(const QString& name) const { return named(name)->numGeometries(); }
};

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
    ASSERT_EQ(pts.size(), 5u);
    const QPointF a = pixelOf(pts[0]), b = pixelOf(pts[2]);
    EXPECT_NEAR(a.x(), devicePx(QPoint(100, 80)).x(), 1.0);
    EXPECT_NEAR(a.y(), devicePx(QPoint(100, 80)).y(), 1.0);
    EXPECT_NEAR(b.x(), devicePx(QPoint(200, 160)).x(), 1.0);
    EXPECT_NEAR(b.y(), devicePx(QPoint(200, 160)).y(), 1.0);
}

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
    ASSERT_EQ(active()->state(), 1);
    QString offered = QStringLiteral("unset");
    m_prompts.onDialog = [&offered](QDialog& d) {
        offered = dynamic_cast<KvLmUISaveMarkupDlg&>(d).nameEdit()->text();
    };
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
        KvLmUISaveMarkupDlg dlg(m_view->markupsModelId(), temp->getId(), nullptr);
        dlg.nameEdit()->setText(c.name);
        dlg.onOk();
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(m_prompts.messages.back().text, c.error);
        EXPECT_TRUE(dlg.nameEdit()->text().isEmpty());
    }
    saveAs(QStringLiteral("A"));
    EXPECT_EQ(names(), std::vector<QString>{QStringLiteral("A")});
    m_prompts.onDialog = [&offered](QDialog& d) {
        offered = dynamic_cast<KvLmUISaveMarkupDlg&>(d).nameEdit()->text();
    };
    m_prompts.dialogAnswers = {QDialog::Rejected};
    m_view->startMarkupDragger(5);
    EXPECT_EQ(offered, QStringLiteral("A"));
}

TEST_F(MarkupsTest, LoadRestoresTheCameraAndHidesTheOthers) {
    makeView();
    const KvLmViewCamera atA = camera();
    rectangle(QPoint(50, 50), QPoint(120, 100));
    saveAs(QStringLiteral("A"));
    m_view->setStandardView(6, false); // SW: A is hidden
    EXPECT_FALSE(visible(named(QStringLiteral("A"))));
    const KvLmViewCamera atB = camera();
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
    EXPECT_FALSE(visible(named(QStringLiteral("B"))));
}

TEST_F(MarkupsTest, LoadDialogListsSavedMarkupsAndDeletesTheClickedOne) {
    makeView();
    rectangle(QPoint(50, 50), QPoint(120, 100));
    saveAs(QStringLiteral("A"));
    m_view->setStandardView(0, false); // hides "A": the next rectangle is unsaved
    rectangle(QPoint(150, 50), QPoint(220, 100));
    ASSERT_EQ(names().size(), 2u);
    KvLmUILoadMarkupDlg dlg(m_view->markupsModelId(), nullptr);
    ASSERT_EQ(dlg.markupList()->count(), 1); // never the temporary one
    EXPECT_EQ(dlg.markupList()->item(0)->text(), QStringLiteral("A"));
    dlg.removeMarkupEntity(); // nothing clicked
    EXPECT_EQ(names().size(), 2u);
    dlg.setCurrentMarkupEntity(dlg.markupList()->item(0));
    dlg.removeMarkupEntity();
    EXPECT_EQ(dlg.markupList()->count(), 0);
    EXPECT_EQ(names(), std::vector<QString>{QStringLiteral("$MarkupTempEntity")});
    dlg.loadMarkupEntity(); // nothing current
    EXPECT_TRUE(dlg.chosenEntity().isNull());
}

TEST_F(MarkupsTest, StandardViewsDropOnlyTheStrokesSinceTheLastSave) {
    makeView();
    rectangle(QPoint(50, 50), QPoint(120, 100));
    saveAs(QStringLiteral("A"));
    rectangle(QPoint(150, 50), QPoint(220, 100)); // into the visible "A"
    EXPECT_EQ(names(), std::vector<QString>{QStringLiteral("A")});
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
    EXPECT_EQ(strokes(QStringLiteral("A")), 2u);
    // An unsaved markup is removed for good.
    rectangle(QPoint(60, 150), QPoint(120, 200));
    EXPECT_EQ(names().size(), 2u);
    m_view->setStandardView(3, false);
    EXPECT_EQ(names(), std::vector<QString>{QStringLiteral("A")});
}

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
    int32_t result = -1;
    const KvLmDatabaseId back = kvLmGetFactory().readFile(toKvString(path), false, false, &result);
    ASSERT_EQ(result, 0);
    KvLmGsDeviceId device = back.openObject(0)->getDevicesIterator().ids().at(0);
    m_model = back.openObject(0)->findModel(u"Model");
    makeView(400, 300, device, toKvString(path));
    ASSERT_FALSE(m_view->markupsModelId().isNull());
    EXPECT_EQ(activeView()->numCuttingPlanes(), 3);
    // The stored markups are drawn over the view again, not in it.
    EXPECT_FALSE(activeView()->hasModel(m_view->markupsModelId()));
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
    m_view.reset();
    kvLmGetFactory().removeDatabase(back);
}

TEST_F(MarkupsTest, CraftedMarkupsLoadWhatTheyCan) {
    makeView();
    m_view->startMarkupDragger(0); // makes the model
    const KvLmModelId mm = m_view->markupsModelId();
    const KvLmRegAppId app = m_view->appRegAppId();
    KvLmSaveViewParams good;
    ASSERT_TRUE(good.fillParams(m_view->activeViewId()));
    good.m_model = int64_t(m_model.openObject(0)->getIdentityValue());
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
    m_view->setCuttingPlaneDraggerActive(true);
    KvLmUILoadMarkupDlg dlg(mm, nullptr);
    ASSERT_EQ(dlg.markupList()->count(), int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        const KvLmViewCamera before = camera();
        const QListWidgetItem* item = dlg.markupList()->item(i);
        m_prompts.onDialog = [i](QDialog& d) {
            auto& l = dynamic_cast<KvLmUILoadMarkupDlg&>(d);
            l.setCurrentMarkupEntity(l.markupList()->item(i));
            l.loadMarkupEntity();
        };
        m_view->startMarkupDragger(6);
        pumpAnimation();
        EXPECT_EQ(item->text(), cases[i].name);
        const bool moved = (camera().m_target - before.m_target).length() > 1e-6;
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

TEST_F(MarkupsOverTest, ARectangleOrCircleAcrossABoxIsDrawnWhole) {
    // From inside the green box's top out past its edges: the strokes cross the box, which
    // stands in front of the plane the markup lies on.
    struct Case {
        const char* name;
        int type;
        double ax, ay, bx, by; ///< the clicks (a circle: centre and a point on it)
    };
    const Case cases[] = {{"rectangle", 0, 3.5, 0.5, 4.6, 1.6}, {"circle", 1, 3.0, 0.0, 3.7, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeBoxesView();
        const QPoint a = at(c.ax, c.ay), b = at(c.bx, c.by);
        m_view->startMarkupDragger(c.type);
        click(a);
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
            for (int k = 0; k < 4; ++k)
                for (int s = 2; s <= 98; ++s)
                    points.push_back(corners[k] + (corners[k + 1] - corners[k]) * (s / 100.0));
        } else {
            const double r = std::hypot(pb.x() - pa.x(), pb.y() - pa.y());
            for (int s = 0; s < 360; s += 2)
                points.push_back(
                    pa + QPointF(r * std::cos(s * M_PI / 180.0), r * std::sin(s * M_PI / 180.0)));
        }
        int overBox = 0, missing = 0;
        const QRect green = boxRect(1, 0);
        for (const QPointF& p : points) {
            const QRect around(int(std::lround(p.x())) - 1, int(std::lround(p.y())) - 1, 3, 3);
            overBox += green.contains(around.center());
            missing += count(image, kRed, around) == 0;
        }
        EXPECT_GT(overBox, 20) << "the stroke crosses the box";
        EXPECT_EQ(missing, 0) << "of " << points.size() << " stroke points";
        m_view.reset();
    }
}
