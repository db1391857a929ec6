// Runtime value types of the SDAI values, and select conversions.
#include <sdai/ValueTypes.h>

#include <BK_Root/KvRxValueTypeCache.h>

#include <string>
#include <type_traits>
#include <typeinfo>

namespace {
// Registers runtime value types for the SDAI values and converts between selects and KvRxValue.
// The macros tie a C++ type to a value type class and a name, and the classes at the top supply
// the text of ids and truth values. selectFromValue and selectToValue treat a select as a whole
// and fall back on _subFromValueType and _subToValueType, which move the single value it holds. An
// attribute data block carries only a pointer to a select, which carriedSelect unwraps, so that
// select must outlive the block.
class ObjectIdType : public KvRxValueTypePOD<KvDAIObjectId> {
public:
    ObjectIdType(const char16_t* name, uint32_t size)
        : KvRxValueTypePOD(name, size) {}

protected:
    KvString subToString(const void* instance, StringFormat) const override {
        const auto* id = static_cast<const KvDAIObjectId*>(instance);
        // The stub is dereferenced below, so a missing instance and a null id must leave here.
        // Instance number 42 gives "#42", a null id "$".
        if (!id || id->isNull())
            return KvString(u"$");
        return KvString::fromUtf8("#" + std::to_string(id->stub()->instanceNumber()));
    }
};

template <class T>
class TruthType : public KvRxValueTypePOD<T> {
public:
    TruthType(const char16_t* name, uint32_t size)
        : KvRxValueTypePOD<T>(name, size) {}

protected:
    KvString subToString(const void* instance, KvRxValueType::StringFormat) const override {
        // The object is read through its first 32 bits, so T has to begin with its int32_t value.
        // A null instance becomes -1 and falls to the default, an empty text.
        switch (instance ? *static_cast<const int32_t*>(instance) : -1) {
        case 0:
            return KvString(u"FALSE");
        case 1:
            return KvString(u"TRUE");
        case 2:
            // The value 2 has a text only for Logical; a Boolean holding it gives an empty string.
            return std::is_same_v<T, KvDAI::Logical> ? KvString(u"UNKNOWN") : KvString();
        default:
            return KvString();
        }
    }
};

// The member type E of a one-level aggregate A = Kind<E>.
template <class A>
struct MemberOf;
// Takes the member type from the template argument: List<double> yields double. The primary
// template has no definition, so a type that is not of the form Kind<E> fails to compile.
template <template <class> class Kind, class E>
struct MemberOf<Kind<E>> {
    using type = E;
};
// The registered type is the pointer, while the member type comes from the aggregate it points to:
// List<double> gives AggregateValueTypePOD<List<double>*, double>.
template <class A>
using AggregatePointerType = KvDAI::AggregateValueTypePOD<A*, typename MemberOf<A>::type>;
} // namespace

// The array types go through KvRxNonBlittableType because a KvArray manages its elements through
// its constructor and destructor and cannot be treated as plain bytes like the POD types.
KV_RX_DEFINE_PLATFORM_VALUE_TYPE(KvDAIObjectId, ObjectIdType, u"KvDAIObjectId")
KV_RX_DEFINE_PLATFORM_VALUE_TYPE(KvDAI::Boolean, TruthType<KvDAI::Boolean>, u"KvDAI::Boolean")
KV_RX_DEFINE_PLATFORM_VALUE_TYPE(KvDAI::Logical, TruthType<KvDAI::Logical>, u"KvDAI::Logical")
KV_RX_DEFINE_PLATFORM_VALUE_TYPE(KvArray<KvDAIObjectId>,
                                 KvRxNonBlittableType<KvArray<KvDAIObjectId>>,
                                 u"KvArray<KvDAIObjectId>")
KV_RX_DEFINE_PLATFORM_VALUE_TYPE(KvArray<KvArray<KvDAIObjectId>>,
                                 KvRxNonBlittableType<KvArray<KvArray<KvDAIObjectId>>>,
                                 u"KvArray<KvArray<KvDAIObjectId>>")

// The types without a text of their own.
#define KV_SDAI_PLAIN_VALUE_TYPE(T, Name)                                                          \
    KV_RX_DEFINE_PLATFORM_VALUE_TYPE(T, KvRxValueTypePOD<T>, Name)
