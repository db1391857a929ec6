// Buffered point-file reading with chunked parallel parsing that keeps the file's line order.
#include "KvPointTextStream.h"

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxSystemServices.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PointCloud2Orrery {

namespace {

constexpr size_t kChunk = size_t(4) << 20;
// Below this a chunk is parsed on the caller's thread.
constexpr size_t kMinBytesPerThread = size_t(256) << 10;

std::atomic<unsigned> s_maxThreads{0};

unsigned threadLimit() {
    unsigned n = s_maxThreads.load();
    if (n == 0)
        n = std::min(8u, kvUsableCpuCount());
    return n;
}

// The first line end from p: a CR or an LF (a CR directly before an LF is one line end).
const char* findLineEnd(const char* p, const char* end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    const char* cr = static_cast<const char*>(std::memchr(p, '\r', size_t((lf ? lf : end) - p)));
    return cr ? cr : lf;
}

} // namespace

KvPointTextStream::KvPointTextStream()
    : m_rules(std::make_unique<KvPointLineRules>()) {}

KvPointTextStream::~KvPointTextStream() {
    stopProducer();
    if (m_fd >= 0)
        ::close(m_fd);
}

void KvPointTextStream::setMaxThreads(unsigned count) {
    s_maxThreads.store(count);
}

bool KvPointTextStream::open(const KvString& path) {
    m_path = path;
    const std::string native = kvrxNativePath(path);
    // Only regular files, and without waiting: opening a FIFO would block until a writer came.
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    m_fd = fd;
    m_size = uint64_t(st.st_size);
    // Small files get a buffer of their size; the buffer grows for longer lines.
    m_buf.resize(size_t(std::clamp<uint64_t>(m_size + 1, 4096, kChunk)));
    seek(0, 0);
    return true;
}

void KvPointTextStream::seek(uint64_t position, uint64_t lineNumber) {
    stopProducer();
    m_bufOffset = position;
    m_pos = m_len = 0;
    m_lineNo = m_bufferLine = lineNumber;
    m_fileEnd = false;
    m_afterCr = false;
    m_eof = m_failed = false;
    m_part = m_item = 0;
    m_producedLast = false;
    if (m_batch)
        m_free.push_back(std::move(m_batch));
    while (!m_ready.empty()) {
        m_free.push_back(std::move(m_ready.front()));
        m_ready.pop_front();
    }
}

void KvPointTextStream::clear() {
    m_eof = m_failed = false;
}

// Moves the unread bytes to the front and reads more behind them; false when nothing more came
// (end of file or a read error, which both end the file for the reader).
bool KvPointTextStream::fill() {
    if (m_fileEnd || m_fd < 0)
        return false;
    if (m_pos > 0) {
        std::memmove(m_buf.data(), m_buf.data() + m_pos, m_len - m_pos);
        m_bufOffset += m_pos;
        m_len -= m_pos;
        m_pos = 0;
    }
    if (m_len == m_buf.size()) {
        if (m_buf.size() >= kMaxLineLength)
            throw KvError(KvString::format(u"Line %u of file \"%s\" is longer than %u bytes.",
                                           (unsigned long long)(m_bufferLine + 1), m_path,
                                           (unsigned long long)kMaxLineLength));
        m_buf.resize(m_buf.size() * 2);
    }
    for (;;) {
        const ssize_t got =
            ::pread(m_fd, m_buf.data() + m_len, m_buf.size() - m_len, off_t(m_bufOffset + m_len));
        if (got > 0) {
            m_len += size_t(got);
            return true;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            m_failed = true;
        m_fileEnd = true;
        return false;
    }
}

bool KvPointTextStream::readLine(std::string_view& line) {
    size_t scanned = 0; // bytes after m_pos that hold no line end
    for (;;) {
        const char* begin = m_buf.data() + m_pos;
        const size_t avail = m_len - m_pos;
        if (const char* hit = findLineEnd(begin + scanned, begin + avail)) {
            const size_t end = size_t(hit - begin);
            size_t next = end + 1;
            if (*hit == '\r') {
                if (next == avail && !m_fileEnd) {
                    // Whether an LF follows is in the next bytes.
                    if (!fill())
                        m_fileEnd = true;
                    scanned = end;
                    continue;
                }
                if (next < avail && begin[next] == '\n')
                    ++next;
            }
            line = std::string_view(begin, end);
            m_pos += next;
            ++m_lineNo;
            ++m_bufferLine;
            return true;
        }
        scanned = avail;
        if (!fill()) {
            m_eof = true;
            if (m_pos == m_len) {
                line = std::string_view();
                return false;
            }
            line = std::string_view(m_buf.data() + m_pos, m_len - m_pos);
            m_pos = m_len;
            ++m_lineNo;
            ++m_bufferLine;
            return true;
        }
    }
}

int KvPointTextStream::peekByte() {
    if (m_pos == m_len && !fill())
        return -1;
    return static_cast<unsigned char>(m_buf[m_pos]);
}

void KvPointTextStream::skipByte() {
    if (m_pos == m_len && !fill())
        return;
    const char c = m_buf[m_pos];
    if (c == '\r' || (c == '\n' && !m_afterCr))
        ++m_lineNo, ++m_bufferLine;
    m_afterCr = c == '\r';
    ++m_pos;
}

void KvPointTextStream::setRules(const KvPointLineRules& rules) {
    stopProducer();
    m_rules = std::make_unique<KvPointLineRules>(rules);
    m_parsers.clear();
}

const KvParsedLine& KvPointTextStream::nextParsed() {
    for (;;) {
        if (m_batch) {
            while (m_part < m_batch->parts.size()) {
                std::vector<KvParsedLine>& part = m_batch->parts[m_part];
                if (m_item < part.size()) {
                    const KvParsedLine& line = part[m_item++];
                    ++m_lineNo;
                    if (line.atEnd)
                        m_eof = true;
                    return line;
                }
                ++m_part, m_item = 0;
            }
            if (m_batch->error) {
                // The error stays with the stream until a seek: every later read meets it.
                m_eof = m_failed = true;
                std::rethrow_exception(m_batch->error);
            }
        }
        if (m_eof || !nextBatch()) {
            // Reads after the end meet it again.
            m_eof = true;
            m_endRecord = KvParsedLine();
            m_endRecord.atEnd = true;
            m_endRecord.color = m_rules->defaultColor | 0xFF000000u;
            return m_endRecord;
        }
    }
}

// Makes the next batch current; false when the file has been handed out whole.
bool KvPointTextStream::nextBatch() {
    std::unique_ptr<Batch> done = std::move(m_batch);
    const bool wasLast = done && done->last;
    m_part = m_item = 0;
    if (!m_producer.joinable() && threadLimit() <= 1) {
        if (done)
            m_free.push_back(std::move(done));
        if (wasLast || m_producedLast)
            return false;
        std::unique_ptr<Batch> b;
        if (!m_free.empty()) {
            b = std::move(m_free.back());
            m_free.pop_back();
        } else {
            b = std::make_unique<Batch>();
        }
        produceBatch(*b);
        m_producedLast = b->last;
        m_batch = std::move(b);
        return true;
    }
    std::unique_lock guard(m_lock);
    if (done)
        m_free.push_back(std::move(done));
    if (wasLast)
        return false;
    if (!m_producer.joinable() && !m_producedLast)
        startProducer();
    m_changed.notify_all();
    m_changed.wait(guard, [&] { return !m_ready.empty() || m_producedLast; });
    if (m_ready.empty()) {
        if (m_producerError) {
            m_eof = m_failed = true;
            std::rethrow_exception(m_producerError);
        }
        return false;
    }
    m_batch = std::move(m_ready.front());
    m_ready.pop_front();
    m_changed.notify_all();
    return true;
}

void KvPointTextStream::startProducer() {
    m_stop = false;
    m_producerError = nullptr;
    m_producer = std::thread([this] {
        try {
            for (;;) {
                std::unique_ptr<Batch> b;
                {
                    std::unique_lock guard(m_lock);
                    // Two batches ahead of the reader at most.
                    m_changed.wait(guard, [&] { return m_stop || m_ready.size() < 2; });
                    if (m_stop)
                        return;
                    if (!m_free.empty()) {
                        b = std::move(m_free.back());
                        m_free.pop_back();
                    }
                }
                if (!b)
                    b = std::make_unique<Batch>();
                produceBatch(*b);
                const bool last = b->last;
                {
                    std::lock_guard guard(m_lock);
                    m_ready.push_back(std::move(b));
                    if (last)
                        m_producedLast = true;
                }
                m_changed.notify_all();
                if (last)
                    return;
            }
        } catch (...) {
            // Out of memory between batches: the reader meets the error after the lines
            // handed over so far.
            std::lock_guard guard(m_lock);
            m_producerError = std::current_exception();
            m_producedLast = true;
        }
        m_changed.notify_all();
    });
}

void KvPointTextStream::stopProducer() {
    if (!m_producer.joinable())
        return;
    {
        std::lock_guard guard(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    m_producer.join();
    m_stop = false;
}

// Reads the next chunk of whole lines and parses it in parallel slices; the slices are handed
// out in file order. The read that finds the end of the file adds the record of the end: the
// last line without a line end, or an empty read after a final line end.
void KvPointTextStream::produceBatch(Batch& batch) {
    for (auto& part : batch.parts)
        part.clear();
    batch.error = nullptr;
    batch.last = false;
    try {

        // Whole lines in the buffer: up to the last line end, reading more while there is none.
        // A CR counts once the byte after it is known not to be an LF.
        size_t lastEnd = std::string_view::npos;
        for (;;) {
            if (m_len - m_pos < kChunk / 2 || lastEnd == std::string_view::npos)
                fill();
            const std::string_view avail(m_buf.data() + m_pos, m_len - m_pos);
            lastEnd = avail.rfind('\n');
            if (lastEnd == std::string_view::npos) {
                const size_t cr = avail.rfind('\r');
                if (cr != std::string_view::npos && (cr + 1 < avail.size() || m_fileEnd))
                    lastEnd = cr;
            }
            if (lastEnd != std::string_view::npos || m_fileEnd)
                break;
        }
        const char* base = m_buf.data() + m_pos;
        const size_t wholeBytes = lastEnd == std::string_view::npos ? 0 : lastEnd + 1;

        const unsigned threads =
            unsigned(std::clamp<size_t>(wholeBytes / kMinBytesPerThread, 1, threadLimit()));
        if (m_parsers.size() < threads)
            while (m_parsers.size() < threads)
                m_parsers.push_back(std::make_unique<KvPointLineParser>(*m_rules));
        if (batch.parts.size() < threads + 1)
            batch.parts.resize(threads + 1);

        // Slice bounds at line ends.
        std::vector<size_t> bounds(threads + 1, 0);
        bounds[threads] = wholeBytes;
        for (unsigned t = 1; t < threads; ++t) {
            size_t b = std::max(bounds[t - 1], wholeBytes * t / threads);
            const void* hit =
                b < wholeBytes ? std::memchr(base + b, '\n', wholeBytes - b) : nullptr;
            bounds[t] = hit ? size_t(static_cast<const char*>(hit) - base) + 1 : wholeBytes;
        }
        auto parseSlice = [&](unsigned t) {
            std::vector<KvParsedLine>& out = batch.parts[t];
            KvPointLineParser& parser = *m_parsers[t];
            const char* p = base + bounds[t];
            const char* const end = base + bounds[t + 1];
            while (p < end) {
                // A slice ends with a line end, so every line of it has one.
                const char* lineEnd = findLineEnd(p, end);
                const char* next = lineEnd ? lineEnd + 1 : end;
                if (!lineEnd)
                    lineEnd = end;
                else if (*lineEnd == '\r' && next < end && *next == '\n')
                    ++next;
                out.emplace_back();
                parser.parse(p, lineEnd, out.back());
                p = next;
            }
        };
        if (threads == 1) {
            parseSlice(0);
        } else {
            std::vector<std::exception_ptr> errors(threads);
            std::vector<std::thread> workers;
            workers.reserve(threads - 1);
            for (unsigned t = 1; t < threads; ++t)
                workers.emplace_back([&, t] {
                    try {
                        parseSlice(t);
                    } catch (...) {
                        errors[t] = std::current_exception();
                    }
                });
            try {
                parseSlice(0);
            } catch (...) {
                errors[0] = std::current_exception();
            }
            for (std::thread& w : workers)
                w.join();
            for (const std::exception_ptr& e : errors)
                if (e)
                    std::rethrow_exception(e);
        }
        m_pos += wholeBytes;
        for (unsigned t = 0; t < threads; ++t)
            m_bufferLine += batch.parts[t].size();

        if (m_fileEnd) {
            std::vector<KvParsedLine>& tail = batch.parts[threads];
            tail.emplace_back();
            KvParsedLine& last = tail.back();
            last.atEnd = true;
            if (m_pos < m_len) {
                m_parsers[0]->parse(m_buf.data() + m_pos, m_buf.data() + m_len, last);
                m_pos = m_len;
            } else {
                last.kind = KvLineKind::kBlank;
                last.color = m_rules->defaultColor | 0xFF000000u;
            }
        }
    } catch (...) {
        // Handed to the reader after the lines before it.
        batch.error = std::current_exception();
        batch.last = true;
        return;
    }
    batch.last = m_fileEnd;
}

} // namespace PointCloud2Orrery
