// The insert, light and camera pages of the scene-object panel (entity kinds 2 to 4, and the
// insert geometry item), with their edit slots.
#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>

#include <ViewerShellBase/KvLmUITextRows.h>

#include "KvLmUIPageEdits.h"

#include <ViewerProperties/KvLmUIPropertyFactory.h>
#include <ViewerProperties/KvLmUIPropertyRows.h>

#include <ViewerBrowsers/KvLmUIColorComboBox.h>
#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerViewport/KvLmUIBaseView.h>

#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/LM_Orrery.h>

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>
#include <array>
#include <limits>

namespace F = KvLmUIPropertyFactory;
namespace E = KvLmUIPageEdits;
using KvLmUIPropertyRows::numberText;

namespace {
// The position in this table is also the combo box index, so the two functions below undo each
// other for the sizes listed here: 1024 gives index 4, and index 4 gives 1024. The order must
// match the texts from F::shadowMapSizeTexts(). A change to the table also means changing the
// literals 64, 4096, 6, 2 and 256 in those functions.
constexpr std::array<uint16_t, 7> kShadowMapSizes = {64, 128, 256, 512, 1024, 2048, 4096};

} // namespace

namespace KvLmUIPageEdits {
// Gives a selectable row even for a stored size that the table lacks. Sizes below 64 take the
// first row, sizes above 4096 take the last, and an unlisted size in between takes index 2. So 32
// gives 0, 300 gives 2, 1024 gives 4 and 8192 gives 6, and the result stays within 0 to 6.
int shadowMapSizeIndex(uint32_t size) {
    if (size < 64)
        return 0;
    if (size > 4096)
        return 6;
    const auto* at = std::find(kShadowMapSizes.begin(), kShadowMapSizes.end(), size);
    // The fallback 2 is the index of 256, which is also the fallback size of shadowMapSizeOfIndex,
    // so both directions agree on the default.
    return at == kShadowMapSizes.end() ? 2 : int(at - kShadowMapSizes.begin());
}
// The way back from a combo box row to a size. An index outside the table gives 256, so both 7 and
// -1, which Qt combo boxes use for no selection, end up there.
uint16_t shadowMapSizeOfIndex(int index) {
    // The sign is tested before the cast to size_t, because a negative index would become a huge
    // unsigned one and read far outside the table.
    return index >= 0 && index < int(kShadowMapSizes.size()) ? kShadowMapSizes[size_t(index)]
                                                             : uint16_t(256);
}
} // namespace KvLmUIPageEdits

// ---- insert ------------------------------------------------------------------------------------

void KvLmUIOrreryObjectProperties::fillInsertGeometryProperties(QTreeWidget* tree,
                                                                QTreeWidgetItem* parent,
                                                                KvLmInsertDataPtr& data) {
    // fillGeometryProperties passes on whatever its open call returned, so a null pointer adds no
    // rows here.
    if (!data)
        return;
    const KvLmBlockId block = data.checked()->getBlock();
    QString name;
    // A null block id is accepted and still gives a row, with an empty name. A block id that is
    // set but does not open throws instead, and then neither the row nor the release below is
    // reached.
    if (!block.isNull()) {
        KvLmBlockPtr b = block.openObject(0);
        if (!b)
            KvLmBaseIObjectPtr::kvLmThrow();
        name = toQString(b->getName());
    }
    E::fixedRow(this, tree, parent, QStringLiteral("Block:"), name);
    // The pointer is taken by reference, so this empties the caller's own variable.
    // fillGeometryProperties opens the same item again afterwards for the common section.
    data.release();
}

