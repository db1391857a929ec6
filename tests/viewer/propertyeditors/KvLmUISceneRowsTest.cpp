// The scene rows: layer, lineweight, linetype scale, visibility, colour and transparency rows of
// an entity with their read-only per-kind dialogs, and the material rows with maps and mappers.
#include "EditorsFixture.h"

#include "../support/ViewerTestApp.h"

#include <ViewerPropertyEditors/KvLmUIEntityAttributeControls.h>
#include <ViewerPropertyEditors/KvLmUIMaterialControls.h>
#include <ViewerPropertyEditors/KvLmUINonCOMValueControls.h>
#include <ViewerPropertyEditors/KvLmUIPropertyControlRows.h>

#include <LM_Orrery/LM_Orrery.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

/// Captions and shown texts of a dialog's tree; its buttons' texts.
struct KindDialog {
    // Title, rows and buttons all stay empty when pressing the button runs no dialog.
    QString title;
    QStringList rows;
    QStringList buttons;
};

// Every test starts with a fresh database holding one entity with known values. The fixture keeps
// ids and opens the objects where needed, passing 1 where the code goes on to change something and
// 0 where it only reads.
class SceneRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_db = kvLmGetFactory().createDatabase();
        KvLmDatabasePtr db = m_db.openObject(1);
        KvLmModelPtr model = db->createModel(u"Building").openObject(1);
        m_entity = model->appendEntity(u"Wall");
        m_layer = db->createLayer(u"Walls");
        // This second layer is not used by the entity at first; tests assign it to a single kind
        // or to an insert, so it can be told apart from "Walls".
        m_other = db->createLayer(u"Edges layer");
        KvLmEntityPtr e = m_entity.openObject(1);
        // kAll sets the value for every kind at once, and tests then override single kinds.
        // Visibility is not set here, so its row shows the entity's default.
        e->setLayer(KvLmLayerDef(m_layer), KvLm::kAll);
        e->setLineWeight(KvLmLineWeightDef(25), KvLm::kAll);
        e->setLinetypeScale(0.25, KvLm::kAll);
        e->setColor(KvLmColorDef(255, 0, 0), KvLm::kAll);
        e->setTransparency(KvLmTransparencyDef(0.5), KvLm::kAll);
    }

    /// Presses the row's "..." button and reads the dialog it runs.
    KindDialog openDots(KvLmUINonCOMPropertyControl* control) {
        KindDialog d;
        // The handler must be in place before the click, because it is called while the click is
        // still running the dialog. It fills the local result by reference.
        m_prompts.onDialog = [&](QDialog& dialog) {
            d.title = dialog.windowTitle();
            // A dialog without a tree leaves the rows empty, so the caller's comparison fails
            // instead of a null being followed.
            if (auto* tree = dialog.findChild<QTreeWidget*>())
                for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                    QTreeWidgetItem* item = tree->topLevelItem(i);
                    // Each entry is the caption, a tab and the text of the widget in column 1,
                    // such as "Edges:\t0.25".
                    d.rows << item->text(0) + QLatin1Char('\t') +
                                  KvPropsText::shownText(tree->itemWidget(item, 1));
                }
            // The ampersand marking a keyboard shortcut is removed, so "&Cancel" and "Cancel"
            // compare equal.
            if (auto* box = dialog.findChild<QDialogButtonBox*>())
                for (QAbstractButton* b : box->buttons())
                    d.buttons << b->text().remove(QLatin1Char('&'));
        };
        QPushButton* dots = nullptr;
        for (QPushButton* b : control->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("..."))
                dots = b;
        // ASSERT cannot be used in a function that returns a value, so a missing button is
        // reported here and the click is skipped by the test below.
        EXPECT_NE(dots, nullptr);
        if (dots)
            dots->click();
        // The handler refers to a local variable, so it must be removed before returning; a later
        // dialog would otherwise write into an object that is gone.
        m_prompts.onDialog = nullptr;
        return d;
    }

    RecordingPrompts m_prompts;
    KvLmDatabaseId m_db;
    KvLmEntityId m_entity;
    KvLmLayerId m_layer;
    KvLmLayerId m_other;
};

