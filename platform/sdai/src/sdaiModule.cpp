// The module entry points of sdai.qpx (it is linked by schema modules and also loadable).
#include <BK_Root/KvRxModule.h>

namespace {
class SdaiModule : public KvRxModule {
public:
    void initApp() override {}
    void uninitApp() override {}
};
} // namespace

KV_RX_DEFINE_MODULE(SdaiModule)