// Adds the rows in display order and also sets m_layerId and m_linetypeId as a side effect. Rows
// are tied to their slots by the text that SLOT() produces, which Qt looks up at run time, so
// renaming a slot without changing its text here still compiles but leaves the row without effect.
void KvLmUIOrreryObjectProperties::fillInsertProperties(QTreeWidget* tree,
                                                        QTreeWidgetItem* parent) {
    if (m_entityId.isNull())
        return;
    KvLmInsertPtr insert = m_entityId.openObjectAsInsert(0);
    KvLmInsert& ins = *insert.checked();
    E::fixedRow(this, tree, parent, QStringLiteral("Name:"), toQString(ins.getName()));
    QString blockName;
    // As on the insert geometry page, an insert without a block shows an empty name, and a block
    // that is set but cannot be opened throws.
    if (const KvLmBlockId block = ins.getBlock(); !block.isNull()) {
        KvLmBlockPtr b = block.openObject(0);
        if (!b)
            KvLmBaseIObjectPtr::kvLmThrow();
        blockName = toQString(b->getName());
    }
    E::fixedRow(this, tree, parent, QStringLiteral("Block:"), blockName);
    E::vectorRow(this, tree, parent, QStringLiteral("Normal"), ins.getNormal(),
                 SLOT(insertNormal()));
    E::pointRow(this, tree, parent, QStringLiteral("Position"), ins.getPosition(),
                SLOT(insertPosition()));
    E::valueRow(this, tree, parent, QStringLiteral("Rotation:"), numberText(ins.getRotation()),
                SLOT(insertRotation()));
    {
        QTreeWidgetItem* scale =
            F::createTreeItem(this, tree, parent, QStringLiteral("Scale factor"), false, true);
        const KvGeScale3d s = ins.getScaleFactors();
        const double values[3] = {s.sx, s.sy, s.sz};
        const char* captions[3] = {"X scale:", "Y scale:", "Z scale:"};
        QLineEdit* edits[3] = {};
        for (int i = 0; i < 3; ++i) {
            QTreeWidgetItem* item =
                F::createTreeItem(this, tree, scale, QString::fromLatin1(captions[i]), false, true);
            // The three edits are kept in the array because the apply button below is built from
            // them.
            edits[i] = F::createLineEdit(this, numberText(values[i]), false, nullptr);
            KvLmUIPropertyRows::setRowWidget(tree, item, 1, edits[i]);
        }
        // A read-only page has no apply buttons.
        if (!m_readOnly) {
            // One button serves the three edits. It carries them to insertScaleFact, which finds
            // the button through sender() and writes the scale as a single value, so changing X
            // alone still sends Y and Z as they stand in their edits.
            auto* apply =
                new KvLmQPushButton(QString(), edits[0], edits[1], edits[2], nullptr, nullptr);
            apply->setIcon(m_applyIcon);
            QTreeWidgetItem* item = F::createTreeItem(this, tree, scale, QString(), false, true);
            F::createRowWidget(tree, item, F::createHBoxLayout(new QLabel(), apply, nullptr));
            connect(apply, SIGNAL(clicked()), this, SLOT(insertScaleFact()));
        }
    }
    {
        const KvGeMatrix3d m = ins.getBlockTransform();
        // The comparison goes into the same argument that the common geometry section uses for an
        // unset colour or a default linetype, so an identity transform is treated like a value
        // that has not been set.
        QTreeWidgetItem* item =
            F::createTreeItem(this, tree, parent, QStringLiteral("Block transform"),
                              m == KvGeMatrix3d::kIdentity, true);
        addModelingMatrixSection(tree, item, m, kObjectMatrix);
    }
    QTreeWidgetItem* secondary =
        F::createTopLevelItem(this, tree, QStringLiteral("Secondary properties"));
    {
        // The colour row returns its combo box, and the signal carries the chosen colour.
        // insertColor therefore takes the value as its argument and needs no apply button.
        connect(
            E::colorRow(this, tree, secondary, QStringLiteral("Color"), ins.getColor(KvLm::kAll)),
            SIGNAL(colorChanged(const KvLmColorDef&)), this,
            SLOT(insertColor(const KvLmColorDef&)));
    }
    {
        const KvLmLineWeightDef lw = ins.getLineWeight(KvLm::kAll);
        // The number is shown even when the weight is a default one; the last argument tells the
        // row which case it is.
        E::valueRow(this, tree, secondary, tr("Lineweight:"), QString::number(lw.getValue()),
                    SLOT(insertLineweight()), lw.getType() == KvLmLineWeightDef::kDefault);
    }
    {
        const KvLmLayerDef layer = ins.getLayer(KvLm::kAll);
        // The id is taken from the definition only when it really holds a layer id. Other kinds
        // leave m_layerId null, and the code below uses that null to choose the empty combo box
        // and to leave out the parameters section.
        m_layerId = layer.getType() == KvLmLayerDef::kLayerId ? layer.getLayer() : KvLmLayerId();
        QComboBox* combo =
            m_layerId.isNull()
                ? F::addIndexComboBoxRow(this, tree, secondary, QStringLiteral("Layer:"),
                                         QStringList(), 0, false, true, 0)
                : F::addComboBoxRow(this, tree, secondary, QStringLiteral("Layer:"), QStringList(),
                                    E::layerName(m_layerId), false, false, 4);
        // Qt emits activated when the user picks an entry, not when code changes the selection, so
        // filling the page does not trigger an edit. Both kinds of combo box report the chosen
        // text, so one slot serves them.
        connect(combo, SIGNAL(activated(const QString&)), this, SLOT(insertLayer(const QString&)));
        if (!m_layerId.isNull()) {
            QTreeWidgetItem* item = F::createTreeItem(
                this, tree, secondary, QStringLiteral("Layer parameters"), false, true);
            // The call passes only the tree and the item, not the layer, so m_layerId has to be
            // set before this point.
            fillLayerProperties(tree, item);
        }
    }
    {
        const KvLmLinetypeDef lt = ins.getLinetype(KvLm::kAll);
        // Follows the same rule as the layer: a definition that is not of kind kId gives a null
        // m_linetypeId, an empty combo box and no parameters section.
        m_linetypeId = lt.getType() == KvLmLinetypeDef::kId ? lt.getLinetype() : KvLmLinetypeId();
        QComboBox* combo =
            m_linetypeId.isNull()
                ? F::addIndexComboBoxRow(this, tree, secondary, QStringLiteral("Linetype:"),
                                         QStringList(), 0, false, true, 0)
                : F::addComboBoxRow(this, tree, secondary, QStringLiteral("Linetype:"),
                                    QStringList(), E::linetypeName(m_linetypeId), false, false, 2);
        connect(combo, SIGNAL(activated(const QString&)), this,
                SLOT(insertLinetype(const QString&)));
        if (!m_linetypeId.isNull()) {
            QTreeWidgetItem* item = F::createTreeItem(
                this, tree, secondary, QStringLiteral("Linetype parameters"), false, true);
            fillLinetypeProperties(tree, item);
        }
    }
    {
        const KvLmVisibilityDef v = ins.getVisibility(KvLm::kAll);
        E::checkRow(this, tree, secondary, tr("Visibility:"), v.getType() == 1 || v.getType() == 2,
                    SLOT(insertVisibility(int)), v.getType() == 2);
    }
    // The reference ins points into the object held by this pointer, so it must not be used after
    // the release. New rows belong above this line.
    insert.release();
}

