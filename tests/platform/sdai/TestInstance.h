// A minimal application instance for the sdai tests.
#pragma once

#include <BK_Root/KvRxObjectImpl.h>
#include <sdai/ApplicationInstance.h>
#include <sdai/Entity.h>

/// An instance whose type is whatever definition it is given.
class TestInstance : public KvDAI::ApplicationInstance {
public:
    explicit TestInstance(KvDAI::Entity* type = nullptr)
        : m_type(type) {}
    KvDAI::Entity* getInstanceType() const override { return m_type; }
    static KvSmartPtr<KvDAI::ApplicationInstance> make(KvDAI::Entity* type = nullptr) {
        return KvSmartPtr<KvDAI::ApplicationInstance>(
            KvRxObjectImpl<TestInstance>::createObject(type));
    }
    KvDAI::Entity* m_type;
};
