// The hierarchy-level attribute of collection members.
#include <sdai/KvDAIRxHierarchyLevelAttribute.h>

#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxObjectImpl.h>

#include <atomic>

namespace {
// Defines the runtime class of the hierarchy-level attribute and its creation, with two
// process-wide switches that make either step fail on demand. While s_unregistered is set, desc
// and so isA return null; while s_createFails is set, create returns a null pointer.
std::atomic<bool> s_unregistered{false};
std::atomic<bool> s_createFails{false};
} // namespace

KvRxClass* KvDAIRxHierarchyLevelAttribute::desc() {
    if (s_unregistered.load())
        return nullptr;
    // Made by the first call that finds the switch off, then kept. Setting the switch later only
    // hides this pointer, and clearing it gives the same one back.
    static KvRxClass* s_desc =
        kvrxBuiltinClass(u"KvDAIRxHierarchyLevelAttribute", KvRxAttribute::desc(),
                         &KvDAIRxHierarchyLevelAttribute::create);
    return s_desc;
}
KvRxClass* KvDAIRxHierarchyLevelAttribute::isA() const {
    return desc();
}
KvRxObject* KvDAIRxHierarchyLevelAttribute::queryX(const KvRxClass* pClass) const {
    return kvrxQueryX(this, pClass);
}

KvDAIRxHierarchyLevelAttribute::KvDAIRxHierarchyLevelAttribute() = default;
KvDAIRxHierarchyLevelAttribute::~KvDAIRxHierarchyLevelAttribute() = default;

KvRxObjectPtr KvDAIRxHierarchyLevelAttribute::create() {
    if (s_createFails.load())
        return KvRxObjectPtr();
    return KvRxObjectPtr(KvRxObjectImpl<KvDAIRxHierarchyLevelAttribute>::newObject());
}

namespace KvDAIRxHierarchyLevelAttributeTest {
void setUnregistered(bool unregistered) {
    s_unregistered.store(unregistered);
}
void setCreateFails(bool fails) {
    s_createFails.store(fails);
}
} // namespace KvDAIRxHierarchyLevelAttributeTest
