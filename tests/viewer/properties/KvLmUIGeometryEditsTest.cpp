// The edit slots of the geometry pages, one table per family: what a row's apply, tick or
// choice writes (the toolkit's write counters) and whether the view is repainted.
#include "EntityPagesFixture.h"

#include <QDialog>
#include <QGroupBox>
#include <QPointer>
#include <QSlider>

namespace {

using namespace KvBrowserItem;
using namespace KvLmGeometryType;

class GeometryEditsTest : public EntityPagesFixture {
protected:
    struct ApplyCase {
        int32_t kind;
        const char* path;
        const char* text;
        int edit;
        const char* setter;
        bool writes;
        /// The text the row shows afterwards (null: what was typed).
        const char* shownAfter = nullptr;
    };
    /// Applies each case on a freshly built page of its kind.
    void runApplyCases(const std::vector<ApplyCase>& cases) {
        editable();
        for (const ApplyCase& c : cases) {
            const std::string what = std::string(c.path) + " <- " + c.text;
            showGeometry(kind(c.kind));
            resetSignals();
            m_prompts.messages.clear();
            applyRow(QString::fromUtf8(c.path), QString::fromUtf8(c.text), c.edit);
            EXPECT_EQ(writes(kind(c.kind), c.setter), c.writes ? 1 : 0) << what;
            EXPECT_EQ(m_updates->count(), c.writes ? 1 : 0) << what;
            KvLmQPushButton* button = applyButtonOf(QString::fromUtf8(c.path));
            ASSERT_NE(button, nullptr) << what;
            auto* line = qobject_cast<QLineEdit*>(button->widget(c.edit));
            EXPECT_EQ(line->text().toStdString(), c.shownAfter ? c.shownAfter : c.text) << what;
        }
    }
};

TEST_F(GeometryEditsTest, CurveRowsWriteOnlyChangedParsedValues) {
    runApplyCases({
        // An untouched rounded row writes nothing (the radius is 1.23456789, shown 1.23457).
        {kCircle, "Radius:", "1.23457", 0, "setRadius", false},
        // Text that is no number writes nothing and the stored value is shown again.
        {kCircle, "Radius:", "abc", 0, "setRadius", false, "1.23457"},
        {kCircle, "Radius:", "12abc", 0, "setRadius", false, "1.23457"},
        {kCircle, "Radius:", "2", 0, "setRadius", true},
        // Points compare within the global tolerance, vectors exactly.
        {kCircle, "Center/X:", "1e-12", 0, "setCenter", false},
        {kCircle, "Center/X:", "0.5", 0, "setCenter", true},
        {kCircle, "Misc/Normal/Z:", "1.0000000001", 2, "setNormal", true},
        {kCircle, "Misc/Thickness:", "0.25", 0, "setThickness", true},
        {kCircularArc, "Middle/Y:", "0.8", 1, "setMiddle", true},
        {kCircleWedge, "End/X:", "0.1", 0, "setEnd", true},
        {kEllipse, "Major point/X:", "3", 0, "setMajorPoint", true},
        {kEllipticArc, "End:", "1.5", 0, "setEndParam", false},
        {kEllipticArc, "Start:", "0.25", 0, "setStartParam", true},
        {kPolyline, "Misc/Thickness:", "1", 0, "setThickness", true},
        {kNurbs, "Start:", "0.1", 0, "setInterval", true},
        // A NURBS degree goes to the toolkit with the whole curve, which keeps the curve when the
        // knots do not fit the degree; no number or degree 0 never gets there.
        {kNurbs, "Degree:", "2", 0, "setNurbs", false, "3"},
        {kNurbs, "Degree:", "abc", 0, "setNurbs", false, "3"},
        {kNurbs, "Degree:", "0", 0, "setNurbs", false, "3"},
    });
}

TEST_F(GeometryEditsTest, NurbsDegreeRewritesTheWholeCurveOrSaysWhyNot) {
    editable();
    // Eight knots over four points fit degree 3 only: the toolkit keeps the curve for degree 2,
    // the panel says why and shows the stored degree again.
    showGeometry(kind(kNurbs));
    resetSignals();
    m_prompts.messages.clear();
    applyRow("Degree:", "2");
    ASSERT_EQ(m_prompts.messages.size(), 1u);
    EXPECT_EQ(m_prompts.messages[0].text.toStdString(),
              "The degree 2 does not fit the curve's points and knots.");
    EXPECT_EQ(kind(kNurbs).openAsNurbs()->getDegree(), 3);
    EXPECT_EQ(widget<QLineEdit>("Degree:")->text().toStdString(), "3");
    EXPECT_EQ(KvLmWriteCounters::total(), 0);
}

TEST_F(GeometryEditsTest, LineweightsAreBytesAndOutOfRangeIsRefused) {
    editable();
    showGeometry(kind(kCircle));
    resetSignals();
    applyRow("Common properties/Lineweight:", "300");
    EXPECT_EQ(writes(kind(kCircle), "setLineWeight"), 0);
    ASSERT_EQ(m_prompts.messages.size(), 1u);
    EXPECT_EQ(m_prompts.messages[0].text, "A lineweight must be a whole number from 0 to 255.");
    EXPECT_EQ(widget<QLineEdit>("Common properties/Lineweight:")->text(), "0");
    applyRow("Common properties/Lineweight:", "255");
    EXPECT_EQ(writes(kind(kCircle), "setLineWeight"), 1);
    EXPECT_EQ(kind(kCircle).openAsCircle()->getLineWeight().getValue(), 255);
    // Transparency "abc" writes nothing.
    applyRow("Common properties/Transparency:", "abc");
    EXPECT_EQ(writes(kind(kCircle), "setTransparency"), 0);
}

TEST_F(GeometryEditsTest, CommonSectionFlagsCodesAndNames) {
    editable();
    showGeometry(kind(kSphere));
    resetSignals();
    tick("Common properties/Visibility:", false);
    EXPECT_EQ(writes(kind(kSphere), "setVisibility"), 1);
    activateIndex("Common properties/Target display mode:", 2);
    EXPECT_EQ(kind(kSphere).openAsSphere()->getTargetDisplayMode(), 2);
    // The non-ASCII layer name shows and matches unchanged.
    activateText("Common properties/Layer:", QString::fromUtf8("Dächer ✓"));
    EXPECT_EQ(kind(kSphere).openAsSphere()->getLayer().getLayer(), m_layerUmlaut);
    showGeometry(kind(kSphere));
    EXPECT_EQ(widget<QComboBox>("Common properties/Layer:")->currentText(),
              QString::fromUtf8("Dächer ✓"));
    activateText("Common properties/Linetype:", "Dash2Dot");
    EXPECT_EQ(kind(kSphere).openAsSphere()->getLinetype(), KvLmLinetypeDef::predefined(4));
    activateText("Common properties/Linetype:", "Border");
    EXPECT_EQ(kind(kSphere).openAsSphere()->getLinetype(), KvLmLinetypeDef(m_linetype));
    EXPECT_EQ(m_updates->count(), 5);
}

TEST_F(GeometryEditsTest, SolidRowsAndPairedSetters) {
    runApplyCases({
        {kSphere, "Radius:", "2", 0, "setRadius", false},
        {kSphere, "Radius:", "2.0", 0, "setRadius", false},
        {kSphere, "Radius:", "3", 0, "setRadius", true},
        {kSphere, "Center/X:", "1e-12", 0, "setCenter", false},
        {kSphere, "Axis/X:", "1", 0, "setBasis", true},
        {kSphere, "Prime meridian/Y:", "1", 1, "setBasis", true},
        {kBox, "Length:", "1.5", 0, "setLength", false},
        {kBox, "Width:", "4", 0, "setWidth", true},
        {kBox, "Height:", "-1", 0, "setHeight", true},
        {kBox, "Base normal/X:", "1", 0, "setBaseNormal", true},
        {kBox, "Center point/Z:", "2", 2, "setCenter", true},
        // Facet resolution: a change of 1e-11 is ignored, one of 1e-9 written.
        {kBrep, "Facet res:", "0.01000000001", 0, "setFacetResolution", false},
        {kBrep, "Facet res:", "0.010000001", 0, "setFacetResolution", true},
    });
    // Each write of the pair kept the partner value: the axis from its own row, the meridian
    // from its own.
    KvGeVector3d axis, meridian;
    kind(kSphere).openAsSphere()->getBasis(axis, meridian);
    EXPECT_EQ(axis, KvGeVector3d(1, 0, 1));
    EXPECT_EQ(meridian, KvGeVector3d(1, 1, 0));
}

TEST_F(GeometryEditsTest, CylinderCapsAndBrepCaching) {
    editable();
    showGeometry(kind(kCylinder));
    EXPECT_EQ(widget<QComboBox>("Caps:")->currentText(), "First");
    resetSignals();
    activateIndex("Caps:", 1);
    EXPECT_EQ(writes(kind(kCylinder), "setCaps"), 0);
    EXPECT_EQ(m_updates->count(), 0);
    activateIndex("Caps:", 3);
    EXPECT_EQ(writes(kind(kCylinder), "setCaps"), 1);

    showGeometry(kind(kBrep));
    auto* stat = widget<QPushButton>("Show cache statistic");
    ASSERT_NE(stat, nullptr);
    EXPECT_FALSE(stat->isEnabled());
    tick("Enable caching:", true);
    EXPECT_TRUE(kind(kBrep).openAsBrep()->getCaching());
    // The statistic button follows the flag at once.
    EXPECT_TRUE(stat->isEnabled());
    m_prompts.messages.clear();
    stat->click();
    ASSERT_EQ(m_prompts.messages.size(), 1u);
    EXPECT_EQ(m_prompts.messages[0].title, "Brep cache statistic");
    EXPECT_EQ(m_prompts.messages[0].text, "Brep is empty!");
    tick("Enable caching:", false);
    EXPECT_FALSE(stat->isEnabled());
    ASSERT_TRUE(QMetaObject::invokeMethod(m_panel.get(), "brepShowStatistic"));
    ASSERT_EQ(m_prompts.messages.size(), 2u);
    EXPECT_EQ(m_prompts.messages[1].text, "Brep has no cache");
    // Read-only: a brep without caching has no statistic row.
    m_panel->setReadOnlyForTest(true);
    showGeometry(kind(kBrep));
    EXPECT_EQ(item("Show cache statistic"), nullptr);
}

TEST_F(GeometryEditsTest, GridRowsCountsAndTheMinorGroupWrittenWhole) {
    runApplyCases({
        {kGrid, "First count:", "12abc", 0, "setFirstCount", false, "10"},
        {kGrid, "First count:", "12", 0, "setFirstCount", true},
        {kGrid, "Second count:", "8", 0, "setSecondCount", false},
        {kGrid, "Minor grid parameters/X divide:", "4", 0, "setMinor", true},
        {kGrid, "Misc/Crosses size:", "200", 0, "setCrossSize", false, "0"},
        {kGrid, "Misc/Crosses size:", "-128", 0, "setCrossSize", true},
        {kGrid, "Misc/Crosses size:", "127", 0, "setCrossSize", true},
        {kGrid, "Misc/Min area of cell:", "0.5", 0, "setMinCellArea", true},
        {kGrid, "Origin/Y:", "3", 1, "setOrigin", true},
        {kInfiniteLine, "Second point/X:", "1", 0, "setSecondPoint", false},
        {kInfiniteLine, "Second point/X:", "2", 0, "setSecondPoint", true},
    });
    editable();
    {
        KvLmGridDataPtr g = kind(kGrid).openAsGrid();
        g->setCrossSize(uint8_t(int8_t(-5)));
        g->setMinor(false, KvLmColorDef(1, 2, 3), 6, 7);
    }
    showGeometry(kind(kGrid));
    EXPECT_EQ(widget<QLineEdit>("Misc/Crosses size:")->text(), "-5");
    // The minor group is written whole, with the values the item holds at that moment.
    kind(kGrid).openAsGrid()->setMinor(false, KvLmColorDef(1, 2, 3), 6, 9);
    resetSignals();
    tick("Minor grid parameters/Is enabled:", true);
    bool on = false;
    KvLmColorDef color;
    int32_t xd = 0, yd = 0;
    kind(kGrid).openAsGrid()->getMinor(on, color, xd, yd);
    EXPECT_TRUE(on);
    EXPECT_EQ(color, KvLmColorDef(1, 2, 3));
    EXPECT_EQ(xd, 6);
    EXPECT_EQ(yd, 9);
    EXPECT_EQ(writes(kind(kGrid), "setMinor"), 1);
    activateIndex("Type:", 0);
    EXPECT_EQ(writes(kind(kGrid), "setGridType"), 0);
    activateIndex("Type:", 1);
    EXPECT_EQ(writes(kind(kGrid), "setGridType"), 1);
    EXPECT_EQ(m_updates->count(), 2);
}

TEST_F(GeometryEditsTest, TextRowsStyleAndCombos) {
    runApplyCases({
        {kText, "Text:", "Hello", 0, "setString", false},
        {kText, "Text:", "hello", 0, "setString", true},
        {kText, "Rotation:", "0.5", 0, "setRotation", true},
        {kText, "Text size:", "2.5", 0, "setSize", false},
        {kText, "Width factor:", "1.0", 0, "setWidthFactor", false},
        {kText, "Width factor:", "abc", 0, "setWidthFactor", false, "1"},
        {kText, "Normal/X:", "1", 0, "setNormal", true},
    });
    editable();
    struct Code {
        int mode;
        const char* text;
    };
    for (const Code& c : {Code{0, "Left"}, Code{5, "Fit"}, Code{14, "BottomRight"}, Code{15, ""}}) {
        kind(kText).openAsText()->setAlignmentMode(c.mode);
        showGeometry(kind(kText));
        EXPECT_EQ(widget<QComboBox>("Alignment mode:")->currentText(), c.text) << c.mode;
    }
    for (const Code& c : {Code{0, "Inherit"}, Code{2, "Off"}, Code{3, ""}}) {
        kind(kText).openAsText()->setUnderlined(c.mode);
        showGeometry(kind(kText));
        EXPECT_EQ(widget<QComboBox>("Underlined:")->currentText(), c.text) << c.mode;
    }
    resetSignals();
    tick("Non rotatable:", true);
    EXPECT_EQ(writes(kind(kText), "setNonRotatable"), 1);
    activateIndex("Striked:", 1);
    EXPECT_EQ(kind(kText).openAsText()->getStriked(), 1);
    // Text style by name: the same name and an unknown name write nothing.
    resetSignals();
    activateText("TextStyle:", "Notes");
    activateText("TextStyle:", "No such style");
    EXPECT_EQ(writes(kind(kText), "setTextStyleDef"), 0);
    EXPECT_EQ(m_updates->count(), 0);
    activateText("TextStyle:", "Standard");
    EXPECT_EQ(writes(kind(kText), "setTextStyleDef"), 1);
    activateText("TextStyle:", "");
    EXPECT_EQ(kind(kText).openAsText()->getTextStyleDef(), KvLmTextStyleDef());
    EXPECT_EQ(m_updates->count(), 2);
    showGeometry(kind(kText));
    EXPECT_EQ(row("TextStyle:"), "TextStyle:\tcombo\t\trw\tdimmed");
}

TEST_F(GeometryEditsTest, RasterBytesAreUnsignedAndOrientationKeepsTheRest) {
    editable();
    kind(KvLmGeometryType::kRasterImage).openAsRasterImage()->setBrightness(200);
    runApplyCases({
        {KvLmGeometryType::kRasterImage, "Misc/Brightness:", "200", 0, "setBrightness", false},
        {KvLmGeometryType::kRasterImage, "Misc/Brightness:", "201", 0, "setBrightness", true},
        {KvLmGeometryType::kRasterImage, "Misc/Contrast:", "300", 0, "setContrast", false, "50"},
        {KvLmGeometryType::kRasterImage, "Misc/Fade:", "-1", 0, "setFade", false, "0"},
        {KvLmGeometryType::kRasterImage, "Misc/Fade:", "255", 0, "setFade", true},
        {KvLmGeometryType::kRasterImage, "Height direction/Z:", "1", 2, "setOrientation", true},
    });
    KvGePoint3d o;
    KvGeVector3d u, v;
    kind(KvLmGeometryType::kRasterImage).openAsRasterImage()->getOrientation(o, u, v);
    EXPECT_EQ(u, KvGeVector3d(4, 0, 0));
    EXPECT_EQ(v, KvGeVector3d(0, 3, 1));
    showGeometry(kind(KvLmGeometryType::kRasterImage));
    EXPECT_EQ(widget<QLineEdit>("Misc/Brightness:")->text(), "201");
    resetSignals();
    tick("Misc/Clip inverted:", true);
    EXPECT_EQ(writes(kind(KvLmGeometryType::kRasterImage), "setClipInverted"), 1);
    EXPECT_EQ(m_updates->count(), 1);
}

TEST_F(GeometryEditsTest, PointCloudAndProgressiveMesh) {
    runApplyCases({
        {kPointCloud, "Point size:", "4.5", 0, "setPointSize", false, "1"},
        {kPointCloud, "Point size:", "4", 0, "setPointSize", true},
        {kRcsPointCloud, "Point size:", "3", 0, "setPointSize", true},
        {kProgressiveMesh, "Min pixels threshold:", "12.9", 0, "setPixelThreshold", true},
        {kProgressiveMesh, "Max pixels threshold:", "0.00000000001", 0, "setPixelThreshold", false},
        {kProgressiveMesh, "Max pixels threshold:", "-3", 0, "setPixelThreshold", false, "0"},
    });
    double lo = 0.0, hi = 0.0;
    kind(kProgressiveMesh).openAsProgressiveMesh()->getPixelThreshold(lo, hi);
    EXPECT_EQ(lo, 12.0);
    // The spatial-tree flag repaints too.
    editable();
    showGeometry(kind(kPointCloud));
    resetSignals();
    tick("Use spatial tree for selection:", true);
    EXPECT_EQ(writes(kind(kPointCloud), "setSpatialTreeFlag"), 1);
    EXPECT_EQ(m_updates->count(), 1);
    // "Custom" is written even when it is the mode already.
    showGeometry(kind(kProgressiveMesh));
    resetSignals();
    activateText("Automatical LOD select:", "Custom");
    activateText("Automatical LOD select:", "Custom");
    EXPECT_EQ(writes(kind(kProgressiveMesh), "setAutoLODMode"), 2);
    EXPECT_EQ(kind(kProgressiveMesh).openAsProgressiveMesh()->getAutoLODMode(), 3);
}

TEST_F(GeometryEditsTest, LevelOfDetailSliderRunsZeroToNAndStopsAtARebuild) {
    showGeometry(kind(kProgressiveMesh));
    auto* slider = widget<QSlider>("LOD:");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 5);
    EXPECT_EQ(slider->value(), 5);
    // Both ends are levels of the mesh; the count edits follow the level.
    resetSignals();
    slider->setValue(0);
    emit slider->sliderReleased();
    EXPECT_EQ(kind(kProgressiveMesh).openAsProgressiveMesh()->getLOD(), 0u);
    EXPECT_EQ(widget<QLineEdit>("Number of vertices:")->text(), "0");
    slider->setValue(5);
    emit slider->sliderReleased();
    EXPECT_EQ(widget<QLineEdit>("Number of vertices:")->text(), "6");
    EXPECT_EQ(widget<QLineEdit>("Number of faces:")->text(), "2");
    EXPECT_EQ(m_updates->count(), 2);
    // Releasing on the current level writes nothing; moving by keyboard writes nothing.
    emit slider->sliderReleased();
    slider->setValue(3);
    EXPECT_EQ(writes(kind(kProgressiveMesh), "setLOD"), 2);
    // A rebuild that begins stops the slot writing into the old page's edits: they go with
    // the old tree, and the panel's pointers to them become null rather than dangle.
    QPointer<QSlider> old = slider;
    QSize size;
    m_panel->beginUpdate(size);
    EXPECT_FALSE(m_panel->pmCountEditsValid());
    EXPECT_EQ(m_panel->pmFaceCountEdit(), nullptr);
    EXPECT_TRUE(old.isNull());
    ASSERT_TRUE(QMetaObject::invokeMethod(m_panel.get(), "pmSetLOD"));
    EXPECT_EQ(writes(kind(kProgressiveMesh), "setLOD"), 2);
    m_panel->endUpdate(size);
    // Rows 7 to 9 stay editable in the read-only panel; the mode comes back after the page.
    showGeometry(kind(kProgressiveMesh));
    EXPECT_TRUE(m_panel->readOnly());
    EXPECT_EQ(row("Automatical LOD select:"), "Automatical LOD select:\tcombo\tNone\trw\t-");
    EXPECT_EQ(row("Min pixels threshold:"), "Min pixels threshold:\tedit\t0\trw\t-");
    EXPECT_EQ(row("Ignore face normals:"), "Ignore face normals:\tcheck\tunchecked\tro\t-");
}

