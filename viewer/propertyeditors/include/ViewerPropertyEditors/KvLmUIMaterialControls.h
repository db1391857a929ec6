// The material, material-map and mapper rows: a material unfolds into its name, diffuse,
// specular and opacity values, each map into its source, blend factor and mapper, each mapper
// into its tiling or projection and its matrix. Read once, never written.
#pragma once

#include <ViewerPropertyEditors/KvLmUINonCOMPropertyControl.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmValueDefs.h>

class QLineEdit;

class VIEWERPROPERTYEDITORS_EXPORT KvLmUIPropertyMaterialControl
    : public KvLmUINonCOMPropertyControl {
    Q_OBJECT
public:
    KvLmUIPropertyMaterialControl(const KvLmMaterialDef& material,
                                  KvLmUINonCOMPropertyControl* parentControl);
    /// The material of a plain entity.
    KvLmUIPropertyMaterialControl(const KvLmEntityId& entity,
                                  KvLmUINonCOMPropertyControl* parentControl);
    /// The cell shows "Default", "By layer" or "By block" for those definitions; a material
    /// adds its value rows.
    static void fillMaterialRows(KvLmUIPropertyMaterialControl* control,
                                 const KvLmMaterialDef& material);
    /// The cell's text field (null when the cell is empty).
    QLineEdit* cellText() const { return m_cell; }

private:
    QLineEdit* m_cell = nullptr;
};

class VIEWERPROPERTYEDITORS_EXPORT KvLmUIPropertyMaterialMapControl
    : public KvLmUINonCOMPropertyControl {
    Q_OBJECT
public:
    KvLmUIPropertyMaterialMapControl(const KvLmMaterialMap& map, const KvString& displayName,
                                     KvLmUINonCOMPropertyControl* parentControl);
};

class VIEWERPROPERTYEDITORS_EXPORT KvLmUIPropertyMapperControl
    : public KvLmUINonCOMPropertyControl {
    Q_OBJECT
public:
    KvLmUIPropertyMapperControl(const KvLmMapperDef& mapper, const KvString& displayName,
                                KvLmUINonCOMPropertyControl* parentControl);
    KvLmUIPropertyMapperControl(const KvLmTextureMapper& mapper, const KvString& displayName,
                                KvLmUINonCOMPropertyControl* parentControl);
};
