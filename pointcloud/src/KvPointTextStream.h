// The text input stream of a point file: buffered reads, lines ending at LF, CR LF or a lone CR,
// and parsed lines made in parallel chunks.
#pragma once

#include "KvModuleAllocation.h"
#include "KvPointLineParser.h"

#include <BK_Root/KvString.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace PointCloud2Orrery {

/// A point file open for reading. Line mode (readLine, peekByte) serves the header and the
/// count estimate; batch mode (nextParsed) hands out parsed lines, parsing ahead of the reader
/// in chunks split at line ends. The end and error states are those of a line reader: the end
/// is met by the read that reaches the end of the file.
class KvPointTextStream {
public:
    KV_PC_MODULE_ALLOCATION

    /// Lines longer than this are refused with an error.
    static constexpr size_t kMaxLineLength = size_t(64) << 20;

    KvPointTextStream();
    ~KvPointTextStream();
    KvPointTextStream(const KvPointTextStream&) = delete;
    KvPointTextStream& operator=(const KvPointTextStream&) = delete;

    /// Opens a regular file for reading; false when it cannot be opened.
    bool open(const KvString& path);
    const KvString& path() const { return m_path; }
    /// Length of the file in bytes.
    uint64_t size() const { return m_size; }

    /// Reads one line without its line end. False when the read met the end with nothing read
    /// (the end state is then set); a last line without a line end is read and sets the end
    /// state too. Throws KvError for a line longer than kMaxLineLength. The view lives until the
    /// next read.
    bool readLine(std::string_view& line);
    /// Passes over a UTF-8 byte-order mark at the read position, when there is one (line mode).
    void skipByteOrderMark();
    /// The next byte, or -1 at the end of the file (line mode).
    int peekByte();
    /// Skips one byte (line mode).
    void skipByte();
    /// Position of the next byte to read (line mode).
    uint64_t tell() const { return m_bufOffset + m_pos; }
    /// 0-based number of the line the next read starts (line mode and batch mode).
    uint64_t lineNumber() const { return m_lineNo; }
    /// Moves to a position whose line number is known; clears the end and error states and
    /// drops what was read ahead.
    void seek(uint64_t position, uint64_t lineNumber);
    /// Clears the end and error states.
    void clear();
    bool atEnd() const { return m_eof; }
    bool failed() const { return m_failed; }

    /// Sets the rules of nextParsed.
    void setRules(const KvPointLineRules& rules);
    /// The next line, parsed. The record lives until the next call; its atEnd is set when the
    /// read met the end of the file or failed, and the end state is then set.
    const KvParsedLine& nextParsed() {
        if (m_batch && m_item < m_batch->lines.size()) {
            const KvParsedLine& line = m_batch->lines[m_item++];
            ++m_lineNo;
            if (line.atEnd)
                m_eof = true;
            return line;
        }
        return nextParsedFromNextBatch();
    }

    /// What the point reads since the last resetTally found: points; lines that gave none (how
    /// many, and the first of them, 1-based, with why); a .pts count the file ends short of
    /// (its line, what it promised and how many lines it got); and the line where a .pts count
    /// was due that ended the reading, with the lines left unread from there on.
    struct Tally {
        uint64_t points = 0;
        uint64_t refused = 0;
        uint64_t firstRefusedLine = 0;
        KvRefusal firstRefusal = KvRefusal::kNone;
        uint64_t shortCountLine = 0; // 0: none
        uint64_t shortCountPromised = 0;
        uint64_t shortCountFound = 0;
        uint64_t endLine = 0; // the line that ended the reading (0: the end of the file did)
        uint64_t unread = 0;  // it and the lines that hold something after it
        /// Points whose line held something not kept as written, by KvLineNote bit: how many
        /// and the first line (1-based).
        uint64_t noted[kLineNoteKinds] = {};
        uint64_t firstNotedLine[kLineNoteKinds] = {};
    };
    const Tally& tally() const { return m_tally; }
    void resetTally() { m_tally = Tally(); }
    void notePoint() { ++m_tally.points; }
    void noteRefused(uint64_t line, KvRefusal why) {
        if (m_tally.refused++ == 0)
            m_tally.firstRefusedLine = line, m_tally.firstRefusal = why;
    }
    void noteLine(uint64_t line, uint8_t notes) {
        for (int k = 0; k < kLineNoteKinds; ++k)
            if (notes & (1u << k) && m_tally.noted[k]++ == 0)
                m_tally.firstNotedLine[k] = line;
    }
    void noteShortCount(uint64_t line, uint64_t promised, uint64_t found) {
        m_tally.shortCountLine = line;
        m_tally.shortCountPromised = promised;
        m_tally.shortCountFound = found;
    }
    void noteEnd(uint64_t line, uint64_t unread) {
        m_tally.endLine = line;
        m_tally.unread = unread;
    }

    /// Upper bound of threads for every stream, the reader's own among them (0: the CPUs the
    /// process may run on, at most 8); 1 parses on the reader's thread only.
    static void setMaxThreads(unsigned count);

private:
    /// The parsed lines of one chunk, in file order; a line too long or an error met while
    /// reading it comes after them. The chunk that ends the file ends with the end record.
    struct Batch {
        std::vector<KvParsedLine> lines;
        std::exception_ptr error;
        bool tooLong = false; // the line after `lines` is longer than kMaxLineLength
        bool last = false;
    };
    /// What a thread reuses from chunk to chunk.
    struct Scratch {
        std::vector<char> bytes;
        std::unique_ptr<KvPointLineParser> parser;
    };
    bool fill();
    const KvParsedLine& nextParsedFromNextBatch();
    uint64_t chunkStart(size_t chunk) const;
    void produceChunk(size_t chunk, Batch& out, Scratch& scratch) const;
    void produceInto(size_t chunk, Batch& out, Scratch& scratch) const;
    bool nextBatch();
    void startWorkers(unsigned count);
    void stopWorkers();
    void work();

    int m_fd = -1;
    KvString m_path;
    uint64_t m_size = 0;
    std::vector<char> m_buf;
    size_t m_pos = 0;
    size_t m_len = 0;
    uint64_t m_bufOffset = 0;
    uint64_t m_lineNo = 0;
    bool m_fileEnd = false;
    bool m_afterCr = false; // the last skipped byte was a CR
    bool m_eof = false;
    bool m_failed = false;
    Tally m_tally;

    std::unique_ptr<KvPointLineRules> m_rules;

    // Batch mode: the bytes from m_base on, cut into chunks at line ends, parsed in order by
    // the reader's thread or ahead of it by workers that each take the next chunk.
    bool m_batchMode = false;
    uint64_t m_base = 0;
    size_t m_chunks = 0;
    size_t m_taken = 0; // chunks handed to the reader
    std::unique_ptr<Batch> m_batch;
    size_t m_item = 0;
    KvParsedLine m_endRecord;
    Scratch m_ownScratch;

    std::vector<std::thread> m_workers;
    std::mutex m_lock;
    std::condition_variable m_changed;
    size_t m_claimed = 0;                        // chunks given to workers
    std::vector<std::unique_ptr<Batch>> m_ready; // by chunk, m_window of them ahead
    std::vector<std::unique_ptr<Batch>> m_free;
    size_t m_window = 0;
    bool m_stop = false;
    std::exception_ptr m_lost; // a worker could not make a batch
};

} // namespace PointCloud2Orrery