// The pattern of the apply slots on these pages: the edit helper supplies the insert, and sender()
// names the button that was clicked. Qt fills in sender() only while a slot runs in answer to a
// signal, so these slots cannot be called as plain functions. The lambda captures by reference and
// must therefore be run before the edit helper returns.
void KvLmUIOrreryObjectProperties::insertNormal() {
    editInsert([&](KvLmInsert* d) {
        E::applyVector(*this, sender(), d, &KvLmInsert::getNormal, &KvLmInsert::setNormal);
    });
}

void KvLmUIOrreryObjectProperties::insertPosition() {
    editInsert([&](KvLmInsert* d) {
        E::applyPoint(*this, sender(), d, &KvLmInsert::getPosition, &KvLmInsert::setPosition);
    });
}

// The page shows getRotation() as it is and this slot writes with setRotation, with no conversion
// on this side, so the number in the edit is in the unit the insert itself uses.
void KvLmUIOrreryObjectProperties::insertRotation() {
    editInsert([&](KvLmInsert* d) {
        E::applyReal(*this, sender(), d, &KvLmInsert::getRotation, &KvLmInsert::setRotation);
    });
}

void KvLmUIOrreryObjectProperties::insertScaleFact() {
    editInsert([&](KvLmInsert* d) {
        // A scale has no ready helper like those for points and vectors, so applyParsed is given
        // the pieces one by one: how to read the current value, how to write the new one, how to
        // parse the edits and when two scales differ.
        E::applyParsed(
            *this, sender(), d, &KvLmInsert::getScaleFactors, &KvLmInsert::setScaleFactors,
            [](const KvLmQPushButton* b) {
                // The three edits are parsed together as a point and its coordinates become the
                // scale, so 2, 2 and 1 give KvGeScale3d(2, 2, 1). If no point comes back, the
                // result is empty and no scale is built from partial input.
                const std::optional<KvGePoint3d> p = E::appliedPoint(b);
                return p ? std::optional<KvGeScale3d>(KvGeScale3d(p->x, p->y, p->z)) : std::nullopt;
            },
            [](const KvGeScale3d& a, const KvGeScale3d& b) { return a != b; });
    });
}

void KvLmUIOrreryObjectProperties::insertLineweight() {
    editInsert([&](KvLmInsert* d) { E::applyLineweight(*this, sender(), d); });
}