/// The text of the row control's value widget (its first line edit or check box).
QString cellText(KvLmUINonCOMPropertyControl* control) {
    // Only direct children are searched, so a field nested deeper in another widget is not taken
    // for this row's value. The class name must match exactly, so subclasses of these widgets are
    // passed over.
    for (QWidget* w : control->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QString kind = QString::fromLatin1(w->metaObject()->className());
        if (kind == QStringLiteral("QLineEdit") || kind == QStringLiteral("QCheckBox"))
            return KvPropsText::shownText(w);
    }
    // With no such child, the control itself is asked for its text.
    return KvPropsText::shownText(control);
}

TEST_F(SceneRowsTest, TheAttributeRowsShowTheEntitysValues) {
    BuiltControl layer, weight, scale, visible;
    // Built from an entity id, the control shows the entity's own value, here the one SetUp gave
    // to all kinds.
    layer.control = new KvLmUIPropertyLayerControl(m_entity, nullptr);
    weight.control = new KvLmUIPropertyLineWeightControl(m_entity, nullptr);
    scale.control = new KvLmUIPropertyLinetypeScaleControl(m_entity, nullptr);
    visible.control = new KvLmUIPropertyVisibilityControl(m_entity, nullptr);
    EXPECT_EQ(layer->propertyName(), QStringLiteral("Layer"));
    EXPECT_EQ(cellText(layer.control), QStringLiteral("Walls"));
    EXPECT_EQ(cellText(weight.control), QStringLiteral("25"));
    EXPECT_EQ(cellText(scale.control), QStringLiteral("0.25"));
    EXPECT_EQ(cellText(visible.control), QStringLiteral("checked"));
    BuiltControl zero, invisible, shown;
    // Built from a definition, without an entity. A lineweight of 0 is a real value and must show
    // as "0", not as an empty cell.
    zero.control = new KvLmUIPropertyLineWeightControl(KvLmLineWeightDef(0), nullptr);
    EXPECT_EQ(cellText(zero.control), QStringLiteral("0"));
    invisible.control = new KvLmUIPropertyVisibilityControl(KvLmVisibilityDef(false), nullptr);
    EXPECT_EQ(cellText(invisible.control), QStringLiteral("unchecked"));
    // A default definition counts as visible, like the entity whose visibility was never set.
    shown.control = new KvLmUIPropertyVisibilityControl(KvLmVisibilityDef(), nullptr);
    EXPECT_EQ(cellText(shown.control), QStringLiteral("checked"));
}

