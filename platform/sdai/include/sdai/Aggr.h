// The SDAI aggregates: Aggr, its instances, List, List2d, Set, SetBounded, Array, ArrayBounded.
#pragma once

#include <BK_Root/KvAnsiString.h>
#include <BK_Root/KvArray.h>
#include <BK_Root/KvRxValue.h>
#include <BK_Root/KvSharedPtr.h>
#include <sdai/DaiException.h>
#include <sdai/KvDAIObjectId.h>
#include <sdai/sdaiExport.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <typeinfo>
#include <utility>

namespace KvDAI {

class Aggr;
class Iterator;
class Select;

/// Kind of an aggregate, as aggrType() reports it.
enum AggrType : int32_t { kArrayAggr = 0, kBagAggr = 1, kListAggr = 2, kSetAggr = 3 };

// Member helpers, written once in sdai for the platform member types. A member type T of an
// aggregate needs: aggrLess/aggrEqual (a strict total order; NaN REALs sort last and equal each
// other), aggrUnset (the fill of new ARRAY positions), aggrMemberValue (the runtime value the
// iterators give) and daiTypeName (the type's name in error locations).
SDAI_EXPORT bool aggrLess(double a, double b);
SDAI_EXPORT bool aggrEqual(double a, double b);
inline bool aggrLess(int a, int b) {
    return a < b;
}
inline bool aggrEqual(int a, int b) {
    return a == b;
}
template <class T>
bool aggrLess(const T& a, const T& b) {
    return a < b;
}
template <class T>
bool aggrEqual(const T& a, const T& b) {
    return a == b;
}

SDAI_EXPORT KvRxValue aggrMemberValue(int v);
/// An INTEGER member (64 bits, every value a value): an int64_t.
SDAI_EXPORT KvRxValue aggrMemberValue(int64_t v);
SDAI_EXPORT KvRxValue aggrMemberValue(double v);
SDAI_EXPORT KvRxValue aggrMemberValue(const KvAnsiString& v);
SDAI_EXPORT KvRxValue aggrMemberValue(const KvDAIObjectId& v);
SDAI_EXPORT KvRxValue aggrMemberValue(Aggr* v);
/// Select members: a value of type Select* pointing at the member (valid while it is held).
SDAI_EXPORT KvRxValue aggrMemberValue(const Select& v);

template <class T>
T aggrUnset() {
    return T();
}
template <>
SDAI_EXPORT int aggrUnset<int>();
template <>
SDAI_EXPORT double aggrUnset<double>();
template <>
SDAI_EXPORT KvAnsiString aggrUnset<KvAnsiString>();
template <>
inline Aggr* aggrUnset<Aggr*>() {
    return nullptr;
}

/// The member type's name in error locations: "int", "double", "class KvDAIObjectId",
/// "class KvAnsiString", "class KvDAI::Aggr *"; a select class supplies its own with a static
/// `const char* daiTypeName()` returning e.g. "class KvIfc4x2::IfcValue".
template <class T>
const char* daiTypeName() {
    if constexpr (requires { T::daiTypeName(); })
        return T::daiTypeName();
    else
        return "class KvDAI::Select";
}
template <>
inline const char* daiTypeName<int>() {
    return "int";
}
template <>
inline const char* daiTypeName<int64_t>() {
    return "int64_t";
}
template <>
inline const char* daiTypeName<double>() {
    return "double";
}
template <>
inline const char* daiTypeName<KvDAIObjectId>() {
    return "class KvDAIObjectId";
}
template <>
inline const char* daiTypeName<KvAnsiString>() {
    return "class KvAnsiString";
}
template <>
inline const char* daiTypeName<Aggr*>() {
    return "class KvDAI::Aggr *";
}

/// Throws 470 at "KvDAI::AggrOrdered::AggrOrderedInstance<typeName>::indexCheck".
[[noreturn]] SDAI_EXPORT void throwOrderedIndexInvalid(const char* typeName);
/// Throws 1000 at "KvDAI::Array<typeName>::ArrayInstance::checkArrayBeforeSet".
[[noreturn]] SDAI_EXPORT void throwArrayTooLong(const char* typeName);
/// Throws 390 at "KvDAI::List2d<class KvDAI::List<typeName> >::List2dInstance::
/// createAggrInstanceByIndex".
[[noreturn]] SDAI_EXPORT void throwList2dRowInvalid(const char* typeName);

/// An aggregate value: a handle on one aggregate instance. While it refers to the shared default
/// instance of its kind it is nil (unset) and owns nothing; createEmpty gives it an empty
/// instance of its own, which it owns and frees. Copies copy the members (a nil copy stays nil).
/// Not polymorphic: List, Set, Array and the others add no data, only their default instance.
class SDAI_EXPORT Aggr {
public:
    class AggrInstance;
    template <class T>
    class AggrInstanceCommon;
    template <class E, class I, int k>
    class AggrInstanceDefault;

