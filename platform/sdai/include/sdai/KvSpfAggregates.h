// Aggregate transfer over a physical-file filer: the readers and writers of LIST, ARRAY, SET and
// LIST OF LIST attributes, templates over the member type.
#pragma once

#include <BK_Alloc/KvAlloc.h>
#include <BK_Root/KvArray.h>
#include <BK_Root/KvResult.h>
#include <sdai/Aggr.h>
#include <sdai/KvDAIObjectId.h>
#include <sdai/KvSpfFilerBase.h>
#include <sdai/KvSpfFilers.h>
#include <sdai/Select.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace KvDAI {

namespace spf_detail {

inline KvSpfReadHelper* helperOf(KvSpfFilerBase* filer) {
    KvSpfReadHelper* helper = filer->readHelper();
    if (!helper)
        filer->failRead("the filer does not read");
    return helper;
}

// "," when notFirst; then "$" (null: nothing to read, the member stays as it is) or "(": the
// filer's read helper, the member not yet touched.
inline KvSpfReadHelper* openAggregate(KvSpfFilerBase* filer, bool notFirst) {
    KvSpfReadHelper* helper = helperOf(filer);
    if (const int open = helper->openAggregate(notFirst); open >= 0)
        return open == 0 ? nullptr : helper;
    if (notFirst && !filer->skipUntil(','))
        filer->failRead("expected \",\" before the aggregate");
    if (helper->skipUntilRet('$'))
        return nullptr;
    if (!filer->skipUntil('('))
        filer->failRead("expected an aggregate \"(\" or \"$\"");
    return helper;
}

// openAggregate, then "(" makes the member empty: the filer's read helper.
inline KvSpfReadHelper* beginAggregate(KvSpfFilerBase* filer, Aggr& member, bool notFirst) {
    KvSpfReadHelper* helper = openAggregate(filer, notFirst);
    if (helper)
        member.createEmpty();
    return helper;
}

// The diagnostic of a SET whose `count` members pass one of its bounds.
inline void setBoundDiagnostic(KvSpfFilerBase* filer, int32_t count, const char* relation,
                               int32_t bound) {
    filer->aggregateProblem(("SET holds " + std::to_string(count) + " members, " + relation + " " +
                             std::to_string(bound))
                                .c_str(),
                            false);
}

template <class T>
void readMember(KvSpfFilerBase* filer, T& value, bool notFirst) {
    if (filer->rdPrimitive(value, notFirst) != eOk)
        filer->failRead("aggregate member cannot be read");
}

// A member read without a value: a reference to a missing instance (reported by the filer) or a
// select that holds nothing after it (an instance of no alternative, an unknown item).
template <class T>
bool readWithoutValue(const T& value) {
    if constexpr (std::is_same_v<T, KvDAIObjectId>)
        return value.isNull();
    else if constexpr (std::is_base_of_v<Select, T>)
        return !value.exists();
    else
        return false;
}

// The "," before a member after the first, then a "$" member: it has no place in an aggregate,
// so it is reported and dropped (true: the member was "$").
inline bool dollarMember(KvSpfFilerBase* filer, KvSpfReadHelper* helper, bool notFirst) {
    if (notFirst && !helper->skipUntilRet(','))
        filer->failRead("expected \",\" between aggregate members");
    if (!helper->skipUntilRet('$'))
        return false;
    filer->valueProblem("\"$\" as an aggregate member dropped", true);
    return true;
}

// Reads one member into value after its separator; false when there is none to keep ("$", or
// read without a value).
template <class T>
bool nextMember(KvSpfFilerBase* filer, KvSpfReadHelper* helper, T& value, bool notFirst) {
    if (dollarMember(filer, helper, notFirst))
        return false;
    readMember(filer, value, false);
    return !readWithoutValue(value);
}

// The C heap for scratch vectors: they outlive a read (one per thread), so they must not come
// from the bulk areas the reader's allocations use.
template <class T>
struct HeapAllocator {
    using value_type = T;
    HeapAllocator() = default;
    template <class U>
    HeapAllocator(const HeapAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (void* p = std::malloc(n * sizeof(T)))
            return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, size_t) noexcept { std::free(p); }
    template <class U>
    bool operator==(const HeapAllocator<U>&) const noexcept {
        return true;
    }
};

// A reusable vector per member type and thread; a nested use (a select member whose typed value
// is an aggregate of the same type) gets a vector of its own.
template <class T>
struct Scratch {
    using Vector = std::vector<T, HeapAllocator<T>>;
    Scratch()
        : shared(pool())
        , values(shared.busy ? own : shared.values)
        , nested(shared.busy) {
        shared.busy = true;
        values.clear();
    }
    ~Scratch() {
        if (!nested) {
            shared.busy = false;
            // Members are not kept past their use: a select may own an aggregate of the model's.
            values.clear();
            if (values.capacity() > 4096)
                Vector().swap(values);
        }
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    struct Pool {
        Vector values;
        bool busy = false;
    };
    static Pool& pool() {
        static thread_local Pool p;
        return p;
    }
    Pool& shared;
    Vector own;
    Vector& values;
    bool nested;
};

// Member types with a fast path on the read helper.
template <class T>
inline constexpr bool kPlainMembers = std::is_same_v<T, int> || std::is_same_v<T, int64_t> ||
                                      std::is_same_v<T, double> || std::is_same_v<T, KvDAIObjectId>;
template <class T>
inline constexpr bool kPlainRows =
    std::is_same_v<T, int> || std::is_same_v<T, int64_t> || std::is_same_v<T, double>;

// The values in an array of their own. While a file is read the buffer is one bulk block of
// any size up to the platform's parts limit (rather than small blocks or the C heap).
template <class T>
KvArray<T> arrayOf(const T* values, int32_t count) {
    if constexpr (std::is_trivially_copyable_v<T>) {
        if (count > 0)
            if (void* block = kvrxAllocParts(KvArray<T>::bufferBytes(count), 1))
                return KvArray<T>::placed(block, values, count);
    }
    KvArray<T> members(count);
    for (int32_t i = 0; i < count; ++i)
        members.append(values[i]);
    return members;
}

// The rows of a LIST OF LIST that was read plain, each a list of its own, replacing the rows
// the member has. While a file is read, rows are laid out side by side in blocks of many rows:
// a row's Aggr, its instance and its members' buffer are three parts of one block (each still
// given back on its own), which spares three blocks' rounding per row. Without a bulk scope
// each row is made on its own.
template <class T>
void storeRows(Aggr& member, const T* values, const int32_t* counts, int32_t rows) {
    using Instance = typename List<T>::ListInstance;
    constexpr size_t kHead = sizeof(Aggr) + sizeof(Instance);
    static_assert(sizeof(Aggr) % alignof(Instance) == 0 && kHead % alignof(T) == 0 &&
                      alignof(T) <= 8 && alignof(Instance) <= 8,
                  "the parts of a row follow each other at 8-byte alignment");
    constexpr size_t kGroupBytes = size_t(32) << 10;
    auto rowBytes = [&](int32_t r) {
        const size_t bytes = kHead + (counts[r] ? KvArray<T>::bufferBytes(counts[r]) : 0);
        return (bytes + 7) & ~size_t(7);
    };
    auto* outer =
        static_cast<typename List2d<List<T>>::List2dInstance*>(orderedInstanceOf<Aggr*>(member));
    Scratch<Aggr*> built;
    built.values.reserve(size_t(rows));
    try {
        for (int32_t first = 0; first < rows;) {
            // A group of rows in one block, or one row by itself.
            int32_t end = first;
            size_t bytes = 0;
            int64_t parts = 0;
            while (end < rows && (end == first || bytes + rowBytes(end) <= kGroupBytes)) {
                bytes += rowBytes(end);
                parts += counts[end] ? 3 : 2;
                ++end;
            }
            char* p = static_cast<char*>(kvrxAllocParts(bytes, parts));
            for (int32_t r = first; r < end; ++r) {
                if (p) {
                    auto* instance = ::new (p + sizeof(Aggr)) Instance();
                    instance->m_array = KvArray<T>::placed(p + kHead, values, counts[r]);
                    built.values.push_back(::new (p) Aggr(instance));
                    p += rowBytes(r);
                } else {
                    Aggr* row = new Aggr(List<T>::defaultInstance());
                    built.values.push_back(row);
                    if (!row->createEmpty() || row->isNil())
                        throwList2dRowInvalid(daiTypeName<T>());
                    static_cast<Aggr::AggrInstanceCommon<T>*>(row->aggrInstance())->m_array =
                        arrayOf(values, counts[r]);
                }
                values += counts[r];
            }
            first = end;
        }
        KvArray<Aggr*> list = arrayOf(built.values.data(), int32_t(built.values.size()));
        List2dRows::freeRows(outer->m_array);
        outer->m_array = std::move(list);
    } catch (...) {
        for (Aggr* row : built.values)
            delete row;
        throw;
    }
}

// The members up to the closing ")" (at least one) read one by one, collected aside and stored
// in one buffer of their final size.
template <class T>
KvArray<T> readEach(KvSpfFilerBase* filer, KvSpfReadHelper* helper) {
    // Most such aggregates hold one member: it needs no scratch.
    T first{};
    const bool kept = nextMember(filer, helper, first, false);
    if (helper->skipUntilRet(')')) {
        KvArray<T> members(kept ? 1 : 0);
        if (kept)
            members.append(std::move(first));
        return members;
    }
    Scratch<T> scratch;
    if (kept)
        scratch.values.push_back(std::move(first));
    do {
        T value{};
        if (nextMember(filer, helper, value, true))
            scratch.values.push_back(value);
    } while (!helper->skipUntilRet(')'));
    KvArray<T> members(int32_t(scratch.values.size()));
    for (const T& value : scratch.values)
        members.append(value);
    return members;
}

// The members up to the closing ")" (at least one), stored in one buffer of their final size.
template <class T>
KvArray<T> readMembers(KvSpfFilerBase* filer, KvSpfReadHelper* helper) {
    if constexpr (kPlainMembers<T>) {
        const T* plain = nullptr;
        int32_t count = 0;
        if (helper->readPlainMembers(plain, count))
            return arrayOf(plain, count);
    }
    return readEach<T>(filer, helper);
}

// True when the member is nil (on its kind's default instance) and a LIST (ordered) or a SET or
// BAG (not ordered) of members T.
template <class T>
bool nilOfKind(const Aggr& member, bool ordered) {
    const Aggr::AggrInstance* nil = member.aggrInstance();
    const uint32_t kinds = ordered ? 1u << kListAggr : (1u << kSetAggr) | (1u << kBagAggr);
    return nil && nil->isNilOf(typeid(T).name(), kinds);
}

// After the "(" of a nil LIST (ordered) or SET/BAG of plain members T: the members up to the
// closing ")" stored as read (a SET not yet sorted), the member made empty first as
// beginAggregate does. When every member is plain they are read before the member's instance is
// made, which then comes with their buffer in one block. False, with nothing read or changed,
// for any other member.
template <class T>
[[gnu::always_inline]] inline bool readIntoNil(KvSpfFilerBase* filer, KvSpfReadHelper* helper,
                                               Aggr& member, bool ordered) {
    if (!nilOfKind<T>(member, ordered))
        return false;
    // The helper finds no plain members in "()" and then leaves it as it is.
    const T* plain = nullptr;
    int32_t count = 0;
    if (helper->readPlainMembers(plain, count)) {
        void* tail = member.createEmptyWithTail(KvArray<T>::bufferBytes(count));
        static_cast<Aggr::AggrInstanceCommon<T>*>(member.aggrInstance())->m_array =
            tail ? KvArray<T>::placed(tail, plain, count) : arrayOf(plain, count);
        return true;
    }
    member.createEmpty();
    if (!helper->skipUntilRet(')'))
        static_cast<Aggr::AggrInstanceCommon<T>*>(member.aggrInstance())->m_array =
            readEach<T>(filer, helper);
    return true;
}

// Why a member has no form in an aggregate (ISO 10303-21 has no "$" member), or null when it
// has one. Such a member is left out with a diagnostic.
inline const char* withoutForm(int value) {
    return value == 2147483647 ? "an unset INTEGER" : nullptr;
}
// Every 64-bit INTEGER is a value: none stands for unset.
inline const char* withoutForm(int64_t) {
    return nullptr;
}
inline const char* withoutForm(double value) {
    return std::isfinite(value) ? nullptr : "a REAL without a value";
}
inline const char* withoutForm(const KvAnsiString& value) {
    return value.length() == 1 && value.c_str()[0] == '\xFF' ? "an unset text" : nullptr;
}
inline const char* withoutForm(const KvDAIObjectId& id) {
    if (id.isNull())
        return "a null reference";
    return id.isErased() ? "an instance no longer in the model" : nullptr;
}
inline const char* withoutForm(const Select& value) {
    if (!value.exists())
        return "an empty select";
    const SelectValue& v = value.value();
    switch (value.valueKind()) {
    case kSelectHandle:
        return withoutForm(value.getHandle());
    case kSelectDouble:
        return std::isfinite(v.d) ? nullptr : "a REAL without a value";
    case kSelectBoolean:
        return v.b == Boolean::kTrue || v.b == Boolean::kFalse ? nullptr : "an unset BOOLEAN";
    case kSelectLogical:
        return v.l == Logical::kTrue || v.l == Logical::kFalse || v.l == Logical::kUnknown
                   ? nullptr
                   : "an unset LOGICAL";
    default:
        break;
    }
    const KvAnsiString& type = value.underlyingTypeName();
    if (type.isEmpty())
        return "a select value without an alternative";
    KvAnsiString text;
    if (value.valueKind() == kSelectString && type == "ifcbinary" && value.getString(text) &&
        !KvSpfText::isBinaryText(text.view()))
        return "a BINARY without a value";
    return nullptr;
}

// Reports a member left out: what it was and, for an instance, its number.
template <class T>
void reportLeftOut(KvSpfFilerBase* filer, const T& value, const char* why) {
    std::string message = std::string("aggregate member left out: ") + why;
    KvDAIObjectId id;
    if constexpr (std::is_same_v<T, KvDAIObjectId>)
        id = value;
    else if constexpr (std::is_base_of_v<Select, T>)
        id = value.exists() && value.valueKind() == kSelectHandle ? value.getHandle() : id;
    if (id.stub())
        message += " #" + std::to_string(id.stub()->instanceNumber());
    filer->lost(message.c_str());
}

template <class T>
bool unsetMember(const T& value) {
    if constexpr (std::is_same_v<T, double>)
        return std::isnan(value);
    else if constexpr (std::is_same_v<T, int64_t>)
        return false;
    else
        return aggrEqual(value, aggrUnset<T>());
}

// "(" the members ")" through put(value, first), which writes one member after its separator;
// the members without a form are left out with a diagnostic.
template <class T, class Put>
void writeFormed(KvSpfFilerBase* filer, const T* values, int32_t count, Put&& put) {
    bool first = true;
    for (int32_t i = 0; i < count; ++i) {
        if (const char* why = withoutForm(values[i])) [[unlikely]] {
            reportLeftOut(filer, values[i], why);
            continue;
        }
        put(values[i], first);
        first = false;
    }
}

// "(" the members ")" through the filer's own operations.
template <class T>
void writeThrough(KvSpfFilerBase* filer, const T* values, int32_t count) {
    filer->wrChar('(');
    writeFormed(filer, values, count, [filer](const T& value, bool first) {
        if (!first)
            filer->wrChar(',');
        filer->wrPrimitive(value);
    });
    filer->wrChar(')');
}

// "(" the members ")"; plain members in one filer call.
template <class T>
void writeMembers(KvSpfFilerBase* filer, const Aggr::AggrInstanceCommon<T>* typed) {
    const KvArray<T> empty;
    const KvArray<T>& values = typed ? typed->getArray() : empty;
    if constexpr (kPlainMembers<T>)
        filer->wrPlainList(values.begin(), values.size());
    else
        writeThrough(filer, values.begin(), values.size());
}

// The comma before a parameter that is not the first, then "$" for a nil aggregate: true when
// that was all there is to write.
inline bool writeNil(KvSpfFilerBase* filer, const Aggr& member, bool notFirst) {
    if (notFirst)
        filer->wrChar(',');
    if (!member.isNil())
        return false;
    filer->wrChar('$');
    return true;
}

} // namespace spf_detail

/// LIST or ARRAY: "$" leaves the member as it is; "(" makes it empty, then every member is stored
/// in order (a LIST from position 0, an ARRAY from its lower bound; past its upper bound 470).
/// A member that cannot be read throws 464 through the filer.
template <class T>
KvResult rdAggrOrdered(KvSpfFilerBase* filer, Aggr& member, bool /*optional*/, bool notFirst) {
    KvSpfReadHelper* helper = spf_detail::openAggregate(filer, notFirst);
    if (!helper)
        return eOk;
    if constexpr (spf_detail::kPlainMembers<T>)
        if (spf_detail::readIntoNil<T>(filer, helper, member, true))
            return eOk;
    member.createEmpty();
    AggrOrdered::AggrOrderedInstance<T>* typed = orderedInstanceOf<T>(member);
    const bool isArray = member.aggrType() == kArrayAggr;
    int32_t position = isArray ? member.getLowerBound() : 0;
    if (helper->skipUntilRet(')'))
        return eOk;
    if (isArray) {
        bool more = false;
        do {
            T value{};
            if (spf_detail::nextMember(filer, helper, value, more))
                typed->putByIndex(position++, value);
            more = true;
        } while (!helper->skipUntilRet(')'));
        return eOk;
    }
    typed->m_array = spf_detail::readMembers<T>(filer, helper);
    return eOk;
}

/// SET (BAG): the members are collected and assigned once (sorted, duplicates dropped with a
/// diagnostic); a bounded SET keeps members beyond its upper bound, with a diagnostic, and one
/// with fewer members than its lower bound (read empty, or left so by dropped members) is
/// reported too, unless the filer's records are checked against the schema's rules (which
/// report every aggregate's bounds).
template <class T>
KvResult rdAggrUnordered(KvSpfFilerBase* filer, Aggr& member, bool /*optional*/, bool notFirst) {
    KvSpfReadHelper* helper = spf_detail::openAggregate(filer, notFirst);
    if (!helper)
        return eOk;
    AggrUnordered::AggrUnorderedInstance<T>* typed = nullptr;
    KvArray<T> members;
    bool read = false;
    if constexpr (spf_detail::kPlainMembers<T>)
        read = spf_detail::readIntoNil<T>(filer, helper, member, false);
    if (read) {
        typed = static_cast<AggrUnordered::AggrUnorderedInstance<T>*>(member.aggrInstance());
        if (typed->memberCount() > 1) // one member is as sorted as it gets
            members = std::move(typed->m_array);
    } else {
        member.createEmpty();
        typed = unorderedInstanceOf<T>(member);
        if (!helper->skipUntilRet(')'))
            members = spf_detail::readMembers<T>(filer, helper);
    }
    if (!members.isEmpty()) {
        const int32_t count = members.size();
        typed->adopt(std::move(members));
        if (typed->memberCount() != count)
            filer->aggregateProblem((std::to_string(count - typed->memberCount()) +
                                     " duplicate SET member" +
                                     (count - typed->memberCount() == 1 ? "" : "s") + " dropped")
                                        .c_str(),
                                    true);
    }
    if (filer->checksRules())
        return eOk;
    const int32_t lower = member.getLowerBound();
    if (typed->memberCount() < lower)
        spf_detail::setBoundDiagnostic(filer, typed->memberCount(), "fewer than its lower bound",
                                       lower);
    const int32_t upper = member.getUpperBound();
    if (upper >= 0 && typed->memberCount() > upper)
        spf_detail::setBoundDiagnostic(filer, typed->memberCount(), "more than its upper bound",
                                       upper);
    return eOk;
}

/// LIST OF LIST: rows at consecutive positions, each read as a flat LIST.
template <class T>
KvResult rdAggrList2d(KvSpfFilerBase* filer, Aggr& member, bool /*optional*/, bool notFirst) {
    KvSpfReadHelper* helper = spf_detail::beginAggregate(filer, member, notFirst);
    if (!helper)
        return eOk;
    if (helper->skipUntilRet(')'))
        return eOk;
    if constexpr (spf_detail::kPlainRows<T>) {
        const T* plain = nullptr;
        const int32_t* counts = nullptr;
        int32_t count = 0;
        if (helper->readPlainRows(plain, counts, count)) {
            spf_detail::storeRows(member, plain, counts, count);
            return eOk;
        }
    }
    AggrOrdered::AggrOrderedInstance<Aggr*>* outer = orderedInstanceOf<Aggr*>(member);
    auto* rows = static_cast<typename List2d<List<T>>::List2dInstance*>(outer);
    int32_t position = 0;
    bool more = false;
    do {
        if (!spf_detail::dollarMember(filer, helper, more)) {
            Aggr* row = rows->createAggrInstanceByIndex(position++);
            if (!row)
                DaiException::throwAggrInstanceInvalid("KvDAI::List2d::createAggrInstanceByIndex");
            rdAggrOrdered<T>(filer, *row, false, false);
        }
        more = true;
    } while (!helper->skipUntilRet(')'));
    return eOk;
}

/// LIST: "$" for nil, else "(a,b,...)"; null and erased references are left out.
template <class T>
void wrAggrList(KvSpfFilerBase* filer, const Aggr& member, bool /*optional*/, bool notFirst) {
    if (spf_detail::writeNil(filer, member, notFirst))
        return;
    const Aggr::AggrInstanceCommon<T>* typed = member.tryInstance<T>();
    spf_detail::writeMembers(filer, typed);
}

/// ARRAY: the positions up to the last set one; an unset position before it (which has no form
/// in the file) is left out with a diagnostic.
template <class T>
void wrAggrArray(KvSpfFilerBase* filer, const Aggr& member, bool /*optional*/, bool notFirst) {
    if (spf_detail::writeNil(filer, member, notFirst))
        return;
    filer->wrChar('(');
    const Aggr::AggrInstanceCommon<T>* typed = member.tryInstance<T>();
    if (typed) {
        const KvArray<T>& values = typed->getArray();
        int32_t end = values.size();
        while (end > 0 && spf_detail::unsetMember(values[end - 1]))
            --end;
        bool first = true;
        for (int32_t i = 0; i < end; ++i) {
            if (spf_detail::unsetMember(values[i])) {
                filer->lost(
                    ("unset ARRAY position " + std::to_string(i + 1) + " left out").c_str());
                continue;
            }
            if (!first)
                filer->wrChar(',');
            filer->wrPrimitive(values[i]);
            first = false;
        }
    }
    filer->wrChar(')');
}

/// SET (BAG): the members in the set's order; null and erased references are left out, members
/// of another type are left out with a diagnostic.
template <class T>
void wrAggrUnordered(KvSpfFilerBase* filer, const Aggr& member, bool /*optional*/, bool notFirst) {
    if (spf_detail::writeNil(filer, member, notFirst))
        return;
    const Aggr::AggrInstanceCommon<T>* typed = member.tryInstance<T>();
    if (!typed && member.getMemberCount() > 0) {
        filer->wrChar('(');
        filer->lost("SET members of another type left out");
        filer->wrChar(')');
        return;
    }
    spf_detail::writeMembers(filer, typed);
}

/// LIST OF LIST: "$" for nil (optional or not), else "(" rows ")" with each row a flat LIST.
template <class T>
void wrAggrList2d(KvSpfFilerBase* filer, const Aggr& member, bool /*optional*/, bool notFirst) {
    if (spf_detail::writeNil(filer, member, notFirst))
        return;
    filer->wrChar('(');
    const Aggr::AggrInstanceCommon<Aggr*>* rows = member.tryInstance<Aggr*>();
    if (rows) {
        bool first = true;
        for (Aggr* row : rows->getArray()) {
            if (!row || row->isNil()) {
                filer->lost("LIST OF LIST row without a value left out");
                continue;
            }
            if (!first)
                filer->wrChar(',');
            spf_detail::writeMembers(filer, row->tryInstance<T>());
            first = false;
        }
    }
    filer->wrChar(')');
}

} // namespace KvDAI
