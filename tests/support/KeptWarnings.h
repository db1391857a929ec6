// The warnings an import reports through its callback, kept for a test to read.
#pragma once

#include <LM_Orrery/KvLmImportParams.h>

#include <string>
#include <vector>

/// One test's record of the warnings: start() before the import, keep as its callback.
struct KeptWarnings {
    /// Forgets what was kept; the warnings that follow abort the import when `abort` is set.
    static void start(bool abort) {
        texts().clear();
        aborting() = abort;
    }
    /// Warnings no longer abort (for the tests after).
    static void stop() { aborting() = false; }
    /// The callback: keeps the warning's text and answers whether to abort.
    static void keep(KvLmFilerFeedbackForWarning& w) {
        texts().push_back(w.getDisplayString().toUtf8());
        w.setAbort(aborting());
    }
    /// The texts kept since start(), in order.
    static std::vector<std::string>& texts() {
        static std::vector<std::string> s_texts;
        return s_texts;
    }

private:
    static bool& aborting() {
        static bool s_abort = false;
        return s_abort;
    }
};