    /// An aggregate on `instance`: a default instance is referred to, any other one is owned.
    explicit Aggr(AggrInstance* instance);
    Aggr(const Aggr& other);
    // Through the platform allocator, so rows made while a file is read come from its bulk areas.
    static void* operator new(size_t size) { return kvrxAllocOrThrow(size); }
    static void operator delete(void* block) noexcept { kvrxFree(block); }
    Aggr& operator=(const Aggr& other);
    ~Aggr();

    /// True while the aggregate refers to its kind's shared default instance.
    bool isNil() const;
    /// Gives a nil aggregate an empty instance of its own kind; an aggregate that has members
    /// loses them (it stays set). Returns false only when there is no instance to start from.
    bool createEmpty();
    /// createEmpty of a nil aggregate (one on its kind's default instance) whose new instance's
    /// block also holds `tailBytes` bytes for the caller (see
    /// AggrInstance::createEmptyInstanceWithTail): their address, or null when the instance was
    /// made without them.
    void* createEmptyWithTail(size_t tailBytes);
    /// Back to nil (the default instance of its kind); the owned instance is freed.
    void clear();
    /// Exchanges the instances of two aggregates of the same kind (nothing is copied), so a value
    /// built aside can take a member's place only once it is complete.
    void swap(Aggr& other) noexcept { std::swap(m_instance, other.m_instance); }
    /// True when there are no members (nil included).
    bool empty() const;
    int32_t getMemberCount() const;
    /// First index: 0 for lists, the declared lower bound for arrays and sets.
    int32_t getLowerBound() const;
    /// Lists: the member count; arrays and sets: the declared upper bound (-1 for "?").
    int32_t getUpperBound() const;
    AggrType aggrType() const;
    /// A walker over the members in the aggregate's order.
    KvSharedPtr<Iterator> createIterator() const;
    KvSharedPtr<Iterator> createConstIterator() const;
    /// The instance (the default one while nil).
    AggrInstance* aggrInstance() const { return m_instance; }

    /// The typed instance holding members of type T. Throws 380 "Aggregate instance does not
    /// exist." at "KvDAI::Aggr::instance" when nil or when the members are of another type.
    template <class T>
    AggrInstanceCommon<T>* instance() const;
    /// As instance<T>(), but null instead of throwing.
    template <class T>
    AggrInstanceCommon<T>* tryInstance() const;

