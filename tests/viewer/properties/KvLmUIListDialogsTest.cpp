// The per-item list dialogs behind the shell, mesh, cylinder and NURBS pages' "..." buttons: the
// count question, the cancellable progress, what an accepted or rejected dialog writes.
#include "EntityPagesFixture.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>

namespace {

using namespace KvLmGeometryType;

// A shell of `n` separate triangles.
KvLmGeometryDataId appendTriangles(const KvLmEntityId& entity, int32_t n) {
    // Triangles share no vertices, so triangle i owns vertices 3i to 3i + 2 and a shell of n faces
    // has 3n vertices and 3n edges. With n = 1200 that is 3600 of each, which is why edge and
    // vertex rows above 3000 exist in the long-list tests.
    std::vector<KvGePoint3d> v;
    std::vector<int32_t> f;
    for (int32_t i = 0; i < n; ++i) {
        const double x = double(i);
        v.insert(v.end(), {KvGePoint3d(x, 0, 0), KvGePoint3d(x + 1, 0, 0), KvGePoint3d(x, 1, 0)});
        // Each face takes four entries, the count 3 and then its vertex indices. Face 1100
        // therefore starts at entry 4400 with 3, 3300, 3301, 3302.
        f.insert(f.end(), {3, 3 * i, 3 * i + 1, 3 * i + 2});
    }
    KvLmEntityPtr e = entity.openObject(1);
    // The second count is the length of the face list, not the number of faces: for n = 500 the
    // call passes 1500 vertices and 2000 list entries.
    return e->appendShell(int32_t(v.size()), v.data(), int32_t(f.size()), f.data());
}

// A dialog runs inside the click that opens it, so a test first queues the edits and the answer
// with onDialog, then clicks, and checks the item afterwards. What has to be seen while the dialog
// is alive is checked in the queued edit or stored in the members below.
class ListDialogsTest : public EntityPagesFixture {
protected:
    void SetUp() override {
        // The base fixture has to be set up before editable() acts on it. The tests here and in
        // the derived class then start with a writable panel and don't call it themselves.
        EntityPagesFixture::SetUp();
        editable();
    }
    /// Runs `edit` on the dialog's tree when the dialog runs, then answers it with `answer`.
    void onDialog(int answer, std::function<void(QTreeWidget&)> edit = {}) {
        // The handler runs later, during the click, so it keeps its own copy of `edit`. The edits
        // themselves mostly capture test locals by reference, which works because the click
        // happens in the same scope.
        answerDialog(
            answer,
            [this, edit](QTreeWidget& t) {
                // Stored because the tree belongs to the dialog and the tests compare the count
                // after the click has returned.
                m_rows = t.topLevelItemCount();
                // An empty list has no row 0 to take a caption from. The edit is skipped as well,
                // so expectations inside it do not run; m_rows is then 0.
                if (!m_rows)
                    return;
                m_firstCaption = t.topLevelItem(0)->text(0);
                if (edit)
                    edit(t);
            });
    }
    // The assertions leave only this helper when they fail; the calling edit carries on with its
    // next line.
    static void activate(QComboBox* combo, const QString& text) {
        ASSERT_NE(combo, nullptr);
        // Invoking the signal by name emits it as a user's choice would, but leaves the combo's
        // own current text alone. It also lets a test send a name the list does not offer, such as
        // "NoSuchLinetype".
        ASSERT_TRUE(QMetaObject::invokeMethod(combo, "activated", Q_ARG(QString, text)));
    }

