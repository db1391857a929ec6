// Property descriptors of the point-cloud filer.
#include "KvLmOrreryPointCloudFilerProperties.h"

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxObjectImpl.h>
#include <BK_Root/KvVariant.h>

#include <cstring>

// Connects named, variant-valued properties to the plain fields of the filer's property object. A
// small traits struct per property holds its name and its typed get and set, and PropDescT turns
// that struct into a descriptor that wraps and unwraps the variants. Descriptors keep no
// per-object state: the target object is passed in on each call, so one table, built on first use,
// serves all property objects. Small values travel inside the variant; the colour, matrix,
// separator and index lists travel as addresses, which get exposes and set copies from.
KV_RX_DEFINE_MEMBERS(PointCloud2Orrery::KvRxPropDesc, KvRxObject, u"KvRxPropDesc")

namespace PointCloud2Orrery {

namespace {

using Props = KvLmOrreryPointCloudFilerProperties;

KvRxObjectPtr makeVariant(const KvVariant& v) {
    return KvRxObjectPtr(KvRxVariant::createObject(v));
}

// The variant of a set; a value that is not a variant raises KvError_NotThatKindOfClass.
const KvVariant& variantOf(KvRxObject* value, KvSmartPtr<KvRxVariant>& hold) {
    if (!value)
        throw KvError(eInvalidInput);
    // The returned reference points into the object that hold keeps, so the caller's hold must
    // outlive every use of it.
    hold = KvSmartPtr<KvRxVariant>(static_cast<const KvRxObject*>(value));
    return hold->variant();
}

// Integral variant kinds read as one unsigned value.
uint64_t unsignedOf(const KvVariant& v) {
    switch (v.varType()) {
    case KvVariant::kBool:
        return v.getBool() ? 1 : 0;
    case KvVariant::kUInt8:
        return v.getUInt8();
    case KvVariant::kInt32:
        // Widened with its sign: -1 becomes 2^64-1, which a later narrowing turns into 255 for a
        // byte or 4294967295 for 32 bits.
        return uint64_t(int64_t(v.getInt32()));
    case KvVariant::kUInt32:
        return v.getUInt32();
    case KvVariant::kInt64:
        return uint64_t(v.getInt64());
    default:
        // A kind not listed above raises no error; it reads as 0, or as false for a flag.
        return 0;
    }
}

template <class V>
const V* addressOf(const KvVariant& v) {
    // Reverses addressVariant: the cast to intptr_t cuts the 64-bit value back to pointer width,
    // so a 32-bit build gets its original pointer again.
    return reinterpret_cast<const V*>(static_cast<intptr_t>(v.getInt64()));
}

KvVariant addressVariant(const void* p) {
    return KvVariant::fromInt64(int64_t(reinterpret_cast<intptr_t>(p)));
}

/// A descriptor whose name, get and set are given by Traits.
template <class Traits>
class PropDescT : public KvRxPropDesc {
public:
    const KvString& name() const override {
        // Built on the first call, one per traits struct, so the returned reference stays valid
        // after the call.
        static const KvString s_name(Traits::kName);
        return s_name;
    }
    // The void pointer must be the address of the Props object itself; a cast from void* adjusts
    // nothing, so a pointer to one of its bases would not do.
    KvRxObjectPtr prop_get(const void* object) const override {
        return makeVariant(Traits::get(*static_cast<const Props*>(object)));
    }
    void prop_put(void* object, KvRxObject* value) const override {
        KvSmartPtr<KvRxVariant> hold;
        Traits::set(*static_cast<Props*>(object), variantOf(value, hold));
    }
};

struct DefaultColorTraits {
    static constexpr const char16_t* kName = u"DefaultColor";
    // This is the live field and not a snapshot, so a caller that keeps the address sees later
    // sets through it.
    static KvVariant get(const Props& p) { return addressVariant(p.m_defaultColor); }
    static void set(Props& p, const KvVariant& v) {
        // Four bytes are read whatever the caller had in mind, so the source must hold the fourth
        // byte as well as red, green and blue.
        if (const uint8_t* src = addressOf<uint8_t>(v))
            std::memcpy(p.m_defaultColor, src, 4);
    }
};
struct PointSizeTraits {
    static constexpr const char16_t* kName = u"PointSize";
    static KvVariant get(const Props& p) { return KvVariant::fromUInt8(p.m_pointSize); }
    // Only the low 8 bits are kept: 300 is stored as 44.
    static void set(Props& p, const KvVariant& v) { p.m_pointSize = uint8_t(unsignedOf(v)); }
};
struct AppendTransformTraits {
    static constexpr const char16_t* kName = u"AppendTransform";
    static KvVariant get(const Props& p) { return addressVariant(&p.m_appendTransform); }
    static void set(Props& p, const KvVariant& v) {
        if (const KvGeMatrix3d* src = addressOf<KvGeMatrix3d>(v))
            std::memcpy(p.m_appendTransform.entry, src->entry, sizeof(src->entry));
        else
            p.m_appendTransform = KvGeMatrix3d::kIdentity;
    }
};
struct ImportAsRcsTraits {
    static constexpr const char16_t* kName = u"ImportAsRcsPointCloud";
    static KvVariant get(const Props& p) { return KvVariant::fromBool(p.m_importAsRcsPointCloud); }
    // Conversion to bool tests for nonzero and does not cut bits off, so 256 gives true.
    static void set(Props& p, const KvVariant& v) { p.m_importAsRcsPointCloud = unsignedOf(v); }
};
struct SpatialTreeTraits {
    static constexpr const char16_t* kName = u"UseSpatialTreeForSelection";
    static KvVariant get(const Props& p) {
        return KvVariant::fromBool(p.m_useSpatialTreeForSelection);
    }
    static void set(Props& p, const KvVariant& v) {
        p.m_useSpatialTreeForSelection = unsignedOf(v);
    }
};
struct SeparatorTraits {
    static constexpr const char16_t* kName = u"Separator";
    static KvVariant get(const Props& p) { return addressVariant(&p.m_separator); }
    static void set(Props& p, const KvVariant& v) {
        const KvString* src = addressOf<KvString>(v);
        p.m_separator = src ? *src : KvString(u" ");
    }
};
// A column index list: read as its address; a set without a list keeps the old one.
template <KvArray<int32_t> Props::*kMember>
struct IndexesTraits {
    // The member pointer is a template argument, so the XYZ and RGB lists share this code and
    // differ only in the field it names.
    static KvVariant get(const Props& p) { return addressVariant(&(p.*kMember)); }
    static void set(Props& p, const KvVariant& v) {
        // An empty list still counts as a list and replaces the old one; only a null address keeps
        // it.
        if (const KvArray<int32_t>* src = addressOf<KvArray<int32_t>>(v))
            p.*kMember = *src;
    }
};
struct XyzIndexesTraits : IndexesTraits<&Props::m_xyzIndexes> {
    static constexpr const char16_t* kName = u"XYZIndexes";
};
struct RgbIndexesTraits : IndexesTraits<&Props::m_rgbIndexes> {
    static constexpr const char16_t* kName = u"RGBIndexes";
};
struct SkipLinesTraits {
    static constexpr const char16_t* kName = u"SkipLinesCount";
    static KvVariant get(const Props& p) { return KvVariant::fromUInt32(p.m_skipLinesCount); }
    // Keeps the low 32 bits, so -1 becomes 4294967295; the data source stops skipping at the end
    // of the file, whatever the count.
    static void set(Props& p, const KvVariant& v) { p.m_skipLinesCount = uint32_t(unsignedOf(v)); }
};

class _DefaultColor_PropDesc : public PropDescT<DefaultColorTraits> {};
class _PointSize_PropDesc : public PropDescT<PointSizeTraits> {};
class _AppendTransform_PropDesc : public PropDescT<AppendTransformTraits> {};
class _ImportAsRcsPointCloud_PropDesc : public PropDescT<ImportAsRcsTraits> {};
class _UseSpatialTreeForSelection_PropDesc : public PropDescT<SpatialTreeTraits> {};
class _Separator_PropDesc : public PropDescT<SeparatorTraits> {};
class _XYZIndexes_PropDesc : public PropDescT<XyzIndexesTraits> {};
class _RGBIndexes_PropDesc : public PropDescT<RgbIndexesTraits> {};
class _SkipLinesCount_PropDesc : public PropDescT<SkipLinesTraits> {};

template <class D>
void putDescriptor(KvRxDictionary* table) {
    KvSmartPtr<KvRxPropDesc> d = KvRxObjectImpl<D, KvRxPropDesc>::createObject();
    if (!d)
        throw std::bad_alloc();
    // The key comes from the descriptor itself, so the table and the traits cannot disagree on a
    // name.
    table->putAt(d->name(), d.get());
}

} // namespace

KvLmOrreryPointCloudFilerProperties::KvLmOrreryPointCloudFilerProperties() = default;

// Each byte is widened before its shift, since a byte of 128 or more shifted by 24 would not fit a
// signed int. The default 191, 191, 191, 0 gives 0x00BFBFBF.
uint32_t KvLmOrreryPointCloudFilerProperties::defaultColorWord() const {
    return uint32_t(m_defaultColor[0]) | uint32_t(m_defaultColor[1]) << 8 |
           uint32_t(m_defaultColor[2]) << 16 | uint32_t(m_defaultColor[3]) << 24;
}

// Callers may address properties by index, so this order is part of the interface; a new property
// belongs at the end.
void KvLmOrreryPointCloudFilerProperties::registerDescriptors(KvRxDictionary* table) {
    putDescriptor<_DefaultColor_PropDesc>(table);
    putDescriptor<_PointSize_PropDesc>(table);
    putDescriptor<_AppendTransform_PropDesc>(table);
    putDescriptor<_ImportAsRcsPointCloud_PropDesc>(table);
    putDescriptor<_UseSpatialTreeForSelection_PropDesc>(table);
    putDescriptor<_Separator_PropDesc>(table);
    putDescriptor<_XYZIndexes_PropDesc>(table);
    putDescriptor<_RGBIndexes_PropDesc>(table);
    putDescriptor<_SkipLinesCount_PropDesc>(table);
}

const KvRxDictionaryPtr& KvLmOrreryPointCloudFilerProperties::descriptorTable() {
    // Initialisation of a local static runs once even with several threads calling; if registering
    // throws, the next call starts again with a new table.
    static const KvRxDictionaryPtr s_table = [] {
        KvRxDictionaryPtr table = kvrxCreateRxDictionary();
        registerDescriptors(table.get());
        return table;
    }();
    return s_table;
}

KvRxDictionaryPtr KvLmOrreryPointCloudFilerProperties::createObject() {
    return KvRxObjectImpl<KvLmOrreryPointCloudFilerProperties, KvRxDictionary>::createObject();
}

} // namespace PointCloud2Orrery