TEST_F(SceneRowsTest, ThePerKindDialogsShowValuesOnlyWithCancel) {
    BuiltControl layer, weight, scale, visible, color, transparency;
    // The controls are built before the entity is changed below, yet the dialogs are expected to
    // show the changed values. They must therefore read the entity when the button is pressed, not
    // when the control is made.
    layer.control = new KvLmUIPropertyLayerControl(m_entity, nullptr);
    weight.control = new KvLmUIPropertyLineWeightControl(m_entity, nullptr);
    scale.control = new KvLmUIPropertyLinetypeScaleControl(m_entity, nullptr);
    visible.control = new KvLmUIPropertyVisibilityControl(m_entity, nullptr);
    color.control = new KvLmUINonCOMPropertyCmEntityColorControl(
        m_entity, m_entity.openObject(0)->getColor(KvLm::kAll), KvString(u"Color"),
        QStringLiteral("KvLmColorDef"), nullptr);
    // The control is given a default transparency while the entity has 0.5. The dialog's "All" row
    // must show 0.5, so it comes from the entity.
    transparency.control = new KvLmUINonCOMPropertyKvCmTransparencyControl(
        m_entity, KvLmTransparencyDef(), KvString(u"Transparency"),
        QStringLiteral("KvLmTransparencyDef"), nullptr);
    {
        // Some kinds apart from the rest (the entity's "All" value then is the toolkit's).
        KvLmEntityPtr e = m_entity.openObject(1);
        // Edges now have the other layer and faces the default one, while polylines, vertices and
        // text keep "Walls"; the layer dialog's rows below follow from this.
        e->setLayer(KvLmLayerDef(m_other), KvLm::kEdges);
        e->setLayer(KvLmLayerDef(), KvLm::kFaces);
        e->setLineWeight(KvLmLineWeightDef(0), KvLm::kEdges);
        e->setLinetypeScale(1.0, KvLm::kPolylines);
        e->setVisibility(KvLmVisibilityDef(false), KvLm::kText);
        KvLmColorDef byLayer;
        byLayer.setInheritedColor(KvLm::kByLayer);
        e->setColor(byLayer, KvLm::kFaces);
    }
    // The block above has ended and let go of the pointer opened for writing before the entity is
    // opened again for reading.
    KvLmEntityPtr e = m_entity.openObject(0);
    const QString allLayer = layerDefText(e->getLayer(KvLm::kAll));
    const QString allWeight = QString::number(e->getLineWeight(KvLm::kAll).getValue());
    const QString allScale = QString::number(e->getLinetypeScale(KvLm::kAll));
    // The packed form gives one number that can be compared before and after the dialogs.
    const uint64_t before = e->getLayer(KvLm::kAll).packed();

    KindDialog l = openDots(layer.control);
    EXPECT_EQ(l.title, QStringLiteral("Entity layers"));
    EXPECT_EQ(l.rows, (QStringList{"All:\t" + allLayer, "Polylines:\tWalls", "Edges:\tEdges layer",
                                   "Faces:\tDefault", "Vertices:\tWalls", "Text:\tWalls"}));
    EXPECT_EQ(l.buttons, QStringList{"Cancel"});

    KindDialog w = openDots(weight.control);
    EXPECT_EQ(w.title, QStringLiteral("Entity lineweight"));
    // Lineweight and linetype scale have rows for polylines and edges only besides "All". Edges
    // were set to 0 and polylines kept 25.
    EXPECT_EQ(w.rows, (QStringList{"All:\t" + allWeight, "Polylines:\t25", "Edges:\t0"}));

    KindDialog s = openDots(scale.control);
    EXPECT_EQ(s.title, QStringLiteral("Entity linetype scale"));
    // The other way round from the lineweights: polylines were set to 1 and edges kept 0.25.
    EXPECT_EQ(s.rows, (QStringList{"All:\t" + allScale, "Polylines:\t1", "Edges:\t0.25"}));

    KindDialog v = openDots(visible.control);
    EXPECT_EQ(v.title, QStringLiteral("Entity visibilities"));
    // The size is asserted first because back() on an empty list is not allowed.
    ASSERT_EQ(v.rows.size(), 6);
    EXPECT_EQ(v.rows.back(), QStringLiteral("Text:\tunchecked"));

    KindDialog c = openDots(color.control);
    EXPECT_EQ(c.title, QStringLiteral("Entity color"));
    EXPECT_EQ(c.rows.size(), 6);
    EXPECT_EQ(c.buttons, QStringList{"Cancel"});

    KindDialog t = openDots(transparency.control);
    EXPECT_EQ(t.title, QStringLiteral("Entity transparency"));
    EXPECT_EQ(t.rows.size(), 4);
    EXPECT_EQ(t.rows.front(), QStringLiteral("All:\t0.5"));

    // Six buttons were pressed, so each one ran exactly one dialog.
    EXPECT_EQ(m_prompts.dialogCount, 6);
    EXPECT_EQ(m_entity.openObject(0)->getLayer(KvLm::kAll).packed(), before)
        << "closing leaves the scene as it was";
    // A dialog left behind as a child of its control would stay until the row goes, and each press
    // would add another.
    for (KvLmUINonCOMPropertyControl* control :
         {layer.control, weight.control, scale.control, visible.control, color.control,
          transparency.control})
        EXPECT_TRUE(control->findChildren<QDialog*>().isEmpty()) << "each dialog is deleted";
}

TEST_F(SceneRowsTest, AnInsertsLayerRowShowsItsLayerAndItsButtonDoesNothing) {
    KvLmDatabasePtr db = m_db.openObject(1);
    // An insert refers to a block, so the block is created first and its id handed over.
    KvLmBlockId block = db->createBlock(u"Door");
    KvLmModelPtr model = db->createModel(u"Other").openObject(1);
    KvLmEntityId insert = model->appendInsert(u"Door", block);
    // An insert takes one layer for itself, with no kind to choose, unlike the entity in SetUp.
    insert.openObjectAsInsert(1)->setLayer(KvLmLayerDef(m_other));
    BuiltControl layer;
    layer.control = new KvLmUIPropertyLayerControl(insert, nullptr);
    EXPECT_EQ(cellText(layer.control), QStringLiteral("Edges layer"));
    // The result is ignored: openDots itself checks that the button exists, and the count below
    // shows that pressing it ran no dialog.
    openDots(layer.control);
    EXPECT_EQ(m_prompts.dialogCount, 0);
}

