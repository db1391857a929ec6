// Inside of runtime classes, shared by the class registry and the member-building driver.
#pragma once

#include <BK_Alloc/KvStripedCount.h>
#include <BK_Root/KvArray.h>
#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxMember.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

struct KvRxClass::Impl {
    KvString name;
    KvRxClass* parent = nullptr;
    KvPseudoConstructorType pseudoConstructor = nullptr;
    int dwgVersion = 0, maintenanceVersion = 0, proxyFlags = 0, customFlags = 0;
    KvString dxfName, appName;
    ClassRegistrationCallback callback = nullptr;
    KvRxMemberCollectionConstructorPtr memberConstructor = nullptr;
    void* memberData = nullptr;
    mutable std::mutex extensionsLock;
    std::map<const KvRxClass*, KvRxObjectPtr> extensions;
    // Lets getX skip the lock on the common path of a class without extensions.
    std::atomic<size_t> extensionCount{0};
    mutable KvStripedCount getXCalls; // asked on every query that climbs past the class
    std::atomic<int32_t> refs{1};

    // Member caches, guarded by the member lock (KvRxMember.cpp): the class's own members, built
    // once by its member constructor, and its own plus inherited members, supertypes first.
    bool ownMembersBuilt = false;
    bool allMembersBuilt = false;
    bool ownMembersBuilding = false;
    bool allMembersBuilding = false;
    KvRxMemberArray ownMembers;
    KvRxMemberArray allMembers;
};

struct KvRxClassAccess {
    static KvRxClass* make(KvRxClass::Impl* impl) { return new KvRxClass(impl); }
    static void reparent(KvRxClass* cls, KvRxClass* parent) { cls->m_impl->parent = parent; }
    static KvRxClass::Impl* impl(const KvRxClass* cls) { return cls->m_impl; }
};

namespace KvRxClassRegistry {
/// Calls `fn` for every live class (registered classes, platform classes and value types),
/// under the registry lock.
void forEachLiveClass(const std::function<void(KvRxClass*)>& fn);
/// Enters a new value type into the class dictionary and the live classes.
void enterValueType(KvRxClass* type);
/// Takes a value type out of both when it is destroyed.
void leaveValueType(KvRxClass* type) noexcept;
} // namespace KvRxClassRegistry
