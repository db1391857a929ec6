// Defaults of the filer base of import modules.
#include <LM_Orrery/KvLmOrreryFiler.h>

// Fallbacks for the optional operations of a filer: the two capability queries answer false, and
// the remaining calls hand back the code 2, with an empty id, string or null pointer where a value
// is due. A derived class overrides what it really offers.
KvLmOrreryFiler::~KvLmOrreryFiler() = default;

bool KvLmOrreryFiler::supportsStreams() const {
    return false;
}
int32_t KvLmOrreryFiler::streamVersion() const {
    return 2;
}
bool KvLmOrreryFiler::supportsPartialImport() const {
    return false;
}
int32_t KvLmOrreryFiler::partialImportMode() const {
    return 2;
}

KvLmDatabaseId KvLmOrreryFiler::importDatabasePartially(const KvString&, int32_t* result) {
    // The code pointer is optional; a caller that passes null gets just the default-built id.
    if (result)
        *result = 2;
    return KvLmDatabaseId();
}

KvString KvLmOrreryFiler::queryInfo(const KvString&, int32_t* result) {
    if (result)
        *result = 2;
    return KvString();
}

KvLmModelId KvLmOrreryFiler::appendModelPartially(const KvLmDatabaseId&, const KvString&,
                                                  int32_t* result) {
    if (result)
        *result = 2;
    return KvLmModelId();
}

int32_t KvLmOrreryFiler::finishImport() {
    return 2;
}

void* KvLmOrreryFiler::nativeDatabase(int32_t* result) {
    if (result)
        *result = 2;
    return nullptr;
}
