// The explorers' guard around their steps: whatever a step throws ends the step, the explorer
// goes on, and the user is told what failed and why in a warning through the prompts.
#include "../support/ViewerTestApp.h"

#include <ViewerBrowserPanels/KvLmUIBaseObjectExplorer.h>

#include <BK_Root/KvError.h>
#include <LM_Orrery/KvLmError.h>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

namespace {

// An explorer of no database whose steps the test chooses.
class StepExplorer : public KvLmUIBaseObjectExplorer {
public:
    using KvLmUIBaseObjectExplorer::KvLmUIBaseObjectExplorer;
    bool fillFromDatabase(KvLmDatabaseId) override { return false; }
    void browserItemChanged(QTreeWidgetItem*, QTreeWidgetItem*) override {}
    void selectSl(const KvLmSelectionSetPtr&, bool, bool, const KvLmModelId&) override {}
    /// Runs the step under the guard; whether it ran to its end.
    bool run(const char* what, const std::function<void()>& step) {
        bool ended = false;
        guarded(what, [&] {
            step();
            ended = true;
        });
        return ended;
    }
};

TEST(BaseObjectExplorerGuard, AFailedStepIsAWarningNamingItAndTheExplorerGoesOn) {
    RecordingPrompts prompts;
    QWidget host;
    auto* explorer = new StepExplorer(&host);
    struct Case {
        const char* name;
        std::function<void()> step;
        QString reason; // the second line of the warning
    };
    const Case cases[] = {
        {"a platform error of a kind",
         [] { throw KvError_NotThatKindOfClass(KvRxObject::desc(), KvRxClass::desc()); },
         QStringLiteral("Object of class KvRxObject can't be cast to KvRxClass.")},
        {"a platform error with its own text", [] { throw KvError(u"The tree is locked."); },
         QStringLiteral("The tree is locked.")},
        {"a toolkit error", [] { throw KvLmError(12, KvString(u"Null interface.")); },
         QStringLiteral("Null interface.")},
        {"no memory", [] { throw std::bad_alloc(); }, QStringLiteral("Out of memory")},
        {"a standard error", [] { throw std::out_of_range("index 7 of 3"); },
         QStringLiteral("index 7 of 3")},
        {"something else", [] { throw 42; }, QStringLiteral("Unexpected error")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.messages.clear();
        EXPECT_FALSE(explorer->run("expand the item", c.step));
        ASSERT_EQ(prompts.messages.size(), 1u);
        const RecordingPrompts::Message& m = prompts.messages.front();
        EXPECT_EQ(m.icon, QMessageBox::Warning);
        EXPECT_EQ(m.title, QStringLiteral("Kestrel Viewer"));
        EXPECT_EQ(m.parent, explorer);
        EXPECT_EQ(m.text,
                  QStringLiteral("The object explorer could not expand the item.\n") + c.reason);
        // The next step runs as if nothing had happened, and says nothing.
        EXPECT_TRUE(explorer->run("show the chosen item", [] {}));
        EXPECT_EQ(prompts.messages.size(), 1u);
    }
}

} // namespace
