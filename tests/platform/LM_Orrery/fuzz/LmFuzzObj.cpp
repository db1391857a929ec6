// Fuzz target: the OBJ importer.
#include "LmFuzzImport.h"

#include <BK_Root/KvMemoryStream.h>

// Passes each input to lmFuzzImport as ".obj", with normal calculation switched on when its size
// is odd.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KvLmObjImportParams params;
    params.setCalculateNormals(size & 1);
    lmFuzzImport(data, size, ".obj", params);
    return 0;
}
