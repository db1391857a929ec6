// The platform's message sink: what reaches an installed sink, and that nothing is printed
// without one.
#include <BK_Root/KvMessageSink.h>

#include "../../support/CapturedStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

using Message = std::pair<KvMessageLevel, std::string>;

// A sink keeping what it gets.
struct Kept {
    std::vector<Message> messages;
    KvMessageSink sink() {
        // The sink holds a pointer to this object, so a Kept has to stay in place and outlive the
        // scope that installs its sink.
        return [this](KvMessageLevel level, const KvString& text) {
            messages.emplace_back(level, text.toUtf8());
        };
    }
};

// What the process writes to a file descriptor (standard output or error) while `body` runs.
template <class Body>
std::string writtenTo(int fd, Body body) {
    // Text already waiting in stdio buffers must go to the real output first, or it would be
    // counted as written by body.
    std::fflush(nullptr);
    const CapturedStream capture;
    // The duplicate keeps the original target open while fd points at the capture file, so that it
    // can be put back afterwards.
    const int saved = ::dup(fd);
    ::dup2(::fileno(capture.file()), fd);
    body();
    // This flush has to come before fd is restored; otherwise text that body left in a buffer
    // would miss the capture.
    std::fflush(nullptr);
    ::dup2(saved, fd);
    ::close(saved);
    return capture.text();
}

TEST(MessageSinkTest, AReportReachesTheInstalledSinkFromAnyThread) {
    Kept kept;
    {
        const KvMessageSinkScope scope(kept.sink());
        kvReportMessage(KvMessageLevel::kWarning, u"Text is not drawn: no fonts");
        // join() ends the worker before the messages are read; the vector has no lock of its own.
        std::thread([] { kvReportMessage(KvMessageLevel::kNote, u"from a worker"); }).join();
    }
    // The scope has ended and taken its sink away, so this report is absent from the expected
    // list.
    kvReportMessage(KvMessageLevel::kError, u"after the scope");
    const std::vector<Message> expected = {
        {KvMessageLevel::kWarning, "Text is not drawn: no fonts"},
        {KvMessageLevel::kNote, "from a worker"}};
    EXPECT_EQ(kept.messages, expected);
}

TEST(MessageSinkTest, ScopesNestAndPutBackTheSinkBefore) {
    Kept outer, inner;
    const KvMessageSinkScope a(outer.sink());
    {
        // While b lives, reports go to inner alone. Its end brings back the sink of a, which gets
        // the next report.
        const KvMessageSinkScope b(inner.sink());
        kvReportMessage(KvMessageLevel::kNote, u"inner");
    }
    kvReportMessage(KvMessageLevel::kNote, u"outer");
    ASSERT_EQ(inner.messages.size(), 1u);
    EXPECT_EQ(inner.messages[0].second, "inner");
    ASSERT_EQ(outer.messages.size(), 1u);
    EXPECT_EQ(outer.messages[0].second, "outer");
}

TEST(MessageSinkTest, WithoutASinkNothingIsPrinted) {
    // The call installs an empty sink and returns the one before, which must be empty too. The
    // rest of the test then runs without a sink.
    ASSERT_FALSE(kvSetMessageSink(KvMessageSink())) << "a sink left installed";
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        SCOPED_TRACE(fd);
        EXPECT_EQ(writtenTo(fd,
                            [] {
                                for (KvMessageLevel level :
                                     {KvMessageLevel::kNote, KvMessageLevel::kWarning,
                                      KvMessageLevel::kError})
                                    kvReportMessage(level, u"nobody listens");
                            }),
                  "");
    }
}

TEST(MessageSinkTest, AToolsSinkWritesOneLinePerMessage) {
    const CapturedStream err;
    {
        // The sink writes to the file of err, so err is declared outside the block and outlives
        // the scope.
        const KvMessageSinkScope scope(kvStreamMessageSink("lmtool", err.file()));
        kvReportMessage(KvMessageLevel::kWarning, u"Text is not drawn: \u00e9");
        kvReportMessage(KvMessageLevel::kNote, u"a note");
        kvReportMessage(KvMessageLevel::kError, u"an error");
    }
    // Lines come in the order of the reports, with the tool name and level in front. The character
    // U+00E9 is written as its two UTF-8 bytes, c3 a9.
    EXPECT_EQ(err.text(), "lmtool: warning: Text is not drawn: \xc3\xa9\n"
                          "lmtool: note: a note\n"
                          "lmtool: error: an error\n");
}

} // namespace
