// The entity page of the scene-object panel (also the page of a sub-entity geometry), its
// mapper section and the entity attribute edits, with the layer and linetype writes by name.
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>

#include <ViewerShellBase/KvLmUITextRows.h>

#include "KvLmUIPageEdits.h"

#include <ViewerProperties/KvLmUIPropertyFactory.h>
#include <ViewerProperties/KvLmUIPropertyRows.h>

#include <ViewerBrowsers/KvLmUIColorComboBox.h>
#include <ViewerShellBase/KvLmUIHelpers.h>

#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/LM_Orrery.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace F = KvLmUIPropertyFactory;
namespace E = KvLmUIPageEdits;
using KvLmUIPropertyRows::numberText;

namespace {

using Panel = KvLmUIOrreryObjectProperties;

// The whole entity first, then its five parts. allPartsDefault() asks for each mask in turn, so an
// attribute set on one part alone is noticed even when the value for the whole is the default.
const int32_t kPartMasks[6] = {KvLm::kAll,   KvLm::kPolylines, KvLm::kEdges,
                               KvLm::kFaces, KvLm::kVertices,  KvLm::kText};

// Turns the mapper's auto transform value into a combo index. The values are 1, 2 and 4 while the
// indices are 0, 1 and 2: value 4 gives index 2, and a value other than 2 or 4 gives index 0.
// entityMapperAutoTr() does the reverse, so the two must change together.
int autoTransformIndex(int32_t value) {
    return value == 2 ? 1 : value == 4 ? 2 : 0;
}

} // namespace

// ---- page ------------------------------------------------------------------------------------

void KvLmUIOrreryObjectProperties::fillEntityProperties(QTreeWidget* tree, QTreeWidgetItem* parent,
                                                        bool subEntity) {
    // Works in two passes. The first tells the native properties page which object is current; the
    // second opens the object and adds its rows. With both ids null there is nothing to show and
    // no signal is sent.
    if (m_entityId.isNull() && m_geometryId.isNull())
        return;
    // With a tree node set, the signals that disable the native page are held back; for a
    // hierarchy node, buildNodePage() sends the node's native handle itself after this page is
    // filled.
    const bool fromTree = bool(m_treeNode);
    if (!subEntity) {
        const int32_t kind = m_entityId.getType();
        if (kind == KvLmEntityId::kUndefined)
            return;
        // The test relies on the numeric order of the type constants: the kinds from kEntity to
        // kLight are opened here to find their native handle. Inserts and lights need their own
        // open call.
        if (kind >= KvLmEntityId::kEntity && kind <= KvLmEntityId::kLight) {
            KvLmEntityPtr object =
                kind == KvLmEntityId::kInsert  ? KvLmEntityPtr(m_entityId.openObjectAsInsert(0))
                : kind == KvLmEntityId::kLight ? KvLmEntityPtr(m_entityId.openObjectAsLight(0))
                                               : m_entityId.openObject(0);
            // A negative result means that there is no native handle. It must be tested before the
            // cast, since -1 as uint64_t would become a huge handle.
            const int64_t handle = F::nativeHandle(object.get(), m_databaseId);
            if (handle >= 0)
                emit chngeCurHandleSg(uint64_t(handle));
            else if (!fromTree)
                emit enableObjectNativePropertiesSg(false);
        } else if (!fromTree) {
            emit enableObjectNativePropertiesSg(false);
        }
    } else if (!fromTree) {
        emit enableObjectNativePropertiesSg(false);
    }
    KvLmEntityPtr entity;
    if (subEntity) {
        entity = m_geometryId.openAsSubEntity(0);
    } else {
        // Inserts, lights and cameras have page builders of their own and leave here; only a plain
        // entity goes on to the common rows below.
        switch (m_entityId.getType()) {
        case KvLmEntityId::kInsert:
            fillInsertProperties(tree, parent);
            return;
        case KvLmEntityId::kLight:
            fillLightProperties(tree, parent);
            return;
        case KvLmEntityId::kCamera:
            fillCameraProperties(tree, parent);
            return;
        case KvLmEntityId::kEntity:
            entity = m_entityId.openObject(0);
            break;
        default:
            KvLmBaseIObjectPtr::kvLmThrow();
        }
    }
    // Reached by both the entity and the sub-entity path. The error is caught by guarded() in
    // rebuildProperties(), which reports it and keeps the rows already added.
    if (!entity)
        KvLmBaseIObjectPtr::kvLmThrow();
    fillPlainEntityRows(tree, parent, entity, subEntity);
}

// The rows of the entity page, in their fixed order; each step adds the rows of one or more
// attributes under the page's parent.
struct KvLmUIOrreryObjectProperties::EntityRows {
    using Panel = KvLmUIOrreryObjectProperties;
    // What each step needs, passed as one argument so that the steps can share a single function
    // type. It holds references only: the panel, and the entity that fillPlainEntityRows() keeps
    // open while the steps run.
    struct Page {
        Panel& p;
        QTreeWidget* tree;
        QTreeWidgetItem* parent;
        KvLmEntity& e;
        bool subEntity;
    };

    // An apply row: the value's line edit, its apply button (kept while read-only: it applies
    // the shown value again) and "...".
    static void applyRow(Page& g, const QString& caption, const QString& text, bool unset,
                         const char* applySlot, const char* dialogSlot) {
        QTreeWidgetItem* item = F::createTreeItem(&g.p, g.tree, g.parent, caption, unset, true);
        QLineEdit* edit = F::createLineEdit(&g.p, text, false, nullptr);
        // The button is given its line edit, because the apply slots start from sender() and reach
        // the typed text through the button.
        auto* apply = new KvLmQPushButton(QString(), edit, nullptr, nullptr, nullptr, nullptr);
        apply->setIcon(g.p.m_applyIcon);
        // Enter in the edit is forwarded to the button's own clicked() signal instead of to the
        // slot. The slot then sees the button as its sender in both cases, which
        // E::applyButton(sender()) depends on.
        QObject::connect(edit, SIGNAL(returnPressed()), apply, SIGNAL(clicked()));
        QObject::connect(apply, SIGNAL(clicked()), &g.p, applySlot);
        QPushButton* dots = F::createPushButton(&g.p, QStringLiteral("..."));
        QObject::connect(dots, SIGNAL(clicked()), &g.p, dialogSlot);
        F::createRowWidget(g.tree, item, F::createHBoxLayout(edit, apply, dots));
    }
    // A row of an editor and "..." in one row widget.
    static void dotsRow(Page& g, QTreeWidgetItem* item, QWidget* editor, const char* dialogSlot) {
        QPushButton* dots = F::createPushButton(&g.p, QStringLiteral("..."));
        QObject::connect(dots, SIGNAL(clicked()), &g.p, dialogSlot);
        F::createRowWidget(g.tree, item, F::createHBoxLayout(editor, dots, nullptr));
    }

