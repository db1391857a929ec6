// The demo object of "kvpages --demo props" and of the property editor tests: runtime members
// built in code (points with coordinate children, an enumeration, a collection, placement, COM
// and localized-name attributes) and an accessor that keeps their values and records its calls.
#pragma once

#include <BK_Root/KvRxMember.h>
#include <BK_Root/KvRxValue.h>
#include <BK_Root/NativePropertyAccessor.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace KvPropsDemo {

/// The value of the demo enumeration: the index of its tag.
struct DemoEnum {
    int32_t value = 0;
    friend bool operator==(const DemoEnum&, const DemoEnum&) = default;
};
/// A value type of the demo enumeration with tags "Line" and "Ray".
const KvRxValueType& demoEnumType();
/// An enumeration type without tags.
const KvRxValueType& emptyEnumType();

struct MemberOptions {
    /// Null: no placement attribute.
    const char16_t* category = nullptr;
    float weight = 0.0f;
    const char16_t* comName = nullptr;
    const char16_t* localizedName = nullptr;
    bool readOnly = false;
};

/// A property (read and written through the accessor) with the children given.
KvSmartPtr<KvRxMember> property(const char16_t* name, const KvRxValueType* type,
                                const MemberOptions& options, KvRxMemberArray children = {});
/// A collection property; `indexed` makes it an indexed one.
KvSmartPtr<KvRxMember> collection(const char16_t* name, const KvRxValueType* type,
                                  const MemberOptions& options, bool indexed = false);
/// A member that is no property.
KvSmartPtr<KvRxMember> plainMember(const char16_t* name, const KvRxValueType* type,
                                   const MemberOptions& options);
/// The "NAME/X", "NAME/Y" (and "NAME/Z") double children of a point or vector member, weights
/// 1, 2, 3.
KvRxMemberArray coordinateChildren(const char16_t* name, bool threeD = true);

/// Keeps member values by member name and records every call, one line each:
/// "call\tgetValue\tNAME" or "call\tsetValue\tNAME\tVALUE". A member named "A/X" (or /Y, /Z)
/// reads and writes that coordinate of the point or vector stored under "A".
class RecordingAccessor : public NativePropertyAccessor {
public:
    KvRxValue getValue(uint64_t instance, const KvSmartPtr<KvRxMember>& member, bool* readOnly,
                       bool* second) override;
    KvSmartPtr<KvRxValueIterator>
    getCollectionValues(uint64_t instance, const KvSmartPtr<KvRxCollectionProperty>& collection,
                        bool* readOnly, int32_t* status) override;
    KvResult setValue(uint64_t instance, const KvSmartPtr<KvRxMember>& member,
                      const KvRxValue& value) override;

    std::map<KvString, KvRxValue> values;
    std::map<KvString, std::vector<KvRxValue>> collections;
    /// Members reported read-only.
    std::set<KvString> readOnlyMembers;
    /// Members whose read throws a KvError.
    std::set<KvString> throwingMembers;
    /// A collection whose iterator throws after this many values.
    std::map<KvString, size_t> collectionsThrowingAfter;
    std::vector<std::string> calls;
    /// The instance handle of every call, in order.
    std::vector<uint64_t> instances;
};

/// The demo object: its members in order and its accessor holding their values.
struct DemoObject {
    std::vector<KvSmartPtr<KvRxMember>> members;
    KvSharedPtr<RecordingAccessor> accessor;
};
/// The members and values that "kvpages --demo props" shows.
DemoObject makeDemoObject();

} // namespace KvPropsDemo

KV_RX_DECLARE_VALUE_TYPE(KvPropsDemo::DemoEnum, )
