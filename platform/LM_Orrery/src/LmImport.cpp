// Shared parts of the toolkit's own importers.
#include "LmImport.h"

#include <BK_Root/KvRxSystemServices.h>

#include <cstdio>

namespace LmImport {

bool readWholeFile(const KvString& path, std::vector<uint8_t>& out) {
    const std::string native = kvrxNativePath(path);
    FILE* f = std::fopen(native.c_str(), "rb");
    if (!f)
        return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out.resize(size_t(size));
        ok = size == 0 || std::fread(out.data(), 1, size_t(size), f) == size_t(size);
    }
    std::fclose(f);
    return ok;
}

} // namespace LmImport
