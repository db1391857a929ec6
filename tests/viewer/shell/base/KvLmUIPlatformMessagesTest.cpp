// The viewer's message sink: the platform's messages, from any thread, as notices on the GUI
// thread.
#include "../../support/ViewerTestApp.h"

#include <ViewerShellBase/KvLmUIPlatformMessages.h>

#include <BK_Root/KvMessageSink.h>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <thread>

namespace {

TEST(PlatformMessages, AReportFromAWorkerIsANoticeOnTheGuiThread) {
    RecordingPrompts prompts;
    {
        const KvLmUIPlatformMessages messages;
        std::thread([] {
            kvReportMessage(KvMessageLevel::kWarning, u"Text is not drawn: no \u00e9 fonts");
            kvReportMessage(KvMessageLevel::kNote, u"a note");
        }).join();
        // Handed over, not shown on the reporting thread.
        EXPECT_TRUE(prompts.messages.empty());
        ASSERT_TRUE(waitUntil([&] { return prompts.messages.size() == 2; }));
    }
    ASSERT_EQ(prompts.messages.size(), 2u);
    const KvLmUIPrompts::Message& warning = prompts.messages[0];
    EXPECT_EQ(warning.title, QStringLiteral("Kestrel Viewer"));
    EXPECT_EQ(warning.text, QString::fromUtf8("Text is not drawn: no \xc3\xa9 fonts"));
    EXPECT_EQ(warning.icon, QMessageBox::Warning);
    EXPECT_EQ(warning.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(prompts.messages[1].icon, QMessageBox::Information);
    // Gone with the sink: the platform's next message reaches nobody.
    kvReportMessage(KvMessageLevel::kWarning, u"later");
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts.messages.size(), 2u);
}

} // namespace
