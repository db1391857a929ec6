// The objects of a drawing-style database: ids, the base object, the layout dictionary,
// layouts, block table records and the drawable objects.
#pragma once

#include <LM_DbCore/LM_DbCoreExport.h>

#include <LM_DbCore/KvLmDbDrawing.h>

#include <BK_DbRoot/KvDbHandle.h>
#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvSmartPtr.h>
#include <BK_Root/KvString.h>

#include <memory>
#include <utility>
#include <vector>

class KvLmDbDatabase;
class KvLmDbObject;

namespace KvLmDb {
enum OpenMode { kForRead = 0, kForWrite = 1, kForNotify = 2 };
}

/// Names an object of a database by handle; null when it names nothing.
class LM_DBCORE_EXPORT KvLmDbObjectId {
public:
    KvLmDbObjectId() = default;
    KvLmDbObjectId(KvLmDbDatabase* database, KvDbHandle handle)
        : m_database(database)
        , m_handle(handle) {}

    bool isNull() const { return !m_database || m_handle.isNull(); }
    KvDbHandle getHandle() const { return m_handle; }
    KvLmDbDatabase* database() const { return m_database; }
    /// The object, or null when the database has none under the handle.
    KvSmartPtr<KvLmDbObject> openObject(KvLmDb::OpenMode mode = KvLmDb::kForRead,
                                        bool openErased = false) const;
    /// The object; KvError 3 (null object id) when there is none.
    KvSmartPtr<KvLmDbObject> safeOpenObject(KvLmDb::OpenMode mode = KvLmDb::kForRead) const;

    friend bool operator==(const KvLmDbObjectId& a, const KvLmDbObjectId& b) {
        return a.m_database == b.m_database && a.m_handle == b.m_handle;
    }

private:
    KvLmDbDatabase* m_database = nullptr;
    KvDbHandle m_handle;
};

/// The base of every database object: its handle and owning database.
class LM_DBCORE_EXPORT KvLmDbObject : public KvRxObject {
    KV_RX_DECLARE_MEMBERS(KvLmDbObject)
public:
    ~KvLmDbObject() override;
    KvLmDbObjectId objectId() const { return KvLmDbObjectId(m_database, m_handle); }
    KvDbHandle handle() const { return m_handle; }
    KvLmDbDatabase* database() const { return m_database; }
    /// Undo recording is on until disabled; the database keeps no undo history either way.
    void disableUndoRecording(bool disable) { m_undoDisabled = disable; }
    bool isUndoRecordingDisabled() const { return m_undoDisabled; }

protected:
    KvLmDbObject(KvLmDbDatabase* database, KvDbHandle handle)
        : m_database(database)
        , m_handle(handle) {}

private:
    KvLmDbDatabase* m_database;
    KvDbHandle m_handle;
    bool m_undoDisabled = false;
};
using KvLmDbObjectPtr = KvSmartPtr<KvLmDbObject>;

class LM_DBCORE_EXPORT KvLmDbDictionaryIterator {
public:
    explicit KvLmDbDictionaryIterator(std::vector<std::pair<KvString, KvLmDbObjectId>> entries)
        : m_entries(std::move(entries)) {}
    bool done() const { return m_index >= m_entries.size(); }
    void next() { ++m_index; }
    const KvString& name() const { return m_entries[m_index].first; }
    KvLmDbObjectId objectId() const { return m_entries[m_index].second; }

private:
    std::vector<std::pair<KvString, KvLmDbObjectId>> m_entries;
    size_t m_index = 0;
};

/// A dictionary of named object ids (the layout dictionary), ordered by name.
class LM_DBCORE_EXPORT KvLmDbDictionary : public KvLmDbObject {
    KV_RX_DECLARE_MEMBERS(KvLmDbDictionary)
public:
    int32_t numEntries() const { return int32_t(m_entries.size()); }
    std::unique_ptr<KvLmDbDictionaryIterator> newIterator() const {
        return std::make_unique<KvLmDbDictionaryIterator>(m_entries);
    }
    /// Test and writer aid: the entries as they are.
    std::vector<std::pair<KvString, KvLmDbObjectId>>& entries() { return m_entries; }

protected:
    using KvLmDbObject::KvLmDbObject;

private:
    std::vector<std::pair<KvString, KvLmDbObjectId>> m_entries;
};