KV_SDAI_PLAIN_VALUE_TYPE(KvDAI::EnumValueInfo, u"KvDAI::EnumValueInfo")
KV_SDAI_PLAIN_VALUE_TYPE(KvDAI::AttributeDataBlock, u"KvDAI::AttributeDataBlock")
KV_SDAI_PLAIN_VALUE_TYPE(KvDAI::AttributeDataBlock*, u"KvDAI::AttributeDataBlock*")
KV_SDAI_PLAIN_VALUE_TYPE(KvDAI::List2d<KvDAI::List<KvDAIObjectId>>*,
                         u"KvDAI::List2d<KvDAI::List<KvDAIObjectId>>")
KV_SDAI_PLAIN_VALUE_TYPE(KvDAI::List2d<KvDAI::List<KvDAIObjectId>>,
                         u"KvDAI::List2d<KvDAI::List<KvDAIObjectId>>")
KV_SDAI_PLAIN_VALUE_TYPE(KvDAI::List2d<KvDAI::List<double>>*, u"KvDAI::List2d<KvDAI::List<double>>")
KV_SDAI_PLAIN_VALUE_TYPE(KvDAI::List2d<KvDAI::List<double>>, u"KvDAI::List2d<KvDAI::List<double>>")
KV_SDAI_PLAIN_VALUE_TYPE(KvDAI::List2d<KvDAI::List<int>>*, u"KvDAI::List2d<KvDAI::List<int>>")
KV_SDAI_PLAIN_VALUE_TYPE(KvDAI::List2d<KvDAI::List<int>>, u"KvDAI::List2d<KvDAI::List<int>>")
KV_SDAI_PLAIN_VALUE_TYPE(KvDAI::List2d<KvDAI::List<int64_t>>*,
                         u"KvDAI::List2d<KvDAI::List<int64_t>>")
KV_SDAI_PLAIN_VALUE_TYPE(KvDAI::List2d<KvDAI::List<int64_t>>,
                         u"KvDAI::List2d<KvDAI::List<int64_t>>")
KV_SDAI_PLAIN_VALUE_TYPE(KvDAI::Aggr*, u"KvDAI::Aggr*")
KV_SDAI_PLAIN_VALUE_TYPE(KvDAI::Select*, u"KvDAI::Select*")
#undef KV_SDAI_PLAIN_VALUE_TYPE

// Pointers to one-level aggregates: they convert to the KvArray of their members.
#define KV_SDAI_AGGREGATE_POINTER_VALUE_TYPE(A, Name)                                              \
    KV_RX_DEFINE_PLATFORM_VALUE_TYPE(A*, AggregatePointerType<A>, Name)
KV_SDAI_AGGREGATE_POINTER_VALUE_TYPE(KvDAI::List<KvDAIObjectId>, u"KvDAI::List<KvDAIObjectId>")
KV_SDAI_AGGREGATE_POINTER_VALUE_TYPE(KvDAI::Set<KvDAIObjectId>, u"KvDAI::Set<KvDAIObjectId>")
KV_SDAI_AGGREGATE_POINTER_VALUE_TYPE(KvDAI::List<double>, u"KvDAI::List<double>")
KV_SDAI_AGGREGATE_POINTER_VALUE_TYPE(KvDAI::Array<double>, u"KvDAI::Array<double>")
KV_SDAI_AGGREGATE_POINTER_VALUE_TYPE(KvDAI::List<int>, u"KvDAI::List<int>")
KV_SDAI_AGGREGATE_POINTER_VALUE_TYPE(KvDAI::Set<int>, u"KvDAI::Set<int>")
KV_SDAI_AGGREGATE_POINTER_VALUE_TYPE(KvDAI::List<int64_t>, u"KvDAI::List<int64_t>")
KV_SDAI_AGGREGATE_POINTER_VALUE_TYPE(KvDAI::Set<int64_t>, u"KvDAI::Set<int64_t>")
KV_SDAI_AGGREGATE_POINTER_VALUE_TYPE(KvDAI::List<KvAnsiString>, u"KvDAI::List<KvAnsiString>")
#undef KV_SDAI_AGGREGATE_POINTER_VALUE_TYPE