    // 1
    static void colour(Page& g) {
        QTreeWidgetItem* item = F::createTreeItem(&g.p, g.tree, g.parent, QStringLiteral("Color"),
                                                  g.p.isColorDefault(), true);
        KvLmUIColorComboBox* combo = F::createColorComboBox(&g.p, g.e.getColor(KvLm::kAll), false);
        // The digits are what Qt's macros put in front of a signature: 2 for SIGNAL and 1 for
        // SLOT. Without them the connection would fail at run time.
        QObject::connect(combo, "2colorChanged(const KvLmColorDef&)", &g.p,
                         "1entityColor(const KvLmColorDef&)");
        dotsRow(g, item, combo, SLOT(showEntityColors()));
    }
    // 2
    static void lineweight(Page& g) {
        applyRow(g, QStringLiteral("Lineweight"),
                 QStringLiteral("%1").arg(g.e.getLineWeight().getValue()),
                 g.p.isLineweightDefault(), SLOT(entityLineweight()),
                 SLOT(showEntityLineweights()));
    }
    // 3, read-only: the database linetype's name
    static void linetype(Page& g) {
        // The name stays empty when the entity has no database linetype or when that linetype
        // cannot be opened; the row is still added.
        QString name;
        const KvLmLinetypeId lt = g.e.getLinetype(KvLm::kAll).getLinetype();
        if (!lt.isNull())
            if (KvLmLinetypePtr l = lt.openObject(0))
                name = toQString(l->getName());
        E::fixedRow(&g.p, g.tree, g.parent, Panel::tr("Linetype:"), name, g.p.isLinetypeDefault());
    }
    // 4
    static void transparency(Page& g) {
        applyRow(g, QStringLiteral("Transparency"), numberText(g.e.getTransparency().getValue()),
                 g.p.isTransparencyDefault(), SLOT(entityTransparency()),
                 SLOT(showEntityTransparency()));
    }
    // 5
    static void layer(Page& g) {
        // Filling the row also records the entity's layer in the panel, so m_layerId follows the
        // shown entity and not only a layer picked by the user.
        g.p.m_layerId = g.e.getLayer(KvLm::kAll).getLayer();
        QTreeWidgetItem* item = F::createTreeItem(&g.p, g.tree, g.parent, QStringLiteral("Layer"),
                                                  g.p.isLayerDefault(), true);
        QComboBox* combo =
            F::createComboBox(&g.p, QStringList(), E::layerName(g.p.m_layerId), false, 4);
        // activated() is sent for a user's choice and not when code sets the combo, so building
        // the page writes nothing back. It is also sent when the same entry is picked again;
        // writeLayerByName() ends without a write in that case.
        QObject::connect(combo, SIGNAL(activated(const QString&)), &g.p,
                         SLOT(entityLayer(const QString&)));
        dotsRow(g, item, combo, SLOT(showEntityLayers()));
    }
    // 6, 7
    static void textStyleAndMaterial(Page& g) { g.p.addEntityStyleRows(g.tree, g.parent, g.e); }
    // 8
    static void mapper(Page& g) {
        // Type 0 marks a mapper that is not set, and both flags of the row follow from it. The
        // section's rows are added in either case, so that a mapper can be edited from its default
        // state.
        const KvLmMapperDef mapper = g.e.getMapper();
        QTreeWidgetItem* item = F::createTreeItem(&g.p, g.tree, g.parent, QStringLiteral("Mapper"),
                                                  mapper.getType() == 0, mapper.getType() != 0);
        g.p.addMapperSection(g.tree, item, mapper);
    }
    // 9, always read-only
    static void visualStyle(Page& g) {
        QString name;
        const KvLmVisualStyleId vs = g.e.getVisualStyle();
        if (!vs.isNull())
            if (KvLmVisualStylePtr s = vs.openObject(0))
                name = toQString(s->getName());
        F::addComboBoxRow(&g.p, g.tree, g.parent, Panel::tr("Visual style:"),
                          F::visualStyleNames(&g.p), name, true, name.isEmpty(), 0);
    }
    // 10
    static void visibility(Page& g) {
        const KvLmVisibilityDef v = g.e.getVisibility(KvLm::kAll);
        QTreeWidgetItem* item =
            F::createTreeItem(&g.p, g.tree, g.parent, QStringLiteral("Visibility"),
                              v.getType() == KvLmVisibilityDef::kDefault, true);
        // Visibility types 1 and 2 check the box, other types leave it unchecked. stateChanged()
        // also reports changes made by code, so the state is given at creation and the slot
        // connected afterwards; the other way round, showing the page could write to the entity.
        QCheckBox* box = F::createCheckBox(&g.p, v.getType() == 1 || v.getType() == 2, false);
        QObject::connect(box, SIGNAL(stateChanged(int)), &g.p, SLOT(entityVisibility(int)));
        dotsRow(g, item, box, SLOT(showEntityVisibilities()));
    }
    // 11
    static void modelingMatrix(Page& g) {
        const KvGeMatrix3d m = g.e.getModelingMatrix();
        QTreeWidgetItem* item =
            F::createTreeItem(&g.p, g.tree, g.parent, QStringLiteral("Modeling matrix"),
                              m == KvGeMatrix3d::kIdentity, true);
        // kObjectMatrix tells the shared matrix section that these rows stand for the entity's own
        // matrix; addMapperRows() passes kMapperMatrix for the mapper's transform.
        g.p.addModelingMatrixSection(g.tree, item, m, kObjectMatrix);
    }
    // 12
    static void targetDisplayMode(Page& g) {
        QTreeWidgetItem* item = F::createTreeItem(&g.p, g.tree, g.parent,
                                                  Panel::tr("Target display mode:"), false, true);
        // The combo index is the mode value itself, with no conversion, so the order of
        // E::displayModes() must match the mode numbers. entityDispMode() accepts 0 to 2.
        QComboBox* combo =
            F::createIndexComboBox(&g.p, E::displayModes(), g.e.getTargetDisplayMode(), false, 0);
        QObject::connect(combo, SIGNAL(activated(int)), &g.p, SLOT(entityDispMode(int)));
        KvLmUIPropertyRows::setRowWidget(g.tree, item, 1, combo);
    }
    // 13
    static void linetypeScale(Page& g) {
        applyRow(g, QStringLiteral("Linetype scale"), numberText(g.e.getLinetypeScale(KvLm::kAll)),
                 false, SLOT(entityLinetypeScale()), SLOT(showEntityLinetypeScale()));
    }
    // 14
    static void autoRegen(Page& g) {
        QTreeWidgetItem* item =
            F::createTreeItem(&g.p, g.tree, g.parent, Panel::tr("Auto regen:"), false, true);
        QCheckBox* box = F::createCheckBox(&g.p, g.e.getAutoRegen(), false);
        QObject::connect(box, SIGNAL(stateChanged(int)), &g.p, SLOT(entityAutoRegen(int)));
        KvLmUIPropertyRows::setRowWidget(g.tree, item, 1, box);
    }
    // 15
    static void selectability(Page& g) {
        const KvLmSelectabilityDef s = g.e.getSelectability();
        // The row works by text: selectabilityText() makes the shown entry and the slot turns the
        // chosen entry back with selectabilityOf(). The two helpers must agree on the wording.
        QComboBox* combo = F::addComboBoxRow(&g.p, g.tree, g.parent, Panel::tr("Selectability:"),
                                             F::selectabilityTexts(), E::selectabilityText(s),
                                             false, s.getDefault(), 0);
        QObject::connect(combo, SIGNAL(activated(const QString&)), &g.p,
                         SLOT(entitySelectabilitySl(const QString&)));
    }
    // 16, not on a sub-entity
    static void sectionable(Page& g) {
        if (g.subEntity)
            return;
        QCheckBox* box = F::addCheckBoxRow(&g.p, g.tree, g.parent, Panel::tr("Sectionable:"),
                                           g.e.getSectionable(), false, false);
        QObject::connect(box, SIGNAL(stateChanged(int)), &g.p, SLOT(entitySectionable(int)));
    }
    // 17-19
    static void counts(Page& g) {
        QTreeWidgetItem* misc = F::createMiscItem(&g.p, g.tree, g.parent);
        // One walk over the entity's geometries fills both counts, and a sub-entity is not counted
        // as a geometry as well. With five items, two of them sub-entities, the rows show 3 and 2.
        uint32_t geometries = 0, subEntities = 0;
        for (KvLmGeometryIterator it = g.e.getGeometriesIterator(); !it.done(); it.step())
            if (it.current().getType() == KvLmGeometryType::kSubEntity)
                ++subEntities;
            else
                ++geometries;
        E::fixedRow(&g.p, g.tree, misc, Panel::tr("Num of geometries:"),
                    QStringLiteral("%1").arg(geometries));
        E::fixedRow(&g.p, g.tree, misc, Panel::tr("Num of subentities:"),
                    QStringLiteral("%1").arg(subEntities));
    }
    // 20-23
    static void shellNormals(Page& g) {
        // Only the show flag is read from the entity. The length and colour come from the panel,
        // where they outlive a change of selection, so the next entity's page offers the values
        // used last.
        E::displaySection(&g.p, g.tree,
                          {QStringLiteral("Shell normals visibility"),
                           Panel::tr("Show shell normals:"), g.e.getShowNormals(),
                           SLOT(entityShellShowNormals(int)), Panel::tr("Shell normals length:"),
                           numberText(g.p.m_entityNormalsLength), SLOT(entityShellNormalsLength()),
                           Panel::tr("Shell normals color:"), g.p.m_entityNormalsColor,
                           SLOT(entityShellNormalsColor(const KvLmRGBColorDef&)), true});
    }
    // 24-27
    static void sharpEdges(Page& g) {
        // Built like the normals section, with a lineweight in place of the length. It too takes
        // only the show flag from the entity.
        E::displaySection(&g.p, g.tree,
                          {QStringLiteral("Shell sharp edges visibility"),
                           Panel::tr("Show shell sharp edges:"), g.e.getShowSharpEdges(),
                           SLOT(entityShellShowSharpEdges(int)),
                           Panel::tr("Shell sharp edges lineweight:"),
                           QStringLiteral("%1").arg(g.p.m_entitySharpEdgesLineweight),
                           SLOT(entityShellSharpEdgesLineweight()),
                           Panel::tr("Shell sharp edges color:"), g.p.m_entitySharpEdgesColor,
                           SLOT(entityShellSharpEdgesColor(const KvLmRGBColorDef&)), true});
    }
    // 28-30
    static void shadows(Page& g) {
        QTreeWidgetItem* section =
            F::createTopLevelItem(&g.p, g.tree, QStringLiteral("Shadows behavior"));
        // getShadows() returns both flags through its reference arguments. Each box has a slot of
        // its own, but the entity stores the two flags together, so setShadowFlag() reads the pair
        // again before it writes.
        bool cast = true, receive = true;
        g.e.getShadows(cast, receive);
        QCheckBox* c = F::addCheckBoxRow(&g.p, g.tree, section, Panel::tr("Cast shadows:"), cast,
                                         false, false);
        QObject::connect(c, "2stateChanged( int )", &g.p, "1entityShadowCast( int )");
        QCheckBox* r = F::addCheckBoxRow(&g.p, g.tree, section, Panel::tr("Receive shadows:"),
                                         receive, false, false);
        QObject::connect(r, "2stateChanged( int )", &g.p, "1entityShadowReceive( int )");
    }

