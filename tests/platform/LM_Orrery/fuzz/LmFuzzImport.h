// Shared body of the importer fuzz targets: the input goes through a file on tmpfs.
#pragma once

#include <LM_Orrery/LM_Orrery.h>

#include <BK_Root/KvMemoryStream.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

inline void lmFuzzImport(const uint8_t* data, size_t size, const char* suffix,
                         KvLmBaseImportParams& params) {
    static const std::string path =
        std::string("/dev/shm/lmfuzz-") + std::to_string(::getpid()) + suffix;
    static bool init = (kvLmInitialize(), true);
    (void)init;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    params.setFilePath(KvString::fromUtf8(path));
    int32_t result = 0;
    KvLmDatabaseId id = kvLmGetFactory().importFile(params, &result);
    if (!id.isNull()) {
        // Walk what was built and write it as a stream: both must hold up.
        KvLmDatabasePtr db = id.openObject();
        KvSmartPtr<KvMemoryStream> mem = KvMemoryStream::createNew();
        db->writeStream(mem.get());
        kvLmGetFactory().removeDatabase(id);
    }
}
