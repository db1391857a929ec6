// Fuzz target: the scene stream reader, from memory.
#include "LmFuzzImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lmFuzzReadStream(data, size);
    return 0;
}