    QString m_firstCaption;
    // Stays -1 until a dialog has run, which tells "no dialog yet" from a dialog with 0 rows.
    int m_rows = -1;
};

TEST_F(ListDialogsTest, FrameAsksFromFiveHundredAndCancelShowsNothing) {
    struct Case {
        const char* button;
        const char* title;
        const char* caption;
        int width;
    };
    // The captions are part of the check: some dialogs end them with a colon and others do not.
    // The width is the expected minimum width; the minimum height is 260 in each case.
    const Case cases[] = {
        {"Faces colors", "Colors", "Face_0", 260},
        {"Faces layers", "Layers", "Face_0:", 260},
        {"Faces visibilities", "Visibilities", "Face_0", 260},
        {"Faces materials", "Faces materials", "Material_0:", 260},
        {"Faces transparencies", "Faces transparencies", "Face_0", 260},
        {"Faces mappers", "Faces mappers", "Mapper_0", 290},
    };
    // One shell on each side of the limit, made once for the six buttons. They can be reused
    // because no pass of the loop writes to them, which the counter checks confirm.
    const KvLmGeometryDataId small = appendTriangles(m_kindsEntity, 499);
    const KvLmGeometryDataId large = appendTriangles(m_kindsEntity, 500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // 499 rows: no question.
        showGeometry(small);
        // Reset after the page is built, so that the totals below count only what the dialogs do.
        // There is no further reset in this pass, so the last total covers the accepted dialog and
        // both cancelled ones.
        resetSignals();
        m_prompts.messages.clear();
        m_prompts.dialogCount = 0;
        onDialog(QDialog::Accepted);
        widget<QPushButton>(c.button)->click();
        EXPECT_TRUE(m_prompts.messages.empty());
        EXPECT_EQ(m_prompts.dialogCount, 1);
        EXPECT_EQ(m_title, c.title);
        EXPECT_EQ(m_rows, 499);
        EXPECT_EQ(m_firstCaption, c.caption);
        EXPECT_EQ(m_minimum, QSize(c.width, 260));
        // Accepted untouched: nothing written, the lists empty.
        EXPECT_EQ(KvLmWriteCounters::total(), 0);
        EXPECT_EQ(m_updates->count(), 0);
        // The panel collects edits in these lists while a dialog runs. They have to be empty
        // afterwards, or the next dialog would start with another one's entries.
        EXPECT_TRUE(m_panel->subGeometryIndices().empty());
        EXPECT_TRUE(m_panel->itemLists().colors.empty());
        EXPECT_TRUE(m_panel->itemLists().layers.empty());
        EXPECT_TRUE(m_panel->itemLists().mappers.empty());
        // 500 rows ask; Cancel shows nothing.
        showGeometry(large);
        m_prompts.messages.clear();
        m_prompts.dialogCount = 0;
        // The queued Cancel answers the count question of the next click; the dialog count of 0
        // then shows that the list was not opened.
        m_prompts.messageAnswers.push_back(QMessageBox::Cancel);
        widget<QPushButton>(c.button)->click();
        ASSERT_EQ(m_prompts.messages.size(), 1u);
        EXPECT_EQ(m_prompts.messages[0].text, "Count of objects is 500");
        EXPECT_EQ(m_prompts.dialogCount, 0);
        // Cancel in the progress dialog: no dialog either.
        m_prompts.cancelProgressAt = 10;
        // This click gets past the count question and into the filling of the rows. Exactly 10
        // checks means that the filling stops at the check that reports the cancel instead of
        // running through the 500 rows.
        m_prompts.progressChecks = 0;
        widget<QPushButton>(c.button)->click();
        EXPECT_EQ(m_prompts.dialogCount, 0);
        EXPECT_EQ(m_prompts.progressChecks, 10);
        // Zero turns the cancelling off again; the next button's 499 rows must be filled to the
        // end. Leftover dialog answers are dropped for the same reason, so that each pass starts
        // with its own.
        m_prompts.cancelProgressAt = 0;
        m_prompts.dialogAnswers.clear();
        EXPECT_EQ(KvLmWriteCounters::total(), 0);
    }
}

TEST_F(ListDialogsTest, ColoursWriteOnlyTheEditedRows) {
    const KvLmGeometryDataId s = appendTriangles(m_kindsEntity, 600);
    showGeometry(s);
    resetSignals();
    // A rejected dialog writes nothing.
    onDialog(QDialog::Rejected, [&](QTreeWidget& t) {
        // The signal is emitted directly, which stands for a choice in the row's colour combo
        // without opening its list.
        emit rowWidget<KvLmUIColorComboBox>(t, 3)->colorChanged(KvLmColorDef(9, 9, 9));
    });
    widget<QPushButton>("Faces colors")->click();
    EXPECT_EQ(m_prompts.dialogCount, 1);
    EXPECT_EQ(KvLmWriteCounters::total(), 0);
    EXPECT_TRUE(m_panel->itemLists().colors.empty());
    // Two of 600 edited, the question answered OK.
    onDialog(QDialog::Accepted, [&](QTreeWidget& t) {
        // Row 599 is the last of the 600, so the edits also cover the end of the list.
        emit rowWidget<KvLmUIColorComboBox>(t, 5)->colorChanged(KvLmColorDef(1, 2, 3));
        emit rowWidget<KvLmUIColorComboBox>(t, 599)->colorChanged(KvLmColorDef(4, 5, 6));
    });
    m_prompts.messageAnswers.push_back(QMessageBox::Ok);
    widget<QPushButton>("Faces colors")->click();
    // Both edited rows go out in a single call, followed by a single repaint, not one of each per
    // row.
    EXPECT_EQ(writes(s, "setFaceColors"), 1);
    EXPECT_EQ(m_updates->count(), 1);
    const std::vector<KvLmColorDef> colors = s.openAsShell()->getFaceColors(0, 600);
    ASSERT_EQ(colors.size(), 600u);
    // The whole list is compared, not just the two edited rows. Row 3, coloured in the rejected
    // dialog, must still have the default colour, so an edit that was turned down does not reach
    // the next accepted dialog.
    for (size_t i = 0; i < colors.size(); ++i)
        EXPECT_EQ(colors[i], i == 5     ? KvLmColorDef(1, 2, 3)
                             : i == 599 ? KvLmColorDef(4, 5, 6)
                                        : KvLmColorDef())
            << i;
}

TEST_F(ListDialogsTest, LayersLinetypesAndVisibilitiesWritePendingPairs) {
    showGeometry(m_fullShell);
    const KvLmGeometryDataId& s = m_fullShell;
    resetSignals();
    // The same layer row twice: the last layer, written once.
    onDialog(QDialog::Accepted, [&](QTreeWidget& t) {
        // Two choices for the same row: the later one replaces the pending entry of the earlier,
        // so face 1 ends on "Walls" and not on "Twin".
        activate(rowWidget<QComboBox>(t, 1), QString::fromUtf8("Twin"));
        activate(rowWidget<QComboBox>(t, 1), QString::fromUtf8("Walls"));
    });
    widget<QPushButton>("Faces layers")->click();
    EXPECT_EQ(writes(s, "setFaceLayers"), 1);
    std::vector<KvLmLayerDef> layers = s.openAsShell()->getFaceLayers(0, 2);
    ASSERT_EQ(layers.size(), 2u);
    // Row 0 was not touched in the dialog; its layer is the one the shell had before.
    EXPECT_EQ(layers[0].getLayer(), m_layerA);
    EXPECT_EQ(layers[1].getLayer(), m_layerA);
    // "Dashed" is the predefined linetype 2 (before the database's "Dashed"); an unknown name
    // gives the default.
    resetSignals();
    // The counters were reset just above, so the single write and the single repaint checked below
    // belong to the linetype dialog alone.
    onDialog(QDialog::Accepted, [&](QTreeWidget& t) {
        EXPECT_EQ(t.topLevelItem(0)->text(0), "Edge_0:");
        activate(rowWidget<QComboBox>(t, 0), "Dashed");
        activate(rowWidget<QComboBox>(t, 2), "NoSuchLinetype");
    });
    widget<QPushButton>("Edge linetypes")->click();
    EXPECT_EQ(m_title, "Linetypes");
    EXPECT_EQ(writes(s, "setEdgeLinetypes"), 1);
    const std::vector<KvLmLinetypeDef> lt = s.openAsShell()->getEdgeLinetypes(0, 3);
    ASSERT_EQ(lt.size(), 3u);
    EXPECT_EQ(lt[0].getPredefined(), 2);
    // The unknown name still counts as an edit of row 2: it is read back as the default linetype
    // rather than being refused with a message.
    EXPECT_EQ(lt[2].getType(), KvLmLinetypeDef::kDefault);
    EXPECT_EQ(m_updates->count(), 1);
    // Edge visibilities: one box unticked.
    resetSignals();
    onDialog(QDialog::Accepted, [&](QTreeWidget& t) {
        EXPECT_EQ(t.topLevelItem(0)->text(0), "Edge_0");
        // The box has to be ticked beforehand. Setting a check box to the state it already has
        // emits no signal, and then there would be no edit to write.
        rowWidget<QCheckBox>(t, 4)->setCheckState(Qt::Unchecked);
    });
    widget<QPushButton>("Edge visibilities")->click();
    EXPECT_EQ(writes(s, "setEdgeVisibilities"), 1);
    // The getters for ranges take a first index and a count, so (4, 1) reads edge 4 alone.
    EXPECT_EQ(s.openAsShell()->getEdgeVisibilities(4, 1).at(0), KvLmVisibilityDef(false));
}

TEST_F(ListDialogsTest, TransparenciesAndMappers) {
    showGeometry(m_fullShell);
    const KvLmGeometryDataId& s = m_fullShell;
    resetSignals();
    // An untouched row and a text that is not a number record nothing; 0.5 is written.
    onDialog(QDialog::Accepted, [&](QTreeWidget& t) {
        // 0.25 is what row 1 already holds, so applying it is no change. Row 0 holds 0 and shows
        // it again after "abc". Accepting the dialog with these two applies must leave the counter
        // at 0.
        applyText(t, 1, "0.25");
        applyText(t, 0, "abc");
        EXPECT_EQ(rowText(t, 0), "0");
    });
    widget<QPushButton>("Faces transparencies")->click();
    EXPECT_EQ(writes(s, "setFaceTransparencies"), 0);
    // The counter is not reset between the two dialogs, so the 1 expected below is the sum of
    // both.
    onDialog(QDialog::Accepted, [&](QTreeWidget& t) { applyText(t, 0, "0.5"); });
    widget<QPushButton>("Faces transparencies")->click();
    EXPECT_EQ(writes(s, "setFaceTransparencies"), 1);
    // 0.5 has an exact binary form, so the value survives storage in any floating-point width and
    // can be compared with plain equality.
    EXPECT_EQ(s.openAsShell()->getFaceTransparencies(0, 1).at(0).getValue(), 0.5);
    // Auto transform, then projection of one face: one mapper with both.
    resetSignals();
    onDialog(QDialog::Accepted, [&](QTreeWidget& t) {
        QTreeWidgetItem* face1 = t.topLevelItem(1);
        // The rows start without children; expanding the row is what makes the two combos, so the
        // expansion has to come before they are looked up.
        EXPECT_EQ(face1->childCount(), 0);
        face1->setExpanded(true);
        // Guards the two child() calls below, which return null for a missing child.
        ASSERT_GE(face1->childCount(), 2);
        auto* at = qobject_cast<QComboBox*>(t.itemWidget(face1->child(0), 1));
        auto* pr = qobject_cast<QComboBox*>(t.itemWidget(face1->child(1), 1));
        // Child 0 sets the auto transform and child 1 the projection of the same mapper. Each
        // choice has to build on the pending mapper, not on the stored one, or choosing the
        // projection would lose "Model". "Box" is then replaced by "Sphere", read back as 3.
        activate(at, "Model");
        activate(pr, "Box");
        activate(pr, "Sphere");
    });
    widget<QPushButton>("Faces mappers")->click();
    EXPECT_EQ(writes(s, "setFaceMappers"), 1);
    const KvLmMapperDef m = s.openAsShell()->getFaceMappers(1, 1).at(0);
    EXPECT_EQ(m.autoTransform(), KvLmMapperDef::kModel);
    EXPECT_EQ(m.projection(), 3);
    // Face 0 was never expanded or edited and must not receive a mapper from its neighbour.
    EXPECT_EQ(s.openAsShell()->getFaceMappers(0, 1).at(0), KvLmMapperDef());
}

TEST_F(ListDialogsTest, FaceListEditsAreCheckedAndWritten) {
    showGeometry(m_fullShell);
    const KvLmGeometryDataId& s = m_fullShell;
    resetSignals();
    m_prompts.messages.clear();
    // 3,0,1,2,4,2,1,3,5: entry 2 to 4 is written at once; a count of 7 and an index 6 are
    // refused; text that is not a number changes nothing.
    onDialog(QDialog::Accepted, [&](QTreeWidget& t) {
        // The nine rows are the raw list of two faces, counts included: entry 0 is the count 3 and
        // entry 4 the count 4. Rows 0 and 4 are therefore edited under other rules than the index
        // rows.
        EXPECT_EQ(t.topLevelItemCount(), 9);
        applyText(t, 2, "4");
        // Checked while the dialog is still open: unlike the colour or layer lists, this one
        // writes at the apply and does not wait for the dialog to be accepted.
        EXPECT_EQ(writes(s, "setVerticesAndFaces"), 1);
        // With 7 in entry 0 the first face would take entries 1 to 7, and the 5 in entry 8 would
        // be left as the count of a face without entries.
        applyText(t, 0, "7");
        // The shell's vertices are numbered 0 to 5, so 6 is the first index past the end and -1
        // the first one below the range.
        applyText(t, 3, "6");
        applyText(t, 3, "-1");
        applyText(t, 3, "x");
        // After the refused edits the row shows its stored value, not the last text typed.
        EXPECT_EQ(rowText(t, 3), "2");
    });
    widget<QPushButton>("Faces")->click();
    // Still 1 after the click: the refused edits wrote nothing, and accepting the dialog does not
    // write the list a second time.
    EXPECT_EQ(writes(s, "setVerticesAndFaces"), 1);
    // Four edits are turned down but three messages are counted, so one of them is turned down
    // silently.
    EXPECT_EQ(m_prompts.messages.size(), 3u);
    EXPECT_EQ(m_updates->count(), 1);
    KvLmShellDataPtr shell = s.openAsShell();
    EXPECT_EQ(shell->getFaceList(), (std::vector<int32_t>{3, 0, 4, 2, 4, 2, 1, 3, 5}));
    // The per-item lists survive the new face list.
    EXPECT_EQ(shell->getFaceColors(1, 1).at(0), KvLmColorDef(40, 50, 60));
    EXPECT_EQ(shell->getVertexColors(1, 1).at(0), KvLmRGBColorDef(200, 100, 50));
}

TEST_F(ListDialogsTest, NumberListsWriteTheEntryEdited) {
    // Cylinder radii: unchanged writes nothing, a new radius the whole list.
    showGeometry(kind(kCylinder));
    resetSignals();
    onDialog(QDialog::Accepted, [&](QTreeWidget& t) {
        EXPECT_EQ(t.topLevelItem(1)->text(0), "Radius_1");
        // 0.5 is the radius already stored, so this apply is no change; the count is checked here,
        // before the real edit, to tell the two apart.
        applyText(t, 1, "0.5");
        EXPECT_EQ(writes(kind(kCylinder), "setRadii"), 0);
        applyText(t, 1, "0.75");
    });
    widget<QPushButton>("Radiuses")->click();
    EXPECT_EQ(m_title, "Radius");
    EXPECT_EQ(writes(kind(kCylinder), "setRadii"), 1);
    // The setter takes the whole list, so the radius that was not edited has to come back as it
    // was.
    EXPECT_EQ(kind(kCylinder).openAsCylinder()->getRadii(), (std::vector<double>{1.0, 0.75}));
    EXPECT_EQ(m_updates->count(), 1);
    // NURBS: weight 2 gets entry 2's value; a tiny weight shows 0 and an untouched apply keeps it.
    kind(kNurbs).openAsNurbs()->setWeightAt(1, 1e-20);
    showGeometry(kind(kNurbs));
    // The weight set directly above goes through the toolkit as well, so the counters are cleared
    // after it.
    resetSignals();
    onDialog(QDialog::Accepted, [&](QTreeWidget& t) {
        EXPECT_EQ(t.topLevelItem(0)->text(0), "Weight_0");
        // Row 1 shows 0 for the stored 1e-20. Typing the same 0 must count as unchanged; comparing
        // the typed number with the stored one would turn the weight into a real zero.
        applyText(t, 1, "0");
        applyText(t, 2, "2.5");
    });
    widget<QPushButton>("Weights")->click();
    EXPECT_EQ(kind(kNurbs).openAsNurbs()->getWeights(), (std::vector<double>{1, 1e-20, 2.5, 1}));
    // Entry 4 is the first after the four zeros. 0.5 lies between its neighbours 0 and 1, so the
    // knots stay in non-decreasing order.
    onDialog(QDialog::Accepted, [&](QTreeWidget& t) { applyText(t, 4, "0.5"); });
    widget<QPushButton>("Knots")->click();
    EXPECT_EQ(kind(kNurbs).openAsNurbs()->getKnots(),
              (std::vector<double>{0, 0, 0, 0, 0.5, 1, 1, 1}));
}

} // namespace

