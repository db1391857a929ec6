// The type definitions of the schema dictionary.
#pragma once

#include <BK_Root/KvAnsiString.h>
#include <BK_Root/KvArray.h>
#include <BK_Root/KvRxObject.h>
#include <BK_Root/KvSharedPtr.h>
#include <BK_Root/KvSmartPtr.h>
#include <sdai/KvTypeCode.h>
#include <sdai/sdaiExport.h>

#include <cstdint>
#include <list>
#include <set>
#include <vector>

namespace KvDAI {

class Schema;
class Bound;

/// Base of every dictionary object: a name (8-bit, as created).
class SDAI_EXPORT DictionaryInstance : public KvRxObject {
    KV_RX_DECLARE_MEMBERS(DictionaryInstance)
public:
    ~DictionaryInstance() override;
    const KvAnsiString& name() const { return m_name; }
    void setName(const KvAnsiString& name) { m_name = name; }

    /// The name, read directly by generated code.
    KvAnsiString m_name;
};

/// Base of the types an attribute or aggregate can have.
class SDAI_EXPORT BaseType : public DictionaryInstance {
    KV_RX_DECLARE_MEMBERS(BaseType)
public:
    ~BaseType() override;
};

/// An EXPRESS simple type: REAL, INTEGER, NUMBER, STRING, BINARY, BOOLEAN, LOGICAL.
class SDAI_EXPORT KvSimpleType : public BaseType {
    KV_RX_DECLARE_MEMBERS(KvSimpleType)
public:
    enum Kind : int32_t { kReal, kInteger, kNumber, kString, kBinary, kBoolean, kLogical };
    explicit KvSimpleType(Kind kind);
    ~KvSimpleType() override;
    Kind kind() const { return m_kind; }
    /// The type's own type code.
    virtual KvSharedPtr<KvTypeCode> typeCode() const;
    /// The shared built-in type of that kind (named "real", "integer", ... ), never null.
    static const KvSimpleType* builtin(Kind kind);
    /// The built-in type named "real", "string", "integer", "number", "binary", "boolean" or
    /// "logical", or null.
    static const KvSimpleType* builtinByName(const KvAnsiString& lowerName);

private:
    Kind m_kind;
};

/// A STRING with a width and a fixed flag.
class SDAI_EXPORT KvStringType : public KvSimpleType {
    KV_RX_DECLARE_MEMBERS(KvStringType)
public:
    KvStringType(bool fixed, int width);
    ~KvStringType() override;
    static KvSmartPtr<KvStringType> createObject(bool fixed, int width);
    bool isFixed() const { return m_fixed; }
    int width() const { return m_width; }

private:
    bool m_fixed;
    int m_width;
};

/// A named type of a schema (defined types and entities).
class SDAI_EXPORT NamedType : public BaseType {
    KV_RX_DECLARE_MEMBERS(NamedType)
public:
    ~NamedType() override;
    /// The schema the type belongs to (no reference).
    Schema* schema() const { return m_schema; }

    Schema* m_schema = nullptr;
};

/// Enumeration type: lower-case name and its items in order.
class SDAI_EXPORT EnumerationType : public DictionaryInstance {
    KV_RX_DECLARE_MEMBERS(EnumerationType)
public:
    using ItemList = std::list<KvAnsiString>;
    ~EnumerationType() override;
    /// Keeps its own copy of the items.
    static KvSmartPtr<EnumerationType> createObject(const char* lowerName, const ItemList& items);
    static KvSmartPtr<EnumerationType> createObject(const char* lowerName,
                                                    const KvArray<KvAnsiString>& items);
    const KvArray<KvAnsiString>& items() const { return m_items; }
    virtual KvSharedPtr<KvTypeCode> typeCode() const;

    KvArray<KvAnsiString> m_items;
};

/// Select type: a type code and, after the fill is resolved, its member types in order.
class SDAI_EXPORT SelectType : public DictionaryInstance {
    KV_RX_DECLARE_MEMBERS(SelectType)
public:
    ~SelectType() override;
    static KvSmartPtr<SelectType> createObject(const KvSharedPtr<KvTypeCode>& typeCode,
                                               const std::set<const NamedType*>& members);
    const KvSharedPtr<KvTypeCode>& typeCode() const { return m_typeCode; }
    /// The member definitions (entities or defined types), no references.
    const std::vector<const DictionaryInstance*>& selections() const { return m_selections; }
    void setSelections(const std::vector<const DictionaryInstance*>& members) {
        m_selections = members;
    }

private:
    KvSharedPtr<KvTypeCode> m_typeCode;
    std::vector<const DictionaryInstance*> m_selections;
};

/// An enumeration or select type as the underlying type of a defined type.
class SDAI_EXPORT ConstructedType : public DictionaryInstance {
    KV_RX_DECLARE_MEMBERS(ConstructedType)
public:
    ~ConstructedType() override;
    static KvSmartPtr<ConstructedType> createObject(EnumerationType* enumeration);
    static KvSmartPtr<ConstructedType> createObject(SelectType* select);
    EnumerationType* enumeration() const;
    SelectType* select() const;

private:
    KvRxObjectPtr m_type;
};

/// Bound of an aggregation type.
class SDAI_EXPORT Bound : public DictionaryInstance {
    KV_RX_DECLARE_MEMBERS(Bound)
public:
    ~Bound() override;
};

/// A bound given by an integer.
class SDAI_EXPORT IntegerBound : public Bound {
    KV_RX_DECLARE_MEMBERS(IntegerBound)
public:
    explicit IntegerBound(int value = 0);
    ~IntegerBound() override;
    static KvSmartPtr<IntegerBound> createObject(int value);
    int value() const { return m_value; }

private:
    int m_value;
};

/// A bound that depends on the population (made through its runtime class).
class SDAI_EXPORT PopulationDependentBound : public Bound {
    KV_RX_DECLARE_MEMBERS(PopulationDependentBound)
public:
    ~PopulationDependentBound() override;
};

/// LIST, SET or ARRAY type: element type (resolved after the fill) and bounds.
class SDAI_EXPORT AggregationType : public BaseType {
    KV_RX_DECLARE_MEMBERS(AggregationType)
public:
    ~AggregationType() override;
    /// 0 ARRAY, 2 LIST, 3 SET (as KvDAI::AggrType).
    virtual int32_t aggregationKind() const = 0;
    /// The type code (kind 16, parameter: the aggregation kind as text).
    virtual KvSharedPtr<KvTypeCode> typeCode() const;
    const DictionaryInstance* elementType() const { return m_element; }
    void setElementType(const DictionaryInstance* element) { m_element = element; }
    const KvSmartPtr<Bound>& lowerBound() const { return m_lower; }
    /// Null for an unbounded upper bound.
    const KvSmartPtr<Bound>& upperBound() const { return m_upper; }

protected:
    /// A new aggregation type of class T holding its element type and bounds.
    template <class T>
    static KvSmartPtr<T> createWith(const BaseType* element, const KvSmartPtr<Bound>& lower,
                                    const KvSmartPtr<Bound>& upper);

