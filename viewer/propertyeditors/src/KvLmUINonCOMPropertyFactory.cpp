// The control factories: a member's display name, category and weight from its attributes, the
// control of its value type, the record controls by variant code and the order by weight.
#include <ViewerPropertyEditors/KvLmUINonCOMPropertyFactory.h>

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

template <class T>
bool isType(const KvRxValueType* type) {
    return type == &KvRxValueType::Desc<T>::value();
}

QString decimal(qlonglong v) {
    return QStringLiteral("%1").arg(v, 0, 10);
}
QString decimal(qulonglong v) {
    return QStringLiteral("%1").arg(v, 0, 10);
}

/// The control of one of the listed value types; `listed` false when the type is none of them.
/// A value that does not hold the type gives none.
KvLmUINonCOMPropertyControl* listedTypeControl(const KvRxValueType* type,
                                               const KvLmUINonCOMPropertyInfo& info, bool readOnly,
                                               const NativePropertyAccessorPtr& accessor,
                                               const KvString& name,
                                               KvLmUINonCOMPropertyControl* parent, bool& listed) {
    using LineEdit = KvLmUINonCOMPropertyLineEditControl;
    using SubOnly = KvLmUINonCOMSubPropertiesOnlyControl;
    listed = true;
    const KvRxValue& v = info.value;
    if (isType<double>(type)) {
        const double* d = v.getPtr<double>();
        return d ? new LineEdit(info, readOnly, accessor, name, parent, W::numberText(*d))
                 : nullptr;
    }
    if (isType<bool>(type)) {
        const bool* b = v.getPtr<bool>();
        if (!b)
            return nullptr;
        auto* c =
            new KvLmUINonCOMPropertyCheckBoxControl(info, readOnly, accessor, name, parent, true);
        c->initCheckBox(*b, readOnly);
        return c;
    }
    if (isType<int32_t>(type)) {
        const int32_t* i = v.getPtr<int32_t>();
        return i ? new LineEdit(info, readOnly, accessor, name, parent, decimal(qlonglong(*i)))
                 : nullptr;
    }
    if (isType<uint32_t>(type)) {
        const uint32_t* u = v.getPtr<uint32_t>();
        return u ? new LineEdit(info, readOnly, accessor, name, parent, decimal(qulonglong(*u)))
                 : nullptr;
    }
    if (isType<uint64_t>(type)) {
        const uint64_t* u = v.getPtr<uint64_t>();
        return u ? new LineEdit(info, readOnly, accessor, name, parent, decimal(qulonglong(*u)))
                 : nullptr;
    }
    if (isType<KvString>(type)) {
        const KvString* s = v.getPtr<KvString>();
        return s ? new LineEdit(info, readOnly, accessor, name, parent, toQString(*s)) : nullptr;
    }
    if (isType<KvAnsiString>(type)) {
        const KvAnsiString* s = v.getPtr<KvAnsiString>();
        return s ? new LineEdit(info, readOnly, accessor, name, parent, toQString(s->toKvString()))
                 : nullptr;
    }
    if (isType<KvGePoint3d>(type))
        return v.getPtr<KvGePoint3d>() ? new SubOnly(info, readOnly, accessor, name, parent, true)
                                       : nullptr;
    if (isType<KvGePoint2d>(type))
        return v.getPtr<KvGePoint2d>() ? new SubOnly(info, readOnly, accessor, name, parent, true)
                                       : nullptr;
    if (isType<KvDbHandle>(type)) {
        const KvDbHandle* h = v.getPtr<KvDbHandle>();
        return h ? new LineEdit(info, readOnly, accessor, name, parent,
                                decimal(qulonglong(h->value())))
                 : nullptr;
    }
    if (isType<KvCmTransparency>(type)) {
        const KvCmTransparency* t = v.getPtr<KvCmTransparency>();
        return t ? new KvLmUINonCOMPropertyKvCmTransparencyControl(info, readOnly, accessor, name,
                                                                   parent, *t)
                 : nullptr;
    }
    if (isType<KvGeVector3d>(type))
        return v.getPtr<KvGeVector3d>() ? new SubOnly(info, readOnly, accessor, name, parent, true)
                                        : nullptr;
    if (isType<KvGeVector2d>(type))
        return v.getPtr<KvGeVector2d>() ? new SubOnly(info, readOnly, accessor, name, parent, true)
                                        : nullptr;
    if (isType<KvCmEntityColor>(type)) {
        const KvCmEntityColor* c = v.getPtr<KvCmEntityColor>();
        if (!c)
            return nullptr;
        auto* control = new KvLmUINonCOMPropertyCmEntityColorControl(info, readOnly, accessor, name,
                                                                     parent, true);
        control->initColorCombo(*c, readOnly);
        return control;
    }
    if (isType<KvGeMatrix3d>(type)) {
        const KvGeMatrix3d* m = v.getPtr<KvGeMatrix3d>();
        if (!m)
            return nullptr;
        auto* control = new KvLmUINonCOMPropertyGeMatrix3dControl(info, accessor, name, parent);
        control->initMatrixEditor(*m);
        return control;
    }
    if (isType<KvGeExtents3d>(type)) {
        const KvGeExtents3d* e = v.getPtr<KvGeExtents3d>();
        if (!e)
            return nullptr;
        auto* control = new KvLmUINonCOMPropertyGeExtents3dControl(info, accessor, name, parent);
        control->initExtentsEditor(*e);
        return control;
    }
    listed = false;
    return nullptr;
}

} // namespace

