// KvLmUIDatabaseInfo: the load statistics of one file.
#pragma once

#include <ViewerBrowsers/ViewerBrowsersExport.h>

#include <ViewerShellBase/KvViewerFormats.h>

#include <BK_Root/KvString.h>
#include <LM_Orrery/KvLmImportParams.h>

#include <cstdint>

/// Six timings (ms), the source kind, the file name and the vectorization time. Copied by value; an
/// import fills the timings as its profiling record.
class VIEWERBROWSERS_EXPORT KvLmUIDatabaseInfo : public KvLmFilerTimeProfiling {
public:
    KvLmUIDatabaseInfo();
    KvLmUIDatabaseInfo(const KvLmUIDatabaseInfo&) = default;
    KvLmUIDatabaseInfo& operator=(const KvLmUIDatabaseInfo&) = default;
    ~KvLmUIDatabaseInfo() override;

    int64_t getLoadingTime() const override { return m_times[0]; }
    int64_t getImportTime() const override { return m_times[1]; }
    int64_t getApiTime() const override { return m_times[2]; }
    int64_t getMhbCreationTime() const override { return m_times[3]; }
    int64_t getComposingTime() const override { return m_times[4]; }
    void setLoadingTime(int64_t ms) override { m_times[0] = ms; }
    void setImportTime(int64_t ms) override { m_times[1] = ms; }
    void setApiTime(int64_t ms) override { m_times[2] = ms; }
    void setMhbCreationTime(int64_t ms) override { m_times[3] = ms; }
    void setComposingTime(int64_t ms) override { m_times[4] = ms; }
    int64_t timing(int index) const { return index >= 0 && index < 6 ? m_times[index] : 0; }
    void setTiming(int index, int64_t ms) {
        if (index >= 0 && index < 6)
            m_times[index] = ms;
    }

    /// All timings zero, the path empty (the kind is kept).
    void reset();
    KvViewerLoadKind sourceKind() const { return m_sourceKind; }
    void setSourceKind(KvViewerLoadKind kind) { m_sourceKind = kind; }
    const KvString& fileName() const { return m_fileName; }
    void setFileName(const KvString& path) { m_fileName = path; }
    int64_t vectorizationTime() const { return m_vectorizationTime; }
    void setVectorizationTime(int64_t ms) { m_vectorizationTime = ms; }
    /// Loading, import, MHB creation, vectorization and composing times (the API time is part
    /// of the import).
    int64_t totalTime() const {
        return getLoadingTime() + getImportTime() + getMhbCreationTime() + m_vectorizationTime +
               getComposingTime();
    }

private:
    int64_t m_times[6] = {};
    KvViewerLoadKind m_sourceKind = KvViewerLoadKind::kNone;
    KvString m_fileName;
    int64_t m_vectorizationTime = 0;
};