    const DictionaryInstance* m_element = nullptr;
    KvSmartPtr<Bound> m_lower;
    KvSmartPtr<Bound> m_upper;
};

class SDAI_EXPORT ListType : public AggregationType {
    KV_RX_DECLARE_MEMBERS(ListType)
public:
    ~ListType() override;
    static KvSmartPtr<ListType> createObject(const BaseType* element,
                                             const KvSmartPtr<Bound>& lower,
                                             const KvSmartPtr<Bound>& upper, bool unique);
    int32_t aggregationKind() const override { return 2; }
    bool isUnique() const { return m_unique; }

private:
    bool m_unique = false;
};

class SDAI_EXPORT SetType : public AggregationType {
    KV_RX_DECLARE_MEMBERS(SetType)
public:
    ~SetType() override;
    static KvSmartPtr<SetType> createObject(const BaseType* element, const KvSmartPtr<Bound>& lower,
                                            const KvSmartPtr<Bound>& upper);
    int32_t aggregationKind() const override { return 3; }
};

class SDAI_EXPORT ArrayType : public AggregationType {
    KV_RX_DECLARE_MEMBERS(ArrayType)
public:
    ~ArrayType() override;
    static KvSmartPtr<ArrayType> createObject(const BaseType* element,
                                              const KvSmartPtr<Bound>& lower,
                                              const KvSmartPtr<Bound>& upper, bool optional,
                                              bool unique);
    int32_t aggregationKind() const override { return 0; }
    bool isOptional() const { return m_optional; }
    bool isUnique() const { return m_unique; }

private:
    bool m_optional = false;
    bool m_unique = false;
};

/// What a defined type stands for: a simple, constructed or aggregation type.
class SDAI_EXPORT UnderlyingType : public DictionaryInstance {
    KV_RX_DECLARE_MEMBERS(UnderlyingType)
public:
    ~UnderlyingType() override;
    static KvSmartPtr<UnderlyingType> createObject(const KvSimpleType* simple);
    static KvSmartPtr<UnderlyingType> createObject(const ConstructedType* constructed);
    static KvSmartPtr<UnderlyingType> createObject(const AggregationType* aggregation);
    /// The wrapped type (a KvSimpleType, ConstructedType or AggregationType).
    const DictionaryInstance* type() const { return m_type.get(); }

private:
    static KvSmartPtr<UnderlyingType> wrap(const DictionaryInstance* wrapped);

    KvSmartPtr<DictionaryInstance> m_type;
};

/// A named defined type: its type code, and either an underlying type given at creation or,
/// after the fill is resolved, the definition its underlying name names.
class SDAI_EXPORT DefinedType : public NamedType {
    KV_RX_DECLARE_MEMBERS(DefinedType)
public:
    ~DefinedType() override;
    /// Belongs to the schema (which keeps it) from its creation.
    static KvSmartPtr<DefinedType> createObject(Schema* schema, const KvAnsiString& name,
                                                const KvSharedPtr<KvTypeCode>& typeCode,
                                                KvSmartPtr<UnderlyingType> underlying);
    const KvSharedPtr<KvTypeCode>& typeCode() const { return m_typeCode; }
    const KvSmartPtr<UnderlyingType>& underlyingType() const { return m_underlying; }
    /// What the type stands for: the wrapped type of its underlying type, or for a simple defined
    /// type the definition its underlying name resolved to (a defined type, a constrained string
    /// or a built-in); null before resolution.
    const DictionaryInstance* domain() const { return m_domain; }
    /// The wrapped select, enumeration, aggregation or constrained string type; null when the
    /// type wraps another kind.
    const SelectType* selectType() const;
    const EnumerationType* enumerationType() const;
    const AggregationType* aggregationType() const;
    const KvStringType* stringType() const;
    void setDomain(const DictionaryInstance* domain) { m_domain = domain; }

private:
    KvSharedPtr<KvTypeCode> m_typeCode;
    KvSmartPtr<UnderlyingType> m_underlying;
    const DictionaryInstance* m_domain = nullptr;
};

} // namespace KvDAI