    // The order of this table is the order of the rows on the page, and a step function adds its
    // rows only when it is listed here. One step may cover several rows: textStyleAndMaterial
    // makes rows 6 and 7, counts makes 17 to 19.
    static constexpr void (*steps[])(Page&) = {
        colour,
        lineweight,
        linetype,
        transparency,
        layer,
        textStyleAndMaterial,
        mapper,
        visualStyle,
        visibility,
        modelingMatrix,
        targetDisplayMode,
        linetypeScale,
        autoRegen,
        selectability,
        sectionable,
        counts,
        shellNormals,
        sharpEdges,
        shadows,
    };
};

void KvLmUIOrreryObjectProperties::fillPlainEntityRows(QTreeWidget* tree, QTreeWidgetItem* parent,
                                                       KvLmEntityPtr& entity, bool subEntity) {
    // The page refers to the object behind the pointer, so the entity must stay open until the
    // last step has run; release() therefore comes after the loop. A step that throws skips the
    // rest, and the rows of earlier steps remain.
    EntityRows::Page page{*this, tree, parent, *entity.checked(), subEntity};
    for (auto step : EntityRows::steps)
        step(page);
    entity.release();
}

void KvLmUIOrreryObjectProperties::addEntityStyleRows(QTreeWidget* tree, QTreeWidgetItem* parent,
                                                      KvLmEntity& e) {
    // 6 text style
    {
        // The text style is stored in the panel as well as shown. A null id means that the entity
        // has no style of its own; the combo is then made with index 0 instead of a name.
        m_textStyleId = e.getTextStyle().getTextStyle();
        QString name;
        if (!m_textStyleId.isNull())
            if (KvLmTextStylePtr s = m_textStyleId.openObject(0))
                name = toQString(s->getName());
        QTreeWidgetItem* item = F::createTreeItem(this, tree, parent, QStringLiteral("TextStyle:"),
                                                  m_textStyleId.isNull(), true);
        QComboBox* combo = m_textStyleId.isNull()
                               ? F::createIndexComboBox(this, QStringList(), 0, false, 3)
                               : F::createComboBox(this, QStringList(), name, false, 3);
        connect(combo, SIGNAL(activated(const QString&)), this,
                SLOT(entityTxtStyle(const QString&)));
        KvLmUIPropertyRows::setRowWidget(tree, item, 1, combo);
    }
    // 7 material
    {
        // Three cases give a row: the default material, a database material with a valid id, and
        // an inherited one shown by name. In other cases, such as type kId with a null id, combo
        // stays null and no material row is added.
        const KvLmMaterialDef mat = e.getMaterial();
        m_materialId = mat.getMaterial();
        QComboBox* combo = nullptr;
        QTreeWidgetItem* item = nullptr;
        if (mat.getType() == KvLmMaterialDef::kDefault) {
            item = F::createTreeItem(this, tree, parent, QStringLiteral("Material:"), true, true);
            combo = F::createIndexComboBox(this, QStringList(), 0, false, 1);
        } else if (mat.getType() == KvLmMaterialDef::kId && !m_materialId.isNull()) {
            QString name;
            if (KvLmMaterialPtr m = m_materialId.openObject(0))
                name = toQString(m->getName());
            item = F::createTreeItem(this, tree, parent, QStringLiteral("Material:"), false, true);
            combo = F::createComboBox(this, QStringList(), name, false, 1);
        } else if (mat.getType() == KvLmMaterialDef::kInherited) {
            item = F::createTreeItem(this, tree, parent, QStringLiteral("Material:"), false, true);
            combo = F::createComboBox(this, QStringList(),
                                      F::inheritedName(mat.getInheritedMaterial()), false, 1);
        }
        if (combo) {
            connect(combo, SIGNAL(activated(const QString&)), this,
                    SLOT(entityMaterial(const QString&)));
            KvLmUIPropertyRows::setRowWidget(tree, item, 1, combo);
        }
    }
}

