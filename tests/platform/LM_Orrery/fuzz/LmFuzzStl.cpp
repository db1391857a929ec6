// Fuzz target: the STL importer (binary and ASCII, with every option on).
#include "LmFuzzImport.h"

#include <BK_Root/KvMemoryStream.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KvLmStlImportParams params;
    params.setFixNormals(size & 1);
    params.setUnifyDuplicatedVertices(size & 2);
    params.setCalcNormalsAtVertices(size & 4);
    lmFuzzImport(data, size, ".stl", params);
    return 0;
}
