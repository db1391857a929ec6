// The scene stream (.lsf) reader and writer.
#include "LmStream.h"

#include <LM_Orrery/KvLmError.h>

namespace LmStream {

int32_t writeFile(const LmStore::Node&, const KvString&) {
    return KvLmResult::kNotImplemented;
}
int32_t writeStream(const LmStore::Node&, KvStreamBuf*) {
    return KvLmResult::kNotImplemented;
}
LmStore::NodePtr readStream(KvStreamBuf*, int32_t* result, KvString*) {
    if (result)
        *result = KvLmResult::kNotImplemented;
    return nullptr;
}
LmStore::NodePtr readFile(const KvString&, int32_t* result, KvString*) {
    if (result)
        *result = KvLmResult::kNotImplemented;
    return nullptr;
}
uint64_t estimateSize(const LmStore::Node&) {
    return 0;
}

} // namespace LmStream