TEST_F(GeometryEditsTest, ColouredShapeCountsRunsAndListsLoadOnClick) {
    showGeometry(kind(kColoredShape));
    EXPECT_EQ(widget<QLineEdit>("Number of faces:")->text(), "2");
    EXPECT_TRUE(m_panel->itemLists().points.empty());
    clickLoader("Faces");
    EXPECT_EQ(m_panel->subGeometryIndices().size(), 8u);
    EXPECT_EQ(m_panel->itemLists().points.size(), 4u);
    clickLoader("Points colors");
    ASSERT_EQ(m_panel->itemLists().vertexColors.size(), 4u);
    EXPECT_EQ(m_panel->itemLists().vertexColors[3], KvLmRGBColorDef(9, 9, 9));
    // A point cloud without normals offers one zero normal per point.
    editable();
    showGeometry(kind(kPointCloud));
    clickLoader("Points normals");
    EXPECT_EQ(m_panel->itemLists().vectors.size(), 3u);
    clickLoader("Points colors");
    ASSERT_EQ(m_panel->itemLists().vertexColors.size(), 3u);
    EXPECT_EQ(m_panel->itemLists().vertexColors[0], KvLmRGBColorDef(255, 0, 0));
}

TEST_F(GeometryEditsTest, AnEditOfARemovedItemIsReportedAndThePanelGoesOn) {
    editable();
    showGeometry(kind(kCircle));
    auto* button = widget<KvLmQPushButton>("Radius:");
    ASSERT_NE(button, nullptr);
    m_kindsEntity.openObject(1)->removeGeometry(kind(kCircle));
    resetSignals();
    m_prompts.messages.clear();
    qobject_cast<QLineEdit*>(button->widget(0))->setText("5");
    button->click();
    ASSERT_EQ(m_prompts.messages.size(), 1u);
    EXPECT_EQ(m_prompts.messages[0].title, "Properties");
    EXPECT_EQ(m_updates->count(), 0);
    // The panel shows the next page.
    showGeometry(kind(kSphere));
    EXPECT_NE(item("Radius:"), nullptr);
    // A slot reached by name without a sender writes nothing.
    resetSignals();
    ASSERT_TRUE(QMetaObject::invokeMethod(m_panel.get(), "sphereRadius"));
    EXPECT_EQ(KvLmWriteCounters::total(), 0);
}

} // namespace
