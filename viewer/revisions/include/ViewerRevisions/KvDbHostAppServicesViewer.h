// KvDbHostAppServicesViewer: the viewer's host services for drawing databases and the
// revision storage.
#pragma once

#include <ViewerRevisions/ViewerRevisionsExport.h>

#include <ViewerShellBase/RxSystemServicesImpl.h>

#include <LM_DbCore/KvLmDbHostAppServices.h>

#include <mutex>

/// An object whose reference counting is off: it lives inside its owner.
template <class T>
class KvStaticRxObject : public T {
public:
    using T::T;
    void addRef() override {}
    void release() override {}
    int32_t numRefs() const override { return 1; }
};

/// System services (the viewer's file buffers), drawing host services and a progress meter in
/// one object.
class VIEWERREVISIONS_EXPORT KvDbHostAppServicesViewer : public RxSystemServicesImpl,
                                                         public KvLmDbHostAppServices {
public:
    KvDbHostAppServicesViewer();
    ~KvDbHostAppServicesViewer() override;

    /// Opens the file for reading (given share mode, open existing) and reads the stream.
    KvLmDbDatabasePtr readFile(const KvString& fileName, bool allowCp = false, bool partial = false,
                               uint32_t shareMode = KvFile::kShareDenyWrite,
                               const KvString& password = KvString()) override;
    using KvLmDbHostAppServices::readFile;

    void warning(const KvString& group, const KvError& error) override;
    void warning(const KvError& error) override;
    void warning(int32_t code, const KvLmDbObjectId& object) override;
    using KvLmDbHostAppServices::warning;

    // Progress notifications are ignored.
    void progressStart(const KvString&) override {}
    void progressStop() override {}
    void progressMeter() override {}
    void progressSetLimit(int32_t) override {}

private:
    std::mutex m_section;
};
