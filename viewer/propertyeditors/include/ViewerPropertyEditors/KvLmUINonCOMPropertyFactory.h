// The control factories of the runtime-property trees: one control per runtime-class member
// (createPropertyControl) or model-tree property record (createVariantControl), the order of the
// rows by weight and the labels of the variant types.
#pragma once

#include <ViewerPropertyEditors/KvLmUINonCOMPropertyControl.h>

#include <QString>

#include <vector>

/// The control of one member with its current value, or none: no member, a top-level member
/// (no parent) whose category is empty or `""`, a value of another type than the member's
/// listed type (or a void one). `category` and `weight` are written only when the member has a
/// placement attribute. Errors of the accessor or of a child member travel to the caller.
VIEWERPROPERTYEDITORS_EXPORT KvLmUINonCOMPropertyControl*
createPropertyControl(KvLmUINonCOMPropertyInfo info, bool readOnly,
                      const NativePropertyAccessorPtr& accessor, QString& category, float& weight,
                      KvLmUINonCOMPropertyControl* parentControl);
/// Sorts the rows by ascending weight; weights within 1e-10 count as equal (no fixed order).
VIEWERPROPERTYEDITORS_EXPORT void
sortPropertyRows(std::vector<KvLmUIPropertyRowEntry>::iterator first,
                 std::vector<KvLmUIPropertyRowEntry>::iterator last);
/// The read-only control of a model-tree property record, or none (an empty variant, code 9 or
/// an unknown code). `withSubControls` is not consulted: the controls gather their sub-controls.
VIEWERPROPERTYEDITORS_EXPORT KvLmUINonCOMPropertyControl*
createVariantControl(const KvLmModelTreePropertyRecord& record, bool withSubControls,
                     KvLmUINonCOMPropertyControl* parentControl);
/// The label of a variant's type code ("KvString", "Int8Array", ...; empty for 0, 9, 137 and
/// unknown codes).
VIEWERPROPERTYEDITORS_EXPORT QString variantTypeName(int32_t code);
inline QString variantTypeName(const KvRxPropertyVariant& value) {
    return variantTypeName(value.type());
}
/// The display name of a member name (the fixed dictionary), empty when it has none.
VIEWERPROPERTYEDITORS_EXPORT KvString lookupPropertyDisplayName(const KvString& name);
