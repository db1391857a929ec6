// KvMessageSink: where the platform's messages go (what is told rather than thrown: a part of
// the work left out, a module that can't be used), routed by the host.
#pragma once

#include <BK_Root/BK_RootExport.h>
#include <BK_Root/KvString.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

/// How much a message matters to the user.
enum class KvMessageLevel : int32_t { kNote = 0, kWarning = 1, kError = 2 };

/// Takes one message, on the thread that reports it (a sink that shows messages elsewhere hands
/// them over).
using KvMessageSink = std::function<void(KvMessageLevel level, const KvString& text)>;

/// Installs the host's sink (an empty one removes it) and gives back the one before. A report
/// already under way may still reach the sink before.
BK_ROOT_EXPORT KvMessageSink kvSetMessageSink(KvMessageSink sink);

/// Hands a message to the installed sink, from any thread; the sink runs outside the platform's
/// locks, so it may report again. Without a sink the message is dropped: the platform never
/// prints.
BK_ROOT_EXPORT void kvReportMessage(KvMessageLevel level, const KvString& text);

/// The level's word in a message line: "note", "warning" or "error".
BK_ROOT_EXPORT const char* kvMessageLevelName(KvMessageLevel level);

/// A sink for a command-line tool: each message one line "PROGRAM: LEVEL: TEXT" on `stream`
/// (its stderr), flushed at once.
BK_ROOT_EXPORT KvMessageSink kvStreamMessageSink(std::string program, std::FILE* stream);

/// Installs a sink for its lifetime and puts back the one before.
class BK_ROOT_EXPORT KvMessageSinkScope {
public:
    explicit KvMessageSinkScope(KvMessageSink sink);
    ~KvMessageSinkScope();
    KvMessageSinkScope(const KvMessageSinkScope&) = delete;
    KvMessageSinkScope& operator=(const KvMessageSinkScope&) = delete;

private:
    KvMessageSink m_previous;
};
