// The edit slots of the entity, insert, light and camera pages: what each row writes (the
// toolkit's write counters) and whether the view is repainted.
#include "EntityPagesFixture.h"

#include <QPushButton>

namespace {

using namespace KvBrowserItem;
using namespace KvLmGeometryType;

// Drives the pages through their widgets, by typing, ticking and choosing, then checks the stored
// values, the setter counts and the number of repaints. The tests make the panel editable, show an
// object and call resetSignals(), so that only the edits that follow are counted. Most of the
// expectations rest on one rule: a valid change costs one write and one repaint, while a value
// that is unchanged or refused costs neither. An object changed behind the panel's back must be
// shown again before its rows are used.
class EntityEditsTest : public EntityPagesFixture {};

TEST_F(EntityEditsTest, EntityRowsWriteOnlyChangedValidValues) {
    editable();
    showEntity(m_kindsEntity);
    resetSignals();
    // Lineweights are stored as bytes, so 300 is refused with a message instead of being cut down
    // to 44.
    applyRow("Lineweight", "300");
    ASSERT_EQ(m_prompts.messages.size(), 1u);
    EXPECT_EQ(m_prompts.messages[0].text.toStdString(),
              "A lineweight must be a whole number from 0 to 255.");
    // Text that is not a number is dropped, and the edit goes back to the stored 0.
    applyRow("Transparency", "abc");
    EXPECT_EQ(widget<QLineEdit>("Transparency")->text().toStdString(), "0");
    // The scale is already 1, so applying it is no change. The zero totals below cover all three
    // attempts.
    applyRow("Linetype scale", "1");
    EXPECT_EQ(KvLmWriteCounters::total(), 0);
    EXPECT_EQ(m_updates->count(), 0);
    applyRow("Lineweight", "13");
    applyRow("Transparency", "0.5");
    applyRow("Linetype scale", "2.5");
    EXPECT_EQ(writes(m_kindsEntity, "setLineWeight"), 1);
    EXPECT_EQ(writes(m_kindsEntity, "setTransparency"), 1);
    EXPECT_EQ(writes(m_kindsEntity, "setLinetypeScale"), 1);
    EXPECT_EQ(m_updates->count(), 3);
    KvLmEntityPtr e = m_kindsEntity.openObject(0);
    // Reading one value back for faces and another for text shows that the page's rows set the
    // parts of the entity, not just a single one.
    EXPECT_EQ(e->getLineWeight(KvLm::kFaces).getValue(), 13);
    EXPECT_EQ(e->getLinetypeScale(KvLm::kText), 2.5);
}

TEST_F(EntityEditsTest, EntityFlagsCodesAndNames) {
    editable();
    showEntity(m_kindsEntity);
    resetSignals();
    tick("Visibility", false);
    tick("Auto regen:", true);
    tick("Sectionable:", false);
    activateIndex("Target display mode:", 1);
    EXPECT_EQ(writes(m_kindsEntity, "setVisibility"), 1);
    EXPECT_EQ(writes(m_kindsEntity, "setAutoRegen"), 1);
    EXPECT_EQ(writes(m_kindsEntity, "setSectionable"), 1);
    EXPECT_EQ(m_kindsEntity.openObject(0)->getTargetDisplayMode(), 1);
    // Four edits, four repaints: three ticks or unticks and one combo choice.
    EXPECT_EQ(m_updates->count(), 4);
    // Layers by name: the first of two layers of one name, nothing for an unknown name.
    resetSignals();
    activateText("Layer", "Twin");
    EXPECT_EQ(m_kindsEntity.openObject(0)->getLayer(KvLm::kEdges).getLayer(), m_layerDup1);
    activateText("Layer", "Twin"); // the current name
    activateText("Layer", "No such layer");
    // Three choices but one write: the second "Twin" is already the layer's name, and the third
    // name matches no layer.
    EXPECT_EQ(writes(m_kindsEntity, "setLayer"), 1);
    EXPECT_EQ(m_updates->count(), 1);
    activateText("Layer", QString::fromUtf8("Dächer ✓"));
    EXPECT_EQ(m_kindsEntity.openObject(0)->getLayer().getLayer(), m_layerUmlaut);
    // Linetypes by name (the row itself is read only; its dialog calls the slot): inherited,
    // predefined and named.
    auto linetype = [&](const char* name) {
        // invokeMethod returns false when the panel has no slot of this name and signature, so
        // renaming the slot fails here at run time, not at compile time.
        ASSERT_TRUE(QMetaObject::invokeMethod(m_panel.get(), "entityLinetype",
                                              Q_ARG(QString, QString::fromUtf8(name))));
    };
    linetype("ByBlock");
    EXPECT_EQ(m_kindsEntity.openObject(0)->getLinetype(),
              KvLmLinetypeDef::inherited(KvLm::kByBlock));
    linetype("LongDash");
    // A predefined linetype is stored by its number, here 6, whereas "Border" below is stored as
    // the id of a database linetype.
    EXPECT_EQ(m_kindsEntity.openObject(0)->getLinetype(), KvLmLinetypeDef::predefined(6));
    linetype("Border");
    EXPECT_EQ(m_kindsEntity.openObject(0)->getLinetype(), KvLmLinetypeDef(m_linetype));
    // The slot was called directly, so the page is shown again to have the row built from the
    // stored linetype.
    showEntity(m_kindsEntity);
    EXPECT_EQ(row("Linetype:"), "Linetype:\tedit\tBorder\tro\t-");
    activateText("Material:", "Steel");
    EXPECT_EQ(m_kindsEntity.openObject(0)->getMaterial(), KvLmMaterialDef(m_material));
    activateText("TextStyle:", "Notes");
    EXPECT_EQ(m_kindsEntity.openObject(0)->getTextStyle(), KvLmTextStyleDef(m_textStyle));
    // Selectability repaints after its write.
    resetSignals();
    activateText("Selectability:", "Faces");
    EXPECT_EQ(writes(m_kindsEntity, "setSelectability"), 1);
    EXPECT_EQ(m_updates->count(), 1);
    EXPECT_TRUE(m_kindsEntity.openObject(0)->getSelectability().getFaces());
}

TEST_F(EntityEditsTest, SubEntityPageWritesThroughTheSubEntity) {
    editable();
    showGeometry(kind(kSubEntity));
    resetSignals();
    // The colour row works on the sub-entity shown, not on an entity id.
    pickColor("Color", KvLmColorDef(1, 2, 3));
    EXPECT_EQ(writes(kind(kSubEntity), "setColor"), 1);
    EXPECT_EQ(kind(kSubEntity).openAsSubEntity(0)->getColor(), KvLmColorDef(1, 2, 3));
    // The entity-or-sub-entity slots open the sub-entity for write.
    activateText("Selectability:", "Edges");
    EXPECT_EQ(writes(kind(kSubEntity), "setSelectability"), 1);
    tick("Shadows behavior/Cast shadows:", false);
    // Both start as the opposite of what is expected below, so the checks pass only if
    // getShadows() really fills them in. Unticking one flag must keep the other.
    bool cast = true, receive = false;
    kind(kSubEntity).openAsSubEntity(0)->getShadows(cast, receive);
    EXPECT_FALSE(cast);
    EXPECT_TRUE(receive);
    EXPECT_EQ(m_updates->count(), 3);
    // The parent entity must stay untouched; a write landing there would mean the page had opened
    // the wrong object.
    EXPECT_EQ(writes(m_kindsEntity, "setColor"), 0);
}

TEST_F(EntityEditsTest, PanelWideShellDisplaySettings) {
    editable();
    showEntity(m_kindsEntity);
    resetSignals();
    applyRow("Shell normals visibility/Shell normals length:", "0.75");
    applyRow("Shell sharp edges visibility/Shell sharp edges lineweight:", "300");
    ASSERT_EQ(m_prompts.messages.size(), 1u);
    applyRow("Shell sharp edges visibility/Shell sharp edges lineweight:", "9");
    // Read from the panel and not from an entity, because these rows store no value in the
    // database object shown. The 9 also shows that the refused 300 did not block the next edit.
    EXPECT_EQ(m_panel->entityNormalsLength(), 0.75);
    EXPECT_EQ(m_panel->entitySharpEdgesLineweight(), 9);
    // The settings are the panel's: the next entity shows them.
    showEntity(m_walls[0]);
    EXPECT_EQ(widget<QLineEdit>("Shell normals visibility/Shell normals length:")->text(), "0.75");
    EXPECT_EQ(
        widget<QLineEdit>("Shell sharp edges visibility/Shell sharp edges lineweight:")->text(),
        "9");
}

TEST_F(EntityEditsTest, InsertRows) {
    editable();
    {
        // The block ends the write access before the page reads the insert.
        KvLmInsertPtr ins = m_insert.openObjectAsInsert(1);
        ins->setLayer(KvLmLayerDef(m_layerA), KvLm::kAll);
        ins->setLinetype(KvLmLinetypeDef::inherited(KvLm::kByLayer), KvLm::kAll);
    }
    showEntity(m_insert);
    // An inherited linetype leaves the combo empty and dimmed and has no parameters row, while the
    // layer set directly shows its name and has one.
    EXPECT_EQ(row("Secondary properties/Linetype:"), "Linetype:\tcombo\t\trw\tdimmed");
    EXPECT_EQ(item("Secondary properties/Linetype parameters"), nullptr);
    EXPECT_NE(item("Secondary properties/Layer parameters"), nullptr);
    EXPECT_EQ(widget<QComboBox>("Secondary properties/Layer:")->currentText(), "Walls");
    resetSignals();
    // Three edits that must not write: the current layer, the scale already stored and a
    // lineweight above 255.
    activateText("Secondary properties/Layer:", "Walls");
    applyRow("Scale factor/X scale:", "1");
    applyRow("Secondary properties/Lineweight:", "300");
    EXPECT_EQ(KvLmWriteCounters::total(), 0);
    EXPECT_EQ(m_updates->count(), 0);
    applyRow("Position/X:", "4");
    // The coordinates of a point share one apply button, so the last argument picks the edit: 0 is
    // X, 1 is Y, 2 is Z.
    applyRow("Scale factor/Y scale:", "2", 1);
    applyRow("Rotation:", "0.5");
    activateText("Secondary properties/Layer:", "Twin");
    tick("Secondary properties/Visibility:", false);
    KvLmInsertPtr ins = m_insert.openObjectAsInsert(0);
    // Only X was typed. Y and Z must come back as they were, since the row writes the whole point.
    EXPECT_EQ(ins->getPosition(), KvGePoint3d(4, 0, 0));
    EXPECT_EQ(ins->getNormal(), KvGeVector3d(0, 0, 1));
    EXPECT_EQ(ins->getScaleFactors().sy, 2.0);
    EXPECT_EQ(ins->getRotation(), 0.5);
    EXPECT_EQ(ins->getLayer().getLayer(), m_layerDup1);
    EXPECT_EQ(writes(m_insert, "setNormal"), 0);
    // One repaint each for position, scale, rotation, layer and visibility; the three attempts
    // above add none.
    EXPECT_EQ(m_updates->count(), 5);
}

TEST_F(EntityEditsTest, LightShadowMapSizesAndPairedValues) {
    struct Size {
        uint16_t stored;
        const char* shown;
    };
    // The combo offers fixed sizes, so other stored values are shown as one of them: 63 is raised
    // to 64, 300 shows as 256 and 5000 is held at 4096.
    for (const Size& s : {Size{63, "64"}, Size{64, "64"}, Size{300, "256"}, Size{4096, "4096"},
                          Size{5000, "4096"}}) {
        // The parameters are read, changed and written back as one value, so the fields not
        // touched here keep what they had.
        KvLmShadowParameters p = m_light.openObjectAsLight(0)->getShadowParameters();
        p.m_mapSize = s.stored;
        p.m_softness = 5;
        m_light.openObjectAsLight(1)->setShadowParameters(p);
        showEntity(m_light);
        EXPECT_EQ(widget<QComboBox>("Light shadow parameters/Shadow map size:")->currentText(),
                  s.shown)
            << s.stored;
        EXPECT_EQ(widget<QComboBox>("Light shadow parameters/Shadow map softness:")->currentText(),
                  "7x7");
    }
    editable();
    KvLmShadowParameters p = m_light.openObjectAsLight(0)->getShadowParameters();
    p.m_mapSize = 300;
    m_light.openObjectAsLight(1)->setShadowParameters(p);
    showEntity(m_light);
    resetSignals();
    // The row already shows 256 for the stored 300, yet choosing 256 must write, because the
    // comparison is with the stored value and not the shown one. The second choice finds 256
    // stored, which leaves the count at one.
    activateIndex("Light shadow parameters/Shadow map size:", 2);
    EXPECT_EQ(m_light.openObjectAsLight(0)->getShadowParameters().m_mapSize, 256);
    activateIndex("Light shadow parameters/Shadow map size:", 2);
    EXPECT_EQ(writes(m_light, "setShadowParameters"), 1);
    // Paired values keep their partner.
    const double falloff = m_light.openObjectAsLight(0)->getFalloff();
    applyRow("Hotspot angle:", "0.5");
    EXPECT_EQ(m_light.openObjectAsLight(0)->getFalloff(), falloff);
    EXPECT_EQ(m_light.openObjectAsLight(0)->getHotspot(), 0.5);
    applyRow("Light attenuation/Start limit:", "2");
    // Start and end limit are stored together. Setting the start to 2 keeps the end at 10, and
    // setting the end to 20 then keeps the start at 2.
    EXPECT_EQ(m_light.openObjectAsLight(0)->getAttenuation().m_endLimit, 10.0);
    applyRow("Light attenuation/End limit:", "20");
    EXPECT_EQ(m_light.openObjectAsLight(0)->getAttenuation().m_startLimit, 2.0);
    // The kind is written without comparing.
    resetSignals();
    activateText("Type:", "PointLight");
    EXPECT_EQ(writes(m_light, "setLightType"), 1);
    EXPECT_EQ(m_updates->count(), 1);
    // Edit 2 is Z. A change of 1e-12 is within the tolerance and counts as no change.
    applyRow("Position/Z:", "1e-12", 2);
    EXPECT_EQ(writes(m_light, "setPosition"), 0);
}

TEST_F(EntityEditsTest, CameraRowsAndAssignment) {
    editable();
    showEntity(m_camera);
    EXPECT_EQ(widget<QPushButton>("Assigment:")->text(), "No active view");
    // The button's text depends on the active view, so the camera is shown again once the panel
    // has one.
    m_panel->setActiveView(&makeView());
    showEntity(m_camera);
    // The assignment checks below compare against m_viewId, so the test stops here if another view
    // is active.
    ASSERT_EQ(m_view->activeViewId(), m_viewId);
    EXPECT_EQ(widget<QPushButton>("Assigment:")->text(), "Unassign active view");
    // Position within the tolerance writes nothing; the direction goes through setView.
    resetSignals();
    applyRow("Position/X:", "1e-12");
    EXPECT_EQ(KvLmWriteCounters::total(), 0);
    applyRow("Direction/X:", "1");
    // Opened once and read after several later edits, so cam has to reflect the live object and
    // not a copy taken at this point.
    KvLmCameraPtr cam = m_camera.openObjectAsCamera(0);
    // The typed X replaces only that component and the result is not normalized: (0, 0, -1)
    // becomes (1, 0, -1). The target moves along, to the position plus this direction.
    EXPECT_EQ(cam->getDirection(), KvGeVector3d(1, 0, -1));
    EXPECT_EQ(cam->getTarget(), cam->getPosition() + KvGeVector3d(1, 0, -1));
    // The fraction is cut off, not rounded: 12.9 is stored as 12. The -1 below is refused with a
    // message and leaves 12 in place.
    applyRow("Glyph size:", "12.9");
    EXPECT_EQ(cam->getGlyphSize(), 12u);
    applyRow("Glyph size:", "-1");
    EXPECT_EQ(cam->getGlyphSize(), 12u);
    EXPECT_EQ(m_prompts.messages.size(), 1u);
    applyRow("Field width:", "abc");
    EXPECT_EQ(cam->getFieldWidth(), 1.0);
    // Width and height are a pair too: a new height of 2 must keep the width of 1.
    applyRow("Field height:", "2");
    EXPECT_EQ(cam->getFieldWidth(), 1.0);
    EXPECT_EQ(cam->getFieldHeight(), 2.0);
    // Assignment: unassigning repaints and the button says what its next click does.
    resetSignals();
    // The pointer is used again after each click, so a click must change the button's text in
    // place and not rebuild the page.
    QPushButton* assign = widget<QPushButton>("Assigment:");
    assign->click();
    EXPECT_TRUE(m_viewId.openObject(0)->getAssignedCamera().isNull());
    EXPECT_EQ(assign->text(), "Assign active view");
    EXPECT_EQ(m_updates->count(), 1);
    // Another camera takes the view from this one.
    assign->click();
    const KvLmEntityId other = m_model.openObject(1)->appendCamera(u"Other");
    showEntity(other);
    EXPECT_EQ(widget<QPushButton>("Assigment:")->text(), "Assign active view");
    widget<QPushButton>("Assigment:")->click();
    EXPECT_EQ(m_viewId.openObject(0)->getAssignedCamera(), other);
    // Taking over the view must update three links: the view's camera, the new camera's view and
    // the old camera's view, which becomes null.
    EXPECT_TRUE(m_camera.openObjectAsCamera(0)->getAssignedView().isNull());
    EXPECT_EQ(other.openObjectAsCamera(0)->getAssignedView(), m_viewId);
    EXPECT_EQ(widget<QPushButton>("Assigment:")->text(), "Unassign active view");
    // The panel was given a plain pointer to the view, so it is made to let go of it before the
    // test ends.
    m_panel->setActiveView(nullptr);
}

} // namespace
