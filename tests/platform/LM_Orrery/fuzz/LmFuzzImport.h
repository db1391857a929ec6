// Shared bodies of the fuzz targets: importers read the input from a file on tmpfs, the stream
// reader from memory; whatever is accepted is walked and written again.
#pragma once

#include "../../../support/ImportOrCode.h"

#include <LM_Orrery/LM_Orrery.h>

#include <BK_Root/KvMemoryStream.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

/// Walks what a reader built (extents of every model) and writes it as a stream.
inline void lmFuzzUse(const KvLmDatabaseId& id) {
    KvLmDatabasePtr db = id.openObject();
    for (KvLmModelIterator m = db->getModelsIterator(); !m.done(); m.step()) {
        KvGeExtents3d ext;
        m.current().openObject()->getExtents(ext);
    }
    KvSmartPtr<KvMemoryStream> mem = KvMemoryStream::createNew();
    db->writeStream(mem.get());
    db = nullptr;
    kvLmGetFactory().removeDatabase(id);
}

inline void lmFuzzReadStream(const uint8_t* data, size_t size) {
    static bool init = (kvLmInitialize(), true);
    (void)init;
    KvSmartPtr<KvFlatMemStream> in = KvFlatMemStream::createNew(data, size);
    int32_t result = 0;
    KvLmDatabaseId id = kvLmGetFactory().readStream(in.get(), true, false, &result);
    if (!id.isNull())
        lmFuzzUse(id);
}

/// Writes the input to `path` and imports it.
inline void lmFuzzImportAt(const std::string& path, const uint8_t* data, size_t size,
                           KvLmBaseImportParams& params) {
    static bool init = (kvLmInitialize(), true);
    (void)init;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    params.setFilePath(KvString::fromUtf8(path));
    int32_t result = 0;
    KvLmDatabaseId id = importOrCode(params, &result);
    if (!id.isNull())
        lmFuzzUse(id);
}

inline void lmFuzzImport(const uint8_t* data, size_t size, const char* suffix,
                         KvLmBaseImportParams& params) {
    static const std::string path =
        std::string("/dev/shm/lmfuzz-") + std::to_string(::getpid()) + suffix;
    lmFuzzImportAt(path, data, size, params);
}