    /// Total order over aggregates (member count, then members); used by selects.
    static int compare(const Aggr& a, const Aggr& b);

protected:
    AggrInstance* m_instance;
};

/// The polymorphic part of an aggregate: members, bounds and kind.
class SDAI_EXPORT Aggr::AggrInstance {
public:
    AggrInstance() = default;
    AggrInstance(const AggrInstance&) = delete;
    AggrInstance& operator=(const AggrInstance&) = delete;
    virtual ~AggrInstance();
    static void* operator new(size_t size) { return kvrxAllocOrThrow(size); }
    static void operator delete(void* block) noexcept { kvrxFree(block); }
    /// True for the shared default (nil) instances.
    virtual bool isDefault() const { return false; }
    /// True for a shared default instance whose kind is one of `kinds` (bits 1 << AggrType) and
    /// whose members are of the type whose typeid(T).name() is `typeKey`.
    virtual bool isNilOf(const char* typeKey, uint32_t kinds) const {
        if (!isDefault() || !((kinds >> aggrType()) & 1u))
            return false;
        const char* key = memberTypeKey();
        return key == typeKey || std::strcmp(key, typeKey) == 0;
    }
    virtual AggrType aggrType() const = 0;
    virtual int32_t memberCount() const = 0;
    virtual int32_t lowerBound() const = 0;
    virtual int32_t upperBound() const = 0;
    /// A new empty instance of the same kind and bounds (owned by the caller).
    virtual AggrInstance* createEmptyInstance() const = 0;
    /// As createEmptyInstance, the new instance's block holding `tailBytes` more bytes at a
    /// 16-byte boundary after it, at `*tail`: the caller must use them for something given back
    /// through one kvrxFree of its own (a buffer laid out by KvArray::placed). Where the platform
    /// gives no such block (outside a bulk scope, a large tail), for no tail bytes or a kind that
    /// makes none, `*tail` is null and the instance is made as createEmptyInstance makes it.
    virtual AggrInstance* createEmptyInstanceWithTail(size_t tailBytes, void** tail) const {
        (void)tailBytes;
        *tail = nullptr;
        return createEmptyInstance();
    }
    /// The shared nil instance of the same kind.
    virtual AggrInstance* nilInstance() const = 0;
    /// A new instance with copies of the members (owned by the caller).
    virtual AggrInstance* clone() const = 0;
    /// Removes every member.
    virtual void clearMembers() = 0;
    /// The member at storage position pos (0-based) as a runtime value.
    virtual KvRxValue memberValue(int32_t pos) const = 0;
    /// Address of the member at storage position pos, or null.
    virtual const void* memberAt(int32_t pos) const = 0;
    /// typeid(T).name() of the member type (compared by text, so it holds across libraries).
    virtual const char* memberTypeKey() const = 0;
    /// Order over the members of two instances of the same member type.
    virtual int compareMembers(const AggrInstance& other) const = 0;
};

/// An instance holding its members in one copy-on-write KvArray<T>, in storage order.
template <class T>
class Aggr::AggrInstanceCommon : public Aggr::AggrInstance {
public:
    using Member = T;
    /// The members.
    const KvArray<T>& getArray() const { return m_array; }
    /// Replaces the members by the array's, by the kind's rule: LIST keeps order and repeats,
    /// SET sorts and drops repeats, ARRAY refuses a longer array (1000). The buffer is shared
    /// copy-on-write with the caller's array.
    virtual void assign(const KvArray<T>& values) { m_array = values; }
    int32_t memberCount() const override { return m_array.size(); }
    void clearMembers() override { m_array.clear(); }
    KvRxValue memberValue(int32_t pos) const override { return aggrMemberValue(m_array[pos]); }
    const void* memberAt(int32_t pos) const override {
        return (pos >= 0 && pos < m_array.size()) ? &m_array.getPtr()[pos] : nullptr;
    }
    const char* memberTypeKey() const override { return typeid(T).name(); }
    int compareMembers(const AggrInstance& other) const override {
        const auto& o = static_cast<const AggrInstanceCommon&>(other).m_array;
        const int32_t n = std::min(m_array.size(), o.size());
        for (int32_t i = 0; i < n; ++i) {
            if (aggrLess(m_array[i], o[i]))
                return -1;
            if (aggrLess(o[i], m_array[i]))
                return 1;
        }
        return m_array.size() < o.size() ? -1 : (m_array.size() > o.size() ? 1 : 0);
    }

