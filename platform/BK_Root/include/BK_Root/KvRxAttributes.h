// The attributes that property browsers read from members: placement (category and weight), a
// description, the COM name and a localized name.
#pragma once

#include <BK_Root/BK_RootExport.h>
#include <BK_Root/KvRxMember.h>
#include <BK_Root/KvSmartPtr.h>
#include <BK_Root/KvString.h>

#include <cstdint>

/// Where a browser places a member's row: a category (group) and a weight (order within it).
class BK_ROOT_EXPORT KvRxUiPlacementAttribute : public KvRxAttribute {
    KV_RX_DECLARE_MEMBERS(KvRxUiPlacementAttribute)
public:
    static KvSmartPtr<KvRxAttribute> createObject(const KvString& category, unsigned weight);
    /// The category of the member's row.
    virtual KvString getCategory(const KvRxMember* member) const;
    /// The weight of the member's row (1.0 for the weight 1).
    virtual float getWeight(const KvRxMember* member) const;

protected:
    KvRxUiPlacementAttribute(const KvString& category, unsigned weight);

private:
    KvString m_category;
    float m_weight;
};

/// A text describing the member, with the two numbers it was made with (the module and the
/// entry of a localised text; 0 when none).
class BK_ROOT_EXPORT KvRxDescriptionAttribute : public KvRxAttribute {
    KV_RX_DECLARE_MEMBERS(KvRxDescriptionAttribute)
public:
    static KvSmartPtr<KvRxAttribute> createObject(const KvString& description,
                                                  unsigned resourceModule, unsigned resourceId);
    virtual KvString getDescription(const KvRxMember* member) const;
    unsigned resourceModule() const { return m_resourceModule; }
    unsigned resourceId() const { return m_resourceId; }

protected:
    KvRxDescriptionAttribute(const KvString& description, unsigned resourceModule,
                             unsigned resourceId);

private:
    KvString m_description;
    unsigned m_resourceModule;
    unsigned m_resourceId;
};

/// The member's name in automation interfaces; browsers show it when nothing better is known.
class BK_ROOT_EXPORT KvRxCOMAttribute : public KvRxAttribute {
    KV_RX_DECLARE_MEMBERS(KvRxCOMAttribute)
public:
    static KvSmartPtr<KvRxAttribute> createObject(const KvString& name);
    const KvString& name() const { return m_name; }

protected:
    explicit KvRxCOMAttribute(const KvString& name);

private:
    KvString m_name;
};

/// The member's name in the user's language.
class BK_ROOT_EXPORT KvRxLocalizedNameAttribute : public KvRxAttribute {
    KV_RX_DECLARE_MEMBERS(KvRxLocalizedNameAttribute)
public:
    static KvSmartPtr<KvRxAttribute> createObject(const KvString& localizedName);
    virtual KvString getLocalizedName(const KvRxMember* member) const;

protected:
    explicit KvRxLocalizedNameAttribute(const KvString& localizedName);

private:
    KvString m_localizedName;
};