TEST_F(SceneRowsTest, AnErasedEntityGivesAnErrorNotACrash) {
    KvLmModelPtr model = m_db.openObject(1)->createModel(u"Temp").openObject(1);
    KvLmEntityId temp = model->appendEntity(u"Temp");
    // The id outlives the entity it names, which is the state a row can meet when its entity is
    // erased.
    model->removeEntity(temp);
    // The exception must come from the constructor, so no control exists afterwards and there is
    // nothing to delete.
    EXPECT_ANY_THROW(KvLmUIPropertyLinetypeScaleControl(temp, nullptr));
}

// Uses the same database setup and adds a way to read a control with all its sub-controls as plain
// text, so whole trees can be compared as string lists.
class MaterialRowsTest : public SceneRowsTest {
protected:
    /// The rows the control and its sub-controls make in a tree (which then owns them).
    static QStringList rowsOf(KvLmUINonCOMPropertyControl* control) {
        // The tree is local and takes the control, so callers can pass a new one without keeping
        // or deleting it. Only the texts outlive the call.
        QTreeWidget tree;
        tree.setColumnCount(2);
        // With no parent item the control's row stands at the top level, so its name has no indent
        // and sub-rows are indented by two spaces per level.
        KvLmUIPropertyControlRows::addControlRow(&tree, nullptr, control, true, nullptr);
        QStringList rows;
        for (const QString& line : KvPropsText::treeRows(&tree)) {
            // Cell 1 is the indented name and cell 3 the shown value, giving lines such as "
            // Diffuse factor=0.5". value() yields an empty string for a missing cell, so a short
            // line cannot crash the test.
            QStringList cells = line.split(QLatin1Char('\t'));
            rows << cells.value(1) + QLatin1Char('=') + cells.value(3);
        }
        return rows;
    }
};

TEST_F(MaterialRowsTest, DefaultAndInheritedMaterialsShowTheirWordOnly) {
    const struct {
        KvLmMaterialDef def;
        const char* text;
    } rows[] = {{KvLmMaterialDef(), "Default"},
                {KvLmMaterialDef::inherited(0), "By layer"},
                {KvLmMaterialDef::inherited(1), "By block"}};
    for (const auto& r : rows) {
        // Adds the expected word to any failure message, so it is clear which of the three
        // definitions failed.
        SCOPED_TRACE(r.text);
        auto* c = new KvLmUIPropertyMaterialControl(r.def, nullptr);
        // There is no material behind these definitions, so there is nothing to unfold.
        EXPECT_TRUE(c->subControls().empty());
        ASSERT_NE(c->cellText(), nullptr);
        EXPECT_EQ(c->cellText()->text(), QString::fromLatin1(r.text));
        // No tree takes over this control, so the test deletes it itself.
        KvLmUINonCOMPropertyControl::deleteWithSubControls(c);
    }
}

