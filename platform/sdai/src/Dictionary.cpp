// The type definitions of the schema dictionary.
#include <sdai/Dictionary.h>

#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxObjectImpl.h>
#include <sdai/Schema.h>

#include <iterator>
#include <memory>

namespace KvDAI {

namespace {
// Builds the types of the schema dictionary. Most factories create a reference-counted object and
// then fill its fields, so it is complete only when the factory returns. A DefinedType reaches its
// content through an UnderlyingType, which wraps a simple, constructed or aggregation type; a
// ConstructedType in turn holds an enumeration or a select. The lookups at the end open these
// layers again, checking the run-time class before each cast. The built-in simple types are made
// once and shared.
KvRxObjectPtr createPopulationDependentBound() {
    return KvRxObjectPtr(KvRxObjectImpl<PopulationDependentBound>::createObject());
}
} // namespace

// The parent named in each entry has to match the C++ base, because the isKindOf checks that guard
// the static casts below rely on it. EnumerationType and SelectType sit directly under
// DictionaryInstance, not under BaseType, and are wrapped in a ConstructedType to serve as an
// underlying type.
KV_RX_DEFINE_MEMBERS(DictionaryInstance, KvRxObject, u"KvDAI::DictionaryInstance")
KV_RX_DEFINE_MEMBERS(BaseType, DictionaryInstance, u"KvDAI::BaseType")
KV_RX_DEFINE_MEMBERS(KvSimpleType, BaseType, u"KvDAI::KvSimpleType")
KV_RX_DEFINE_MEMBERS(KvStringType, KvSimpleType, u"KvDAI::KvStringType")
KV_RX_DEFINE_MEMBERS(NamedType, BaseType, u"KvDAI::NamedType")
KV_RX_DEFINE_MEMBERS(EnumerationType, DictionaryInstance, u"KvDAI::EnumerationType")
KV_RX_DEFINE_MEMBERS(SelectType, DictionaryInstance, u"KvDAI::SelectType")
KV_RX_DEFINE_MEMBERS(ConstructedType, DictionaryInstance, u"KvDAI::ConstructedType")
KV_RX_DEFINE_MEMBERS(Bound, DictionaryInstance, u"KvDAI::Bound")
KV_RX_DEFINE_MEMBERS(IntegerBound, Bound, u"KvDAI::IntegerBound")
KV_RX_DEFINE_MEMBERS2(PopulationDependentBound, Bound, u"KvDAI::PopulationDependentBound",
                      &createPopulationDependentBound)
KV_RX_DEFINE_MEMBERS(AggregationType, BaseType, u"KvDAI::AggregationType")
KV_RX_DEFINE_MEMBERS(ListType, AggregationType, u"KvDAI::ListType")
KV_RX_DEFINE_MEMBERS(SetType, AggregationType, u"KvDAI::SetType")
KV_RX_DEFINE_MEMBERS(ArrayType, AggregationType, u"KvDAI::ArrayType")
KV_RX_DEFINE_MEMBERS(UnderlyingType, DictionaryInstance, u"KvDAI::UnderlyingType")
KV_RX_DEFINE_MEMBERS(DefinedType, NamedType, u"KvDAI::DefinedType")

DictionaryInstance::~DictionaryInstance() = default;
BaseType::~BaseType() = default;

KvSimpleType::KvSimpleType(Kind kind)
    : m_kind(kind) {}
KvSimpleType::~KvSimpleType() = default;

KvSharedPtr<KvTypeCode> KvSimpleType::typeCode() const {
    // Indexed by m_kind, so the order must follow Kind just as kBuiltinNames does: index 3 is the
    // string code here and "string" there. A new kind needs an entry at the same place in both.
    static const int32_t kCodes[] = {
        KvTypeCode::kTCReal,   KvTypeCode::kTCInteger, KvTypeCode::kTCNumber, KvTypeCode::kTCString,
        KvTypeCode::kTCBinary, KvTypeCode::kTCBoolean, KvTypeCode::kTCLogical};
    return KvTypeCode::create(kCodes[m_kind]);
}

namespace {
// In the order of KvSimpleType::Kind.
const char* const kBuiltinNames[] = {"real",   "integer", "number", "string",
                                     "binary", "boolean", "logical"};
// Taken from the name table, so the loops and the array of types grow along with it.
constexpr int kBuiltinCount = int(std::size(kBuiltinNames));
struct Builtins {
    Builtins() {
        for (int k = 0; k < kBuiltinCount; ++k) {
            // The unique_ptr remains the owner, so the plain pointers given out by builtin and
            // builtinByName must not be deleted.
            types[k] = std::make_unique<KvRxStaticObject<KvSimpleType>>(KvSimpleType::Kind(k));
            types[k]->setName(KvAnsiString(kBuiltinNames[k]));
        }
    }
    std::unique_ptr<KvSimpleType> types[kBuiltinCount];
};
const Builtins& builtins() {
    // Built on the first call, which C++ makes thread-safe. This also lets the initialisers of
    // other static objects use the built-in types, whatever order they run in.
    static const Builtins s_builtins;
    return s_builtins;
}
} // namespace

// The kind is used as an index without a check, so it must be one of the values in the table.
const KvSimpleType* KvSimpleType::builtin(Kind kind) {
    return builtins().types[kind].get();
}
// The comparison is exact: "real" is found, "REAL" gives null. Callers lower the name first.
const KvSimpleType* KvSimpleType::builtinByName(const KvAnsiString& lowerName) {
    for (int k = 0; k < kBuiltinCount; ++k)
        if (lowerName == kBuiltinNames[k])
            return builtins().types[k].get();
    return nullptr;
}

// Fixing the kind to kString lets code that knows only KvSimpleType treat this as a string.
KvStringType::KvStringType(bool fixed, int width)
    : KvSimpleType(kString)
    , m_fixed(fixed)
    , m_width(width) {}
KvStringType::~KvStringType() = default;
KvSmartPtr<KvStringType> KvStringType::createObject(bool fixed, int width) {
    return KvRxObjectImpl<KvStringType>::createObject(fixed, width);
}

NamedType::~NamedType() = default;

EnumerationType::~EnumerationType() = default;
// Copies the list into an array and hands over to the overload below, so the fields are set in one
// place.
KvSmartPtr<EnumerationType> EnumerationType::createObject(const char* lowerName,
                                                          const ItemList& items) {
    KvArray<KvAnsiString> copy(int32_t(items.size()));
    for (const KvAnsiString& item : items)
        copy.append(item);
    return createObject(lowerName, copy);
}
KvSmartPtr<EnumerationType> EnumerationType::createObject(const char* lowerName,
                                                          const KvArray<KvAnsiString>& items) {
    KvSmartPtr<EnumerationType> type = KvRxObjectImpl<EnumerationType>::createObject();
    type->m_name = KvAnsiString(lowerName);
    type->m_items = items;
    return type;
}
// The code carries the type's name as its first parameter, but not the items. Each call builds a
// new code.
KvSharedPtr<KvTypeCode> EnumerationType::typeCode() const {
    KvSharedPtr<KvTypeCode> code = KvTypeCode::create(KvTypeCode::kTCEnumeration);
    KvAny name;
    name << m_name;
    code->addParameter(name);
    return code;
}

SelectType::~SelectType() = default;
KvSmartPtr<SelectType> SelectType::createObject(const KvSharedPtr<KvTypeCode>& typeCode,
                                                const std::set<const NamedType*>& members) {
    KvSmartPtr<SelectType> type = KvRxObjectImpl<SelectType>::createObject();
    type->m_typeCode = typeCode;
    // Takes the name from the first parameter, which is where EnumerationType::typeCode puts its
    // own. The tests run in this order because an absent code or an empty list has no first
    // parameter to look at. If one fails, the name is left as it was.
    if (typeCode && !typeCode->parameters().empty() &&
        typeCode->parameters().front().kind() == KvAny::kText)
        type->m_name = typeCode->parameters().front().text();
    // The set is sorted by pointer, so the order of the selections follows memory addresses and
    // can differ between runs. Nothing should depend on it.
    type->m_selections.assign(members.begin(), members.end());
    return type;
}

ConstructedType::~ConstructedType() = default;
// A null enumeration is accepted and gives a type without a name, for which enumeration() and
// select() both return null.
KvSmartPtr<ConstructedType> ConstructedType::createObject(EnumerationType* enumeration) {
    KvSmartPtr<ConstructedType> type = KvRxObjectImpl<ConstructedType>::createObject();
    type->m_type = enumeration;
    if (enumeration)
        type->m_name = enumeration->name();
    return type;
}
KvSmartPtr<ConstructedType> ConstructedType::createObject(SelectType* select) {
    KvSmartPtr<ConstructedType> type = KvRxObjectImpl<ConstructedType>::createObject();
    type->m_type = select;
    if (select)
        type->m_name = select->name();
    return type;
}
// m_type holds either kind, so the class is checked before the cast. A caller can try
// enumeration() and select() in turn and take the one that is not null.
EnumerationType* ConstructedType::enumeration() const {
    return m_type && m_type->isKindOf(EnumerationType::desc())
               ? static_cast<EnumerationType*>(m_type.get())
               : nullptr;
}
SelectType* ConstructedType::select() const {
    return m_type && m_type->isKindOf(SelectType::desc()) ? static_cast<SelectType*>(m_type.get())
                                                          : nullptr;
}

Bound::~Bound() = default;
IntegerBound::IntegerBound(int value)
    : m_value(value) {}
IntegerBound::~IntegerBound() = default;
KvSmartPtr<IntegerBound> IntegerBound::createObject(int value) {
    return KvRxObjectImpl<IntegerBound>::createObject(value);
}
PopulationDependentBound::~PopulationDependentBound() = default;

AggregationType::~AggregationType() = default;
KvSharedPtr<KvTypeCode> AggregationType::typeCode() const {
    static const char* const kKinds[] = {"array", "bag", "list", "set"};
    KvSharedPtr<KvTypeCode> code = KvTypeCode::create(KvTypeCode::kTCAggregate);
    KvAny kind;
    // The mask keeps the index within the four names: kind 2 gives "list". The names must
    // therefore stay in the order of the kind values. Neither the element type nor the bounds
    // become part of the code.
    kind << kKinds[aggregationKind() & 3];
    code->addParameter(kind);
    return code;
}

// Shared by the list, set and array factories, which add their own flags afterwards. Null bounds
// are stored as they come.
template <class T>
KvSmartPtr<T> AggregationType::createWith(const BaseType* element, const KvSmartPtr<Bound>& lower,
                                          const KvSmartPtr<Bound>& upper) {
    KvSmartPtr<T> type = KvRxObjectImpl<T>::createObject();
    type->m_element = element;
    type->m_lower = lower;
    type->m_upper = upper;
    return type;
}

ListType::~ListType() = default;
KvSmartPtr<ListType> ListType::createObject(const BaseType* element, const KvSmartPtr<Bound>& lower,
                                            const KvSmartPtr<Bound>& upper, bool unique) {
    KvSmartPtr<ListType> type = createWith<ListType>(element, lower, upper);
    type->m_unique = unique;
    return type;
}
SetType::~SetType() = default;
// There is no unique flag to pass, because the members of a set are distinct by definition.
KvSmartPtr<SetType> SetType::createObject(const BaseType* element, const KvSmartPtr<Bound>& lower,
                                          const KvSmartPtr<Bound>& upper) {
    return createWith<SetType>(element, lower, upper);
}
ArrayType::~ArrayType() = default;
KvSmartPtr<ArrayType> ArrayType::createObject(const BaseType* element,
                                              const KvSmartPtr<Bound>& lower,
                                              const KvSmartPtr<Bound>& upper, bool optional,
                                              bool unique) {
    KvSmartPtr<ArrayType> type = createWith<ArrayType>(element, lower, upper);
    type->m_optional = optional;
    type->m_unique = unique;
    return type;
}

UnderlyingType::~UnderlyingType() = default;
// Accepts any dictionary object; the public overloads below narrow that at compile time to simple,
// constructed and aggregation types. An enumeration or select therefore has to be put in a
// ConstructedType first.
KvSmartPtr<UnderlyingType> UnderlyingType::wrap(const DictionaryInstance* wrapped) {
    KvSmartPtr<UnderlyingType> type = KvRxObjectImpl<UnderlyingType>::createObject();
    type->m_type = wrapped;
    return type;
}
// A KvStringType also comes in here. Its run-time class is kept, so DefinedType::stringType can
// still find it.
KvSmartPtr<UnderlyingType> UnderlyingType::createObject(const KvSimpleType* simple) {
    return wrap(simple);
}
KvSmartPtr<UnderlyingType> UnderlyingType::createObject(const ConstructedType* constructed) {
    return wrap(constructed);
}
KvSmartPtr<UnderlyingType> UnderlyingType::createObject(const AggregationType* aggregation) {
    return wrap(aggregation);
}

DefinedType::~DefinedType() = default;
KvSmartPtr<DefinedType> DefinedType::createObject(Schema* schema, const KvAnsiString& name,
                                                  const KvSharedPtr<KvTypeCode>& typeCode,
                                                  KvSmartPtr<UnderlyingType> underlying) {
    KvSmartPtr<DefinedType> type = KvRxObjectImpl<DefinedType>::createObject();
    type->m_name = name;
    type->m_schema = schema;
    type->m_typeCode = typeCode;
    type->m_underlying = std::move(underlying);
    // The parameter was moved from in the line above, so the test has to use the member.
    if (type->m_underlying)
        type->m_domain = type->m_underlying->type();
    // Registration comes last, so the schema receives a type whose fields are all filled in.
    // Without a schema the type is still created but is registered nowhere.
    if (schema)
        schema->addDefinedType(type.get());
    return type;
}

namespace {
// Returns null when there is no underlying type, when it wraps nothing, or when the wrapped object
// is of another class. Classes derived from T are accepted.
template <class T>
const T* wrapped(const KvSmartPtr<UnderlyingType>& underlying) {
    const DictionaryInstance* type = underlying ? underlying->type() : nullptr;
    return type && type->isKindOf(T::desc()) ? static_cast<const T*>(type) : nullptr;
}
} // namespace

// Opens two layers. For an enumeration the first step succeeds, since it is also held by a
// ConstructedType, and select() then returns null.
const SelectType* DefinedType::selectType() const {
    const ConstructedType* constructed = wrapped<ConstructedType>(m_underlying);
    return constructed ? constructed->select() : nullptr;
}
const EnumerationType* DefinedType::enumerationType() const {
    const ConstructedType* constructed = wrapped<ConstructedType>(m_underlying);
    return constructed ? constructed->enumeration() : nullptr;
}
const AggregationType* DefinedType::aggregationType() const {
    return wrapped<AggregationType>(m_underlying);
}
// Finds only strings made as KvStringType. The built-in "string" is a plain KvSimpleType, so a
// type defined over it gives null here.
const KvStringType* DefinedType::stringType() const {
    return wrapped<KvStringType>(m_underlying);
}

} // namespace KvDAI
