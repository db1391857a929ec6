// KvDbStub: the handle stub a model keeps for each of its instances.
#pragma once

#include <sdai/sdaiExport.h>

#include <cstdint>

namespace KvDAI {
class ApplicationInstance;
class Model;
} // namespace KvDAI

/// The stub of one instance in its model: a serial number that orders ids deterministically
/// (creation order in the process), the instance number the model gives it, the instance and the
/// model while it is alive. Stubs are never freed while the process runs, so an id stays safe to
/// test after its instance was erased or its model destroyed; they are made by Model only.
class SDAI_EXPORT KvDbStub {
public:
    /// Creation serial, unique in the process, > 0.
    uint64_t serial() const { return m_serial; }
    /// The instance number in the model (the file's #n, or the append order).
    int32_t instanceNumber() const { return m_number; }
    /// True once the instance was removed from its model or the model was destroyed.
    bool isErased() const { return m_object == nullptr; }
    /// The instance (no reference added), null once erased.
    KvDAI::ApplicationInstance* object() const { return m_object; }
    /// The model (no reference added), null once erased.
    KvDAI::Model* model() const { return m_model; }

private:
    friend class KvDAI::Model;
    friend struct KvDbStubPool;
    KvDbStub() = default;
    uint64_t m_serial = 0;
    int32_t m_number = 0;
    KvDAI::ApplicationInstance* m_object = nullptr;
    KvDAI::Model* m_model = nullptr;
};