namespace {

TEST_F(ListDialogsTest, MeshVerticesAreSetByIndex) {
    KvLmMeshDataPtr mesh = kind(KvLmGeometryType::kMesh).openAsMesh();
    // A copy taken before the calls, used as the expected list with just one entry changed.
    const std::vector<KvGePoint3d> before = mesh->getVertices();
    ASSERT_EQ(before.size(), 12u);
    // The setter returns 0 when it has written. Index 12 is one past the last of the 12 vertices
    // and returns 75; a coordinate that is not a number returns 5.
    EXPECT_EQ(mesh->setVertices({3}, {KvGePoint3d(7, 8, 9)}), 0);
    EXPECT_EQ(mesh->setVertices({12}, {KvGePoint3d(1, 1, 1)}), 75);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(mesh->setVertices({0}, {KvGePoint3d(nan, 0, 0)}), 5);
    std::vector<KvGePoint3d> expected = before;
    expected[3] = KvGePoint3d(7, 8, 9);
    // Comparing the whole list shows that the two refused calls left nothing behind, in particular
    // not a NaN in vertex 0.
    EXPECT_EQ(mesh->getVertices(), expected);
    // Setting by index must not change the grid's dimensions: rows times columns still gives the
    // 12 vertices.
    EXPECT_EQ(mesh->numRows() * mesh->numColumns(), 12);
}

} // namespace

