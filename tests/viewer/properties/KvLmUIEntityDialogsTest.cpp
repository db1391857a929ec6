// The entity attribute dialogs behind the entity page's "..." buttons and the geometry colour
// dialog: their rows per part, what an accepted, untouched or cancelled dialog writes, and the
// kind All, which sets every part when written.
#include "EntityPagesFixture.h"

#include <ViewerBrowsers/KvLmUIColorComboBox.h>
#include <ViewerShellBase/KvLmUIHelpers.h>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace {

class EntityDialogsTest : public EntityPagesFixture {
protected:
    void SetUp() override {
        EntityPagesFixture::SetUp();
        editable();
        showEntity(m_kindsEntity);
    }
    /// Runs `slot` with `edit` applied to the dialog's tree, answered with `answer`.
    void runDialogSlot(const char* slot, int answer, std::function<void(QTreeWidget&)> edit = {}) {
        m_title.clear();
        m_captions.clear();
        answerDialog(answer, [this, edit](QTreeWidget& t) {
            for (int i = 0; i < t.topLevelItemCount(); ++i)
                m_captions << t.topLevelItem(i)->text(0);
            if (edit)
                edit(t);
        });
        resetSignals();
        ASSERT_TRUE(QMetaObject::invokeMethod(m_panel.get(), slot));
    }
    static void chooseText(QTreeWidget& t, int row, const QString& text) {
        auto* combo = rowWidget<QComboBox>(t, row);
        ASSERT_NE(combo, nullptr);
        ASSERT_TRUE(QMetaObject::invokeMethod(combo, "activated", Q_ARG(QString, text)));
    }
    KvLmEntityPtr kinds() const { return m_kindsEntity.openObject(0); }
    int64_t entityWrites(const char* setter) const { return writes(m_kindsEntity, setter); }
    QString layerOf(int32_t part) const {
        const KvLmLayerId l = kinds()->getLayer(part).getLayer();
        return l.isNull() ? QString() : toQString(l.openObject(0)->getName());
    }
    void setLayers(const KvLmLayerId& all, const KvLmLayerId& edges) {
        KvLmEntityPtr e = m_kindsEntity.openObject(1);
        e->setLayer(KvLmLayerDef(all), KvLm::kAll);
        e->setLayer(KvLmLayerDef(edges), KvLm::kEdges);
    }

    QStringList m_captions;
};

const KvLmUIItemLists& listsOf(const KvLmUIOrreryObjectProperties& p) {
    return p.itemLists();
}