// Serves both the entity page and the dialog's mapper entries. The callers differ in the slots
// they pass and in the record: the entity page passes an invalid QVariant and its slots write to
// the current entity, while the dialog passes a pointer to the entry being edited.
void KvLmUIOrreryObjectProperties::addMapperRows(QTreeWidget* tree, QTreeWidgetItem* item,
                                                 const KvLmMapperDef& mapper,
                                                 const char* autoTransformSlot,
                                                 const char* projectionSlot,
                                                 const QVariant& record) {
    auto combo = [&](const QString& caption, const QStringList& texts, int index,
                     const char* slot) {
        QTreeWidgetItem* row = F::createTreeItem(this, tree, item, caption, false, true);
        QComboBox* box = F::createIndexComboBox(this, texts, index, false, 0);
        // The property is how a dialog slot finds the entry it has to change, through the combo
        // that sent the signal. The entity page needs none, so its combos go without it.
        if (record.isValid())
            box->setProperty("mapper", record);
        connect(box, SIGNAL(activated(const QString&)), this, slot);
        KvLmUIPropertyRows::setRowWidget(tree, row, 1, box);
    };
    // The auto transform value goes through autoTransformIndex(), whereas the projection value
    // serves directly as the index. The slots convert back in the same way, so the order of both
    // text lists is part of how values are stored.
    combo(QStringLiteral("Auto transform:"), F::autoTransforms(),
          autoTransformIndex(mapper.autoTransform()), autoTransformSlot);
    combo(QStringLiteral("Projection:"), F::projections(), mapper.projection(), projectionSlot);
    QTreeWidgetItem* transform =
        F::createTreeItem(this, tree, item, QStringLiteral("Transform"), false, true);
    addModelingMatrixSection(tree, transform, mapper.transform(), kMapperMatrix);
}

void KvLmUIOrreryObjectProperties::addMapperSection(QTreeWidget* tree, QTreeWidgetItem* item,
                                                    const KvLmMapperDef& mapper) {
    addMapperRows(tree, item, mapper, SLOT(entityMapperAutoTr(const QString&)),
                  SLOT(entityMapperProjection(const QString&)), QVariant());
}

