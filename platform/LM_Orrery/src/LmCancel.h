// The stop flag and the warnings of the import that runs on a thread, for code that has no
// parameters at hand.
#pragma once

#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmImportParams.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace LmCancel {

/// Makes the parameters' cancel flag the one kvLmImportCancelled() reads on this thread for
/// the scope's life (scopes nest).
class Scope : public KvLmImportCancelScope {
public:
    explicit Scope(const KvLmBaseImportParams& params)
        : KvLmImportCancelScope(params.getCancelFlag()) {}
};

/// Makes the parameters' warning callback the one kvLmImportWarning() calls on this thread for
/// the scope's life, and counts the warnings given in it (scopes nest).
class WarningScope {
public:
    explicit WarningScope(const KvLmBaseImportParams& params);
    ~WarningScope();
    WarningScope(const WarningScope&) = delete;
    WarningScope& operator=(const WarningScope&) = delete;
    /// Warnings given so far.
    size_t count() const { return m_count; }
    /// `code`, or 127 for a success with warnings given.
    int32_t result(int32_t code) const {
        return code == KvLmResult::kOk && m_count ? KvLmResult::kSuccessWithWarnings : code;
    }

private:
    friend bool ::kvLmImportWarning(const KvString& text);
    KvLmFeedbackForWarningCallback m_callback;
    size_t m_count = 0;
    WarningScope* m_previous;
};

} // namespace LmCancel
