// The control factories: a member's display name, category and weight from its attributes, the
// control of its value type, the record controls by variant code and the order by weight.
#include <ViewerPropertyEditors/KvLmUINonCOMPropertyFactory.h>

#include "KvLmUIEditorsShared.h"

#include <ViewerPropertyEditors/KvLmUINonCOMGeometryControls.h>
#include <ViewerPropertyEditors/KvLmUINonCOMPropertyDictionary.h>
#include <ViewerPropertyEditors/KvLmUINonCOMValueControls.h>
#include <ViewerPropertyEditors/KvLmUIPropertyEditorWidgets.h>

#include <ViewerShellBase/KvLmUIHelpers.h>

#include <BK_DbRoot/KvDbValueTypes.h>
#include <BK_Ge/KvGeValueTypes.h>
#include <BK_Root/KvRxAttributes.h>

#include <algorithm>

namespace W = KvLmUIPropertyEditorWidgets;

namespace {

using KvLmUIEditorsShared::isType;

using KvLmUIEditorsShared::decimal;

// True when the type is T; `control` then gets what `make` builds of the value, or null when the
// value holds no T.
template <class T, class Make>
bool controlOf(const KvRxValueType* type, const KvRxValue& v, KvLmUINonCOMPropertyControl*& control,
               Make make) {
    // The return value speaks of the type alone. A matching type whose value holds no T gives true
    // with a null control, which ends the chain in listedTypeControl without trying further types.
    if (!isType<T>(type))
        return false;
    const T* p = v.getPtr<T>();
    control = p ? make(*p) : nullptr;
    return true;
}

/// The control of one of the listed value types; `listed` false when the type is none of them.
/// A value that does not hold the type gives none.
KvLmUINonCOMPropertyControl* listedTypeControl(const KvRxValueType* type,
                                               const KvLmUINonCOMPropertyInfo& info, bool readOnly,
                                               const NativePropertyAccessorPtr& accessor,
                                               const KvString& name,
                                               KvLmUINonCOMPropertyControl* parent, bool& listed) {
    // Both a match and its control leave through references: listed says that the type was
    // recognised, the return value may still be null. createPropertyControl relies on the
    // difference.
    const KvRxValue& v = info.value;
    auto lineEdit = [&](const QString& text) {
        return new KvLmUINonCOMPropertyLineEditControl(info, readOnly, accessor, name, parent,
                                                       text);
    };
    // Takes any value and ignores it: points and vectors have no editor for the whole value and
    // are presented through their sub-controls, such as one per coordinate.
    auto subOnly = [&](const auto&) {
        return new KvLmUINonCOMSubPropertiesOnlyControl(info, readOnly, accessor, name, parent,
                                                        true);
    };
    KvLmUINonCOMPropertyControl* control = nullptr;
    // The || chain tries one type after another and stops at the first match. For a uint32_t
    // member holding 7, the tests for double, bool and int32_t return false; the uint32_t test
    // builds a line edit with the decimal text of 7 and returns true, and nothing after it is
    // evaluated. With no match, control stays null and listed becomes false. A new type needs one
    // more link in the chain.
    listed =
        controlOf<double>(type, v, control, [&](double d) { return lineEdit(W::numberText(d)); }) ||
        controlOf<bool>(type, v, control,
                        [&](bool b) {
                            auto* c = new KvLmUINonCOMPropertyCheckBoxControl(
                                info, readOnly, accessor, name, parent, true);
                            // The state is set in a second step after construction, as with the
                            // color, matrix and extents controls below; a control must not be
                            // returned without it.
                            c->initCheckBox(b, readOnly);
                            return c;
                        }) ||
        controlOf<int32_t>(type, v, control,
                           [&](int32_t i) { return lineEdit(decimal(qlonglong(i))); }) ||
        controlOf<uint32_t>(type, v, control,
                            [&](uint32_t u) { return lineEdit(decimal(qulonglong(u))); }) ||
        controlOf<uint64_t>(type, v, control,
                            [&](uint64_t u) { return lineEdit(decimal(qulonglong(u))); }) ||
        controlOf<KvString>(type, v, control,
                            [&](const KvString& t) { return lineEdit(toQString(t)); }) ||
        controlOf<KvAnsiString>(
            type, v, control,
            [&](const KvAnsiString& t) { return lineEdit(toQString(t.toKvString())); }) ||
        controlOf<KvGePoint3d>(type, v, control, subOnly) ||
        controlOf<KvGePoint2d>(type, v, control, subOnly) ||
        controlOf<KvDbHandle>(
            type, v, control,
            [&](const KvDbHandle& h) { return lineEdit(decimal(qulonglong(h.value()))); }) ||
        controlOf<KvCmTransparency>(type, v, control,
                                    [&](const KvCmTransparency& t) {
                                        return new KvLmUINonCOMPropertyKvCmTransparencyControl(
                                            info, readOnly, accessor, name, parent, t);
                                    }) ||
        controlOf<KvGeVector3d>(type, v, control, subOnly) ||
        controlOf<KvGeVector2d>(type, v, control, subOnly) ||
        controlOf<KvCmEntityColor>(type, v, control,
                                   [&](const KvCmEntityColor& c) {
                                       auto* box = new KvLmUINonCOMPropertyCmEntityColorControl(
                                           info, readOnly, accessor, name, parent, true);
                                       box->initColorCombo(c, readOnly);
                                       return box;
                                   }) ||
        controlOf<KvGeMatrix3d>(type, v, control,
                                [&](const KvGeMatrix3d& m) {
                                    auto* matrix = new KvLmUINonCOMPropertyGeMatrix3dControl(
                                        info, accessor, name, parent);
                                    matrix->initMatrixEditor(m);
                                    return matrix;
                                }) ||
        controlOf<KvGeExtents3d>(type, v, control, [&](const KvGeExtents3d& e) {
            auto* extents =
                new KvLmUINonCOMPropertyGeExtents3dControl(info, accessor, name, parent);
            extents->initExtentsEditor(e);
            return extents;
        });
    return control;
}

} // namespace

