// Buffered point-file reading with chunked parallel parsing that keeps the file's line order.
#include "KvPointTextStream.h"

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxSystemServices.h>

#include <algorithm>
#include <atomic>
#include <cassert>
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

// The buffer of line mode, and the chunks of batch mode.
constexpr size_t kBuffer = size_t(64) << 10;
constexpr size_t kChunk = size_t(512) << 10;
// Chunks parsed ahead of the reader, for each worker, and for the reader's own parsing: a chunk
// the reader parses while it waits holds a place of the window, which would otherwise leave a
// worker waiting for the reader when there is but one.
constexpr size_t kAheadPerWorker = 2;
constexpr size_t kAheadForReader = 2;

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
    stopWorkers();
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
    m_buf.resize(size_t(std::clamp<uint64_t>(m_size + 1, 4096, kBuffer)));
    seek(0, 0);
    return true;
}

void KvPointTextStream::seek(uint64_t position, uint64_t lineNumber) {
    stopWorkers();
    m_bufOffset = position;
    m_pos = m_len = 0;
    m_lineNo = lineNumber;
    m_fileEnd = false;
    m_afterCr = false;
    m_eof = m_failed = false;
    m_batchMode = false;
    m_item = 0;
    if (m_batch)
        m_free.push_back(std::move(m_batch));
    for (std::unique_ptr<Batch>& b : m_ready)
        if (b)
            m_free.push_back(std::move(b));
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
                                           (unsigned long long)(m_lineNo + 1), m_path,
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
    // (A line read whole leaves no CR whose LF skipByte would pass.)
    m_afterCr = false;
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
            return true;
        }
    }
}

void KvPointTextStream::skipByteOrderMark() {
    while (m_len - m_pos < 3 && fill()) {
    }
    if (m_len - m_pos >= 3 && std::memcmp(m_buf.data() + m_pos, "\xEF\xBB\xBF", 3) == 0)
        m_pos += 3;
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
        ++m_lineNo;
    m_afterCr = c == '\r';
    ++m_pos;
}

void KvPointTextStream::setRules(const KvPointLineRules& rules) {
    stopWorkers();
    m_rules = std::make_unique<KvPointLineRules>(rules);
    m_ownScratch.parser.reset();
    m_batchMode = false;
    m_item = 0;
    if (m_batch)
        m_free.push_back(std::move(m_batch));
}

