// The host library's module object: receives the schema module at load.
#include <Trestle/KvIfcHostModule.h>

#include <BK_Root/KvRxClass.h>
#include <sdai/KvExpSchemaModule.h>

#include <atomic>

namespace KvIfc {

namespace {
std::atomic<KvExpSchemaModule*> s_schemaModule{nullptr};
std::atomic<bool> s_runtimeProperties{true};
std::atomic<int32_t> s_handOvers{0};

class TrestleModule : public KvIfcHostModule {
public:
    void initApp() override {}
    void uninitApp() override { s_schemaModule.store(nullptr); }
    void setSchemaModule(KvExpSchemaModule* schemaModule) override {
        s_schemaModule.store(schemaModule);
        s_handOvers.fetch_add(1);
    }
    bool runtimePropertiesRequested() const override { return s_runtimeProperties.load(); }
};
} // namespace

KV_RX_DEFINE_MEMBERS(KvIfcHostModule, KvRxModule, u"KvIfc::KvIfcHostModule")

KvExpSchemaModule* hostSchemaModule() {
    return s_schemaModule.load();
}
void setRuntimePropertiesRequested(bool requested) {
    s_runtimeProperties.store(requested);
}
int32_t schemaHandOverCount() {
    return s_handOvers.load();
}

} // namespace KvIfc

KV_RX_DEFINE_MODULE(KvIfc::TrestleModule)
