// The point-cloud data source that the filer hands to the toolkit's point-cloud appends.
#pragma once

#include "KvLmSourcePointIterators.h"
#include "KvModuleAllocation.h"
#include "KvPointTextStream.h"

#include <LM_Orrery/KvLmPointCloudSource.h>

#include <BK_Root/KvArray.h>
#include <BK_Root/KvString.h>

#include <cstdint>
#include <memory>

namespace PointCloud2Orrery {

/// Opens a point file, counts (.pts) or estimates (.xyz) its points and makes iterators over
/// it. Files whose path ends in "xyz" (any case) follow the .xyz rules, all others the .pts
/// rules.
class KvLmPointCloudDataSource : public KvPointCloudDataSource {
public:
    KV_PC_MODULE_ALLOCATION

    /// Opens the file. Throws KvError_CantOpenFile with the path when it cannot be read, and
    /// KvError for a .pts file whose count is negative.
    KvLmPointCloudDataSource(const KvString& path, const KvString& separator, uint32_t skipCount,
                             const KvArray<int32_t>& xyzIndexes, const KvArray<int32_t>& rgbIndexes,
                             uint32_t defaultColor, int32_t constructionValue);
    ~KvLmPointCloudDataSource() override;

    /// .pts: the file's count, at most what the rest of the file can hold; .xyz: the estimate.
    uint64_t pointCount() const override { return m_reportedCount; }
    int32_t constructionValue() const override { return m_constructionValue; }
    /// A new iterator at the first point; every iterator of this source reads one stream.
    KvSourcePointIteratorPtr createPointIterator() override;

    bool readsXyz() const { return m_readsXyz; }
    /// What the reads through the iterators found since the last one was made or rewound; a
    /// .pts file whose first token is no point count has that line refused.
    KvPointTextStream::Tally tally() const;
    const KvString& path() const { return m_path; }
    uint64_t dataStart() const { return m_dataStart.position; }

    /// True when the path's last three characters, upper-cased, are "XYZ".
    static bool isXyzPath(const KvString& path);

private:
    bool openPointFile(uint32_t skipCount);

    KvString m_path;
    std::shared_ptr<KvPointTextStream> m_stream;
    uint64_t m_pointCount = 0;
    uint64_t m_reportedCount = 0;
    bool m_countIsNumber = false;
    /// 1-based line of a first token that is no point count (0: none).
    uint64_t m_badCountLine = 0;
    KvPointStart m_dataStart;
    int32_t m_constructionValue;
    bool m_readsXyz;
    KvString m_separator;
    KvArray<int32_t> m_xyzIndexes;
    KvArray<int32_t> m_rgbIndexes;
    uint32_t m_defaultColor;
};

} // namespace PointCloud2Orrery
