// Pages built as rows read as text (the printing tools' road) read as the shown pages do, row
// for row, in both modes, and leave their widgets unplaced and their style sheets unapplied.
#include "EntityPagesFixture.h"

#include <ViewerProperties/KvLmUIPropertyRows.h>

#include <ViewerShellBase/KvLmUITextRows.h>

#include <LM_Orrery/KvLmSelectionSet.h>

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace KvBrowserItem;
using Panel = KvLmUIOrreryObjectProperties;

class TextRowsTest : public EntityPagesFixture {
protected:
    void SetUp() override {
        EntityPagesFixture::SetUp();
        m_text = std::make_unique<Panel>();
        m_text->setRowsReadAsText(true);
        m_text->onDatabaseChanged(m_db, KvString(u"/models/project.obj"));
    }
    void TearDown() override {
        m_text.reset();
        EntityPagesFixture::TearDown();
    }

    /// Shows one page on the shown panel and on the text panel; the text panel's rows must be
    /// the shown panel's, none of its rows placed and no style sheet applied to its tree.
    void compare(const std::string& name, const std::function<void(Panel&)>& show) {
        SCOPED_TRACE(name);
        show(*m_panel);
        show(*m_text);
        const QStringList shown = KvLmUIPageText::pageRows(m_panel.get());
        EXPECT_FALSE(shown.isEmpty());
        EXPECT_EQ(KvLmUIPageText::pageRows(m_text.get()).join('\n').toStdString(),
                  shown.join('\n').toStdString());
        QTreeWidget* tree = m_text->propertyTree();
        ASSERT_NE(tree, nullptr);
        EXPECT_TRUE(tree->styleSheet().isEmpty());
        EXPECT_EQ(KvLmUITextRows::styleSheet(tree), m_panel->propertyTree()->styleSheet());
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            EXPECT_EQ(tree->itemWidget(*it, 1), nullptr) << (*it)->text(0).toStdString();
        EXPECT_FALSE(KvLmUITextRows::active()); // the scope ends with the page
    }

    std::unique_ptr<Panel> m_text;
};

TEST_F(TextRowsTest, EveryPageReadsAsItsShownPage) {
    struct Case {
        const char* name;
        std::function<void(Panel&)> show;
    };
    std::vector<Case> cases = {
        {"database", [&](Panel& p) { p.setKvLmObject(m_db, kDatabase); }},
        {"device", [&](Panel& p) { p.setKvLmObject(m_device, kDevice); }},
        {"view", [&](Panel& p) { p.setKvLmObject(m_viewId, kView); }},
        {"block", [&](Panel& p) { p.setKvLmObject(m_block, kBlock); }},
        {"layer", [&](Panel& p) { p.setKvLmObject(m_layerA, kLayer); }},
        {"layer of a non-ASCII name", [&](Panel& p) { p.setKvLmObject(m_layerUmlaut, kLayer); }},
        {"linetype", [&](Panel& p) { p.setKvLmObject(m_linetype, kLinetype); }},
        {"text style", [&](Panel& p) { p.setKvLmObject(m_textStyle, kTextStyle); }},
        {"material", [&](Panel& p) { p.setKvLmObject(m_material, kMaterial); }},
        {"models folder", [&](Panel& p) { p.setKvLmObject(3, kModelsFolder); }},
        {"selection",
         [&](Panel& p) { p.setKvLmObject(KvLmSelectionSet::createObject(), kSelectionSet); }},
        {"entity of every kind", [&](Panel& p) { p.setKvLmObject(m_kindsEntity, kEntity); }},
        {"insert", [&](Panel& p) { p.setKvLmObject(m_insert, kEntity); }},
        {"light", [&](Panel& p) { p.setKvLmObject(m_light, kEntity); }},
        {"camera", [&](Panel& p) { p.setKvLmObject(m_camera, kEntity); }},
        {"bare shell", [&](Panel& p) { p.setKvLmObject(m_bareShell, kGeometry); }},
        {"attributed shell", [&](Panel& p) { p.setKvLmObject(m_fullShell, kGeometry); }},
        {"face", [&](Panel& p) { p.setKvLmObject(m_fullShell, kFace, 1); }},
        {"edge", [&](Panel& p) { p.setKvLmObject(m_fullShell, kEdge, 1); }},
        {"vertex", [&](Panel& p) { p.setKvLmObject(m_fullShell, kVertex, 1); }},
    };
    {
        KvLmModelIterator it = m_db.openObject()->getModelsIterator();
        ASSERT_FALSE(it.done());
        const KvLmModelId model = it.current();
        cases.push_back({"model", [model](Panel& p) { p.setKvLmObject(model, kModel); }});
    }
    for (const auto& [k, id] : m_kinds) {
        const KvLmGeometryDataId g = id;
        cases.push_back({"geometry kind", [g](Panel& p) { p.setKvLmObject(g, kGeometry); }});
    }
    for (bool editable : {false, true}) {
        m_panel->setReadOnlyForTest(!editable);
        m_text->setReadOnlyForTest(!editable);
        for (const Case& c : cases)
            compare(std::string(editable ? "editable " : "read-only ") + c.name, c.show);
    }
    EXPECT_TRUE(m_prompts.messages.empty());
}

// With the device's view beside it, as kvpages opens one: the rows that name the view's device
// and its camera button.
TEST_F(TextRowsTest, PagesWithAnActiveViewReadAsTheirShownPages) {
    KvLmUIBaseView& view = makeView();
    m_panel->setActiveView(&view);
    m_text->setActiveView(&view);
    compare(
        "device", [&](Panel& p) { p.setKvLmObject(m_device, kDevice); });
    compare(
        "view", [&](Panel& p) { p.setKvLmObject(m_viewId, kView); });
    compare("database", [&](Panel& p) { p.setKvLmObject(m_db, kDatabase); });
    m_panel->setActiveView(nullptr);
    m_text->setActiveView(nullptr);
}

// A widget's kept style sheet reads as an applied one, and outside a scope it is applied.
TEST_F(TextRowsTest, KeptStyleSheetsReadAsApplied) {
    QWidget kept, applied;
    {
        KvLmUITextRows::Scope scope;
        KvLmUITextRows::setStyleSheet(&kept, QStringLiteral("background-color: white;"));
    }
    KvLmUITextRows::setStyleSheet(&applied, QStringLiteral("background-color: white;"));
    EXPECT_TRUE(kept.styleSheet().isEmpty());
    EXPECT_EQ(KvLmUITextRows::styleSheet(&kept), QStringLiteral("background-color: white;"));
    EXPECT_EQ(applied.styleSheet(), QStringLiteral("background-color: white;"));
    EXPECT_EQ(KvLmUITextRows::styleSheet(&applied), applied.styleSheet());
}

} // namespace