void KvLmUIOrreryObjectProperties::insertColor(const KvLmColorDef& color) {
    editInsert([&](KvLmInsert* d) {
        // Picking the colour that is already set leaves the insert unwritten and causes no
        // repaint. The test is written as a negated inequality and means that the two colours are
        // equal.
        if (!(d->getColor(KvLm::kAll) != color))
            return;
        d->setColor(color, KvLm::kAll);
        emit updateViewer();
    });
}

void KvLmUIOrreryObjectProperties::insertVisibility(int state) {
    editInsert([&](KvLmInsert* d) {
        // Qt passes the check state as a number, and anything but Qt::Checked counts as hidden,
        // including the partly checked state. The write stores an explicit visibility for the
        // whole insert.
        d->setVisibility(KvLmVisibilityDef(state == Qt::Checked), KvLm::kAll);
        emit updateViewer();
    });
}

void KvLmUIOrreryObjectProperties::insertContentsSelectable(int state) {
    editInsert([&](KvLmInsert* d) {
        d->setContentsSelectable(state == Qt::Checked);
        emit updateViewer();
    });
}

void KvLmUIOrreryObjectProperties::insertLayer(const QString& text) {
    editInsert([&](KvLmInsert* d) {
        const KvLmLayerDef cur = d->getLayer(KvLm::kAll);
        // The name is compared only when the insert has a layer id of its own. Choosing the layer
        // it already has then returns before any write or repaint, while an insert without one
        // goes straight on to the assignment.
        if (cur.getType() == KvLmLayerDef::kLayerId && !cur.getLayer().isNull()) {
            KvLmLayerPtr layer = cur.getLayer().openObject(0);
            if (layer && toQString(layer->getName()) == text)
                return;
        }
        // An empty text sets a default layer definition. A name that layerByName does not find
        // leaves the layer as it was, although the viewer is still told to update.
        if (text.isEmpty())
            d->setLayer(KvLmLayerDef(), KvLm::kAll);
        else if (const std::optional<KvLmLayerId> layer = E::layerByName(m_databaseId, text))
            d->setLayer(KvLmLayerDef(*layer), KvLm::kAll);
        emit updateViewer();
    });
}

void KvLmUIOrreryObjectProperties::insertLinetype(const QString& text) {
    editInsert([&](KvLmInsert* d) {
        const KvLmLinetypeDef cur = d->getLinetype(KvLm::kAll);
        if (cur.getType() == KvLmLinetypeDef::kId && !cur.getLinetype().isNull()) {
            KvLmLinetypePtr lt = cur.getLinetype().openObject(0);
            if (lt && toQString(lt->getName()) == text)
                return;
        }
        // There is no separate case for an empty text as in insertLayer: the text goes to
        // linetypeByName as it is, and an empty result leaves the linetype unchanged.
        if (const std::optional<KvLmLinetypeDef> lt = E::linetypeByName(m_databaseId, text))
            d->setLinetype(*lt, KvLm::kAll);
        emit updateViewer();
    });
}

// ---- light -------------------------------------------------------------------------------------

