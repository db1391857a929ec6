// Shared helpers of the property editor tests: building one member's control through the
// factory with the recording accessor of the demo object, placing controls in a tree, and
// reading what a control shows.
#pragma once

#include "KvPropsDemo.h"
#include "KvPropsText.h"

#include <ViewerPropertyEditors/KvLmUINonCOMPropertyControl.h>
#include <ViewerPropertyEditors/KvLmUINonCOMPropertyFactory.h>

#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include <memory>
#include <ostream>

/// QString in test messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

/// One control built by the factory, deleted with its sub-controls at the end.
struct BuiltControl {
    KvLmUINonCOMPropertyControl* control = nullptr;
    QString category;
    float weight = 0.0f;
    BuiltControl() = default;
    BuiltControl(const BuiltControl&) = delete;
    BuiltControl& operator=(const BuiltControl&) = delete;
    BuiltControl(BuiltControl&& o) noexcept
        : control(o.control)
        , category(o.category)
        , weight(o.weight) {
        o.control = nullptr;
    }
    ~BuiltControl() { KvLmUINonCOMPropertyControl::deleteWithSubControls(control); }
    KvLmUINonCOMPropertyControl* operator->() const { return control; }
};

/// Builds the control of `member` with its value read from the accessor (a collection: none).
inline BuiltControl buildControl(const KvSmartPtr<KvRxMember>& member,
                                 const KvSharedPtr<KvPropsDemo::RecordingAccessor>& accessor,
                                 bool readOnly, KvLmUINonCOMPropertyControl* parent = nullptr,
                                 uint64_t instance = 42) {
    KvLmUINonCOMPropertyInfo info;
    info.instance = instance;
    if (KvSmartPtr<KvRxCollectionProperty> c = KvRxCollectionProperty::cast(member.get())) {
        info.collectionProperty = c;
    } else {
        info.member = member;
        if (accessor)
            info.value = accessor->getValue(instance, member, nullptr, nullptr);
    }
    BuiltControl b;
    b.control = createPropertyControl(info, readOnly, NativePropertyAccessorPtr(accessor),
                                      b.category, b.weight, parent);
    return b;
}
