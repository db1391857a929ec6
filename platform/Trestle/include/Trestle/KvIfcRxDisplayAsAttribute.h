// KvIfcRxDisplayAsAttribute: how a property browser shows a collection member.
#pragma once

#include <BK_Root/KvRxMember.h>
#include <BK_Root/KvSmartPtr.h>
#include <Trestle/TrestleExport.h>

/// Marks a runtime property whose value is a collection of instances, with the two display
/// flags it was made with (collection members are made with false and true).
class TRESTLE_EXPORT KvIfcRxDisplayAsAttribute : public KvRxAttribute {
    KV_RX_DECLARE_MEMBERS(KvIfcRxDisplayAsAttribute)
public:
    ~KvIfcRxDisplayAsAttribute() override;
    /// A new attribute with one reference.
    static KvSmartPtr<KvRxAttribute> createObject(bool first, bool second);
    bool first() const { return m_first; }
    bool second() const { return m_second; }

protected:
    KvIfcRxDisplayAsAttribute(bool first, bool second);

private:
    bool m_first;
    bool m_second;
};