void KvLmUIOrreryObjectProperties::fillLightProperties(QTreeWidget* tree, QTreeWidgetItem* parent) {
    // The page is built from m_entityId, so without an entity there is nothing to show and the
    // tree is left as it is.
    if (m_entityId.isNull())
        return;
    KvLmLightPtr light = m_entityId.openObjectAsLight(0);
    KvLmLight& l = *light.checked();
    {
        connect(E::colorRow(this, tree, parent, QStringLiteral("Color"), l.getLightColor()),
                SIGNAL(colorChanged(const KvLmColorDef&)), this,
                SLOT(lightColor(const KvLmColorDef&)));
    }
    {
        const int32_t kind = l.getLightType();
        QTreeWidgetItem* item =
            F::createTreeItem(this, tree, parent, QStringLiteral("Type:"), false, true);
        // Light types 1 to 3 map to combo box rows 0 to 2, so type 3 selects row 2. A type outside
        // that range selects row 0, which means that the row shown does not prove that the light
        // holds type 1.
        QComboBox* combo = F::createIndexComboBox(this, F::lightKinds(),
                                                  kind >= 1 && kind <= 3 ? kind - 1 : 0, false, 0);
        KvLmUIPropertyRows::setRowWidget(tree, item, 1, combo);
        connect(combo, SIGNAL(activated(const QString&)), this, SLOT(lightType(const QString&)));
    }
    E::valueRow(this, tree, parent, tr("Falloff angle:"), numberText(l.getFalloff()),
                SLOT(lightFallAng()));
    E::valueRow(this, tree, parent, tr("Hotspot angle:"), numberText(l.getHotspot()),
                SLOT(lightHotspotAng()));
    E::valueRow(this, tree, parent, tr("Intensity:"), numberText(l.getIntensity()),
                SLOT(lightIntens()));
    {
        // The attenuation is read once as a record, and the four rows below show its fields. Their
        // slots write the record back as a whole, so an edit of one field carries the other three
        // along.
        const KvLmLightAttenuation a = l.getAttenuation();
        QTreeWidgetItem* section =
            F::createTreeItem(this, tree, parent, QStringLiteral("Light attenuation"), false, true);
        E::indexRow(this, tree, section, QStringLiteral("Attenuation type:"), F::attenuationTypes(),
                    a.m_type, SLOT(lightAtType(int)));
        E::checkRow(this, tree, section, QStringLiteral("Use limits:"), a.m_useLimits,
                    SLOT(lightUseLim(int)));
        E::valueRow(this, tree, section, QStringLiteral("Start limit:"), numberText(a.m_startLimit),
                    SLOT(lightStartLim()));
        E::valueRow(this, tree, section, QStringLiteral("End limit:"), numberText(a.m_endLimit),
                    SLOT(lightEndLim()));
    }
    E::vectorRow(this, tree, parent, QStringLiteral("Light direction"), l.getDirection(),
                 SLOT(lightDirection()));
    E::pointRow(this, tree, parent, QStringLiteral("Position"), l.getPosition(),
                SLOT(lightPosition()));
    E::pointRow(this, tree, parent, QStringLiteral("Target location"), l.getTargetLocation(),
                SLOT(lightLocation()));
    {
        const KvLmShadowParameters s = l.getShadowParameters();
        QTreeWidgetItem* section = F::createTreeItem(
            this, tree, parent, QStringLiteral("Light shadow parameters"), false, true);
        QTreeWidgetItem* on =
            F::createTreeItem(this, tree, section, QStringLiteral("Shadows on:"), false, true);
        QCheckBox* box = F::createCheckBox(this, s.m_shadowsOn, false);
        KvLmUIPropertyRows::setRowWidget(tree, on, 1, box);
        // The leading 2 and 1 are what the SIGNAL and SLOT macros put in front of a signature, so
        // both digits must stay. Qt normalises the spaces inside the brackets when it looks up the
        // names.
        connect(box, "2stateChanged( int )", this, "1lightShadowOn( int )");
        QTreeWidgetItem* size =
            F::createTreeItem(this, tree, section, QStringLiteral("Shadow map size:"), false, true);
        // A size that is not in the list still selects a row: a stored 300 shows as 256 and stays
        // 300 until the user picks an entry.
        QComboBox* sizes = F::createIndexComboBox(this, F::shadowMapSizeTexts(),
                                                  E::shadowMapSizeIndex(s.m_mapSize), false, 0);
        KvLmUIPropertyRows::setRowWidget(tree, size, 1, sizes);
        connect(sizes, "2activated( int )", this, "1lightShadowMapSize( int )");
        QTreeWidgetItem* soft = F::createTreeItem(
            this, tree, section, QStringLiteral("Shadow map softness:"), false, true);
        // Values above 3 show as the last softness, so 10 selects row 3. The template argument is
        // spelled out because std::min needs both operands to have one type.
        QComboBox* softness = F::createIndexComboBox(this, F::softnessTexts(),
                                                     std::min<int>(s.m_softness, 3), false, 0);
        KvLmUIPropertyRows::setRowWidget(tree, soft, 1, softness);
        connect(softness, "2activated( int )", this, "1lightShadowMapSoft( int )");
    }
    light.release();
}

void KvLmUIOrreryObjectProperties::lightColor(const KvLmColorDef& color) {
    editLight([&](KvLmLight* d) {
        // Returns before the write and the repaint when the light already has this colour.
        if (!(d->getLightColor() != color))
            return;
        d->setLightColor(color);
        emit updateViewer();
    });
}

void KvLmUIOrreryObjectProperties::lightType(const QString& text) {
    editLight([&](KvLmLight* d) {
        // Matches the chosen text back to the type numbers used by fillLightProperties. Texts
        // other than the two named here give type 3, so a new entry in F::lightKinds() would need
        // its own case.
        d->setLightType(text == QLatin1String("DistantLight") ? 1
                        : text == QLatin1String("PointLight") ? 2
                                                              : 3);
        emit updateViewer();
    });
}