TEST_F(EntityDialogsTest, RowsAndCaptionsPerDialog) {
    struct Case {
        const char* slot;
        const char* title;
        QStringList captions;
    };
    const Case cases[] = {
        {"showEntityColors",
         "Entity color",
         {"All:", "Polylines:", "Edges:", "Faces:", "Vertices:", "Text:"}},
        {"showEntityLayers",
         "Entity layers",
         {"All", "Polylines", "Edges", "Faces", "Vertices", "Text"}},
        {"showEntityLinetypes", "Entity linetype", {"All:", "Polylines:", "Edges:"}},
        {"showEntityLinetypeScale", "Entity linetype scale", {"All:", "Polylines:", "Edges:"}},
        {"showEntityLineweights", "Entity lineweight", {"All:", "Polylines:", "Edges:"}},
        {"showEntityTransparency",
         "Entity transparency",
         {"All:", "Polylines:", "Faces:", "Text:"}},
        {"showEntityVisibilities",
         "Entity visibilities",
         {"All", "Polyline", "Edges", "Faces", "Vertices", "Text"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        runDialogSlot(c.slot, QDialog::Rejected);
        EXPECT_EQ(m_title, c.title);
        EXPECT_EQ(m_captions, c.captions);
        EXPECT_GE(m_minimum.width(), 260);
        EXPECT_GE(m_minimum.height(), 180);
        // Cancel writes nothing and leaves the pending lists empty.
        EXPECT_EQ(KvLmWriteCounters::total(), 0);
        EXPECT_TRUE(listsOf(*m_panel).names.empty());
        EXPECT_TRUE(listsOf(*m_panel).doubles.empty());
        EXPECT_TRUE(listsOf(*m_panel).visibilities.empty());
        EXPECT_TRUE(m_panel->subGeometryIndices().empty());
    }
    showGeometry(m_fullShell);
    runDialogSlot("showGeomColors", QDialog::Rejected);
    EXPECT_EQ(m_title, "Geometry color");
    EXPECT_EQ(m_captions, QStringList({"All:", "Edges:", "Faces:"}));
    EXPECT_EQ(KvLmWriteCounters::total(), 0);

    // Nothing shown: no dialog.
    m_panel->setKvLmObject(KvLmEntityId(), KvBrowserItem::kEntity);
    m_prompts.dialogCount = 0;
    for (const Case& c : cases)
        ASSERT_TRUE(QMetaObject::invokeMethod(m_panel.get(), c.slot));
    EXPECT_EQ(m_prompts.dialogCount, 0);
}

TEST_F(EntityDialogsTest, UntouchedDialogsWriteNothingButTheColours) {
    setLayers(m_layerA, m_layerDup1);
    for (bool readOnly : {false, true}) {
        m_panel->setReadOnlyForTest(readOnly);
        for (const char* slot :
             {"showEntityLayers", "showEntityLinetypes", "showEntityLinetypeScale",
              "showEntityLineweights", "showEntityTransparency", "showEntityVisibilities"}) {
            SCOPED_TRACE(slot);
            runDialogSlot(slot, QDialog::Accepted);
            EXPECT_EQ(KvLmWriteCounters::total(), 0);
            EXPECT_EQ(m_updates->count(), 0);
        }
        // The colour dialogs rewrite every part they offer with the colour it has.
        runDialogSlot("showEntityColors", QDialog::Accepted);
        EXPECT_EQ(entityWrites("setColor"), 6);
        EXPECT_EQ(m_updates->count(), 1);
    }
    EXPECT_EQ(layerOf(KvLm::kEdges), "Twin");
    EXPECT_EQ(layerOf(KvLm::kFaces), "Walls");
}

TEST_F(EntityDialogsTest, AllSetsEveryPartAndUntouchedRowsKeepIt) {
    // Edges differ, so All reads as the default (no layer) and shows so.
    setLayers(m_layerA, m_layerDup1);
    const QString roofs = QString::fromUtf8("Dächer ✓");
    runDialogSlot("showEntityLayers", QDialog::Accepted, [&](QTreeWidget& t) {
        EXPECT_EQ(rowWidget<QComboBox>(t, 0)->currentText(), "");
        EXPECT_EQ(rowWidget<QComboBox>(t, 2)->currentText(), "Twin");
        chooseText(t, 0, roofs);
    });
    // Written once, for All; the Edges row, untouched, does not put "Twin" back.
    EXPECT_EQ(entityWrites("setLayer"), 1);
    EXPECT_EQ(m_updates->count(), 1);
    for (int32_t part : {KvLm::kAll, KvLm::kPolylines, KvLm::kEdges, KvLm::kText})
        EXPECT_EQ(layerOf(part), roofs) << part;

    // All and one part edited: All first, then the part.
    runDialogSlot("showEntityLinetypeScale", QDialog::Accepted, [&](QTreeWidget& t) {
        applyText(t, 0, "3");
        applyText(t, 2, "5.5");
    });
    EXPECT_EQ(entityWrites("setLinetypeScale"), 2);
    EXPECT_EQ(kinds()->getLinetypeScale(KvLm::kPolylines), 3.0);
    EXPECT_EQ(kinds()->getLinetypeScale(KvLm::kEdges), 5.5);

    // A row edited and set back writes nothing; the empty layer writes the default.
    runDialogSlot("showEntityLayers", QDialog::Accepted, [&](QTreeWidget& t) {
        chooseText(t, 1, "Walls");
        chooseText(t, 1, roofs);
        chooseText(t, 5, "");
    });
    EXPECT_EQ(entityWrites("setLayer"), 1);
    EXPECT_EQ(layerOf(KvLm::kText), "");
    EXPECT_EQ(layerOf(KvLm::kPolylines), roofs);
}

// Read only, the number dialogs' rows keep their apply buttons over read-only values: applying
// them and accepting writes nothing, the values being those stored.
TEST_F(EntityDialogsTest, ReadOnlyNumberDialogsKeepApplyButtonsAndWriteNothing) {
    m_panel->setReadOnlyForTest(true);
    for (const char* slot :
         {"showEntityLineweights", "showEntityTransparency", "showEntityLinetypeScale"}) {
        SCOPED_TRACE(slot);
        int edits = 0, applies = -1;
        bool allReadOnly = true;
        runDialogSlot(slot, QDialog::Accepted, [&](QTreeWidget& t) {
            const QList<KvLmQPushButton*> buttons = t.findChildren<KvLmQPushButton*>();
            applies = int(buttons.size());
            for (QLineEdit* e : t.findChildren<QLineEdit*>()) {
                ++edits;
                allReadOnly = allReadOnly && e->isReadOnly();
            }
            for (KvLmQPushButton* b : buttons) {
                EXPECT_TRUE(b->isEnabled());
                b->click();
            }
        });
        EXPECT_GT(edits, 0);
        EXPECT_TRUE(allReadOnly);
        EXPECT_EQ(applies, edits);
        EXPECT_EQ(KvLmWriteCounters::total(), 0);
    }
}

TEST_F(EntityDialogsTest, NumberRowsKeepWhatTheyShowAndRefuseBadText) {
    {
        KvLmEntityPtr e = m_kindsEntity.openObject(1);
        e->setTransparency(KvLmTransparencyDef(0.1234567891), KvLm::kFaces);
        e->setLineWeight(KvLmLineWeightDef(uint8_t(9)), KvLm::kEdges);
    }
    const double faces = kinds()->getTransparency(KvLm::kFaces).getValue();
    // A rounded value applied as shown, or typed back after an edit, is the value as loaded.
    runDialogSlot("showEntityTransparency", QDialog::Accepted, [&](QTreeWidget& t) {
        auto* b = rowWidget<KvLmQPushButton>(t, 2);
        ASSERT_NE(b, nullptr);
        const QString shown = qobject_cast<QLineEdit*>(b->widget(0))->text();
        EXPECT_EQ(shown, "0.123457");
        b->click();
        applyText(t, 2, "0.5");
        applyText(t, 2, shown);
        applyText(t, 3, "half"); // not a number: nothing stored, the text shown again
        EXPECT_EQ(rowText(t, 3), "0");
    });
    EXPECT_EQ(entityWrites("setTransparency"), 0);
    EXPECT_EQ(kinds()->getTransparency(KvLm::kFaces).getValue(), faces);

    // Lineweights are bytes: 300 is refused with a message, not written as 44.
    m_prompts.messages.clear();
    runDialogSlot("showEntityLineweights", QDialog::Accepted, [&](QTreeWidget& t) {
        applyText(t, 2, "300");
        applyText(t, 1, "x");
        applyText(t, 1, "-1");
    });
    EXPECT_EQ(entityWrites("setLineWeight"), 0);
    EXPECT_EQ(kinds()->getLineWeight(KvLm::kEdges).getValue(), 9);
    ASSERT_EQ(m_prompts.messages.size(), 2u);
    EXPECT_TRUE(m_prompts.messages[0].text.contains("0 to 255"));

    runDialogSlot("showEntityLineweights", QDialog::Accepted,
                  [&](QTreeWidget& t) { applyText(t, 2, "44"); });
    EXPECT_EQ(entityWrites("setLineWeight"), 1);
    EXPECT_EQ(kinds()->getLineWeight(KvLm::kEdges).getValue(), 44);
    EXPECT_EQ(kinds()->getLineWeight(KvLm::kPolylines).getValue(), 0);
}

TEST_F(EntityDialogsTest, VisibilitiesAndLinetypesWriteTheRowsChanged) {
    runDialogSlot("showEntityVisibilities", QDialog::Accepted, [&](QTreeWidget& t) {
        // The default visibility is a checked box with a coloured caption.
        EXPECT_TRUE(rowWidget<QCheckBox>(t, 3)->isChecked());
        EXPECT_EQ(t.topLevelItem(3)->data(0, Qt::ForegroundRole).isValid(), true);
        rowWidget<QCheckBox>(t, 3)->setChecked(false);
    });
    EXPECT_EQ(entityWrites("setVisibility"), 1);
    EXPECT_FALSE(kinds()->getVisibility(KvLm::kFaces).isVisible());
    EXPECT_TRUE(kinds()->getVisibility(KvLm::kEdges).isVisible());

    // Reached by name only: "Dashed" is predefined linetype 2; a name that differs from
    // "ByLayer" in case matches nothing.
    runDialogSlot("showEntityLinetypes", QDialog::Accepted, [&](QTreeWidget& t) {
        chooseText(t, 1, "Dashed");
        chooseText(t, 2, "bylayer");
    });
    EXPECT_EQ(entityWrites("setLinetype"), 1);
    EXPECT_EQ(kinds()->getLinetype(KvLm::kPolylines).getType(), KvLmLinetypeDef::kPredefined);
    EXPECT_EQ(kinds()->getLinetype(KvLm::kPolylines).getPredefined(), 2);
    EXPECT_EQ(kinds()->getLinetype(KvLm::kEdges).getType(), KvLmLinetypeDef::kDefault);
}

TEST_F(EntityDialogsTest, ColourDialogsWriteEveryPartOffered) {
    const KvLmColorDef red(255, 0, 0);
    runDialogSlot("showEntityColors", QDialog::Accepted, [&](QTreeWidget& t) {
        rowWidget<KvLmUIColorComboBox>(t, 2)->addColorDefItem(red);
    });
    EXPECT_EQ(kinds()->getColor(KvLm::kEdges), red);
    EXPECT_NE(kinds()->getColor(KvLm::kFaces), red);

    showGeometry(m_fullShell);
    runDialogSlot("showGeomColors", QDialog::Accepted, [&](QTreeWidget& t) {
        rowWidget<KvLmUIColorComboBox>(t, 2)->addColorDefItem(red);
    });
    EXPECT_EQ(writes(m_fullShell, "setColor"), 3);
    EXPECT_EQ(m_updates->count(), 1);
    EXPECT_EQ(m_fullShell.openObject(nullptr)->getColor(KvLm::kFaces), red);

    // Read-only: the combos cannot be changed.
    m_panel->setReadOnlyForTest(true);
    runDialogSlot("showGeomColors", QDialog::Rejected, [&](QTreeWidget& t) {
        EXPECT_TRUE(rowWidget<KvLmUIColorComboBox>(t, 0)->isReadOnly());
    });
}

} // namespace
