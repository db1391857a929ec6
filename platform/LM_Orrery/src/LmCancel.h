// The stop flag of the import that runs on a thread, for code that has no parameters at hand.
#pragma once

#include <LM_Orrery/KvLmImportParams.h>

#include <atomic>

namespace LmCancel {

/// Makes the parameters' cancel flag the one kvLmImportCancelled() reads on this thread for
/// the scope's life (scopes nest).
class Scope : public KvLmImportCancelScope {
public:
    explicit Scope(const KvLmBaseImportParams& params)
        : KvLmImportCancelScope(params.getCancelFlag()) {}
};

} // namespace LmCancel