    /// The member array, for direct changes (sets must stay sorted: use add).
    KvArray<T> m_array;
};

/// The shared nil instance of one aggregate class I (member type E, kind k): no members,
/// nothing stored into it; createEmptyInstance makes a new I.
template <class E, class I, int k>
class Aggr::AggrInstanceDefault : public Aggr::AggrInstance {
public:
    bool isDefault() const override { return true; }
    bool isNilOf(const char* typeKey, uint32_t kinds) const override {
        const char* key = typeid(E).name();
        return ((kinds >> k) & 1u) && (key == typeKey || std::strcmp(key, typeKey) == 0);
    }
    AggrType aggrType() const override { return AggrType(k); }
    int32_t memberCount() const override { return 0; }
    int32_t lowerBound() const override { return I::kLowerBound; }
    int32_t upperBound() const override { return I::kUpperBound; }
    AggrInstance* createEmptyInstance() const override { return new I(); }
    AggrInstance* createEmptyInstanceWithTail(size_t tailBytes, void** tail) const override {
        constexpr size_t kHead = (sizeof(I) + 15) & ~size_t(15);
        static_assert(alignof(I) <= 16, "the instance starts its block");
        if (void* block = tailBytes ? kvrxAllocParts(kHead + tailBytes, 2) : nullptr) {
            *tail = static_cast<char*>(block) + kHead;
            return ::new (block) I();
        }
        *tail = nullptr;
        return new I();
    }
    AggrInstance* nilInstance() const override { return const_cast<AggrInstanceDefault*>(this); }
    AggrInstance* clone() const override { return new I(); }
    void clearMembers() override {}
    KvRxValue memberValue(int32_t) const override { return KvRxValue(); }
    const void* memberAt(int32_t) const override { return nullptr; }
    const char* memberTypeKey() const override { return typeid(E).name(); }
    int compareMembers(const AggrInstance&) const override { return 0; }
};

inline void* Aggr::createEmptyWithTail(size_t tailBytes) {
    void* tail = nullptr;
    m_instance = m_instance->createEmptyInstanceWithTail(tailBytes, &tail);
    return tail;
}

template <class T>
Aggr::AggrInstanceCommon<T>* Aggr::tryInstance() const {
    if (!m_instance || m_instance->isDefault())
        return nullptr;
    const char* key = m_instance->memberTypeKey();
    if (key != typeid(T).name() && std::strcmp(key, typeid(T).name()) != 0)
        return nullptr;
    return static_cast<AggrInstanceCommon<T>*>(m_instance);
}
template <class T>
Aggr::AggrInstanceCommon<T>* Aggr::instance() const {
    AggrInstanceCommon<T>* typed = tryInstance<T>();
    if (!typed)
        DaiException::throwAggrInstanceMissing();
    return typed;
}

/// Walks an aggregate's members in its order: beginning(), then next() before each member
/// (false at the end), then getCurrentMember().
class SDAI_EXPORT Iterator {
public:
    explicit Iterator(const Aggr* aggr);
    virtual ~Iterator();
    void beginning();
    bool next();
    /// The current member as a runtime value; empty before the first next() or at the end.
    KvRxValue getCurrentMember() const;
    /// Address of the current member (of the aggregate's member type), or null.
    const void* currentMemberPtr() const;

private:
    const Aggr* m_aggr;
    int32_t m_pos;
};

/// Ordered aggregates (LIST, ARRAY).
class SDAI_EXPORT AggrOrdered : public Aggr {
public:
    template <class T>
    class AggrOrderedInstance;
    explicit AggrOrdered(AggrInstance* instance)
        : Aggr(instance) {}

    /// The ordered instance of members T (380 when nil or of another kind).
    template <class T>
    AggrOrderedInstance<T>* orderedInstance() const;
};

/// An ordered instance: members at indexes lowerBound().. ; a list runs 0..count, an array its
/// declared lower..upper.
template <class T>
class AggrOrdered::AggrOrderedInstance : public Aggr::AggrInstanceCommon<T> {
public:
    /// Throws 470 "Index invalid " unless lowerBound() <= index <= upperBound().
    void indexCheck(int32_t index) const {
        if (index < this->lowerBound() || index > this->upperBound())
            throwOrderedIndexInvalid(daiTypeName<T>());
    }
    /// The member at an index (470 outside the members).
    const T& getByIndex(int32_t index) const {
        indexCheck(index);
        const int32_t pos = index - this->lowerBound();
        if (pos >= this->m_array.size())
            throwOrderedIndexInvalid(daiTypeName<T>());
        return this->m_array[pos];
    }
    /// Stores at an index (470 outside the bounds); at or beyond the member count the members
    /// grow, new positions holding the unset value.
    void putByIndex(int32_t index, const T& value) {
        indexCheck(index);
        const int32_t pos = index - this->lowerBound();
        if (pos >= this->m_array.size())
            this->m_array.resize(pos + 1, aggrUnset<T>());
        this->m_array[pos] = value;
    }
};

template <class T>
AggrOrdered::AggrOrderedInstance<T>* AggrOrdered::orderedInstance() const {
    AggrInstanceCommon<T>* typed = instance<T>();
    const AggrType kind = m_instance->aggrType();
    if (kind != kListAggr && kind != kArrayAggr)
        DaiException::throwAggrInstanceMissing();
    return static_cast<AggrOrderedInstance<T>*>(typed);
}

/// Unordered aggregates (SET, BAG).
class SDAI_EXPORT AggrUnordered : public Aggr {
public:
    template <class T>
    class AggrUnorderedInstance;
    explicit AggrUnordered(AggrInstance* instance)
        : Aggr(instance) {}