// Adds a mapper's rows the first time its item is expanded. The item carries a plain pointer to
// its entry, so the entry must live as long as the item can be expanded. An item without such a
// pointer yields null and is ignored.
void KvLmUIOrreryObjectProperties::mapperItmExpanded(QTreeWidgetItem* item) {
    guarded([&] {
        if (!item || !item->treeWidget())
            return;
        const QVariant v = item->data(0, KvBrowserItem::kRecordRole);
        auto* entry = static_cast<KvLmUIMapperEntry*>(v.value<void*>());
        if (!entry || entry->rowsAdded)
            return;
        // The combos carry their record: the dialog's rows write to it.
        addMapperRows(item->treeWidget(), item, entry->mapper,
                      SLOT(writeAutoTrToMapper(const QString&)),
                      SLOT(writeProjToMapper(const QString&)),
                      QVariant::fromValue(static_cast<void*>(entry)));
        // Expanding, collapsing and expanding again would otherwise add the same rows a second
        // time.
        entry->rowsAdded = true;
    });
}

// ---- default tests -----------------------------------------------------------------------------

namespace {
template <class Get>
bool allPartsDefault(const KvLmEntityPtr& e, Get get) {
    // With no object open the answer is false, so the row is not marked as default.
    if (!e)
        return false;
    // Type 0 stands for the default, and the first part with another type ends the search. If only
    // the faces have their own colour, kAll, kPolylines and kEdges pass and kFaces, the fourth
    // mask, gives false.
    for (int32_t mask : kPartMasks)
        if (get(*e, mask) != 0)
            return false;
    return true;
}
} // namespace

// This test and the four after it open the shown object for reading on their own and do not use
// the entity the page already holds. They follow openCurrentEntity(), and so answer false for item
// types it does not open.
bool KvLmUIOrreryObjectProperties::isColorDefault() const {
    return allPartsDefault(
        openCurrentEntity(0),
        [](KvLmEntity& e, int32_t m) { return int(e.getColor(m).getType()); });
}
bool KvLmUIOrreryObjectProperties::isLayerDefault() const {
    return allPartsDefault(
        openCurrentEntity(0), [](KvLmEntity& e, int32_t m) { return e.getLayer(m).getType(); });
}
bool KvLmUIOrreryObjectProperties::isLinetypeDefault() const {
    return allPartsDefault(
        openCurrentEntity(0), [](KvLmEntity& e, int32_t m) { return e.getLinetype(m).getType(); });
}
bool KvLmUIOrreryObjectProperties::isLineweightDefault() const {
    return allPartsDefault(
        openCurrentEntity(0),
        [](KvLmEntity& e, int32_t m) { return e.getLineWeight(m).getType(); });
}
bool KvLmUIOrreryObjectProperties::isTransparencyDefault() const {
    return allPartsDefault(
        openCurrentEntity(0),
        [](KvLmEntity& e, int32_t m) { return e.getTransparency(m).getType(); });
}

// ---- direct edits ------------------------------------------------------------------------------

template <class Edit>
void KvLmUIOrreryObjectProperties::editCurrentEntity(Edit edit) {
    // The frame of the direct edits. The edit returns true when the views must be refreshed, and
    // only then is updateViewer() sent. With no object open the edit is not called at all.
    guarded([&] {
        // Through the shown object: an entity, or the sub-entity of a geometry page.
        KvLmEntityPtr e = openCurrentEntity(1);
        if (e && edit(*e))
            emit updateViewer();
    });
}

void KvLmUIOrreryObjectProperties::entityColor(const KvLmColorDef& color) {
    editCurrentEntity([&](KvLmEntity& e) {
        // Picking the colour the entity already has neither writes nor refreshes. Both the
        // comparison and the write concern the entity as a whole, not a single part.
        if (e.getColor(KvLm::kAll) == color)
            return false;
        e.setColor(color, KvLm::kAll);
        return true;
    });
}

void KvLmUIOrreryObjectProperties::entityLineweight() {
    // The helper gets sender() so that it can find the apply button and its edit. guarded() runs
    // the body within the slot call, so the sender is still known here.
    guarded([&] {
        KvLmEntityPtr e = openCurrentEntity(1);
        E::applyLineweight(*this, sender(), e.get());
    });
}

void KvLmUIOrreryObjectProperties::entityTransparency() {
    guarded([&] {
        KvLmEntityPtr e = openCurrentEntity(1);
        // The helper is shared by the rows that hold a real number; the getter and setter tell it
        // which attribute this row stands for. Here both use kAll, so the value read and the value
        // written concern the same part.
        E::applyReal(
            *this, sender(), e.get(),
            [](KvLmEntity* x) { return x->getTransparency(KvLm::kAll).getValue(); },
            [](KvLmEntity* x, double v) {
                x->setTransparency(KvLmTransparencyDef(v), KvLm::kAll);
            });
    });
}

void KvLmUIOrreryObjectProperties::entityLinetypeScale() {
    guarded([&] {
        KvLmEntityPtr e = openCurrentEntity(1);
        E::applyReal(
            *this, sender(), e.get(), [](KvLmEntity* x) { return x->getLinetypeScale(KvLm::kAll); },
            [](KvLmEntity* x, double v) { x->setLinetypeScale(v, KvLm::kAll); });
    });
}

void KvLmUIOrreryObjectProperties::entityVisibility(int state) {
    editCurrentEntity([&](KvLmEntity& e) {
        // Only the fully checked state counts as visible. There is no comparison with the old
        // value, so each change of the box writes and refreshes the views.
        e.setVisibility(KvLmVisibilityDef(state == Qt::Checked), KvLm::kAll);
        return true;
    });
}

void KvLmUIOrreryObjectProperties::entityAutoRegen(int state) {
    editCurrentEntity([&](KvLmEntity& e) {
        e.setAutoRegen(state == Qt::Checked);
        return true;
    });
}

void KvLmUIOrreryObjectProperties::entityDispMode(int index) {
    editCurrentEntity([&](KvLmEntity& e) {
        // Indices outside 0 to 2 are refused before the write; a combo without a selection reports
        // -1, for example.
        if (index < 0 || index > 2)
            return false;
        e.setTargetDisplayMode(index);
        return true;
    });
}

void KvLmUIOrreryObjectProperties::entitySectionable(int state) {
    editCurrentEntity([&](KvLmEntity& e) {
        e.setSectionable(state == Qt::Checked);
        return true;
    });
}