const KvParsedLine& KvPointTextStream::nextParsedFromNextBatch() {
    for (;;) {
        if (m_batch) {
            if (m_item < m_batch->lines.size())
                return nextParsed();
            if (m_batch->tooLong) {
                // The error stays with the stream until a seek: every later read meets it.
                m_eof = m_failed = true;
                throw KvError(KvString::format(u"Line %u of file \"%s\" is longer than %u bytes.",
                                               (unsigned long long)(m_lineNo + 1), m_path,
                                               (unsigned long long)kMaxLineLength));
            }
            if (m_batch->error) {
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

// Makes the next chunk's batch current; false when the file has been handed out whole.
bool KvPointTextStream::nextBatch() {
    if (!m_batchMode) {
        // Batch mode starts where line mode stands.
        m_base = m_bufOffset + m_pos;
        m_chunks = size_t(
            std::max<uint64_t>(1, (m_size - std::min(m_base, m_size) + kChunk - 1) / kChunk));
        m_taken = 0;
        m_batchMode = true;
        const unsigned threads = std::min<size_t>(threadLimit(), m_chunks + 1);
        if (threads > 1)
            startWorkers(threads - 1);
    }
    std::unique_ptr<Batch> done = std::move(m_batch);
    m_item = 0;
    if ((done && done->last) || m_taken == m_chunks) {
        if (done)
            m_free.push_back(std::move(done));
        return false;
    }
    if (m_workers.empty()) {
        if (done)
            m_batch = std::move(done);
        else
            m_batch = std::make_unique<Batch>();
        produceInto(m_taken++, *m_batch, m_ownScratch);
        return true;
    }
    std::unique_lock guard(m_lock);
    if (done)
        m_free.push_back(std::move(done));
    std::unique_ptr<Batch>& slot = m_ready[m_taken % m_window];
    while (!slot && !m_lost) {
        // Rather than wait, the reader parses the next chunk no worker has taken, as a worker
        // would: with few CPUs it is one parser more.
        if (m_claimed < m_chunks && m_claimed < m_taken + m_window) {
            const size_t chunk = m_claimed++;
            assert(!m_free.empty() && "the batches made for the window are enough");
            std::unique_ptr<Batch> b = std::move(m_free.back());
            m_free.pop_back();
            guard.unlock();
            produceInto(chunk, *b, m_ownScratch);
            guard.lock();
            m_ready[chunk % m_window] = std::move(b);
            continue;
        }
        m_changed.wait(guard);
    }
    if (!slot) {
        m_eof = m_failed = true;
        std::rethrow_exception(m_lost);
    }
    m_batch = std::move(slot);
    ++m_taken;
    guard.unlock();
    m_changed.notify_all();
    return true;
}

void KvPointTextStream::startWorkers(unsigned count) {
    m_stop = false;
    m_claimed = m_taken;
    m_window = kAheadPerWorker * count + kAheadForReader;
    m_lost = nullptr;
    m_ready.clear();
    m_ready.resize(m_window);
    // Every batch that the reader and the workers can hold at once, made here: a worker never
    // needs to make one.
    m_free.reserve(m_window + 2);
    while (m_free.size() < m_window + 1)
        m_free.push_back(std::make_unique<Batch>());
    try {
        for (unsigned i = 0; i < count; ++i)
            m_workers.emplace_back([this] { work(); });
    } catch (...) {
        // No thread to be had: those started (or the reader alone) do the work.
    }
}

void KvPointTextStream::stopWorkers() {
    if (m_workers.empty())
        return;
    {
        std::lock_guard guard(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread& t : m_workers)
        t.join();
    m_workers.clear();
    m_stop = false;
}

// A worker takes the next chunk while it is no more than the window ahead of the reader, and
// leaves its batch in the chunk's slot.
void KvPointTextStream::work() {
    Scratch scratch;
    for (;;) {
        std::unique_ptr<Batch> b;
        size_t chunk;
        {
            std::unique_lock guard(m_lock);
            m_changed.wait(guard, [&] {
                return m_stop || m_claimed == m_chunks || m_claimed < m_taken + m_window;
            });
            if (m_stop || m_claimed == m_chunks)
                return;
            chunk = m_claimed++;
            if (!m_free.empty()) {
                b = std::move(m_free.back());
                m_free.pop_back();
            }
        }
        try {
            if (!b)
                b = std::make_unique<Batch>();
        } catch (...) {
            std::lock_guard guard(m_lock);
            m_lost = std::current_exception();
            m_changed.notify_all();
            return;
        }
        produceInto(chunk, *b, scratch);
        {
            std::lock_guard guard(m_lock);
            m_ready[chunk % m_window] = std::move(b);
        }
        m_changed.notify_all();
    }
}

// produceChunk, with an error it meets (out of memory) kept in the batch: the reader meets it
// after the lines before this chunk.
void KvPointTextStream::produceInto(size_t chunk, Batch& batch, Scratch& scratch) const {
    try {
        produceChunk(chunk, batch, scratch);
    } catch (...) {
        batch.lines.clear();
        batch.error = std::current_exception();
        batch.last = true;
    }
}

// Where a chunk's first line begins: after the first line end at or after its nominal start
// (a CR LF pair counts once and is never cut). Chunk 0 begins at the base.
uint64_t KvPointTextStream::chunkStart(size_t chunk) const {
    if (chunk == 0)
        return m_base;
    if (chunk >= m_chunks)
        return m_size;
    const uint64_t from = m_base + uint64_t(chunk) * kChunk - 1;
    // A few bytes find the end of a usual line; a long one is searched in large reads.
    char small[4096];
    std::vector<char> large;
    char* bytes = small;
    size_t room = sizeof small;
    // A line longer than the limit is cut anywhere: reading stops at its error before the cut.
    const uint64_t limit = std::min<uint64_t>(m_size, from + kMaxLineLength + 1);
    for (uint64_t at = from; at < limit;) {
        const size_t n = size_t(std::min<uint64_t>(room, m_size - at));
        const ssize_t got = ::pread(m_fd, bytes, n, off_t(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return m_size;
        const char* b = bytes;
        if (const char* hit = findLineEnd(b, b + got)) {
            uint64_t end = at + uint64_t(hit - b) + 1;
            if (*hit == '\r') {
                char next = 0;
                if (hit + 1 < b + got)
                    next = hit[1];
                else if (end < m_size && ::pread(m_fd, &next, 1, off_t(end)) != 1)
                    next = 0;
                if (next == '\n')
                    ++end;
            }
            return end;
        }
        at += uint64_t(got);
        if (large.empty()) {
            large.resize(kChunk);
            bytes = large.data();
            room = large.size();
        }
    }
    return limit;
}

// Reads a chunk's whole lines and parses them. The chunk that reaches the end of the file adds
// the record of the end: its last line when it has no line end, or an empty one.
void KvPointTextStream::produceChunk(size_t chunk, Batch& batch, Scratch& scratch) const {
    batch.lines.clear();
    batch.error = nullptr;
    batch.tooLong = false;
    batch.last = false;
    const uint64_t begin = chunkStart(chunk);
    const uint64_t end = std::max(begin, chunkStart(chunk + 1));
    const bool last = end >= m_size;
    scratch.bytes.resize(size_t(end - begin));
    size_t got = 0;
    while (got < scratch.bytes.size()) {
        const ssize_t n = ::pread(m_fd, scratch.bytes.data() + got, scratch.bytes.size() - got,
                                  off_t(begin + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    // A read error, or a file that has shrunk, ends the file where the read stopped.
    const bool atFileEnd = last || got < scratch.bytes.size();
    if (!scratch.parser)
        scratch.parser = std::make_unique<KvPointLineParser>(*m_rules);
    KvPointLineParser& parser = *scratch.parser;
    const char* p = scratch.bytes.data();
    const char* const stop = p + got;
    batch.lines.reserve(got / 24 + 16);
    // Without a CR in the chunk, a line ends at its LF alone. A chunk inside a long line is
    // empty, and its buffer may never have been allocated.
    const bool anyCr = got != 0 && std::memchr(p, '\r', got) != nullptr;
    while (p < stop) {
        if (!anyCr) {
            // The usual line is read to its LF in one pass; any other is cut and parsed below.
            KvParsedLine& line = batch.lines.emplace_back();
            if (const char* lineEnd = parser.parseToLf(p, stop, line)) {
                if (size_t(lineEnd - p) >= kMaxLineLength) {
                    batch.lines.pop_back();
                    batch.tooLong = true;
                    batch.last = true;
                    return;
                }
                if (lineEnd == stop) {
                    line.atEnd = atFileEnd; // the last line has no line end
                    p = stop;
                } else {
                    p = lineEnd + 1;
                }
                continue;
            }
            batch.lines.pop_back();
        }
        const char* lineEnd =
            anyCr ? findLineEnd(p, stop)
                  : static_cast<const char*>(std::memchr(p, '\n', size_t(stop - p)));
        const char* next = lineEnd ? lineEnd + 1 : stop;
        if (!lineEnd)
            lineEnd = stop;
        else if (*lineEnd == '\r' && next < stop && *next == '\n')
            ++next;
        if (size_t(lineEnd - p) >= kMaxLineLength) {
            batch.tooLong = true;
            batch.last = true;
            return;
        }
        batch.lines.emplace_back();
        KvParsedLine& line = batch.lines.back();
        if (next == stop && lineEnd == stop && atFileEnd)
            line.atEnd = true; // the last line has no line end
        parser.parse(p, lineEnd, line);
        p = next;
    }
    if (atFileEnd) {
        batch.last = true;
        if (batch.lines.empty() || !batch.lines.back().atEnd) {
            batch.lines.emplace_back();
            KvParsedLine& line = batch.lines.back();
            line.atEnd = true;
            line.kind = KvLineKind::kBlank;
            line.color = m_rules->defaultColor | 0xFF000000u;
        }
    }
}

} // namespace PointCloud2Orrery
