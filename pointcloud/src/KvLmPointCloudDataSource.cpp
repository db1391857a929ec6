// Opening a point file: the .pts count, the .xyz estimate and where the points begin.
#include "KvLmPointCloudDataSource.h"

#include "KvPointFileError.h"

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxSystemServices.h>

#include <algorithm>
#include <string_view>

namespace PointCloud2Orrery {

namespace {

bool isSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

bool KvLmPointCloudDataSource::isXyzPath(const KvString& path) {
    if (path.getLength() < 3)
        return false;
    KvString tail = path.right(3);
    tail.makeUpper();
    return tail == u"XYZ";
}

KvLmPointCloudDataSource::KvLmPointCloudDataSource(const KvString& path, const KvString& separator,
                                                   uint32_t skipCount,
                                                   const KvArray<int32_t>& xyzIndexes,
                                                   const KvArray<int32_t>& rgbIndexes,
                                                   uint32_t defaultColor, int32_t constructionValue)
    : m_path(path)
    , m_constructionValue(constructionValue)
    , m_readsXyz(isXyzPath(path))
    , m_separator(separator)
    , m_xyzIndexes(xyzIndexes)
    , m_rgbIndexes(rgbIndexes)
    , m_defaultColor(defaultColor & 0xFFFFFF) {
    if (!openPointFile(skipCount))
        throw KvError_CantOpenFile(path);
    m_stream->setRules(m_readsXyz ? KvPointLineRules::forXyz(m_separator, m_xyzIndexes,
                                                             m_rgbIndexes, m_defaultColor)
                                  : KvPointLineRules::forPts(m_defaultColor));
}

KvLmPointCloudDataSource::~KvLmPointCloudDataSource() = default;

bool KvLmPointCloudDataSource::openPointFile(uint32_t skipCount) {
    if (!kvrxSystemServices()->accessFile(m_path, KvFile::kFileRead))
        return false;
    std::shared_ptr<KvPointTextStream> stream(new KvPointTextStream());
    if (!stream->open(m_path))
        return false;
    m_stream = stream;
    const uint64_t size = stream->size();
    // Windows tools begin text with a byte-order mark.
    stream->skipByteOrderMark();
    std::string_view line;
    if (m_readsXyz) {
        for (uint32_t i = 0; i < skipCount && !stream->atEnd(); ++i)
            stream->readLine(line);
        const KvPointStart start{stream->tell(), stream->lineNumber()};
        uint64_t total = 0;
        uint32_t sampled = 0;
        bool anyLine = false;
        while (!stream->atEnd() && sampled < 40) {
            // The read that meets the end counts too, even when it yields nothing.
            anyLine = stream->readLine(line) || anyLine;
            total += line.size() + 1;
            ++sampled;
        }
        if (anyLine && sampled > 0) {
            const int32_t average = int32_t(total / sampled);
            m_pointCount = average > 0 ? size / uint64_t(average) : 0;
        } else {
            m_pointCount = 0; // nothing left after the skipped lines
        }
        m_reportedCount = m_pointCount;
        m_countIsNumber = true;
        m_dataStart = start;
        stream->clear();
        stream->seek(start.position, start.line);
        return true;
    }
    // .pts: the first token, white space, blank lines and comment lines before it skipped.
    int c = stream->peekByte();
    while (c >= 0 && (isSpace(c) || c == '#')) {
        if (c == '#')
            stream->readLine(line);
        else
            stream->skipByte();
        c = stream->peekByte();
    }
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        stream->skipByte();
        c = stream->peekByte();
    }
    const uint64_t tokenLine = stream->lineNumber() + 1;
    uint64_t count = 0;
    bool digits = false;
    while (c >= '0' && c <= '9') {
        const uint64_t d = uint64_t(c - '0');
        count = count > (UINT64_MAX - d) / 10 ? UINT64_MAX : count * 10 + d;
        digits = true;
        stream->skipByte();
        c = stream->peekByte();
    }
    if (digits && negative && count != 0)
        throw KvPointFileError(
            eInvalidInput, m_path,
            KvString::format(u"The point count of file \"%s\" is negative.", m_path));
    // A count that goes on past its digits ("3.5", "12abc") is no count to cut short.
    if (digits && c >= 0 && !isSpace(c))
        throw KvPointFileError(
            eInvalidInput, m_path,
            KvString::format(u"The point count of file \"%s\" at line %llu is not a whole number.",
                             m_path, (unsigned long long)tokenLine));
    m_countIsNumber = digits;
    if (!digits && c >= 0)
        m_badCountLine = tokenLine;
    m_pointCount = digits ? count : 0;
    if (c >= 0)
        stream->readLine(line); // the rest of the count line
    m_dataStart = KvPointStart{stream->tell(), stream->lineNumber()};
    // The count the toolkit reserves for never exceeds what the rest of the file can hold (a
    // point line takes at least 6 bytes), so a bogus count costs no memory; the iterators
    // still take the count as it stands and stop at the end of the file.
    m_reportedCount = std::min<uint64_t>(m_pointCount, (size - m_dataStart.position) / 6 + 1);
    stream->clear();
    stream->seek(m_dataStart.position, m_dataStart.line);
    return true;
}

KvPointTextStream::Tally KvLmPointCloudDataSource::tally() const {
    KvPointTextStream::Tally t = m_stream->tally();
    if (m_badCountLine) {
        ++t.refused;
        t.firstRefusedLine = m_badCountLine;
        t.firstRefusal = KvRefusal::kNotACount;
    }
    return t;
}

KvSourcePointIteratorPtr KvLmPointCloudDataSource::createPointIterator() {
    m_stream->resetTally();
    m_stream->clear();
    m_stream->seek(m_dataStart.position, m_dataStart.line);
    if (m_readsXyz)
        return KvSourcePointIteratorPtr(
            new KvLmSourcePointXyzIterator(m_stream, m_pointCount, m_dataStart, m_defaultColor));
    return KvSourcePointIteratorPtr(new KvLmSourcePointPtsIterator(
        m_stream, m_pointCount, m_countIsNumber, m_dataStart, m_defaultColor));
}

} // namespace PointCloud2Orrery
