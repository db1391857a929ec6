// KvDAIRxHierarchyLevelAttribute: marks a member whose values are the next level of a hierarchy.
#pragma once

#include <BK_Root/KvRxMember.h>
#include <BK_Root/KvSmartPtr.h>
#include <sdai/sdaiExport.h>

/// An attribute without data. Its runtime class is registered on first use of desc() and creates
/// instances with nothing set.
class SDAI_EXPORT KvDAIRxHierarchyLevelAttribute : public KvRxAttribute {
    KV_RX_DECLARE_MEMBERS(KvDAIRxHierarchyLevelAttribute)
public:
    KvDAIRxHierarchyLevelAttribute();
    ~KvDAIRxHierarchyLevelAttribute() override;
    /// A new attribute with one reference (what the runtime class's create() runs).
    static KvRxObjectPtr create();
};

namespace KvDAIRxHierarchyLevelAttributeTest {
/// While set, desc() answers null, as before the class is registered.
SDAI_EXPORT void setUnregistered(bool unregistered);
/// While set, create() answers empty.
SDAI_EXPORT void setCreateFails(bool fails);
} // namespace KvDAIRxHierarchyLevelAttributeTest