namespace {

using namespace KvLmGeometryType;

// Adds to the queued-dialog helpers what rows with coordinates need: such a row has its editors in
// child rows, which are made on expansion, and one button applies them together.
class PointDialogsTest : public ListDialogsTest {
protected:
    // One set entry in each per-item list of a long shell.
    void attributeLongShell(const KvLmGeometryDataId& s) {
        // The indices match the rows used in the table of EveryLongListMakesItsEditorsLate and lie
        // beyond row 1000. Face indices must stay below 1200, edge and vertex indices below 3600.
        // Changing one here means changing the row there.
        KvLmShellDataPtr shell = s.openAsShell();
        shell->setFaceLayers({1100}, {KvLmLayerDef(m_layerA)});
        shell->setEdgeLayers({3300}, {KvLmLayerDef(m_layerA)});
        shell->setEdgeLinetypes({3500}, {KvLmLinetypeDef::predefined(2)});
        shell->setEdgeVisibilities({3550}, {KvLmVisibilityDef(false)});
        shell->setFaceVisibilities({1120}, {KvLmVisibilityDef(false)});
        shell->setFaceMaterials({1150}, {KvLmMaterialDef(m_material)});
        shell->setVertexColors({3400}, {KvLmRGBColorDef(1, 2, 3)});
        shell->setFaceFillOrigins({1180}, {KvGePoint3d(4, 5, 0)});
    }
    // A cylinder of n axis points, radius 1 but 0.25 at point 1190.
    static KvLmGeometryDataId longCylinder(const KvLmEntityId& entity, int32_t n) {
        std::vector<KvGePoint3d> axis;
        for (int32_t i = 0; i < n; ++i)
            axis.emplace_back(0, 0, i);
        std::vector<double> radii(size_t(n), 1.0);
        // Needs n above 1190, since the element is written without a range check. The one radius
        // that differs from 1.0 lets a test see that a late row shows its own value.
        radii[1190] = 0.25;
        return entity.openObject(1)->appendCylinder(n, axis.data(), n, radii.data(), 1);
    }
    /// The X:, Y:, Z: captions under a row.
    static QStringList children(QTreeWidgetItem* item) {
        QStringList out;
        for (int i = 0; i < item->childCount(); ++i)
            out << item->child(i)->text(0);
        return out;
    }
    /// Expands row `row`, types the coordinates into its editors and applies them.
    static void applyPoint(QTreeWidget& t, int row, const QStringList& xyz) {
        QTreeWidgetItem* item = t.topLevelItem(row);
        // The editors do not exist before the expansion, so this has to precede the search for the
        // button.
        item->setExpanded(true);
        KvLmQPushButton* b = nullptr;
        // The button sits in the child after the last coordinate, child 3 for X, Y, Z and child 2
        // for X, Y. Searching for it lets the helper serve both kinds of row.
        for (int i = 0; i < item->childCount() && !b; ++i)
            if (QWidget* w = t.itemWidget(item->child(i), 1))
                b = w->findChild<KvLmQPushButton*>();
        ASSERT_NE(b, nullptr);
        // `xyz` may not be longer than the row's number of editors. With a shorter list the
        // remaining editors keep the text they show.
        for (int i = 0; i < xyz.size(); ++i)
            qobject_cast<QLineEdit*>(b->widget(i))->setText(xyz[i]);
        b->click();
    }
};

TEST_F(PointDialogsTest, RowsAreBuiltAtTheirFirstExpansion) {
    kind(kPolyline).openAsPolyline()->setPoints(
        {KvGePoint3d(1e-17, 1.5e-16, 2), KvGePoint3d(1, 0, 0), KvGePoint3d(0, 1, 0)});
    showGeometry(kind(kPolyline));
    // Has to follow the setPoints call above, which is a write of the same setter and would make
    // the count below 2 instead of 1.
    resetSignals();
    onDialog(QDialog::Accepted, [&](QTreeWidget& t) {
        QTreeWidgetItem* p0 = t.topLevelItem(0);
        EXPECT_EQ(p0->text(0), "Point_0");
        // The row has no children yet, so it asks for its expand indicator explicitly; by default
        // the tree would show none for a childless row and the user could not open it.
        EXPECT_EQ(p0->childCount(), 0);
        EXPECT_EQ(p0->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        p0->setExpanded(true);
        EXPECT_EQ(children(p0), (QStringList{"X:", "Y:", "Z:", ""}));
        // Closing and opening again must not build a second set: there are still four children,
        // not eight.
        p0->setExpanded(false);
        p0->setExpanded(true);
        EXPECT_EQ(p0->childCount(), 4);
        // The first point was chosen for the shown text: 1e-17 is shown as 0, while 1.5e-16 keeps
        // its digits.
        EXPECT_EQ(qobject_cast<QLineEdit*>(t.itemWidget(p0->child(0), 1))->text(), "0");
        EXPECT_EQ(qobject_cast<QLineEdit*>(t.itemWidget(p0->child(1), 1))->text(), "1.5e-16");
        // The records exist only while the dialog runs, one per point whether expanded or not.
        // After the click the pointer has to be null again, as checked below.
        ASSERT_NE(m_panel->xyzRecords(), nullptr);
        EXPECT_EQ(m_panel->xyzRecords()->size(), 3u);
        // Unchanged, then not a number: nothing; (5, 6, 7) for point 2.
        applyPoint(t, 1, {"1", "0", "0"});
        applyPoint(t, 1, {"x", "0", "0"});
        applyPoint(t, 2, {"5", "6", "7"});
    });
    widget<QPushButton>("Points")->click();
    EXPECT_EQ(m_title, "Points");
    EXPECT_EQ(m_panel->xyzRecords(), nullptr);
    // The two applies on point 1 recorded nothing, and the edit of point 2 is written in one call.
    EXPECT_EQ(writes(kind(kPolyline), "setPoints"), 1);
    EXPECT_EQ(kind(kPolyline).openAsPolyline()->getPoints().at(2), KvGePoint3d(5, 6, 7));
    EXPECT_EQ(kind(kPolyline).openAsPolyline()->getPoints().at(1), KvGePoint3d(1, 0, 0));
    EXPECT_EQ(m_updates->count(), 1);
    // Accepted unchanged: nothing written.
    resetSignals();
    onDialog(QDialog::Accepted);
    widget<QPushButton>("Points")->click();
    EXPECT_EQ(KvLmWriteCounters::total(), 0);
}

TEST_F(PointDialogsTest, ShellAndMeshListsAreWrittenByIndex) {
    showGeometry(m_fullShell);
    const KvLmGeometryDataId& s = m_fullShell;
    // The full list before the edit, so that the comparison also covers the four vertices that are
    // not touched.
    const std::vector<KvGePoint3d> before = s.openAsShell()->getVertices();
    resetSignals();
    onDialog(QDialog::Accepted, [&](QTreeWidget& t) {
        applyPoint(t, 1, {"10", "0", "0"});
        applyPoint(t, 4, {"0", "10", "0"});
    });
    widget<QPushButton>("Vertices")->click();
    // Two edited points, one call: the pairs are collected and written together.
    EXPECT_EQ(writes(s, "setVertices"), 1);
    std::vector<KvGePoint3d> expected = before;
    expected[1] = KvGePoint3d(10, 0, 0);
    expected[4] = KvGePoint3d(0, 10, 0);
    EXPECT_EQ(s.openAsShell()->getVertices(), expected);
    // Mapping coordinates: a 2D row has no Z; the edited one is written.
    resetSignals();
    onDialog(QDialog::Accepted, [&](QTreeWidget& t) {
        QTreeWidgetItem* p = t.topLevelItem(2);
        p->setExpanded(true);
        // Two coordinates and the child with the apply button, whose caption is empty.
        EXPECT_EQ(children(p), (QStringList{"X:", "Y:", ""}));
        applyPoint(t, 2, {"0.75", "0.5"});
    });
    widget<QPushButton>("Mapper coordinates")->click();
    EXPECT_EQ(writes(s, "setVertexMappingCoords"), 1);
    // The pair is stored as a point with Z = 0. The next coordinate read, that of vertex 1, shows
    // that the neighbour kept its value.
    EXPECT_EQ(s.openAsShell()->getVertexMappingCoords(2, 1).at(0), KvGePoint3d(0.75, 0.5, 0));
    EXPECT_EQ(s.openAsShell()->getVertexMappingCoords(1, 1).at(0), KvGePoint3d(0.5, 0.25, 0));
    // Vertex normals and face normals: pending pairs written on acceptance.
    resetSignals();
    onDialog(QDialog::Accepted, [&](QTreeWidget& t) {
        EXPECT_EQ(t.topLevelItem(0)->text(0), "Normal_0");
        applyPoint(t, 3, {"1", "0", "0"});
    });
    widget<QPushButton>("Vertices normals")->click();
    EXPECT_EQ(m_title, "Vertices normals");
    EXPECT_EQ(writes(s, "setVertexNormals"), 1);
    EXPECT_EQ(s.openAsShell()->getVertexNormals(3, 1).at(0), KvGeVector3d(1, 0, 0));
    // The pending normals are gone once they are written, so the face normals dialog opened next
    // starts empty.
    EXPECT_TRUE(m_panel->itemLists().vectors.empty());
    onDialog(QDialog::Rejected, [&](QTreeWidget& t) { applyPoint(t, 0, {"0", "1", "0"}); });
    widget<QPushButton>("Faces normals")->click();
    EXPECT_EQ(m_title, "Normals");
    EXPECT_EQ(writes(s, "setFaceNormals"), 0);
    // The counter still runs on from the rejected dialog, so the 1 below also confirms that the
    // rejected edit added nothing.
    onDialog(QDialog::Accepted, [&](QTreeWidget& t) {
        EXPECT_EQ(t.topLevelItem(0)->text(0), "Face_0");
        applyPoint(t, 0, {"0", "1", "0"});
    });
    widget<QPushButton>("Faces normals")->click();
    EXPECT_EQ(writes(s, "setFaceNormals"), 1);
    EXPECT_EQ(s.openAsShell()->getFaceNormals(0, 1).at(0), KvGeVector3d(0, 1, 0));
    // Mesh points.
    showGeometry(kind(kMesh));
    resetSignals();
    // Row 11 is the last of the mesh's 12 points.
    onDialog(QDialog::Accepted, [&](QTreeWidget& t) { applyPoint(t, 11, {"4", "4", "4"}); });
    widget<QPushButton>("Mesh points")->click();
    EXPECT_EQ(writes(kind(kMesh), "setVertices"), 1);
    EXPECT_EQ(kind(kMesh).openAsMesh()->getVertices().at(11), KvGePoint3d(4, 4, 4));
}

TEST_F(PointDialogsTest, ReadOnlyPointsOfTheSubGeometryPage) {
    showSub(m_fullShell, KvBrowserItem::kFace, 1);
    QPushButton* button = nullptr;
    // The button is found by its "readonly" property instead of a caption. Buttons without that
    // property return an invalid variant, which reads as false.
    for (QPushButton* b : tree()->findChildren<QPushButton*>())
        if (b->property("readonly").toBool())
            button = b;
    ASSERT_NE(button, nullptr);
    resetSignals();
    onDialog(QDialog::Accepted, [&](QTreeWidget& t) {
        QTreeWidgetItem* p = t.topLevelItem(0);
        p->setExpanded(true);
        // A fourth child would hold the apply button. It is missing here although the panel itself
        // is editable, since the restriction comes from the button that opened the list.
        EXPECT_EQ(children(p), (QStringList{"X:", "Y:", "Z:"}));
        EXPECT_TRUE(t.findChildren<KvLmQPushButton*>().isEmpty());
    });
    button->click();
    // Face 1 of this shell has four vertices, so only the points of the face are listed and not
    // the shell's six.
    EXPECT_EQ(m_rows, 4);
    EXPECT_EQ(KvLmWriteCounters::total(), 0);
}

TEST_F(PointDialogsTest, VertexColoursKeepTheOthers) {
    const KvLmGeometryDataId& shape = kind(kColoredShape);
    const std::vector<KvLmRGBColorDef> before = shape.openAsColoredShape()->getVertexColors();
    showGeometry(shape);
    resetSignals();
    onDialog(QDialog::Accepted, [&](QTreeWidget& t) {
        EXPECT_EQ(t.topLevelItem(3)->text(0), "Vertex_3");
        auto* b = rowWidget<QPushButton>(t, 3);
        ASSERT_NE(b, nullptr);
        // With no colour queued the colour dialog counts as cancelled, and the button must keep
        // its style. The queued colour (1, 2, 3) then paints it #010203.
        const QString painted = b->styleSheet();
        b->click(); // the colour dialog cancelled: nothing
        EXPECT_EQ(b->styleSheet(), painted);
        m_prompts.colorAnswers.push_back(QColor(1, 2, 3));
        b->click();
        EXPECT_EQ(b->styleSheet(), "background-color: #010203");
    });
    widget<QPushButton>("Points colors")->click();
    EXPECT_EQ(m_title, "Vertices colors");
    std::vector<KvLmRGBColorDef> expected = before;
    expected[3] = KvLmRGBColorDef(1, 2, 3);
    EXPECT_EQ(shape.openAsColoredShape()->getVertexColors(), expected);
    EXPECT_EQ(m_updates->count(), 1);
    // A shell's vertex colours by index list; a rejected dialog writes nothing.
    showGeometry(m_fullShell);
    resetSignals();
    m_prompts.colorAnswers.push_back(QColor(7, 7, 7));
    onDialog(QDialog::Rejected, [&](QTreeWidget& t) { rowWidget<QPushButton>(t, 0)->click(); });
    widget<QPushButton>("Vertices colors")->click();
    EXPECT_EQ(KvLmWriteCounters::total(), 0);
    // The rejected dialog has used up its queued colour, so the same answer is queued again for
    // the accepted one.
    m_prompts.colorAnswers.push_back(QColor(7, 7, 7));
    onDialog(QDialog::Accepted, [&](QTreeWidget& t) { rowWidget<QPushButton>(t, 0)->click(); });
    widget<QPushButton>("Vertices colors")->click();
    EXPECT_EQ(writes(m_fullShell, "setVertexColors"), 1);
    // Vertex 1 is read along with vertex 0 to show that only the edited index was written.
    EXPECT_EQ(
        m_fullShell.openAsShell()->getVertexColors(0, 2),
        (std::vector<KvLmRGBColorDef>{KvLmRGBColorDef(7, 7, 7), KvLmRGBColorDef(200, 100, 50)}));
}

} // namespace

namespace {

TEST_F(PointDialogsTest, FaceFillOriginsAreWrittenOnlyWhenAccepted) {
    showGeometry(m_fullShell);
    const KvLmGeometryDataId& s = m_fullShell;
    resetSignals();
    // Applied twice, then cancelled: nothing written.
    onDialog(QDialog::Rejected, [&](QTreeWidget& t) {
        EXPECT_EQ(t.topLevelItem(1)->text(0), "Face fill origin 1");
        applyPoint(t, 1, {"1", "1"});
    });
    widget<QPushButton>("Faces fill origins")->click();
    EXPECT_EQ(m_title, "Face fill origin");
    EXPECT_EQ(writes(s, "setFaceFillOrigins"), 0);
    // If the cancelled edit stayed pending here, the next accepted dialog would write it.
    EXPECT_TRUE(m_panel->pendingArrayEdits().empty());
    // Accepted: the whole list once, the last edit of entry 1 and entry 0 as read.
    onDialog(QDialog::Accepted, [&](QTreeWidget& t) {
        applyPoint(t, 1, {"1", "1"});
        applyPoint(t, 1, {"2", "3"});
    });
    widget<QPushButton>("Faces fill origins")->click();
    EXPECT_EQ(writes(s, "setFaceFillOrigins"), 1);
    // The setter receives the whole list, so entry 0 must carry the origin that was read, (1, 2),
    // and not a zero. Entry 1 has the second of the two applied values.
    EXPECT_EQ(s.openAsShell()->getFaceFillOrigins(0, 2),
              (std::vector<KvGePoint3d>{KvGePoint3d(1, 2, 0), KvGePoint3d(2, 3, 0)}));
    EXPECT_EQ(m_updates->count(), 1);
    // A bare shell: one (0, 0) entry per face; accepted untouched writes nothing.
    showGeometry(m_bareShell);
    resetSignals();
    onDialog(QDialog::Accepted);
    widget<QPushButton>("Faces fill directions")->click();
    EXPECT_EQ(m_title, "Face fill directions");
    // One row for each of the two faces although the shell stores no directions. Accepting these
    // filled-in rows must not store them either, hence the total of 0.
    EXPECT_EQ(m_rows, 2);
    EXPECT_EQ(KvLmWriteCounters::total(), 0);
}

} // namespace

// Over a thousand rows the editors are made when a row is first shown or made current: a late
// editor shows the value as loaded, an untouched one writes nothing, an edited one its value.
TEST_F(ListDialogsTest, LongListsMakeTheirEditorsWhenRowsAreShown) {
    const KvLmGeometryDataId s = appendTriangles(m_kindsEntity, 1200);
    {
        // The pointer lives only in this block, so the shell is released before the page reads it.
        KvLmShellDataPtr shell = s.openAsShell();
        shell->setFaceTransparencies({1100, 1101},
                                     {KvLmTransparencyDef(0.3), KvLmTransparencyDef(0.2)});
        shell->setFaceColors({1150}, {KvLmColorDef(7, 8, 9)});
    }
    showGeometry(s);
    resetSignals();
    // Scrolling alone is not enough: the events have to be processed before the tree reacts and
    // the row gets its editor.
    const auto showRow = [](QDialog& d, QTreeWidget& t, int row) {
        t.scrollToItem(t.topLevelItem(row), QAbstractItemView::PositionAtTop);
        QCoreApplication::processEvents();
        EXPECT_TRUE(d.isVisible());
    };
    onDialog(QDialog::Accepted, [&](QTreeWidget& t) {
        auto& d = *qobject_cast<QDialog*>(t.window());
        // Not even row 0 has an editor yet, because the dialog is filled but not visible at this
        // point; the handler shows it itself.
        EXPECT_EQ(t.itemWidget(t.topLevelItem(0), 1), nullptr);
        d.show();
        QCoreApplication::processEvents();
        EXPECT_NE(rowWidget<KvLmQPushButton>(t, 0), nullptr);
        EXPECT_EQ(t.itemWidget(t.topLevelItem(1100), 1), nullptr);
        showRow(d, t, 1100);
        auto* b = rowWidget<KvLmQPushButton>(t, 1100);
        ASSERT_NE(b, nullptr);
        auto* edit = qobject_cast<QLineEdit*>(b->widget(0));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), "0.3");
        // Row 1101 comes into view together with row 1100 and gets an editor too, but is not
        // edited. Its value is checked after the dialog.
        ASSERT_NE(rowWidget<KvLmQPushButton>(t, 1101), nullptr);
        // Typed keys are inserted at the cursor, so the old text is selected first; otherwise the
        // result would contain the 0.3 as well.
        edit->selectAll();
        QTest::keyClicks(edit, "0.75");
        EXPECT_EQ(edit->text(), "0.75");
        QTest::mouseClick(b, Qt::LeftButton);
        // Made current by the keyboard: row 1199 is shown and gets its editor.
        t.setFocus();
        // Row 1198 is made current by code, so that the Down key is what moves on to 1199, the
        // last row.
        t.setCurrentItem(t.topLevelItem(1198));
        QTest::keyClick(&t, Qt::Key_Down);
        EXPECT_EQ(t.currentItem(), t.topLevelItem(1199));
        EXPECT_NE(rowWidget<KvLmQPushButton>(t, 1199), nullptr);
    });
    m_prompts.messageAnswers.push_back(QMessageBox::Ok);
    widget<QPushButton>("Faces transparencies")->click();
    EXPECT_EQ(writes(s, "setFaceTransparencies"), 1);
    std::vector<KvLmTransparencyDef> tr = s.openAsShell()->getFaceTransparencies(1100, 2);
    ASSERT_EQ(tr.size(), 2u);
    EXPECT_DOUBLE_EQ(tr[0].getValue(), 0.75);
    // 0.2 has no exact binary form and may come back with single precision, so it is compared as a
    // float. This row had an editor but no edit and must still hold its value.
    EXPECT_FLOAT_EQ(float(tr[1].getValue()), 0.2f);
    // Colours: the late combo shows the loaded colour; its choice is written.
    resetSignals();
    onDialog(QDialog::Accepted, [&](QTreeWidget& t) {
        auto& d = *qobject_cast<QDialog*>(t.window());
        d.show();
        showRow(d, t, 1150);
        auto* combo = rowWidget<KvLmUIColorComboBox>(t, 1150);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->currentText(), "7,8,9");
        // Row 600 was jumped over by the scroll and must have no combo: editors are made for shown
        // rows, not for those passed on the way.
        EXPECT_EQ(t.itemWidget(t.topLevelItem(600), 1), nullptr);
        emit combo->colorChanged(KvLmColorDef(1, 2, 3));
    });
    m_prompts.messageAnswers.push_back(QMessageBox::Ok);
    widget<QPushButton>("Faces colors")->click();
    EXPECT_EQ(writes(s, "setFaceColors"), 1);
    EXPECT_EQ(s.openAsShell()->getFaceColors(1150, 1).at(0), KvLmColorDef(1, 2, 3));
    EXPECT_EQ(s.openAsShell()->getFaceColors(1149, 1).at(0), KvLmColorDef());
}