namespace KvDAI {

// Takes the id directly if the value holds one, else tries a conversion. A null id is returned
// both for a value that holds one and for one that cannot be converted, so callers cannot tell
// these apart.
KvDAIObjectId objectIdFromValue(const KvRxValue& value) {
    if (const KvDAIObjectId* id = value.getPtr<KvDAIObjectId>())
        return *id;
    KvRxValue converted;
    if (!value.isEmpty() &&
        value.convertTo(KvRxValueType::Desc<KvDAIObjectId>::value(), converted)) {
        if (const KvDAIObjectId* id = converted.getPtr<KvDAIObjectId>())
            return *id;
    }
    return KvDAIObjectId();
}

// Accepts a block by value or by pointer. The result is borrowed and is null when there is no
// block, when the block pointer is null or when the block has no select. A plain Select* value is
// not looked at here; _subFromValueType handles it.
const Select* carriedSelect(const KvRxValue& value) {
    if (const AttributeDataBlock* block = value.getPtr<AttributeDataBlock>())
        return block->select;
    if (AttributeDataBlock* const* blockPtr = value.getPtr<AttributeDataBlock*>())
        return *blockPtr ? (*blockPtr)->select : nullptr;
    return nullptr;
}

bool enumValueInfo(const KvRxValueType& target, const char* text, int32_t index,
                   KvRxValue& result) {
    // Types are compared by address, so only the registered EnumValueInfo descriptor itself
    // matches. A null text is refused before an info is built.
    if (&target != &KvRxValueType::Desc<EnumValueInfo>::value() || !text)
        return false;
    const EnumValueInfo info{text, index};
    result = KvRxValue(target, &info);
    return true;
}

// Fills a scratch select of the wanted class and hands it over only when it ends up holding a
// value; on failure result is not touched. asSelect is needed because the payload is raw memory
// whose class is known here only through the value type.
bool selectFromValue(const KvRxValueType& type, Select* (*asSelect)(void*), const KvRxValue& source,
                     KvRxValue& result) {
    const IKvRxNonBlittableType* nb = type.nonBlittable();
    if (!nb)
        return false;
    // A fresh, unset select of the type's class.
    struct Fresh {
        const IKvRxNonBlittableType* nb;
        void* payload;
        explicit Fresh(const KvRxValueType& type)
            : nb(type.nonBlittable())
            , payload(KvRxValue::allocate(type.size())) {
            try {
                // If construct throws, the destructor of Fresh does not run, because the object
                // was never completed. The memory must be given back here, without destroying a
                // payload that does not exist.
                nb->construct(payload);
            } catch (...) {
                KvRxValue::deallocate(payload);
                throw;
            }
        }
        ~Fresh() {
            nb->destroy(payload);
            KvRxValue::deallocate(payload);
        }
    } fresh(type);
    Select* select = asSelect(fresh.payload);
    bool done = false;
    if (const KvDAIObjectId* id = source.getPtr<KvDAIObjectId>()) {
        done = select->setHandle(*id) && select->exists() == 1;
    } else if (const Select* carried = carriedSelect(source)) {
        // Equal classes are assigned whole; dynamic_cast to void yields the start of the complete
        // object, which is what the payload is. For another class the type name is passed to the
        // target first, and only a name it accepts lets the value be copied. Select::operator=
        // does not call unset(), so that copy does not undo what the name has set.
        if (typeid(*carried) == typeid(*select))
            nb->assign(fresh.payload, dynamic_cast<const void*>(carried));
        else if (carried->exists() && select->underlyingTypeName(carried->underlyingTypeName()))
            _subFromValueType(source, select);
        // Checked for both branches: copying an empty select of the same class, or being refused
        // by name, leaves nothing to return.
        done = select->exists() == 1;
    } else if (!source.type().memberTypeName(source).isEmpty()) {
        done = _subFromValueType(source, select);
    }
    if (done)
        result = KvRxValue(type, fresh.payload);
    return done;
}

// A data block and the select's own type are served even when the select is empty. Any other
// target gets the held value converted by that value's own type, so an empty select yields false
// there.
bool selectToValue(const KvRxValueType& type, const KvRxValueType& target, const Select& select,
                   KvRxValue& result) {
    if (&target == &KvRxValueType::Desc<AttributeDataBlock>::value()) {
        // The block only points at the caller's select, so the resulting value is good no longer
        // than that select is.
        const AttributeDataBlock block{&select};
        result = KvRxValue(target, &block);
        return true;
    }
    if (&target == &type) {
        result = KvRxValue(type, dynamic_cast<const void*>(&select));
        return true;
    }
    const KvRxValue held = _subToValueType(&select);
    return !held.isEmpty() && held.convertTo(target, result);
}

// The held value is unwrapped first, so its own value type writes the text. A null select gives an
// empty string.
KvString selectText(const Select* select) {
    return select ? _subToValueType(select).toString() : KvString();
}

KvAnsiString selectMemberTypeName(const Select* select) {
    return select && select->exists() ? select->underlyingTypeName() : KvAnsiString();
}

bool _subFromValueType(const KvRxValue& value, Select* select) {
    if (!select)
        return false;
    if (Select* const* other = value.getPtr<Select*>()) {
        // A non-null pointer counts as success even if the select copied from it is empty; the
        // carried select below must hold a value to count.
        if (*other)
            *select = **other;
        return *other != nullptr;
    }
    if (const Select* carried = carriedSelect(value)) {
        if (carried != select)
            *select = *carried;
        return select->exists() == 1;
    }
    // An id can still be refused, since setHandle asks setHandleD whether it fits. The scalar
    // setters below accept their value and return true.
    if (const KvDAIObjectId* id = value.getPtr<KvDAIObjectId>())
        return select->setHandle(*id) && select->exists() == 1;
    if (const int32_t* i = value.getPtr<int32_t>())
        return select->setInt32(*i);
    if (const int64_t* i = value.getPtr<int64_t>())
        return select->setInt64(*i);
    if (const double* d = value.getPtr<double>())
        return select->setDouble(*d);
    if (const KvAnsiString* s = value.getPtr<KvAnsiString>())
        return select->setString(*s);
    if (const Boolean* b = value.getPtr<Boolean>())
        return select->setBoolean(*b);
    if (const Logical* l = value.getPtr<Logical>())
        return select->setLogical(*l);
    // Unsigned 32-bit values mean an enum and signed ones an integer. _subToValueType writes them
    // the same way, so the kind survives a round trip.
    if (const uint32_t* e = value.getPtr<uint32_t>())
        return select->setEnum(*e);
    return false;
}

KvRxValue _subToValueType(const Select* select) {
    // An empty result stands for "no value", which selectToValue relies on to report failure.
    if (!select || !select->exists())
        return KvRxValue();
    const SelectValue& v = select->value();
    switch (select->valueKind()) {
    case kSelectInt32: // a value outside 32 bits as the 64-bit value it is
        // For example, 5 comes out as int32_t, while 3000000000 exceeds 2147483647 and comes out
        // as int64_t. Both read back into the kind kSelectInt32.
        return v.i >= INT32_MIN && v.i <= INT32_MAX ? KvRxValue(int32_t(v.i)) : KvRxValue(v.i);
    case kSelectDouble:
        return KvRxValue(v.d);
    case kSelectBoolean:
        return KvRxValue(Boolean(v.b));
    case kSelectLogical:
        return KvRxValue(Logical(v.l));
    case kSelectString: {
        // The text is copied out, so the returned value does not depend on the select's own
        // string.
        KvAnsiString text;
        select->getString(text);
        return KvRxValue(text);
    }
    case kSelectHandle:
        return KvRxValue(select->getHandle());
    case kSelectEnum:
        return KvRxValue(uint32_t(v.e));
    case kSelectAggr: {
        // Only the pointer is passed on. The select still owns the aggregate, so the value must
        // not be used after the select is changed or destroyed.
        Aggr* aggr = v.aggr;
        return KvRxValue(KvRxValueType::Desc<Aggr*>::value(), &aggr);
    }
    default:
        return KvRxValue();
    }
}

} // namespace KvDAI