void KvLmUIOrreryObjectProperties::lightFallAng() {
    editLight([&](KvLmLight* d) {
        // The light takes its hotspot and falloff in one call. The current hotspot is passed back
        // unchanged, so that editing the falloff does not disturb it.
        E::applyReal(
            *this, sender(), d, &KvLmLight::getFalloff,
            [](KvLmLight* l, double v) { l->setHotspotAndFalloff(l->getHotspot(), v); });
    });
}

void KvLmUIOrreryObjectProperties::lightHotspotAng() {
    editLight([&](KvLmLight* d) {
        // The mirror image of lightFallAng: the new hotspot is joined with the falloff the light
        // already has.
        E::applyReal(
            *this, sender(), d, &KvLmLight::getHotspot,
            [](KvLmLight* l, double v) { l->setHotspotAndFalloff(v, l->getFalloff()); });
    });
}

void KvLmUIOrreryObjectProperties::lightIntens() {
    editLight([&](KvLmLight* d) {
        E::applyReal(*this, sender(), d, &KvLmLight::getIntensity, &KvLmLight::setIntensity);
    });
}

void KvLmUIOrreryObjectProperties::lightStartLim() {
    editLight([&](KvLmLight* d) {
        // The pointer to member names the one field to edit, while the getter and setter handle
        // the whole attenuation record. The type, the other limit and the limits switch thus keep
        // their values.
        E::applyRealField(*this, sender(), d, &KvLmLight::getAttenuation,
                          &KvLmLight::setAttenuation, &KvLmLightAttenuation::m_startLimit);
    });
}

void KvLmUIOrreryObjectProperties::lightEndLim() {
    editLight([&](KvLmLight* d) {
        E::applyRealField(*this, sender(), d, &KvLmLight::getAttenuation,
                          &KvLmLight::setAttenuation, &KvLmLightAttenuation::m_endLimit);
    });
}

void KvLmUIOrreryObjectProperties::lightDirection() {
    editLight([&](KvLmLight* d) {
        E::applyVector(*this, sender(), d, &KvLmLight::getDirection, &KvLmLight::setDirection);
    });
}

void KvLmUIOrreryObjectProperties::lightPosition() {
    editLight([&](KvLmLight* d) {
        E::applyPoint(*this, sender(), d, &KvLmLight::getPosition, &KvLmLight::setPosition);
    });
}

void KvLmUIOrreryObjectProperties::lightLocation() {
    editLight([&](KvLmLight* d) {
        E::applyPoint(*this, sender(), d, &KvLmLight::getTargetLocation,
                      &KvLmLight::setTargetLocation);
    });
}

void KvLmUIOrreryObjectProperties::lightAtType(int index) {
    // editLightRecord is given a getter, a setter and a lambda that changes the record. The
    // lambda's return value reports whether the record is fit to be stored.
    editLightRecord(
        &KvLmLight::getAttenuation, &KvLmLight::setAttenuation,
        [&](KvLmLightAttenuation& a) {
            a.m_type = index;
            // The field is assigned first and judged afterwards. That works because the assignment
            // touches the record passed in, not the light, and false is returned for an index
            // outside 0 to 2, such as -1.
            return index >= 0 && index <= 2;
        });
}

void KvLmUIOrreryObjectProperties::lightUseLim(int state) {
    editLightRecord(
        &KvLmLight::getAttenuation, &KvLmLight::setAttenuation,
        [&](KvLmLightAttenuation& a) {
            a.m_useLimits = state == Qt::Checked;
            return true;
        });
}

void KvLmUIOrreryObjectProperties::lightShadowOn(int state) {
    // Shadow parameters take the same path as attenuation: the whole record is passed in, so the
    // map size and softness stay as they were when the switch changes.
    editLightRecord(
        &KvLmLight::getShadowParameters, &KvLmLight::setShadowParameters,
        [&](KvLmShadowParameters& s) {
            s.m_shadowsOn = state == Qt::Checked;
            return true;
        });
}

void KvLmUIOrreryObjectProperties::lightShadowMapSize(int index) {
    editLightRecord(
        &KvLmLight::getShadowParameters, &KvLmLight::setShadowParameters,
        [&](KvLmShadowParameters& s) {
            const uint16_t size = E::shadowMapSizeOfIndex(index);
            // The comparison must come before the assignment, or it would find the sizes equal
            // each time. With a stored 300 shown as 256, picking 256 reports a change because 300
            // differs from 256, while picking it again reports none.
            const bool changed = s.m_mapSize != size;
            s.m_mapSize = size;
            return changed;
        });
}

