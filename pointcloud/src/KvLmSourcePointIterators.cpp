// .pts and .xyz point iterators.
#include "KvLmSourcePointIterators.h"

#include <BK_Root/KvError.h>

namespace PointCloud2Orrery {

namespace {

/// KvError_InvalidIndex with the file and line in its text.
class KvPointLineIndexError : public KvError_InvalidIndex {
public:
    KvPointLineIndexError(const KvString& path, uint64_t line, const char16_t* why) {
        setDescription(
            KvString::format(u"Line %u of file \"%s\": %s", (unsigned long long)line, path, why));
    }
};

} // namespace

// Keeps the low 24 bits of the colour; the readers add the opaque alpha byte when they store it.
// The stream isn't positioned here, since only rewindPoints() seeks.
KvLmSourcePointBaseIterator::KvLmSourcePointBaseIterator(std::shared_ptr<KvPointTextStream> stream,
                                                         uint64_t pointCount,
                                                         const KvPointStart& dataStart,
                                                         uint32_t defaultColor)
    : m_stream(std::move(stream))
    , m_pointCount(pointCount)
    , m_dataStart(dataStart)
    , m_defaultColor(defaultColor & 0xFFFFFF) {}

KvLmSourcePointBaseIterator::~KvLmSourcePointBaseIterator() = default;

void KvLmSourcePointBaseIterator::rewindPoints() {
    // The tally restarts with the points, because a second pass notes each point and refused line
    // again.
    m_stream->resetTally();
    m_stream->clear();
    m_stream->seek(m_dataStart.position, m_dataStart.line);
    m_linesRead = 0;
}

void KvLmSourcePointBaseIterator::throwInvalidIndex(const char16_t* why) const {
    throw KvPointLineIndexError(m_stream->path(), m_stream->lineNumber(), why);
}

KvLmSourcePointPtsIterator::KvLmSourcePointPtsIterator(std::shared_ptr<KvPointTextStream> stream,
                                                       uint64_t pointCount, bool countIsNumber,
                                                       const KvPointStart& dataStart,
                                                       uint32_t defaultColor)
    : KvLmSourcePointBaseIterator(std::move(stream), pointCount, dataStart, defaultColor)
    , m_countIsNumber(countIsNumber) {
    // With a first count of 0 this already reads lines from the stream, so the stream must stand
    // at the data start before construction.
    rewindBlocks();
}

void KvLmSourcePointPtsIterator::rewindPoints() {
    // The seek has to come first: rewindBlocks() may read on at once in search of a block that
    // isn't empty.
    KvLmSourcePointBaseIterator::rewindPoints();
    rewindBlocks();
}

// The first block: its count is on the line before the data start.
void KvLmSourcePointPtsIterator::rewindBlocks() {
    m_remaining = m_promised = m_pointCount;
    // The 0-based number of the first point line equals the 1-based number of the line before it:
    // a count on the file's first line gives 1 both ways.
    m_countLine = m_dataStart.line;
    m_exhausted = !m_countIsNumber;
    if (!m_exhausted && m_remaining == 0)
        findNextBlock();
}

void KvLmSourcePointPtsIterator::endOfFile() {
    m_exhausted = true;
    // A count of 10 with 3 left is noted as 10 promised, 7 found; refused lines are among the 7.
    if (m_remaining > 0)
        m_stream->noteShortCount(m_countLine, m_promised, m_promised - m_remaining);
}

void KvLmSourcePointPtsIterator::endAtLine(bool atEnd) {
    m_exhausted = true;
    // Taken before the loop, which moves the stream's line number on.
    const uint64_t line = m_stream->lineNumber();
    uint64_t unread = 1;
    while (!atEnd) {
        const KvParsedLine& next = m_stream->nextParsed();
        atEnd = next.atEnd;
        unread += next.kind != KvLineKind::kBlank;
    }
    m_stream->noteEnd(line, unread);
}

// After a complete block: blank lines are passed over; a line holding one whole number starts
// the next block, anything else (or the end of the file) ends the reading. The lines consumed
// here are never needed again, since the reading only restarts through a rewind.
void KvLmSourcePointPtsIterator::findNextBlock() {
    // Loops because a block may promise 0 points; its count line is then followed by another
    // search. On return either m_remaining is above 0 or the reading is exhausted.
    while (!m_exhausted && m_remaining == 0) {
        const KvParsedLine& line = m_stream->nextParsed();
        const bool atEnd = line.atEnd;
        if (line.kind != KvLineKind::kBlank && !line.isCount) {
            endAtLine(atEnd);
            break;
        }
        if (line.kind != KvLineKind::kBlank) {
            m_remaining = m_promised = line.count;
            m_countLine = m_stream->lineNumber();
        }
        if (atEnd)
            endOfFile();
    }
}

// False means only that this call gave no point (blank or refused line); isExhausted() tells
// whether the reading is over.
bool KvLmSourcePointPtsIterator::readNextPoint(KvSourcePoint& point) {
    if (m_exhausted)
        return false;
    const KvParsedLine& line = m_stream->nextParsed();
    // A blank line changes neither m_linesRead nor m_remaining.
    if (line.kind == KvLineKind::kBlank) {
        if (line.atEnd)
            endOfFile();
        point.color = m_defaultColor | 0xFF000000u;
        return false;
    }
    const bool atEnd = line.atEnd;
    ++m_linesRead;
    // The parser zeroes x and y of a refused line, so copying them would overwrite the caller's
    // values.
    if (line.kind != KvLineKind::kRefused) {
        point.x = line.x;
        if (line.fields >= 2)
            point.y = line.y;
    }
    // This also catches a count line that comes too early: with points still due, a lone "500" is
    // a short point, not a new block.
    if (line.kind == KvLineKind::kShort) {
        m_exhausted = true;
        throwInvalidIndex(u"a point needs at least three fields.");
    }
    // A refused line uses up its place in the block, as a point would.
    const bool isPoint = line.kind == KvLineKind::kPoint;
    if (isPoint) {
        point.z = line.z;
        if (line.fields >= 4)
            point.intensity = line.intensity;
        point.color = line.color;
        m_stream->notePoint();
        if (line.notes)
            m_stream->noteLine(m_stream->lineNumber(), line.notes);
    } else {
        m_stream->noteRefused(m_stream->lineNumber(), line.refusal);
    }
    // Can't wrap below 0, since a reading that isn't exhausted has m_remaining above 0. The notes
    // above must precede findNextBlock(), which advances the line number.
    --m_remaining;
    if (atEnd)
        endOfFile();
    else if (m_remaining == 0)
        findNextBlock();
    return isPoint;
}

KvLmSourcePointXyzIterator::KvLmSourcePointXyzIterator(std::shared_ptr<KvPointTextStream> stream,
                                                       uint64_t pointCount,
                                                       const KvPointStart& dataStart,
                                                       uint32_t defaultColor)
    : KvLmSourcePointBaseIterator(std::move(stream), pointCount, dataStart, defaultColor) {}

void KvLmSourcePointXyzIterator::rewindPoints() {
    KvLmSourcePointBaseIterator::rewindPoints();
    m_exhausted = false;
}

bool KvLmSourcePointXyzIterator::readNextPoint(KvSourcePoint& point) {
    if (m_exhausted)
        return false;
    const KvParsedLine& line = m_stream->nextParsed();
    // Unlike .pts, blank lines count here too.
    ++m_linesRead;
    // Set before the line is judged, so the last line can still return a point while isExhausted()
    // is already true.
    if (line.atEnd)
        m_exhausted = true;
    switch (line.kind) {
    case KvLineKind::kBlank:
        point.color = m_defaultColor | 0xFF000000u;
        return false;
    case KvLineKind::kPoint:
        point.x = line.x, point.y = line.y, point.z = line.z;
        point.color = line.color;
        m_stream->notePoint();
        if (line.notes)
            m_stream->noteLine(m_stream->lineNumber(), line.notes);
        return true;
    case KvLineKind::kBadIndex:
        // The index comes from the rules, not from the line, so reading on would meet it again.
        m_exhausted = true;
        throwInvalidIndex(u"a column index is negative.");
    default:
        // A line with fewer than three fields lands here and is skipped, where .pts throws.
        m_stream->noteRefused(m_stream->lineNumber(), line.refusal);
        return false;
    }
}

} // namespace PointCloud2Orrery