    /// The unordered instance of members T (380 when nil or of another kind).
    template <class T>
    AggrUnorderedInstance<T>* unorderedInstance() const;
};

/// A set instance: members kept sorted by aggrLess without repeats.
template <class T>
class AggrUnordered::AggrUnorderedInstance : public Aggr::AggrInstanceCommon<T> {
public:
    AggrUnorderedInstance(int32_t lower, int32_t upper)
        : m_lower(lower)
        , m_upper(upper) {}
    AggrType aggrType() const override { return kSetAggr; }
    int32_t lowerBound() const override { return m_lower; }
    int32_t upperBound() const override { return m_upper; }
    /// Inserts at its place in the order. Refuses (false) a member equal to one held, and every
    /// member once the count reached a non-negative upper bound.
    bool add(const T& value) {
        KvArray<T>& a = this->m_array;
        if (m_upper >= 0 && a.size() >= m_upper)
            return false;
        // Members mostly come in order (a read links its records in id order): one past the
        // last goes at the end without the search.
        const int32_t count = a.size();
        if (count == 0 || aggrLess(a.getPtr()[count - 1], value)) {
            if (count == 0)
                a.reserve(1); // most sets filled one by one (inverse links) keep one member
            a.append(value);
            return true;
        }
        const T* first = a.getPtr();
        const T* at = std::lower_bound(first, first + a.size(), value,
                                       [](const T& x, const T& y) { return aggrLess(x, y); });
        const int32_t pos = int32_t(at - first);
        if (pos < a.size() && aggrEqual(a[pos], value))
            return false;
        a.insertAt(pos, value);
        return true;
    }
    /// Removes the member equal to value; false when none is.
    bool remove(const T& value) {
        KvArray<T>& a = this->m_array;
        for (int32_t i = 0; i < a.size(); ++i) {
            if (aggrEqual(a[i], value)) {
                a.removeAt(i);
                return true;
            }
        }
        return false;
    }
    /// True when a member equal to value is held.
    bool contains(const T& value) const {
        for (const T& m : this->m_array)
            if (aggrEqual(m, value))
                return true;
        return false;
    }
    /// The members become the array's, sorted, repeats dropped; bounds are not enforced.
    void assign(const KvArray<T>& values) override { adopt(KvArray<T>(values)); }
    /// As assign, taking the array: one held nowhere else is sorted in its own buffer.
    void adopt(KvArray<T>&& values) {
        KvArray<T> sorted(std::move(values));
        if (sorted.size() > 1) {
            T* b = sorted.begin(); // copies the shared buffer first
            std::stable_sort(b, b + sorted.size(),
                             [](const T& x, const T& y) { return aggrLess(x, y); });
            int32_t out = 1;
            for (int32_t i = 1; i < sorted.size(); ++i) {
                if (!aggrEqual(b[out - 1], b[i])) {
                    if (out != i)
                        b[out] = b[i];
                    ++out;
                }
            }
            sorted.resize(out);
        }
        this->m_array = std::move(sorted);
    }

private:
    int32_t m_lower;
    int32_t m_upper;
};

template <class T>
AggrUnordered::AggrUnorderedInstance<T>* AggrUnordered::unorderedInstance() const {
    AggrInstanceCommon<T>* typed = instance<T>();
    const AggrType kind = m_instance->aggrType();
    if (kind != kSetAggr && kind != kBagAggr)
        DaiException::throwAggrInstanceMissing();
    return static_cast<AggrUnorderedInstance<T>*>(typed);
}

/// The unordered instance of members T of any aggregate (380 when nil or not a SET/BAG).
template <class T>
AggrUnordered::AggrUnorderedInstance<T>* unorderedInstanceOf(const Aggr& aggr) {
    Aggr::AggrInstanceCommon<T>* typed = aggr.instance<T>();
    const AggrType kind = aggr.aggrInstance()->aggrType();
    if (kind != kSetAggr && kind != kBagAggr)
        DaiException::throwAggrInstanceMissing();
    return static_cast<AggrUnordered::AggrUnorderedInstance<T>*>(typed);
}
/// The ordered instance of members T of any aggregate (380 when nil or not a LIST/ARRAY).
template <class T>
AggrOrdered::AggrOrderedInstance<T>* orderedInstanceOf(const Aggr& aggr) {
    Aggr::AggrInstanceCommon<T>* typed = aggr.instance<T>();
    const AggrType kind = aggr.aggrInstance()->aggrType();
    if (kind != kListAggr && kind != kArrayAggr)
        DaiException::throwAggrInstanceMissing();
    return static_cast<AggrOrdered::AggrOrderedInstance<T>*>(typed);
}

/// What the instance class I of each aggregate class A repeats: a new empty I, the shared nil
/// instance of A, and a new I with copies of the members. Base is the instance class I derives
/// through (ordered or unordered).
template <class I, class A, class Base>
class AggrInstanceOf : public Base {
public:
    using Base::Base;
    Aggr::AggrInstance* createEmptyInstance() const override { return new I(); }
    Aggr::AggrInstance* nilInstance() const override { return A::defaultInstance(); }
    Aggr::AggrInstance* clone() const override {
        auto* copy = new I();
        copy->m_array = this->m_array;
        return copy;
    }
};

/// AggrInstanceOf for an instance class whose bounds are fixed: lower l and upper h (-1 for "?").
template <class I, class A, class Base, int32_t l, int32_t h>
class AggrBoundedInstanceOf : public AggrInstanceOf<I, A, Base> {
public:
    static constexpr int32_t kLowerBound = l;
    static constexpr int32_t kUpperBound = h;
    AggrBoundedInstanceOf()
        : AggrInstanceOf<I, A, Base>(l, h) {}
};

/// The shared nil instance D of one aggregate class, made once on first use.
template <class D>
Aggr::AggrInstance* sharedDefaultInstance() {
    static D s_default;
    return &s_default;
}

/// LIST OF E: no bounds; lower bound 0, upper bound the member count.
template <class E>
class List : public AggrOrdered {
public:
    class ListInstance
        : public AggrInstanceOf<ListInstance, List, AggrOrdered::AggrOrderedInstance<E>> {
    public:
        static constexpr int32_t kLowerBound = 0;
        static constexpr int32_t kUpperBound = 0;
        AggrType aggrType() const override { return kListAggr; }
        int32_t lowerBound() const override { return 0; }
        int32_t upperBound() const override { return this->m_array.size(); }
    };
    using DefaultInstance = Aggr::AggrInstanceDefault<E, ListInstance, kListAggr>;
    /// The shared nil instance of List<E>, made once on first use.
    static Aggr::AggrInstance* defaultInstance() {
        return sharedDefaultInstance<DefaultInstance>();
    }
    /// A nil list.
    List()
        : AggrOrdered(defaultInstance()) {}
};

/// SET OF E without bounds (lower 0, upper -1).
template <class E>
class Set : public AggrUnordered {
public:
    class SetInstance
        : public AggrBoundedInstanceOf<SetInstance, Set, AggrUnordered::AggrUnorderedInstance<E>, 0,
                                       -1> {};
    using DefaultInstance = Aggr::AggrInstanceDefault<E, SetInstance, kSetAggr>;
    static Aggr::AggrInstance* defaultInstance() {
        return sharedDefaultInstance<DefaultInstance>();
    }
    /// A nil set.
    Set()
        : AggrUnordered(defaultInstance()) {}

protected:
    explicit Set(Aggr::AggrInstance* instance)
        : AggrUnordered(instance) {}
};

/// SET [l:h] OF E (h = -1 for "?"); the bounds are recorded by its instances.
template <class E, int l, int h>
class SetBounded : public Set<E> {
public:
    class SetBoundedInstance
        : public AggrBoundedInstanceOf<SetBoundedInstance, SetBounded,
                                       AggrUnordered::AggrUnorderedInstance<E>, l, h> {};
    using DefaultInstance = Aggr::AggrInstanceDefault<E, SetBoundedInstance, kSetAggr>;
    static Aggr::AggrInstance* defaultInstance() {
        return sharedDefaultInstance<DefaultInstance>();
    }
    /// A nil set.
    SetBounded()
        : Set<E>(defaultInstance()) {}
};

/// ARRAY OF E with lower and upper index recorded by its instances.
template <class E>
class Array : public AggrOrdered {
public:
    class ArrayInstance : public AggrOrdered::AggrOrderedInstance<E> {
    public:
        ArrayInstance(int32_t lower, int32_t upper)
            : m_lower(lower)
            , m_upper(upper) {}
        AggrType aggrType() const override { return kArrayAggr; }
        int32_t lowerBound() const override { return m_lower; }
        int32_t upperBound() const override { return m_upper; }
        /// Throws 1000 "Underlying system error" when the array is longer than the index range.
        void checkArrayBeforeSet(const KvArray<E>& values) const {
            if (values.size() > m_upper - m_lower + 1)
                throwArrayTooLong(daiTypeName<E>());
        }
        void assign(const KvArray<E>& values) override {
            checkArrayBeforeSet(values);
            this->m_array = values;
        }