void KvLmUIOrreryObjectProperties::lightShadowMapSoft(int index) {
    editLightRecord(
        &KvLmLight::getShadowParameters, &KvLmLight::setShadowParameters,
        [&](KvLmShadowParameters& s) {
            s.m_softness = uint8_t(index);
            // The cast above can wrap, for example -1 becomes 255, but the check uses the original
            // index, so such a value is reported as false.
            return index >= 0 && index <= 3;
        });
}

// ---- camera ------------------------------------------------------------------------------------

QString KvLmUIOrreryObjectProperties::cameraAssignmentText() const {
    // Three cases end in the text for no active view: no view widget, a widget without an active
    // view id, and an id that does not open. The widget is tested first because the id is asked
    // from it.
    const KvLmGsViewId viewId = getActiveView() ? getActiveView()->activeViewId() : KvLmGsViewId();
    KvLmGsViewPtr view = viewId.isNull() ? KvLmGsViewPtr() : viewId.openObject(0);
    if (!view)
        return QStringLiteral("No active view");
    // The text names what a click would do, not the present state: if the view already uses this
    // camera, the button offers to unassign it. Both fillCameraProperties and cameraAssignView
    // take the text from here.
    return view->getAssignedCamera() == m_entityId ? QStringLiteral("Unassign active view")
                                                   : QStringLiteral("Assign active view");
}

void KvLmUIOrreryObjectProperties::fillCameraProperties(QTreeWidget* tree,
                                                        QTreeWidgetItem* parent) {
    if (m_entityId.isNull())
        return;
    KvLmCameraPtr camera = m_entityId.openObjectAsCamera(0);
    KvLmCamera& c = *camera.checked();
    E::pointRow(this, tree, parent, QStringLiteral("Position"), c.getPosition(),
                SLOT(cameraPosition()));
    E::vectorRow(this, tree, parent, QStringLiteral("Direction"), c.getDirection(),
                 SLOT(cameraDirection()));
    E::vectorRow(this, tree, parent, QStringLiteral("Up Vector"), c.getUpVector(),
                 SLOT(cameraUpVector()));
    {
        QTreeWidgetItem* item =
            F::createTreeItem(this, tree, parent, QStringLiteral("Glyph:"), false, true);
        QCheckBox* box = F::createCheckBox(this, c.getGlyphShown(), false);
        KvLmUIPropertyRows::setRowWidget(tree, item, 1, box);
        connect(box, "2stateChanged( int )", this, "1cameraGlyphOn( int )");
    }
    E::valueRow(this, tree, parent, QStringLiteral("Glyph size:"),
                QString::number(c.getGlyphSize()), SLOT(cameraGlyphSize()));
    E::valueRow(this, tree, parent, QStringLiteral("Field width:"), numberText(c.getFieldWidth()),
                SLOT(cameraFWidth()));
    E::valueRow(this, tree, parent, QStringLiteral("Field height:"), numberText(c.getFieldHeight()),
                SLOT(cameraFHeight()));
    {
        QTreeWidgetItem* item =
            F::createTreeItem(this, tree, parent, QStringLiteral("Perspective:"), false, true);
        QCheckBox* box = F::createCheckBox(this, c.isPerspective(), false);
        KvLmUIPropertyRows::setRowWidget(tree, item, 1, box);
        connect(box, "2stateChanged( int )", this, "1cameraPerspective( int )");
    }
    {
        QTreeWidgetItem* item =
            F::createTreeItem(this, tree, parent, QStringLiteral("Assigment:"), false, true);
        QPushButton* button = F::createPushButton(this, cameraAssignmentText());
        KvLmUIPropertyRows::setRowWidget(tree, item, 1, button);
        connect(button, SIGNAL(clicked()), this, SLOT(cameraAssignView()));
        // The button is remembered so that cameraAssignView can change its text after a click
        // without filling the page again.
        m_cameraAssignButton = button;
    }
    camera.release();
}

// The view keeps its direction: the target moves with the position.
void KvLmUIOrreryObjectProperties::cameraPosition() {
    editCamera([&](KvLmCamera* d) {
        E::applyPoint(
            *this, sender(), d, &KvLmCamera::getPosition,
            [](KvLmCamera* c, const KvGePoint3d& p) {
                // The camera is set by position, target and up vector together. With direction (0,
                // 0, -1), moving to (1, 0, 5) puts the target at (1, 0, 4). The distance to the
                // target becomes the length of the direction vector.
                c->setView(p, p + c->getDirection(), c->getUpVector());
            });
    });
}

