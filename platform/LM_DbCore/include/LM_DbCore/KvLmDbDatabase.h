// KvLmDbDatabase: a drawing-style database, its objects by handle.
#pragma once

#include <LM_DbCore/LM_DbCoreExport.h>

#include <LM_DbCore/KvLmDbDrawing.h>
#include <LM_DbCore/KvLmDbObject.h>

#include <functional>
#include <map>
#include <vector>

class KvLmDbHostAppServices;

/// Holds the objects of one drawing. What it shows can be replaced in place (showDrawing): the
/// database object stays the same, so whoever holds it sees the new content.
class LM_DBCORE_EXPORT KvLmDbDatabase : public KvLmDbObject {
    KV_RX_DECLARE_MEMBERS(KvLmDbDatabase)
public:
    /// An empty database (no layouts) with one reference.
    static KvSmartPtr<KvLmDbDatabase> createObject(KvLmDbHostAppServices* services = nullptr);
    ~KvLmDbDatabase() override;

    /// Replaces the whole content by the drawing's objects (validated first; on KvError the
    /// content stays as it was).
    void showDrawing(const KvLmDbDrawing& drawing);
    /// The content as a drawing, objects in handle order.
    KvLmDbDrawing drawing() const;
    /// Removes the drawable objects under `removed` and adds or replaces `upserts` in place;
    /// objects not named keep their object. Changes that touch layouts or viewports, or that
    /// would leave the drawing invalid, are applied as a whole new drawing (KvError as
    /// showDrawing, the content then stays as it was).
    void applyChanges(const std::vector<KvDbHandle>& removed,
                      const std::vector<KvLmDbObjectData>& upserts);
    /// Calls `fn` for every drawable object (viewports included), in handle order.
    void forEachEntity(const std::function<void(const KvLmDbEntity&)>& fn) const;

    /// The serial number of the content: every showDrawing and applyChanges raises it.
    uint64_t contentSerial() const { return m_serial; }
    /// The handles of the drawable objects added, replaced or removed since the content had
    /// the serial `since`, each once, ascending. False when the content was replaced whole
    /// since then (or the record of changes no longer reaches back): compare everything.
    bool changedSince(uint64_t since, std::vector<KvDbHandle>& handles) const;

    /// The id of an object by handle; null when there is none (`create` and the reserved
    /// argument are accepted for the usual signature and ignored).
    KvLmDbObjectId getKvLmDbObjectId(KvDbHandle handle, bool create = false, int reserved = 0);
    /// The layout dictionary; `createIfNotFound` is accepted and always answered with the one
    /// dictionary.
    KvLmDbObjectId getLayoutDictionaryId(bool createIfNotFound = true);
    KvLmDbObjectId getModelSpaceId();
    /// The block of the current layout: the model space.
    KvLmDbObjectId getActiveLayoutBTRId();
    /// The object under the handle, or null.
    KvLmDbObjectPtr objectAt(KvDbHandle handle) const;
    int64_t numObjects() const { return int64_t(m_objects.size()); }

    KvLmDbHostAppServices* appServices() const { return m_services; }

    /// What a revision module keeps with a checked-out database; null otherwise.
    const KvRxObjectPtr& revisionExtension() const { return m_revision; }
    void setRevisionExtension(KvRxObjectPtr extension) { m_revision = std::move(extension); }

protected:
    explicit KvLmDbDatabase(KvLmDbHostAppServices* services);

private:
    KvLmDbHostAppServices* m_services;
    std::map<uint64_t, KvLmDbObjectPtr> m_objects;
    KvLmDbObjectId m_dictionary;
    KvLmDbObjectId m_modelSpace;
    KvRxObjectPtr m_revision;
    uint64_t m_serial = 0;
    // The serial of the last whole replacement, and the handles changed in place after it
    // with the serial of their change (ascending).
    uint64_t m_wholeSerial = 0;
    std::vector<std::pair<uint64_t, uint64_t>> m_journal;
};
using KvLmDbDatabasePtr = KvSmartPtr<KvLmDbDatabase>;
