// The module entry points of LM_Vh.qpx (linked by the viewer and the tools, also loadable).
#include <BK_Root/KvRxModule.h>

namespace {
class LmVhModule : public KvRxModule {
public:
    void initApp() override {}
    void uninitApp() override {}
};
} // namespace

KV_RX_DEFINE_MODULE(LmVhModule)
