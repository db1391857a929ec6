// Helpers of the accessor tests: instances by registration position, models in a given access
// mode, and checks of SDAI exceptions.
#pragma once

#include "JoineryTestSupport.h"
#include "KvIfc4x2SchemaIndex.h"

#include <sdai/ApplicationInstance.h>
#include <sdai/DaiException.h>
#include <sdai/Model.h>
#include <sdai/Schema.h>

#include <cstdint>
#include <string>

namespace JoineryTest {

/// A new instance of the class at registration position `position` (0-based), in no model.
inline KvRxObjectPtr createAt(int position) {
    KvSmartPtr<KvDAI::ApplicationInstance> instance =
        factory()->createEntityInstance(KvIfc4x2::SchemaIndex::kEntityRows[position].key);
    return KvRxObjectPtr(instance.get());
}

/// Appends `object` (an entity instance) to `model` and returns it.
inline KvRxObjectPtr appendTo(KvDAI::Model* model, const KvRxObjectPtr& object) {
    model->appendEntityInstance(KvSmartPtr<KvDAI::ApplicationInstance>(object.get()));
    return object;
}

/// A new model over the module's schema in `mode` (read-write unless told), so the classes'
/// in-model creation accepts it whether or not the dictionary has been built.
inline KvSmartPtr<KvDAI::Model> modelIn(KvDAI::SdaiAccessMode mode = KvDAI::kSdaiReadWrite) {
    KvRxObjectPtr schema = joineryModule()->getSchemaDef();
    return KvDAI::Model::createObject(KvDAI::Schema::cast(schema.get()), mode);
}

/// A suite with the module loaded and a new read-write model for each test.
class InModel : public Loaded {
protected:
    /// A new instance of T created in the model.
    template <class T>
    KvSmartPtr<T> add() {
        return T::createObject(model.get());
    }
    KvSmartPtr<KvDAI::Model> model = modelIn();
};

/// The id of an entity instance.
inline KvDAIObjectId idOf(const KvRxObject* object) {
    KvSmartPtr<KvDAI::ApplicationInstance> instance(object);
    return instance ? instance->ownObjectId() : KvDAIObjectId();
}

/// Runs `call` and expects KvDAI::DaiException `code` at `location`.
template <class F>
void expectDai(F&& call, std::uint32_t code, const std::string& location) {
    try {
        call();
        ADD_FAILURE() << "no exception; expected " << code << " at " << location;
    } catch (const KvDAI::DaiException& e) {
        EXPECT_EQ(e.daiCode(), code);
        EXPECT_EQ(e.location().str(), location);
    }
}

} // namespace JoineryTest