class LM_DBCORE_EXPORT KvLmDbLayout : public KvLmDbObject {
    KV_RX_DECLARE_MEMBERS(KvLmDbLayout)
public:
    KvString getLayoutName() const { return KvString(m_name); }
    int32_t getTabOrder() const { return m_tabOrder; }
    bool modelType() const { return m_model; }
    KvLmDbObjectId getBlockTableRecordId() const { return m_block; }
    /// The viewports of a paper layout, in handle order.
    const std::vector<KvLmDbObjectId>& viewportIds() const { return m_viewports; }

protected:
    KvLmDbLayout(KvLmDbDatabase* db, const KvLmDbObjectData& data)
        : KvLmDbObject(db, data.handle)
        , m_name(data.name)
        , m_tabOrder(data.tabOrder)
        , m_model(data.model) {}

private:
    friend class KvLmDbDatabase;
    std::u16string m_name;
    int32_t m_tabOrder;
    bool m_model;
    KvLmDbObjectId m_block;
    std::vector<KvLmDbObjectId> m_viewports;
};

/// The block of one layout (model space or a paper space): its drawable objects.
class LM_DBCORE_EXPORT KvLmDbBlockTableRecord : public KvLmDbObject {
    KV_RX_DECLARE_MEMBERS(KvLmDbBlockTableRecord)
public:
    KvLmDbObjectId getLayoutId() const { return m_layout; }
    bool isLayout() const { return !m_layout.isNull(); }
    /// The block's drawable objects (viewports excluded), in handle order.
    const std::vector<KvLmDbObjectId>& entityIds() const { return m_entities; }

protected:
    using KvLmDbObject::KvLmDbObject;

private:
    friend class KvLmDbDatabase;
    KvLmDbObjectId m_layout;
    std::vector<KvLmDbObjectId> m_entities;
};

/// A drawable object with its layer and colour; the data is the object's stored form.
class LM_DBCORE_EXPORT KvLmDbEntity : public KvLmDbObject {
    KV_RX_DECLARE_MEMBERS(KvLmDbEntity)
public:
    const KvLmDbObjectData& data() const { return m_data; }
    KvString layer() const { return KvString(m_data.layer); }
    KvLmDbObjectId ownerId() const { return m_owner; }

protected:
    KvLmDbEntity(KvLmDbDatabase* db, const KvLmDbObjectData& data)
        : KvLmDbObject(db, data.handle)
        , m_data(data) {}

private:
    friend class KvLmDbDatabase;
    KvLmDbObjectData m_data;
    KvLmDbObjectId m_owner;
};

#define KV_LM_DB_ENTITY_CLASS(Name)                                                                \
    class LM_DBCORE_EXPORT Name : public KvLmDbEntity {                                            \
        KV_RX_DECLARE_MEMBERS(Name)                                                                \
    protected:                                                                                     \
        using KvLmDbEntity::KvLmDbEntity;                                                          \
    };

KV_LM_DB_ENTITY_CLASS(KvLmDbLine)
KV_LM_DB_ENTITY_CLASS(KvLmDbPolyline)
KV_LM_DB_ENTITY_CLASS(KvLmDbCircle)
KV_LM_DB_ENTITY_CLASS(KvLmDbArc)
KV_LM_DB_ENTITY_CLASS(KvLmDbText)
KV_LM_DB_ENTITY_CLASS(KvLmDbFaceMesh)
KV_LM_DB_ENTITY_CLASS(KvLmDbViewport)
#undef KV_LM_DB_ENTITY_CLASS