TEST_F(MaterialRowsTest, AMaterialUnfoldsIntoItsValuesMapsAndMappers) {
    KvLmDatabasePtr db = m_db.openObject(1);
    KvLmMaterialId id = db->createMaterial(u"Brick");
    {
        // The inner block closes the material before the control below opens it to read its
        // values.
        KvLmMaterialPtr m = id.openObject(1);
        KvLmMaterialColor diffuse;
        // With method 1 the diffuse colour shows its own factor and colour rows; with method 0, as
        // in the next test, it shows "Inherit" and no factor.
        diffuse.setMethod(1);
        diffuse.setFactor(0.5);
        diffuse.setColor(KvLmColorDef(200, 100, 50));
        m->setDiffuse(diffuse);
        KvLmMaterialMap map;
        // With this source type the file name is listed and no "Type" row appears, unlike the
        // raster map at the end.
        map.m_sourceType = -1;
        map.m_sourceFileName = KvString(u"brick.png");
        map.setBlendFactor(0.75);
        KvLmTextureMapper mapper;
        // Different values for the two directions show that the axes are not mixed up: 4 reads
        // "Mirror" on the X-axis and 1 reads "Tile" on the Y-axis.
        mapper.setUTiling(4);
        mapper.setVTiling(1);
        // The parts are filled from the inside out: the mapper is complete before the map takes
        // it, and the map before the material does.
        map.setMapper(mapper);
        m->setDiffuseMap(map);
        KvLmMaterialColor specular;
        m->setSpecular(specular);
        // A gloss of 0 still gets its row, whereas an opacity of 1 leaves none; the expected list
        // below holds "Specular gloss factor=0" but no opacity row.
        m->setSpecularGloss(0.0);
        m->setOpacity(1.0);
        KvLmMaterialMap opacity; // no source, blend 1.0, default mapper: no row
        m->setOpacityMap(opacity);
    }
    const QStringList rows =
        rowsOf(new KvLmUIPropertyMaterialControl(KvLmMaterialDef(id), nullptr));
    // The full list is compared, so an extra, missing or misplaced row fails too. The text of the
    // diffuse colour is copied from the actual row 3, so for that row only the caption and
    // position are checked.
    EXPECT_EQ(rows,
              (QStringList{"Material=", "  Material name=Brick", "  Diffuse factor=0.5",
                           "  Diffuse color=" + rows.value(3).section('=', 1),
                           "  Diffuse material map=", "    Source filename=brick.png",
                           "    Blend factor=0.75", "    Mapper=", "      X-axis tiling=Mirror",
                           "      Y-axis tiling=Tile", "      Transform=Identity ...",
                           "  Specular diffuse color=", "  Specular factor=1",
                           "  Specular gloss factor=0"}))
        << rows.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MaterialRowsTest, AnInheritedDiffuseShowsInheritAndMapperDefinitionsTheirChoices) {
    KvLmMaterialId id = m_db.openObject(1)->createMaterial(u"Plain");
    {
        KvLmMaterialPtr m = id.openObject(1);
        KvLmMaterialColor diffuse; // method 0
        // A factor is set on purpose although the method is 0: it must not appear among the rows.
        diffuse.setFactor(0.5);
        m->setDiffuse(diffuse);
        m->setOpacity(0.25);
    }
    const QStringList rows =
        rowsOf(new KvLmUIPropertyMaterialControl(KvLmMaterialDef(id), nullptr));
    EXPECT_TRUE(rows.contains(QStringLiteral("  Diffuse color=Inherit")));
    // The rows are joined so that the caption is found at any indent and with any value.
    EXPECT_FALSE(rows.join('|').contains(QStringLiteral("Diffuse factor")));
    // Below 1 the opacity has a row of its own, unlike in the previous test.
    EXPECT_TRUE(rows.contains(QStringLiteral("  Opacity percent=0.25")));

    const struct {
        int32_t autoTransform;
        const char* shown;
    } transforms[] = {{4, "Model"}, {2, "Object"}, {1, "None"}, {0, "None"}};
    // Both 0 and 1 read "None", while 2 and 4 have words of their own. Each pass starts from a new
    // definition, so nothing carries over from the one before.
    for (const auto& t : transforms) {
        KvLmMapperDef def;
        def.setAutoTransform(t.autoTransform);
        def.setProjection(KvLmMapperDef::kCylinder);
        const QStringList mr =
            rowsOf(new KvLmUIPropertyMapperControl(def, KvString(u"Mapper"), nullptr));
        // Comparing the full list also shows that a mapper definition has just these three
        // sub-rows.
        EXPECT_EQ(mr, (QStringList{"Mapper=", "  Auto transform=" + QString::fromLatin1(t.shown),
                                   "  Projection=Cylinder", "  Mapper=Identity ..."}));
    }
    KvLmMaterialMap raster;
    raster.m_sourceType = 1;
    KvLmRasterImageId image = m_db.openObject(1)->createRasterImage(u"photo");
    // The map refers to the image by its serial number, and the row must turn that into the
    // image's name, "photo".
    raster.m_rasterImageSerial = image.serial();
    // The blend factor and the mapper were left at their defaults, so neither gets a row; only the
    // type and the source are listed.
    EXPECT_EQ(rowsOf(new KvLmUIPropertyMaterialMapControl(raster, KvString(u"Map"), nullptr)),
              (QStringList{"Map=", "  Type=Raster", "  Source filename=photo"}));
}

} // namespace