void KvLmUIOrreryObjectProperties::cameraDirection() {
    editCamera([&](KvLmCamera* d) {
        E::applyVector(
            *this, sender(), d, &KvLmCamera::getDirection,
            [](KvLmCamera* c, const KvGeVector3d& direction) {
                // Here the position stays and the target is derived: position (1, 2, 3) with
                // direction (0, 0, -1) gives target (1, 2, 2). The up vector is handed back
                // unchanged.
                const KvGePoint3d position = c->getPosition();
                c->setView(position, position + direction, c->getUpVector());
            });
    });
}

void KvLmUIOrreryObjectProperties::cameraUpVector() {
    editCamera([&](KvLmCamera* d) {
        E::applyVector(
            *this, sender(), d, &KvLmCamera::getUpVector,
            [](KvLmCamera* c, const KvGeVector3d& up) {
                // Position and target are passed back as they are, so only the up vector is new in
                // this call.
                c->setView(c->getPosition(), c->getTarget(), up);
            });
    });
}

void KvLmUIOrreryObjectProperties::cameraFWidth() {
    editCamera([&](KvLmCamera* d) {
        E::applyReal(
            *this, sender(), d, &KvLmCamera::getFieldWidth,
            [](KvLmCamera* c, double w) {
                // Width, height and projection are set in one call, so the current height and
                // projection are read back and passed along.
                c->setField(w, c->getFieldHeight(), c->isPerspective());
            });
    });
}

void KvLmUIOrreryObjectProperties::cameraFHeight() {
    editCamera([&](KvLmCamera* d) {
        E::applyReal(
            *this, sender(), d, &KvLmCamera::getFieldHeight,
            [](KvLmCamera* c, double h) {
                c->setField(c->getFieldWidth(), h, c->isPerspective());
            });
    });
}

// Truncated toward zero (12.9 gives 12); a negative size is refused, not wrapped.
void KvLmUIOrreryObjectProperties::cameraGlyphSize() {
    editCamera([&](KvLmCamera* d) {
        // Values are handled as int64_t so that the parser can still see a negative number or one
        // above the unsigned 32-bit range. The cast in the setter loses nothing, since the
        // accepted range is 0 to 4294967295.
        E::applyParsed(
            *this, sender(), d, [](KvLmCamera* c) { return int64_t(c->getGlyphSize()); },
            [](KvLmCamera* c, int64_t size) { c->setGlyphSize(uint32_t(size)); },
            [this](const KvLmQPushButton* b) {
                return E::appliedTruncated(*this, b, 0, std::numeric_limits<uint32_t>::max(),
                                           tr("The glyph size"));
            },
            [](int64_t a, int64_t b) { return a != b; });
    });
}

void KvLmUIOrreryObjectProperties::cameraPerspective(int state) {
    editCamera([&](KvLmCamera* d) {
        // The projection can only be changed here together with the field, so the current width
        // and height are passed back unchanged.
        d->setField(d->getFieldWidth(), d->getFieldHeight(), state == Qt::Checked);
        emit updateViewer();
    });
}

void KvLmUIOrreryObjectProperties::cameraGlyphOn(int state) {
    editCamera([&](KvLmCamera* d) {
        d->setGlyphShown(state == Qt::Checked);
        emit updateViewer();
    });
}

void KvLmUIOrreryObjectProperties::cameraAssignView() {
    editCamera([&](KvLmCamera* d) {
        const KvLmGsViewId viewId =
            getActiveView() ? getActiveView()->activeViewId() : KvLmGsViewId();
        // Without an active view there is nothing to link, so the click leaves the camera and the
        // button text as they are.
        if (viewId.isNull())
            return;
        // The view records its camera; the camera records its view.
        KvLmGsViewPtr view = viewId.openObject(1);
        KvLmGsView* v = view.checked();
        const KvLmEntityId assigned = v->getAssignedCamera();
        // Clicking on a camera that the view already uses undoes the link, and both records are
        // cleared together so that neither side points at the other.
        if (assigned == m_entityId) {
            v->setAssignedCamera(KvLmEntityId());
            d->setAssignedView(KvLmGsViewId());
        } else {
            // The camera used until now is told that it has lost the view; otherwise it would go
            // on naming a view that has a different camera. If it cannot be opened, the new link
            // is made all the same.
            if (!assigned.isNull()) {
                if (KvLmCameraPtr other = assigned.openObjectAsCamera(1))
                    other->setAssignedView(KvLmGsViewId());
            }
            v->setAssignedCamera(m_entityId);
            d->setAssignedView(viewId);
        }
        // The button says what its next click does.
        if (m_cameraAssignButton)
            m_cameraAssignButton->setText(cameraAssignmentText());
        emit updateViewer();
    });
}