    private:
        int32_t m_lower;
        int32_t m_upper;
    };

protected:
    explicit Array(Aggr::AggrInstance* instance)
        : AggrOrdered(instance) {}
};

/// ARRAY [l:h] OF E.
template <class E, int l, int h>
class ArrayBounded : public Array<E> {
public:
    class ArrayBoundedInstance
        : public AggrBoundedInstanceOf<ArrayBoundedInstance, ArrayBounded,
                                       typename Array<E>::ArrayInstance, l, h> {};
    using DefaultInstance = Aggr::AggrInstanceDefault<E, ArrayBoundedInstance, kArrayAggr>;
    static Aggr::AggrInstance* defaultInstance() {
        return sharedDefaultInstance<DefaultInstance>();
    }
    /// A nil array.
    ArrayBounded()
        : Array<E>(defaultInstance()) {}
};

/// Shared logic of the LIST OF LIST instances, written once.
class SDAI_EXPORT List2dRows {
public:
    /// Frees every row of the array (and empties it).
    static void freeRows(KvArray<Aggr*>& rows);
    /// Deep copies of the rows.
    static KvArray<Aggr*> copyRows(const KvArray<Aggr*>& rows);
    /// The row creation by index of List2dInstance (see there); `rowDefault` is the nil instance
    /// of the row kind, `typeName` the member type's name for the 390 location.
    static Aggr* createRow(KvArray<Aggr*>& rows, int32_t index, Aggr::AggrInstance* rowDefault,
                           const char* typeName);
};

/// LIST OF L where L is a List<E>: a list whose members are owned Aggr* rows.
template <class L>
class List2d : public AggrOrdered {
public:
    using Row = L;
    class List2dInstance
        : public AggrInstanceOf<List2dInstance, List2d, AggrOrdered::AggrOrderedInstance<Aggr*>> {
    public:
        static constexpr int32_t kLowerBound = 0;
        static constexpr int32_t kUpperBound = 0;
        List2dInstance() = default;
        ~List2dInstance() override { List2dRows::freeRows(this->m_array); }
        AggrType aggrType() const override { return kListAggr; }
        int32_t lowerBound() const override { return 0; }
        int32_t upperBound() const override { return this->m_array.size(); }
        void clearMembers() override { List2dRows::freeRows(this->m_array); }
        /// Rows are copied, never shared.
        void assign(const KvArray<Aggr*>& rows) override {
            KvArray<Aggr*> copies = List2dRows::copyRows(rows);
            List2dRows::freeRows(this->m_array);
            this->m_array = copies;
        }
        /// A new empty row at the index (0..count, else 470); the list grows as needed and a row
        /// that was there is freed. 390 when the row cannot be made empty.
        Aggr* createAggrInstanceByIndex(int32_t index) {
            return List2dRows::createRow(this->m_array, index, L::defaultInstance(),
                                         daiTypeName<typename L::ListInstance::Member>());
        }
        /// Rows are copied, never shared.
        Aggr::AggrInstance* clone() const override {
            auto* copy = new List2dInstance();
            copy->m_array = List2dRows::copyRows(this->m_array);
            return copy;
        }
    };
    using DefaultInstance = Aggr::AggrInstanceDefault<Aggr*, List2dInstance, kListAggr>;
    static Aggr::AggrInstance* defaultInstance() {
        return sharedDefaultInstance<DefaultInstance>();
    }
    /// A nil list of lists.
    List2d()
        : AggrOrdered(defaultInstance()) {}

    /// The outer instance (380 when nil).
    List2dInstance* list2dInstance() const {
        return static_cast<List2dInstance*>(orderedInstance<Aggr*>());
    }
    /// Row creation on the outer instance; on a nil list nothing happens and null is returned.
    Aggr* createAggrInstanceByIndex(int32_t index) {
        if (isNil())
            return nullptr;
        return list2dInstance()->createAggrInstanceByIndex(index);
    }
};

} // namespace KvDAI