KvString lookupPropertyDisplayName(const KvString& name) {
    return KvLmUINonCOMPropertyDictionary::instance().lookup(name);
}

// Chooses caption, category and control for one member. The control comes without a Qt parent, and
// the caller must take it over. Null is returned for a missing member, for a top-level member
// without a category, and for a listed type whose value does not hold that type. category and
// weight are written only when a placement attribute exists, so the caller has to initialise both.
KvLmUINonCOMPropertyControl* createPropertyControl(KvLmUINonCOMPropertyInfo info, bool readOnly,
                                                   const NativePropertyAccessorPtr& accessor,
                                                   QString& category, float& weight,
                                                   KvLmUINonCOMPropertyControl* parentControl) {
    const KvRxMember* member = info.effectiveMember();
    if (!member)
        return nullptr;
    KvString comName;
    KvString localizedName;
    const KvRxAttributeCollection& attributes = member->attributes();
    // Each attribute is used for the first kind it casts to. If several attributes of one kind
    // exist, the last one wins.
    for (int32_t i = 0; i < attributes.count(); ++i) {
        const KvRxAttribute* a = attributes.getAt(i);
        if (KvSmartPtr<KvRxUiPlacementAttribute> placement = KvRxUiPlacementAttribute::cast(a)) {
            category = toQString(placement->getCategory(member));
            weight = placement->getWeight(member);
        } else if (KvSmartPtr<KvRxCOMAttribute> com = KvRxCOMAttribute::cast(a)) {
            comName = com->name();
        } else if (KvSmartPtr<KvRxLocalizedNameAttribute> local =
                       KvRxLocalizedNameAttribute::cast(a)) {
            localizedName = local->getLocalizedName(member);
        }
    }
    // The caption is chosen in the order localized name, dictionary, COM name. A member
    // "LineWeight" without a localized name becomes "Lineweight" even if it has a COM name. When
    // all three are empty the control gets an empty caption, and its propertyName then falls back
    // to the member's own name.
    KvString name = comName;
    if (!localizedName.isEmpty()) {
        name = localizedName;
    } else {
        const KvString fromDictionary = lookupPropertyDisplayName(member->name());
        if (!fromDictionary.isEmpty())
            name = fromDictionary;
    }
    // Applies to top-level rows only, which are dropped without a category. A category consisting
    // of just two quote characters counts as empty too. Sub-controls belong to their parent's row
    // and need none.
    if (!parentControl && (category.isEmpty() || category == QLatin1String("\"\"")))
        return nullptr;

    // Must come before the type tests: assignRuntimeMember leaves info.member null for a
    // collection, so type below would be null and the row would miss its collection control.
    if (info.collectionProperty)
        return new KvLmUINonCOMCollectionPropertyControl(info, readOnly, accessor, name,
                                                         parentControl);
    const KvRxValueType* type = info.member ? info.member->type() : nullptr;
    // Tested ahead of the listed types, so that an enumeration gets the enum control no matter how
    // its value is stored.
    if (type && type->enumeration())
        return new KvLmUINonCOMPropertyEnumControl(info, readOnly, accessor, name, parentControl);
    if (type) {
        bool listed = false;
        KvLmUINonCOMPropertyControl* control =
            listedTypeControl(type, info, readOnly, accessor, name, parentControl, listed);
        // Returns even a null control. Falling through instead would give a text or empty row to a
        // known type whose value is missing.
        if (listed)
            return control;
    }
    // For types outside the list, a text row is tried first. If none can be made, the empty
    // control still keeps the property visible by its caption.
    if (KvLmUINonCOMPropertyControl* text =
            createTextLineEditControl(info, readOnly, accessor, name, parentControl))
        return text;
    return new KvLmUINonCOMPropertyEmptyControl(info, readOnly, accessor, name, parentControl);
}

// Ascending by weight: 0.5 comes before 1.0. Weights must differ by more than 1e-10 to count as
// different; neighbouring floats around 1 lie about 6e-8 or more apart, so those are still told
// apart. std::sort is not stable, so rows of equal weight have no guaranteed order.
void sortPropertyRows(std::vector<KvLmUIPropertyRowEntry>::iterator first,
                      std::vector<KvLmUIPropertyRowEntry>::iterator last) {
    std::sort(
        first, last,
        [](const KvLmUIPropertyRowEntry& a, const KvLmUIPropertyRowEntry& b) {
            return double(a.weight) < double(b.weight) - 1e-10;
        });
}