KvString lookupPropertyDisplayName(const KvString& name) {
    return KvLmUINonCOMPropertyDictionary::instance().lookup(name);
}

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
    KvString name = comName;
    if (!localizedName.isEmpty()) {
        name = localizedName;
    } else {
        const KvString fromDictionary = lookupPropertyDisplayName(member->name());
        if (!fromDictionary.isEmpty())
            name = fromDictionary;
    }
    if (!parentControl && (category.isEmpty() || category == QLatin1String("\"\"")))
        return nullptr;

    if (info.collectionProperty)
        return new KvLmUINonCOMCollectionPropertyControl(info, readOnly, accessor, name,
                                                         parentControl);
    const KvRxValueType* type = info.member ? info.member->type() : nullptr;
    if (type && type->enumeration())
        return new KvLmUINonCOMPropertyEnumControl(info, readOnly, accessor, name, parentControl);
    if (type) {
        bool listed = false;
        KvLmUINonCOMPropertyControl* control =
            listedTypeControl(type, info, readOnly, accessor, name, parentControl, listed);
        if (listed)
            return control;
    }
    if (KvLmUINonCOMPropertyControl* text =
            createTextLineEditControl(info, readOnly, accessor, name, parentControl))
        return text;
    return new KvLmUINonCOMPropertyEmptyControl(info, readOnly, accessor, name, parentControl);
}

void sortPropertyRows(std::vector<KvLmUIPropertyRowEntry>::iterator first,
                      std::vector<KvLmUIPropertyRowEntry>::iterator last) {
    std::sort(
        first, last,
        [](const KvLmUIPropertyRowEntry& a, const KvLmUIPropertyRowEntry& b) {
            return double(a.weight) < double(b.weight) - 1e-10;
        });
}

KvLmUINonCOMPropertyControl* createVariantControl(const KvLmModelTreePropertyRecord& record, bool,
                                                  KvLmUINonCOMPropertyControl* parent) {
    using LineEdit = KvLmUINonCOMPropertyLineEditControl;
    const KvRxPropertyVariant& v = record.value;
    if (v.isArray())
        return new KvLmUINonCOMCollectionPropertyControl(record, parent);
    switch (v.type()) {
    case KvRxPropertyVariant::kString:
        return new LineEdit(record, parent, toQString(v.getString()));
    case KvRxPropertyVariant::kBool: {
        auto* c = new KvLmUINonCOMPropertyCheckBoxControl(record, parent, true);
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
        return new KvLmUINonCOMSubPropertiesOnlyControl(record, parent, true);
    case KvRxPropertyVariant::kEntityColor: {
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
    default:
        return nullptr;
    }
}

QString variantTypeName(int32_t code) {
    switch (code) {
    case 1:
        return QStringLiteral("KvString");
    case 2:
        return QStringLiteral("bool");
    case 3:
        return QStringLiteral("Int8");
    case 4:
        return QStringLiteral("Int16");
    case 5:
        return QStringLiteral("Int32");
    case 6:
        return QStringLiteral("Int64");
    case 7:
        return QStringLiteral("double");
    case 8:
        return QStringLiteral("WString");
    case 10:
        return QStringLiteral("KvGePoint2d");
    case 11:
        return QStringLiteral("KvGePoint3d");
    case 12:
        return QStringLiteral("KvGeVector2d");
    case 13:
        return QStringLiteral("KvGeVector3d");
    case 14:
        return QStringLiteral("CmEntityColor");
    case 15:
        return QStringLiteral("CmTransparency");
    case 129:
        return QStringLiteral("KvStringArray");
    case 130:
        return QStringLiteral("KvBoolArray");
    case 131:
        return QStringLiteral("Int8Array");
    case 132:
        return QStringLiteral("Int16Array");
    case 133:
        return QStringLiteral("Int32Array");
    case 134:
        return QStringLiteral("Int64Array");
    case 135:
        return QStringLiteral("KvDoubleArray");
    case 136:
        return QStringLiteral("WStringArray");
    case 138:
        return QStringLiteral("KvGePoint2dArray");
    case 139:
        return QStringLiteral("KvGePoint3dArray");
    case 140:
        return QStringLiteral("KvGeVector2dArray");
    case 141:
        return QStringLiteral("KvGeVector3dArray");
    case 142:
        return QStringLiteral("CmEntityColorArray");
    case 143:
        return QStringLiteral("CmTransparencyArray");
    default:
        return QString();
    }
}