namespace {
// Writes one part of the entity's mapper when it changes; false when it is already that value.
bool changeMapper(KvLmEntity& e, int32_t value, int32_t (KvLmMapperDef::*get)() const,
                  void (KvLmMapperDef::*set)(int32_t)) {
    // The mapper is read as a value, changed in one field and written back whole. The fields not
    // edited, such as the transform, keep their values that way.
    KvLmMapperDef m = e.getMapper();
    if ((m.*get)() == value)
        return false;
    (m.*set)(value);
    e.setMapper(m);
    return true;
}
} // namespace

void KvLmUIOrreryObjectProperties::entityMapperAutoTr(const QString& text) {
    editCurrentEntity([&](KvLmEntity& e) {
        // The chosen text is found again in the list the combo was filled from, and its index
        // becomes the stored value: 0 gives 1, 1 gives 2, 2 gives 4. Picking the third entry
        // stores 4. A text not in the list gives -1 and changes nothing.
        const int i = F::autoTransforms().indexOf(text);
        if (i < 0)
            return false;
        const int32_t value = i == 0 ? 1 : i == 1 ? 2 : 4;
        return changeMapper(e, value, &KvLmMapperDef::autoTransform,
                            &KvLmMapperDef::setAutoTransform);
    });
}

void KvLmUIOrreryObjectProperties::entityMapperProjection(const QString& text) {
    editCurrentEntity([&](KvLmEntity& e) {
        // Here the list index is the value. The && keeps the -1 of an unknown text from reaching
        // changeMapper().
        const int value = F::projections().indexOf(text);
        return value >= 0 &&
               changeMapper(e, value, &KvLmMapperDef::projection, &KvLmMapperDef::setProjection);
    });
}

void KvLmUIOrreryObjectProperties::entityMaterial(const QString& text) {
    editCurrentEntity([&](KvLmEntity& e) {
        // An empty text restores the default material. The two fixed words are tested before the
        // database is searched, so a database material with one of those names cannot be chosen
        // here. ByBlock stores 1 and ByLayer stores 0.
        if (text.isEmpty()) {
            e.setMaterial(KvLmMaterialDef());
        } else if (text == QLatin1String("ByBlock")) {
            e.setMaterial(KvLmMaterialDef::inherited(1));
        } else if (text == QLatin1String("ByLayer")) {
            e.setMaterial(KvLmMaterialDef::inherited(0));
        } else if (KvLmDatabasePtr db = m_databaseId.openObject(0)) {
            // Materials are compared by exact name, and the first match is taken. Those that
            // cannot be opened are passed over. When no name matches, the entity keeps its
            // material.
            for (KvLmMaterialIterator it = db->getMaterialsIterator(); !it.done(); it.step()) {
                KvLmMaterialPtr m = it.current().openObject(0);
                if (m && toQString(m->getName()) == text) {
                    e.setMaterial(KvLmMaterialDef(it.current()));
                    break;
                }
            }
        }
        return true;
    });
}

void KvLmUIOrreryObjectProperties::entityTxtStyle(const QString& text) {
    editCurrentEntity([&](KvLmEntity& e) {
        // An empty text sets the default style; a name that is not found leaves the style as it
        // is. The result is true in each case, so the views are refreshed as well.
        if (text.isEmpty())
            e.setTextStyle(KvLmTextStyleDef());
        else if (const std::optional<KvLmTextStyleId> style =
                     E::textStyleByName(m_databaseId, text))
            e.setTextStyle(KvLmTextStyleDef(*style));
        return true;
    });
}

void KvLmUIOrreryObjectProperties::entityLayer(const QString& text) {
    guarded([&] { setEntityLayerByName(text, KvLm::kAll); });
}

void KvLmUIOrreryObjectProperties::entityLinetype(const QString& text) {
    guarded([&] { setEntityLinetypeByName(text, KvLm::kAll); });
}

// ---- by name -----------------------------------------------------------------------------------

void KvLmUIOrreryObjectProperties::setEntityLayerByName(const QString& name, int32_t parts) {
    // Does not catch errors itself, so callers wrap it in guarded() as entityLayer() does. The
    // parts mask allows one part to be written and the others left alone. The views are refreshed
    // only when a layer was really written.
    KvLmEntityPtr e = openCurrentEntity(1);
    if (e && writeLayerByName(*e, name, parts))
        emit updateViewer();
}

void KvLmUIOrreryObjectProperties::setEntityLinetypeByName(const QString& name, int32_t parts) {
    KvLmEntityPtr e = openCurrentEntity(1);
    if (e && writeLinetypeByName(*e, name, parts))
        emit updateViewer();
}

bool KvLmUIOrreryObjectProperties::writeLayerByName(KvLmEntity& e, const QString& name,
                                                    int32_t parts) {
    // The current name counts as empty unless the layer is a real layer id. An empty name for an
    // entity already at its default therefore equals the current one and ends without a write.
    const KvLmLayerDef cur = e.getLayer(parts);
    const QString current =
        cur.getType() == KvLmLayerDef::kLayerId ? E::layerName(cur.getLayer()) : QString();
    if (current == name)
        return false;
    // This comes after the equality test, so it is reached only when there is a layer to remove.
    // From layer "A", an empty name sets the default layer for these parts, while "A" itself has
    // already returned false above.
    if (name.isEmpty()) {
        e.setLayer(KvLmLayerDef(), parts);
        return true;
    }
    // An unknown name is refused and the entity keeps its layer. The result is optional, so a
    // missing layer is told apart from a found one without relying on a null id.
    const std::optional<KvLmLayerId> layer = E::layerByName(m_databaseId, name);
    if (!layer)
        return false;
    e.setLayer(KvLmLayerDef(*layer), parts);
    return true;
}

bool KvLmUIOrreryObjectProperties::writeLinetypeByName(KvLmEntity& e, const QString& name,
                                                       int32_t parts) {
    // The comparison uses the name of the whole definition, not just that of a database linetype,
    // so inherited and default linetypes take part in it too.
    if (F::linetypeDefName(e.getLinetype(parts)) == name)
        return false;
    // Unlike the layer version, this has no branch for an empty name: the lookup returns a
    // complete linetype definition, and what it returns is written as it stands. No result means
    // that nothing is written.
    const std::optional<KvLmLinetypeDef> def = E::linetypeByName(m_databaseId, name);
    if (!def)
        return false;
    e.setLinetype(*def, parts);
    return true;
}

// ---- entity or sub-entity ----------------------------------------------------------------------