// Record counterpart of createPropertyControl: the control follows from the variant's type code
// alone, without attributes or a category test. The caller owns the result.
KvLmUINonCOMPropertyControl* createVariantControl(const KvLmModelTreePropertyRecord& record, bool,
                                                  KvLmUINonCOMPropertyControl* parent) {
    using LineEdit = KvLmUINonCOMPropertyLineEditControl;
    const KvRxPropertyVariant& v = record.value;
    // Asked first because the switch below handles single values only.
    if (v.isArray())
        return new KvLmUINonCOMCollectionPropertyControl(record, parent);
    switch (v.type()) {
    case KvRxPropertyVariant::kString:
        return new LineEdit(record, parent, toQString(v.getString()));
    case KvRxPropertyVariant::kBool: {
        auto* c = new KvLmUINonCOMPropertyCheckBoxControl(record, parent, true);
        // Read-only is fixed to true here and for the color below, since a record has no accessor
        // to write through; listedTypeControl passes the member's own flag instead.
        c->initCheckBox(v.getBool(), true);
        return c;
    }
    case KvRxPropertyVariant::kInt8:
        return new LineEdit(record, parent, decimal(qlonglong(int(v.getInt8()))));
    case KvRxPropertyVariant::kInt16:
        return new LineEdit(record, parent, decimal(qlonglong(v.getInt16())));
    case KvRxPropertyVariant::kInt32:
        return new LineEdit(record, parent, decimal(qlonglong(v.getInt32())));
    case KvRxPropertyVariant::kInt64:
        return new LineEdit(record, parent, decimal(qlonglong(v.getInt64())));
    case KvRxPropertyVariant::kDouble:
        return new LineEdit(record, parent, W::numberText(v.getDouble()));
    case KvRxPropertyVariant::kAnsiString:
        return new LineEdit(record, parent, toQString(v.getString()));
    case KvRxPropertyVariant::kPoint2d:
    case KvRxPropertyVariant::kPoint3d:
    case KvRxPropertyVariant::kVector2d:
    case KvRxPropertyVariant::kVector3d:
        // The coordinates appear as sub-controls built from the record's subProperties, not from
        // the variant itself.
        return new KvLmUINonCOMSubPropertiesOnlyControl(record, parent, true);
    case KvRxPropertyVariant::kEntityColor: {
        // The color arrives as one number in the first coordinate. A double holds every 32-bit
        // integer exactly, so 255.0 becomes 255 without loss. The number must lie between 0 and
        // 4294967295, as the conversion is undefined outside that range. An empty list gives 0.
        // Transparency below works the same way.
        const std::vector<double>& c = v.getCoordinates();
        auto* control = new KvLmUINonCOMPropertyCmEntityColorControl(record, parent, true);
        control->initColorCombo(KvCmEntityColor(c.empty() ? 0u : uint32_t(c[0])), true);
        return control;
    }
    case KvRxPropertyVariant::kTransparency: {
        const std::vector<double>& c = v.getCoordinates();
        return new KvLmUINonCOMPropertyKvCmTransparencyControl(
            record, parent, KvCmTransparency(c.empty() ? 0u : uint32_t(c[0])));
    }
    // gatherRecordSubControls takes null as a sign to leave the record out.
    default:
        return nullptr;
    }
}

// Gives the type text for a variant code, or an empty string for a code not in the table, such as
// 9. An array's code is that of its element plus 128: 7 is "double" and 135 is "KvDoubleArray".
// New entries should come in such pairs.
QString variantTypeName(int32_t code) {
    static const struct {
        int32_t code;
        const char* name;
    } kNames[] = {{1, "KvString"},
                  {2, "bool"},
                  {3, "Int8"},
                  {4, "Int16"},
                  {5, "Int32"},
                  {6, "Int64"},
                  {7, "double"},
                  {8, "WString"},
                  {10, "KvGePoint2d"},
                  {11, "KvGePoint3d"},
                  {12, "KvGeVector2d"},
                  {13, "KvGeVector3d"},
                  {14, "CmEntityColor"},
                  {15, "CmTransparency"},
                  {129, "KvStringArray"},
                  {130, "KvBoolArray"},
                  {131, "Int8Array"},
                  {132, "Int16Array"},
                  {133, "Int32Array"},
                  {134, "Int64Array"},
                  {135, "KvDoubleArray"},
                  {136, "WStringArray"},
                  {138, "KvGePoint2dArray"},
                  {139, "KvGePoint3dArray"},
                  {140, "KvGeVector2dArray"},
                  {141, "KvGeVector3dArray"},
                  {142, "CmEntityColorArray"},
                  {143, "CmTransparencyArray"}};
    for (const auto& n : kNames)
        if (n.code == code)
            return QString::fromLatin1(n.name);
    return QString();
}
