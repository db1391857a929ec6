// The installed message sink.
#include <BK_Root/KvMessageSink.h>

#include <memory>
#include <mutex>
#include <utility>

namespace {
struct Installed {
    std::mutex lock;
    std::shared_ptr<const KvMessageSink> sink;
};

Installed& installed() {
    static Installed s_installed;
    return s_installed;
}
} // namespace

KvMessageSink kvSetMessageSink(KvMessageSink sink) {
    std::shared_ptr<const KvMessageSink> next =
        sink ? std::make_shared<const KvMessageSink>(std::move(sink)) : nullptr;
    Installed& i = installed();
    std::lock_guard guard(i.lock);
    std::swap(i.sink, next);
    return next ? *next : KvMessageSink();
}

void kvReportMessage(KvMessageLevel level, const KvString& text) {
    std::shared_ptr<const KvMessageSink> sink;
    {
        Installed& i = installed();
        std::lock_guard guard(i.lock);
        sink = i.sink;
    }
    if (sink)
        (*sink)(level, text);
}

const char* kvMessageLevelName(KvMessageLevel level) {
    switch (level) {
    case KvMessageLevel::kNote:
        return "note";
    case KvMessageLevel::kWarning:
        return "warning";
    case KvMessageLevel::kError:
        return "error";
    }
    return "message";
}

KvMessageSink kvStreamMessageSink(std::string program, std::FILE* stream) {
    return [program = std::move(program), stream](KvMessageLevel level, const KvString& text) {
        // One call per line: lines of two threads never interleave.
        std::fprintf(stream, "%s: %s: %s\n", program.c_str(), kvMessageLevelName(level),
                     text.toUtf8().c_str());
        std::fflush(stream);
    };
}

KvMessageSinkScope::KvMessageSinkScope(KvMessageSink sink)
    : m_previous(kvSetMessageSink(std::move(sink))) {}

KvMessageSinkScope::~KvMessageSinkScope() {
    kvSetMessageSink(std::move(m_previous));
}
