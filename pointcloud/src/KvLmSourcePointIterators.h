// The point iterators of point files: .pts and .xyz rules over a shared text stream.
#pragma once

#include "KvModuleAllocation.h"
#include "KvPointTextStream.h"

#include <LM_Orrery/KvLmPointCloudSource.h>

#include <cstdint>
#include <memory>

namespace PointCloud2Orrery {

/// What iterators share: the stream, where the points begin and the file's point count.
struct KvPointStart {
    uint64_t position = 0;
    /// 0-based line number of the first point line.
    uint64_t line = 0;
};

/// The common part of both iterators.
class KvLmSourcePointBaseIterator : public KvSourcePointIterator {
public:
    KV_PC_MODULE_ALLOCATION

    KvLmSourcePointBaseIterator(std::shared_ptr<KvPointTextStream> stream, uint64_t pointCount,
                                const KvPointStart& dataStart, uint32_t defaultColor);
    ~KvLmSourcePointBaseIterator() override;
    /// Back to the first point line (for every iterator of the stream).
    void rewindPoints() override;
    uint64_t linesRead() const { return m_linesRead; }

protected:
    /// Throws KvError_InvalidIndex naming the line just read.
    [[noreturn]] void throwInvalidIndex(const char16_t* why) const;

    std::shared_ptr<KvPointTextStream> m_stream;
    uint64_t m_pointCount;
    KvPointStart m_dataStart;
    uint64_t m_linesRead = 0;
    uint32_t m_defaultColor;
};

/// .pts: blocks of points, each after a line with its count. Blank lines use up no count; the
/// end of the file or a read error ends the reading; after a complete block a line holding one
/// whole number starts the next block, any other line ends the reading. The stream's tally
/// notes a count the file ends short of, and the line that ended the reading with the lines
/// after it.
class KvLmSourcePointPtsIterator : public KvLmSourcePointBaseIterator {
public:
    /// `countIsNumber`: the file's first token was a number (otherwise there are no points).
    KvLmSourcePointPtsIterator(std::shared_ptr<KvPointTextStream> stream, uint64_t pointCount,
                               bool countIsNumber, const KvPointStart& dataStart,
                               uint32_t defaultColor);
    void rewindPoints() override;
    bool isExhausted() const override { return m_exhausted; }
    /// Throws KvError_InvalidIndex for a point line of one or two fields.
    bool readNextPoint(KvSourcePoint& point) override;

private:
    void rewindBlocks();
    void findNextBlock();
    /// The end of the file met: a count not used up is noted.
    void endOfFile();
    /// A line that holds something where a count was due ends the reading: it and the lines
    /// that hold something after it are counted as unread (they are read, never kept).
    /// `atEnd`: that line is the file's last.
    void endAtLine(bool atEnd);

    bool m_countIsNumber;
    uint64_t m_remaining = 0;
    uint64_t m_countLine = 0; // 1-based line of the current block's count
    uint64_t m_promised = 0;  // its count
    bool m_exhausted = false;
};

/// .xyz: one point per line until the end of the file (or a read error).
class KvLmSourcePointXyzIterator : public KvLmSourcePointBaseIterator {
public:
    KvLmSourcePointXyzIterator(std::shared_ptr<KvPointTextStream> stream, uint64_t pointCount,
                               const KvPointStart& dataStart, uint32_t defaultColor);
    void rewindPoints() override;
    bool isExhausted() const override { return m_exhausted; }
    /// Throws KvError_InvalidIndex for a negative column index.
    bool readNextPoint(KvSourcePoint& point) override;

private:
    bool m_exhausted = false;
};

} // namespace PointCloud2Orrery
