// The factory's import as tests read it: a failure's code and detail in place of its exception.
#pragma once

#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmFactory.h>

/// Imports through the factory. Gives the new database with *result its success code (0 or
/// 127) and *detail empty, or on a KvLmError the null id with *result its code and *detail its
/// detail. Any other exception passes.
inline KvLmDatabaseId importOrCode(const KvLmBaseImportParams& params, int32_t* result,
                                   KvString* detail = nullptr) {
    try {
        const KvLmImportResult imported = kvLmGetFactory().importFile(params);
        if (result)
            *result = imported.code;
        if (detail)
            *detail = KvString();
        return imported.id;
    } catch (const KvLmError& e) {
        if (result)
            *result = e.code();
        if (detail)
            *detail = e.detail();
        return KvLmDatabaseId();
    }
}
