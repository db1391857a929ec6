// KvLmDbHostAppServices: what a drawing database asks of its host application.
#pragma once

#include <LM_DbCore/LM_DbCoreExport.h>

#include <LM_DbCore/KvLmDbDatabase.h>

#include <BK_Root/KvRxSystemServices.h>
#include <BK_Root/KvStreamBuf.h>

#include <cstdint>

class KvError;

/// Services of the host application: the multi-threading mode, reading drawings, warnings,
/// the modeler-geometry request and progress. Not a runtime object: it is mixed into the
/// host's own services object, which owns it.
class LM_DBCORE_EXPORT KvLmDbHostAppServices {
public:
    /// Result of a request whose service is missing.
    static constexpr int32_t kServiceMissing = 10;

    virtual ~KvLmDbHostAppServices();

    virtual uint16_t getMtMode() const { return m_mtMode; }
    virtual void setMtMode(uint16_t mode) { m_mtMode = mode; }

    /// Reads a drawing stream (the objects' records, each after its 32-bit length) into a new
    /// database; KvError naming the file on damage.
    virtual KvLmDbDatabasePtr readFile(KvStreamBuf* stream, bool allowCp = false,
                                       bool partial = false, const KvString& password = KvString());
    /// Opens the file through kvLmSystemServices (read, open existing) and reads it as above.
    virtual KvLmDbDatabasePtr readFile(const KvString& fileName, bool allowCp = false,
                                       bool partial = false,
                                       uint32_t shareMode = KvFile::kShareDenyWrite,
                                       const KvString& password = KvString());

    /// A warning text; the base drops it.
    virtual void warning(const KvString& group, const KvString& message);
    virtual void warning(const KvString& group, const KvError& error);
    virtual void warning(const KvError& error);
    virtual void warning(int32_t code, const KvLmDbObjectId& object);

    /// Sets up modeler geometry for an object; the base has no modeler (kServiceMissing).
    virtual int32_t requestModelerGeometry(KvRxObject* object, int32_t kind);

    // Progress meter notifications.
    virtual void progressStart(const KvString& displayString) { (void)displayString; }
    virtual void progressStop() {}
    virtual void progressMeter() {}
    virtual void progressSetLimit(int32_t max) { (void)max; }

private:
    uint16_t m_mtMode = 0;
};

/// The system services drawing databases use (the platform's installed ones).
LM_DBCORE_EXPORT KvRxSystemServices* kvLmSystemServices();

/// Writes a drawing as a drawing stream (see readFile).
LM_DBCORE_EXPORT void kvLmDbWriteDrawing(const KvLmDbDrawing& drawing, KvStreamBuf* stream);