KvLmEntityPtr KvLmUIOrreryObjectProperties::openEntityOrSubEntity() const {
    // The entity id takes precedence here, whatever the item type is, which differs from
    // openCurrentEntity(). Null comes back only when both ids are null, and a failed open ends in
    // an error. Callers that test the ids first can therefore use the result without testing it.
    if (m_entityId.isNull() && m_geometryId.isNull())
        return KvLmEntityPtr();
    // Both open for write: these slots write through what they open.
    KvLmEntityPtr e =
        !m_entityId.isNull() ? m_entityId.openObject(1) : m_geometryId.openAsSubEntity(1);
    if (!e)
        KvLmBaseIObjectPtr::kvLmThrow();
    return e;
}

void KvLmUIOrreryObjectProperties::entitySelectabilitySl(const QString& text) {
    guarded([&] {
        if (m_entityId.isNull() && m_geometryId.isNull())
            return;
        KvLmEntityPtr e = openEntityOrSubEntity();
        // The text is converted and written without comparing it with the old value, so each
        // choice refreshes the views.
        e->setSelectability(E::selectabilityOf(text));
        emit updateViewer();
    });
}

namespace {
// A shell display length or lineweight differs from the panel's.
bool sizeDiffers(double a, double b) {
    // Lengths are compared with a tolerance of 1e-10, so rounding in the last digits does not
    // count as an edit: 1 and 1.000000000001 are the same length, 1 and 1.001 are not.
    const double d = a - b;
    return d > 1e-10 || d < -1e-10;
}
// Lineweights are whole numbers and are compared exactly. The size slot calls sizeDiffers() by
// name, and the argument types select between the two overloads.
bool sizeDiffers(uint8_t a, uint8_t b) {
    return a != b;
}
} // namespace

// The three slots of the entity's shell normals or sharp edges rows: the entity (or the
// sub-entity shown) keeps whether they show; the panel keeps the length or lineweight (`Size`)
// and the colour (`Color`) the entity is given with it. `Parse` reads the size row's button `b`.
#define KV_SHELL_DISPLAY_SLOTS(ShowSlot, SizeSlot, ColorSlot, Get, Set, Size, Color, Parse)        \
    void KvLmUIOrreryObjectProperties::ShowSlot(int state) {                                       \
        guarded([&] {                                                                              \
            if (m_entityId.isNull() && m_geometryId.isNull())                                      \
                return;                                                                            \
            KvLmEntityPtr e = openEntityOrSubEntity();                                             \
            const bool on = state == Qt::Checked;                                                  \
            if (e->Get() == on)                                                                    \
                return;                                                                            \
            e->Set(on, Size, Color);                                                               \
            emit updateViewer();                                                                   \
        });                                                                                        \
    }                                                                                              \
    void KvLmUIOrreryObjectProperties::SizeSlot() {                                                \
        guarded([&] {                                                                              \
            if (m_entityId.isNull() && m_geometryId.isNull())                                      \
                return;                                                                            \
            KvLmEntityPtr e = openEntityOrSubEntity();                                             \
            const KvLmQPushButton* b = E::applyButton(sender());                                   \
            if (!b)                                                                                \
                return;                                                                            \
            const auto v = Parse;                                                                  \
            if (!v)                                                                                \
                return;                                                                            \
            E::markShown(b);                                                                       \
            if (!sizeDiffers(Size, *v))                                                            \
                return;                                                                            \
            Size = *v;                                                                             \
            e->Set(e->Get(), Size, Color);                                                         \
            emit updateViewer();                                                                   \
        });                                                                                        \
    }                                                                                              \
    void KvLmUIOrreryObjectProperties::ColorSlot(const KvLmRGBColorDef& color) {                   \
        guarded([&] {                                                                              \
            if (m_entityId.isNull() && m_geometryId.isNull())                                      \
                return;                                                                            \
            KvLmEntityPtr e = openEntityOrSubEntity();                                             \
            if (color == Color)                                                                    \
                return;                                                                            \
            Color = color;                                                                         \
            e->Set(e->Get(), Size, Color);                                                         \
            emit updateViewer();                                                                   \
        });                                                                                        \
    }
// Trace of a size edit: the panel holds length 1 and the user applies 2.5. The entity is opened
// first, so a failed open leaves the panel's length alone. The text is parsed and marked as shown,
// the values differ, 2.5 is stored in the panel, and the entity gets it with its present show flag
// and the panel's colour. A size edit thus does not switch the display on. Applying 1 again would
// stop after the marking.
KV_SHELL_DISPLAY_SLOTS(entityShellShowNormals, entityShellNormalsLength, entityShellNormalsColor,
                       getShowNormals, setShowNormals, m_entityNormalsLength, m_entityNormalsColor,
                       E::appliedReal(b))
KV_SHELL_DISPLAY_SLOTS(entityShellShowSharpEdges, entityShellSharpEdgesLineweight,
                       entityShellSharpEdgesColor, getShowSharpEdges, setShowSharpEdges,
                       m_entitySharpEdgesLineweight, m_entitySharpEdgesColor,
                       E::appliedLineweight(*this, b))
#undef KV_SHELL_DISPLAY_SLOTS

namespace {
// One of the entity's two shadow flags, written with the other when it changes.
void setShadowFlag(KvLmEntity& e, bool cast, bool on, bool& changed) {
    // setShadows() takes both flags, so the one not being edited is read first and written back
    // unchanged. With both on, unchecking the cast box writes (false, true).
    bool casts = true, receives = true;
    e.getShadows(casts, receives);
    // A reference to one of the two locals, so assigning to it changes the pair that is written
    // below. The comparison must come before the assignment, or it would find no difference.
    bool& flag = cast ? casts : receives;
    changed = flag != on;
    flag = on;
    if (changed)
        e.setShadows(casts, receives);
}
} // namespace

void KvLmUIOrreryObjectProperties::writeEntityShadow(bool cast, int state) {
    // Common body of the two shadow slots. It uses openEntityOrSubEntity(), so it also works for
    // the sub-entity of a geometry page, and it refreshes the views only when a flag has changed.
    guarded([&] {
        if (m_entityId.isNull() && m_geometryId.isNull())
            return;
        KvLmEntityPtr e = openEntityOrSubEntity();
        bool changed = false;
        setShadowFlag(*e, cast, state == Qt::Checked, changed);
        if (changed)
            emit updateViewer();
    });
}

