// The runtime-properties module: a module that loads and does nothing else.
#include <BK_Root/KvRxModule.h>

namespace {
class QuillonModule : public KvRxModule {
public:
    void initApp() override {}
    void uninitApp() override {}
};
} // namespace

KV_RX_DEFINE_MODULE(QuillonModule)