namespace {

// What the editors of a dialog row show: a combo box its text, a check box "on" or "off", a
// line edit with apply button its text, a colour button its style, a point row its X and Y;
// "none" before the row has editors.
QString shownText(QTreeWidget& t, QTreeWidgetItem* row) {
    // The order of the checks matters. An apply button is looked for inside the cell's widget and
    // returns its line edit's text; a colour button is the cell's widget itself and is reached
    // only after that search finds nothing.
    QWidget* w = t.itemWidget(row, 1);
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentText();
    if (auto* box = qobject_cast<QCheckBox*>(w))
        return box->isChecked() ? "on" : "off";
    if (auto* b = w ? w->findChild<KvLmQPushButton*>() : nullptr)
        return qobject_cast<QLineEdit*>(b->widget(0))->text();
    if (auto* b = qobject_cast<QPushButton*>(w))
        return b->styleSheet();
    // Point rows have nothing in their own cell, so their children are read. Both must be line
    // edits, which keeps rows with combos as children out of this branch.
    if (row->childCount() >= 2) {
        auto* x = qobject_cast<QLineEdit*>(t.itemWidget(row->child(0), 1));
        auto* y = qobject_cast<QLineEdit*>(t.itemWidget(row->child(1), 1));
        if (x && y)
            return x->text() + "," + y->text();
    }
    // A widget of another kind gives an empty text, which still differs from "none", the answer
    // for a row without editors.
    return w ? QString() : QStringLiteral("none");
}

// Replaces a line edit's text by typing and presses the apply button beside it.
void typeAndApply(QLineEdit* edit, QPushButton* apply, const QString& text) {
    // Callers may pass null for either pointer when a lookup failed; the checks turn that into a
    // test failure instead of a crash.
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(apply, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::mouseClick(apply, Qt::LeftButton);
}

// The apply button and line edit of a row whose editors sit in column 1.
void applyRowText(QTreeWidget& t, QTreeWidgetItem* row, const QString& text) {
    // The cell is empty until the row has been shown, so its widget is tested before it is
    // searched.
    auto* b = t.itemWidget(row, 1) ? t.itemWidget(row, 1)->findChild<KvLmQPushButton*>() : nullptr;
    ASSERT_NE(b, nullptr);
    typeAndApply(qobject_cast<QLineEdit*>(b->widget(0)), b, text);
}

} // namespace

// Every list dialog of over a thousand rows makes a row's editors when the row is first shown or
// made current: a late editor shows the value as loaded, and its edit (typed or clicked) is
// written back as the dialog's way of collecting edits has it.
// A long list's dialog: row `rowIndex` has no editors until it is scrolled to, then shows
// `shown` and takes `edit`; the rows between keep none; the last row, made current by the
// keyboard, gets its editors.
void expectLateEditors(QTreeWidget& t, int rowIndex, const char* shown,
                       const std::function<void(QTreeWidget&, QTreeWidgetItem*)>& edit) {
    auto& d = *qobject_cast<QDialog*>(t.window());
    QTreeWidgetItem* row = t.topLevelItem(rowIndex);
    ASSERT_NE(row, nullptr);
    // Without this check the test would pass even if the dialog made its editors at once.
    EXPECT_EQ(shownText(t, row), "none");
    d.show();
    QCoreApplication::processEvents();
    EXPECT_NE(shownText(t, t.topLevelItem(0)), "none");
    t.scrollToItem(row, QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownText(t, row), shown);
    // The row halfway, such as 550 for row 1100, must lie outside both visible ranges. This needs
    // a `rowIndex` large enough that neither the first screen nor the scrolled one reaches its
    // half.
    EXPECT_EQ(shownText(t, t.topLevelItem(rowIndex / 2)), "none");
    edit(t, row);
    // Made current by the keyboard: the last row gets its editors.
    QTreeWidgetItem* last = t.topLevelItem(t.topLevelItemCount() - 1);
    t.setFocus();
    // The last row but one is made current first, so that it is the End key that moves to the last
    // row and causes its editors to be made.
    t.setCurrentItem(t.topLevelItem(t.topLevelItemCount() - 2));
    QTest::keyClick(&t, Qt::Key_End);
    EXPECT_EQ(t.currentItem(), last);
    EXPECT_NE(shownText(t, last), "none");
}

TEST_F(PointDialogsTest, EveryLongListMakesItsEditorsLate) {
    const int32_t n = 1200; // faces; edges and vertices 3600, face list 4800
    const KvLmGeometryDataId s = appendTriangles(m_kindsEntity, n);
    // Done before any page is shown, so that the dialogs load these values; the resets in the loop
    // then clear the writes made here.
    attributeLongShell(s);
    const KvLmGeometryDataId cylinder = longCylinder(m_kindsEntity, n);
    struct Case {
        const char* button;
        bool onCylinder;
        int row;
        const char* shown;
        // `edit` runs in the open dialog on the late row, `check` after the dialog has closed.
        std::function<void(QTreeWidget&, QTreeWidgetItem*)> edit;
        std::function<void()> check;
    };
    const auto combo = [](const QString& text) {
        // The returned function is called long after this one has ended, so it holds its own copy
        // of the text.
        return [text](QTreeWidget& t, QTreeWidgetItem* row) {
            activate(qobject_cast<QComboBox*>(t.itemWidget(row, 1)), text);
        };
    };
    const auto tick = [](QTreeWidget& t, QTreeWidgetItem* row) {
        // A real key press toggles the box, so it goes from "off" to on and emits its signals as
        // for a user.
        QTest::keyClick(t.itemWidget(row, 1), Qt::Key_Space);
    };
    const Case cases[] = {
        {"Faces layers", false, 1100, "Walls", combo(""),
         [&] {
             EXPECT_EQ(writes(s, "setFaceLayers"), 1);
             // Choosing the empty name is an edit in its own right: it clears the layer, which
             // reads back as a null id.
             EXPECT_TRUE(s.openAsShell()->getFaceLayers(1100, 1).at(0).getLayer().isNull());
         }},
        {"Edge layers", false, 3300, "Walls", combo(""),
         [&] {
             EXPECT_EQ(writes(s, "setEdgeLayers"), 1);
             EXPECT_TRUE(s.openAsShell()->getEdgeLayers(3300, 1).at(0).getLayer().isNull());
         }},
        {"Edge linetypes", false, 3500, "Dashed", combo("Dotted"),
         [&] {
             EXPECT_EQ(writes(s, "setEdgeLinetypes"), 1);
             EXPECT_EQ(s.openAsShell()->getEdgeLinetypes(3500, 1).at(0).getPredefined(), 3);
         }},
        {"Edge visibilities", false, 3550, "off", tick,
         [&] {
             EXPECT_EQ(writes(s, "setEdgeVisibilities"), 1);
             EXPECT_EQ(s.openAsShell()->getEdgeVisibilities(3550, 1).at(0),
                       KvLmVisibilityDef(true));
         }},
        {"Faces visibilities", false, 1120, "off", tick,
         [&] {
             EXPECT_EQ(writes(s, "setFaceVisibilities"), 1);
             EXPECT_EQ(s.openAsShell()->getFaceVisibilities(1120, 1).at(0),
                       KvLmVisibilityDef(true));
         }},
        {"Faces materials", false, 1150, "Steel", combo(""),
         [&] {
             EXPECT_EQ(writes(s, "setFaceMaterials"), 1);
             EXPECT_EQ(s.openAsShell()->getFaceMaterials(1150, 1).at(0).getType(),
                       KvLmMaterialDef::kDefault);
         }},
        // Written at once: entry 4401 is the first vertex of face 1100.
        {"Faces", false, 4401, "3300",
         [](QTreeWidget& t, QTreeWidgetItem* row) { applyRowText(t, row, "3301"); },
         [&] {
             EXPECT_EQ(writes(s, "setVerticesAndFaces"), 1);
             // 3301 is a valid index of the 3600 vertices, so the edit is accepted. The per-item
             // lists must survive this new face list, because the cases after it use the same
             // shell.
             EXPECT_EQ(s.openAsShell()->getFaceList().at(4401), 3301);
         }},
        {"Vertices colors", false, 3400, "background-color: #010203",
         [&](QTreeWidget& t, QTreeWidgetItem* row) {
             // The colour is queued before the click, since the colour dialog is answered within
             // it.
             m_prompts.colorAnswers.push_back(QColor(7, 8, 9));
             QTest::mouseClick(t.itemWidget(row, 1), Qt::LeftButton);
         },
         [&] {
             EXPECT_EQ(writes(s, "setVertexColors"), 1);
             // Starts one vertex earlier: 3399 must keep the default colour while 3400 has the new
             // one.
             EXPECT_EQ(s.openAsShell()->getVertexColors(3399, 2),
                       (std::vector<KvLmRGBColorDef>{KvLmRGBColorDef(), KvLmRGBColorDef(7, 8, 9)}));
         }},
        {"Faces fill origins", false, 1180, "4,5",
         [](QTreeWidget& t, QTreeWidgetItem* row) {
             ASSERT_GE(row->childCount(), 3);
             auto* y = qobject_cast<QLineEdit*>(t.itemWidget(row->child(1), 1));
             QWidget* apply = t.itemWidget(row->child(2), 1);
             // Only Y is typed. The apply takes X from its editor as loaded, so (4, 5) becomes (4,
             // 6); a late editor that failed to load X would show up here.
             typeAndApply(y, apply ? apply->findChild<KvLmQPushButton*>() : nullptr, "6");
         },
         [&] {
             EXPECT_EQ(writes(s, "setFaceFillOrigins"), 1);
             EXPECT_EQ(s.openAsShell()->getFaceFillOrigins(1179, 2),
                       (std::vector<KvGePoint3d>{KvGePoint3d(0, 0, 0), KvGePoint3d(4, 6, 0)}));
         }},
        // Written at once.
        {"Radiuses", true, 1190, "0.25",
         [](QTreeWidget& t, QTreeWidgetItem* row) { applyRowText(t, row, "0.5"); },
         [&] {
             EXPECT_EQ(writes(cylinder, "setRadii"), 1);
             const std::vector<double> radii = cylinder.openAsCylinder()->getRadii();
             ASSERT_EQ(radii.size(), size_t(n));
             EXPECT_EQ(radii[1190], 0.5);
             // The neighbour of the edited entry confirms that the list was written back without a
             // shift.
             EXPECT_EQ(radii[1189], 1.0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        showGeometry(c.onCylinder ? cylinder : s);
        // The cases share the shell and the cylinder, so the counters start again for each one and
        // each check can expect exactly one write.
        resetSignals();
        m_prompts.messages.clear();
        onDialog(QDialog::Accepted,
                 [&](QTreeWidget& t) { expectLateEditors(t, c.row, c.shown, c.edit); });
        m_prompts.messageAnswers.push_back(QMessageBox::Ok);
        widget<QPushButton>(c.button)->click();
        EXPECT_EQ(m_prompts.messages.size(), 1u); // the count question only
        // The click returns once the dialog is closed, so by now the collected edits have been
        // written.
        c.check();
    }
}

TEST_F(PointDialogsTest, LongListRowsAreMadeWhenShown) {
    // The lazy rows of a long list: their captions, and their children at the first expansion.
    const KvLmGeometryDataId s = appendTriangles(m_kindsEntity, 1200);
    showGeometry(s);
    onDialog(QDialog::Rejected, [&](QTreeWidget& t) {
        QTreeWidgetItem* row = t.topLevelItem(1100);
        EXPECT_EQ(row->text(0), "Mapper_1100");
        // None of these faces has a mapper, so the row is drawn in the colour for unset rows even
        // though it was made late.
        EXPECT_EQ(row->foreground(0).color(), m_panel->unsetRowColor());
        row->setExpanded(true);
        EXPECT_GE(row->childCount(), 2);
    });
    m_prompts.messageAnswers.push_back(QMessageBox::Ok);
    widget<QPushButton>("Faces mappers")->click();
    EXPECT_EQ(m_title, "Faces mappers");
}