void KvLmUIOrreryObjectProperties::entityShadowCast(int state) {
    writeEntityShadow(true, state);
}

void KvLmUIOrreryObjectProperties::entityShadowReceive(int state) {
    writeEntityShadow(false, state);
}

// ---- recording slots ---------------------------------------------------------------------------

namespace {
// Stores at a position that the dialog made; a position it did not make is refused.
template <class T>
bool storeAt(std::vector<T>& list, size_t position, const T& value) {
    // The list must have been given its size before a slot writes to it; storing never makes it
    // longer. After forgetSelection() the lists are empty, so a late signal from an old row stores
    // nothing. Both parameters must give the same T, which is why callers convert the value to the
    // element type first.
    if (position >= list.size())
        return false;
    list[position] = value;
    return true;
}
} // namespace

void KvLmUIOrreryObjectProperties::storeRecorded(std::vector<double>& list, size_t position,
                                                 QObject* button) {
    // Records a dialog's number without touching the entity. The linetype scale and transparency
    // slots share m_lists.doubles, and a position depends on the attribute: position 2 is the
    // edges for a scale but the faces for a transparency. What the list holds is therefore known
    // only from the dialog that set it up.
    const KvLmQPushButton* b = E::applyButton(button);
    if (!b)
        return;
    // A rejected or missing value comes back as an empty optional, and the recorded number stays
    // as it was.
    if (const std::optional<double> v = E::appliedDialogValue(b, [b] { return E::appliedReal(b); }))
        storeAt(list, position, *v);
}

// The parsed lineweight has 8 bits but travels as a double, because appliedDialogValue() is shared
// with the real-number rows. A double holds each value from 0 to 255 exactly, so the conversion
// back to uint32_t loses nothing: 25 becomes 25.0 and is stored as 25.
#define KV_RECORD_LINEWEIGHT(Slot, Position)                                                       \
    void KvLmUIOrreryObjectProperties::Slot() {                                                    \
        guarded([&] {                                                                              \
            const KvLmQPushButton* b = E::applyButton(sender());                                   \
            if (!b)                                                                                \
                return;                                                                            \
            const std::optional<double> v = E::appliedDialogValue(b, [&]() {                       \
                const std::optional<uint8_t> w = E::appliedLineweight(*this, b);                   \
                return w ? std::optional<double>(*w) : std::nullopt;                               \
            });                                                                                    \
            if (v)                                                                                 \
                storeAt(m_subGeometryIndices, Position, uint32_t(*v));                             \
        });                                                                                        \
    }
// The lineweights are kept in m_subGeometryIndices, the list that also holds the index of a
// selected sub-geometry. Position 0 is the whole entity, 1 the polylines and 2 the edges.
KV_RECORD_LINEWEIGHT(entityLineweightAll, 0)
KV_RECORD_LINEWEIGHT(entityLineweightPolylines, 1)
KV_RECORD_LINEWEIGHT(entityLineweightEdges, 2)
#undef KV_RECORD_LINEWEIGHT

#define KV_RECORD_DOUBLE(Slot, Position)                                                           \
    void KvLmUIOrreryObjectProperties::Slot() {                                                    \
        guarded([&] { storeRecorded(m_lists.doubles, Position, sender()); });                      \
    }
KV_RECORD_DOUBLE(entityLinetypeScaleAll, 0)
KV_RECORD_DOUBLE(entityLinetypeScalePolylines, 1)
KV_RECORD_DOUBLE(entityLinetypeScaleEdges, 2)
KV_RECORD_DOUBLE(entityTransparencyAll, 0)
KV_RECORD_DOUBLE(entityTransparencyPolylines, 1)
KV_RECORD_DOUBLE(entityTransparencyFaces, 2)
KV_RECORD_DOUBLE(entityTransparencyText, 3)
#undef KV_RECORD_DOUBLE

#define KV_RECORD_NAME(Slot, Position)                                                             \
    void KvLmUIOrreryObjectProperties::Slot(const QString& text) {                                 \
        storeAt(m_lists.names, Position, text);                                                    \
    }
KV_RECORD_NAME(entityLayerAll, 0)
KV_RECORD_NAME(entityLayerPolylines, 1)
KV_RECORD_NAME(entityLayerEdges, 2)
KV_RECORD_NAME(entityLayerFaces, 3)
KV_RECORD_NAME(entityLayerVertices, 4)
KV_RECORD_NAME(entityLayerText, 5)
KV_RECORD_NAME(entityLinetypeAll, 0)
KV_RECORD_NAME(entityLinetypePolylines, 1)
KV_RECORD_NAME(entityLinetypeEdges, 2)
#undef KV_RECORD_NAME

#define KV_RECORD_VISIBILITY(Slot, Position)                                                       \
    void KvLmUIOrreryObjectProperties::Slot(int state) {                                           \
        storeAt(m_lists.visibilities, Position, KvLmVisibilityDef(state == Qt::Checked));          \
    }
KV_RECORD_VISIBILITY(entityVisibilityAll, 0)
KV_RECORD_VISIBILITY(entityVisibilityPolylines, 1)
KV_RECORD_VISIBILITY(entityVisibilityEdges, 2)
KV_RECORD_VISIBILITY(entityVisibilityFaces, 3)
KV_RECORD_VISIBILITY(entityVisibilityVertices, 4)
KV_RECORD_VISIBILITY(entityVisibilityText, 5)
#undef KV_RECORD_VISIBILITY

void KvLmUIOrreryObjectProperties::entitySetViewDependent(int) {
    // The cast gives null when the slot was not called by a check box's signal, and there is then
    // nothing to record.
    auto* box = qobject_cast<QCheckBox*>(sender());
    if (!box)
        return;
    bool ok = false;
    // The box carries its view's index as a dynamic property. A missing property or one that is
    // not a number leaves ok false; without that test it would be recorded as index 0, which is a
    // possible index.
    const uint v = box->property("ViewInd").toUInt(&ok);
    if (ok)
        m_subGeometryIndices.push_back(v);
}

void KvLmUIOrreryObjectProperties::entityShowViewDependencies() {}
