// The one-object-per-type cache behind KvRxValueType::Desc<T>::value() and del(), for the
// library that defines Desc<T>:
//
//     const KvRxValueType& KvRxValueType::Desc<T>::value() {
//         return kvrxValueTypeOf<T, TypeClass>(u"Name");
//     }
//     void KvRxValueType::Desc<T>::del() { kvrxRemoveValueType<T>(u"Name"); }
//
// value() after the first build is one acquire load. The first build runs under a lock of T's
// own (a function-local recursive mutex, created on the first build and destroyed with the
// library's statics); a request from the building thread itself (a platform call made during
// the build) gets the type under construction, other threads wait and get the finished type.
// The type is published only when complete: a build that throws leaves nothing behind, and the
// next request builds again. del() takes no lock: it must not run while others use the type.
#pragma once

#include <BK_Root/BK_RootExport.h>
#include <BK_Root/KvRxValue.h>

#include <atomic>
#include <cstdint>
#include <mutex>

/// The cache slot of Desc<T>: the value type and its completion mark. Use it only in the library
/// that defines Desc<T>.
template <class T>
struct KvRxValueTypeSlot {
    static inline constinit KvRxValueType* s_type = nullptr;
    static inline constinit std::atomic<bool> s_done{false};
};

/// Removes the class-dictionary entry under `name`, ignoring every failure.
BK_ROOT_EXPORT void kvrxRemoveValueTypeName(const char16_t* name) noexcept;

/// The first build of T's value type of class TypeClass (constructed from the name and the size
/// of T, then completed by its completeType() when it has one).
template <class T, class TypeClass>
[[gnu::noinline]] const KvRxValueType& kvrxBuildValueType(const char16_t* name) {
    using Slot = KvRxValueTypeSlot<T>;
    static std::recursive_mutex s_lock;
    std::lock_guard<std::recursive_mutex> guard(s_lock);
    // Finished by another thread meanwhile, or asked for again by this thread's own build.
    if (Slot::s_type)
        return *Slot::s_type;
    TypeClass* type = new TypeClass(name, uint32_t(sizeof(T)));
    Slot::s_type = type;
    if constexpr (requires { type->completeType(); }) {
        try {
            type->completeType();
        } catch (...) {
            Slot::s_type = nullptr;
            delete type; // its destructor takes its entry out of the class dictionary
            throw;
        }
    }
    Slot::s_done.store(true, std::memory_order_release);
    return *type;
}

/// Desc<T>::value(): the cached value type of T, built on the first request.
template <class T, class TypeClass>
inline const KvRxValueType& kvrxValueTypeOf(const char16_t* name) {
    using Slot = KvRxValueTypeSlot<T>;
    if (Slot::s_done.load(std::memory_order_acquire)) [[likely]]
        return *Slot::s_type;
    return kvrxBuildValueType<T, TypeClass>(name);
}

/// Desc<T>::del(): removes the entry under `name` from the class dictionary and deletes the
/// value type; nothing when none is built. The next value() builds a new one.
template <class T>
void kvrxRemoveValueType(const char16_t* name) noexcept {
    using Slot = KvRxValueTypeSlot<T>;
    KvRxValueType* type = Slot::s_type;
    if (!type)
        return;
    kvrxRemoveValueTypeName(name);
    Slot::s_done.store(false, std::memory_order_relaxed);
    Slot::s_type = nullptr;
    delete type;
}

/// Defines Desc<T> of a type of the platform's libraries: built on first use and kept for the
/// whole process (values of the platform's types are everywhere, so del() leaves it). TypeClass
/// is constructed from the name and the size of T.
#define KV_RX_DEFINE_PLATFORM_VALUE_TYPE(T, TypeClass, Name)                                       \
    const KvRxValueType& KvRxValueType::Desc<T>::value() {                                         \
        return kvrxValueTypeOf<T, TypeClass>(Name);                                                \
    }                                                                                              \
    void KvRxValueType::Desc<T>::del() {}
