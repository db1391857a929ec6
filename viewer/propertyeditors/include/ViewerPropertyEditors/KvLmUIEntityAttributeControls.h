// The typed rows of one scene attribute of an entity, an insert or a geometry's defaults (layer,
// lineweight, linetype scale, visibility), read once and never written, with the read-only
// dialogs that list the attribute for every sub-entity kind of an entity.
#pragma once

#include <ViewerPropertyEditors/KvLmUINonCOMPropertyControl.h>

#include <LM_Orrery/KvLmValueDefs.h>

class KvLmUIColorComboBox;
class QTreeWidget;
class QTreeWidgetItem;

/// "Default" for the default layer definition, else the layer's name (empty for a null id).
VIEWERPROPERTYEDITORS_EXPORT QString layerDefText(KvLmLayerDef layer);
/// The read-only colour box of one row of "Entity color" (its popup opens when `readOnly` is
/// false; picking changes only the box).
VIEWERPROPERTYEDITORS_EXPORT KvLmUIColorComboBox*
createEntityColorCell(QWidget* control, QTreeWidget* tree, QTreeWidgetItem* item,
                      const KvLmColorDef& color, bool readOnly);

class VIEWERPROPERTYEDITORS_EXPORT KvLmUIPropertyLayerControl : public KvLmUINonCOMPropertyControl {
    Q_OBJECT
public:
    KvLmUIPropertyLayerControl(const KvLmEntityId& entity,
                               KvLmUINonCOMPropertyControl* parentControl);

public slots:
    /// "Entity layers" of a plain entity; nothing for other ids.
    void showEntityLayer();
};

class VIEWERPROPERTYEDITORS_EXPORT KvLmUIPropertyLineWeightControl
    : public KvLmUINonCOMPropertyControl {
    Q_OBJECT
public:
    KvLmUIPropertyLineWeightControl(const KvLmLineWeightDef& lineWeight,
                                    KvLmUINonCOMPropertyControl* parentControl);
    KvLmUIPropertyLineWeightControl(const KvLmEntityId& entity,
                                    KvLmUINonCOMPropertyControl* parentControl);

public slots:
    void showEntityLineweights();
};

class VIEWERPROPERTYEDITORS_EXPORT KvLmUIPropertyLinetypeScaleControl
    : public KvLmUINonCOMPropertyControl {
    Q_OBJECT
public:
    /// For plain entities.
    KvLmUIPropertyLinetypeScaleControl(const KvLmEntityId& entity,
                                       KvLmUINonCOMPropertyControl* parentControl);

public slots:
    void showEntityLinetypeScale();
};

class VIEWERPROPERTYEDITORS_EXPORT KvLmUIPropertyVisibilityControl
    : public KvLmUINonCOMPropertyControl {
    Q_OBJECT
public:
    KvLmUIPropertyVisibilityControl(const KvLmVisibilityDef& visibility,
                                    KvLmUINonCOMPropertyControl* parentControl);
    KvLmUIPropertyVisibilityControl(const KvLmEntityId& entity,
                                    KvLmUINonCOMPropertyControl* parentControl);

public slots:
    void showEntityVisibility();
};
