/*
 * Defines the runtime class members of the database object classes and resolves object ids by
 * looking up their handle in the database they refer to. A null id gives a null pointer from
 * openObject, while safeOpenObject builds on that call and turns a null result into an exception.
 */
#include <LM_DbCore/KvLmDbObject.h>

#include <LM_DbCore/KvLmDbDatabase.h>

#include <BK_Root/KvError.h>

KV_RX_DEFINE_MEMBERS(KvLmDbObject, KvRxObject, u"KvLmDbObject")
KV_RX_DEFINE_MEMBERS(KvLmDbDictionary, KvLmDbObject, u"KvLmDbDictionary")
KV_RX_DEFINE_MEMBERS(KvLmDbLayout, KvLmDbObject, u"KvLmDbLayout")
KV_RX_DEFINE_MEMBERS(KvLmDbBlockTableRecord, KvLmDbObject, u"KvLmDbBlockTableRecord")
KV_RX_DEFINE_MEMBERS(KvLmDbEntity, KvLmDbObject, u"KvLmDbEntity")
KV_RX_DEFINE_MEMBERS(KvLmDbLine, KvLmDbEntity, u"KvLmDbLine")
KV_RX_DEFINE_MEMBERS(KvLmDbPolyline, KvLmDbEntity, u"KvLmDbPolyline")
KV_RX_DEFINE_MEMBERS(KvLmDbCircle, KvLmDbEntity, u"KvLmDbCircle")
KV_RX_DEFINE_MEMBERS(KvLmDbArc, KvLmDbEntity, u"KvLmDbArc")
KV_RX_DEFINE_MEMBERS(KvLmDbText, KvLmDbEntity, u"KvLmDbText")
KV_RX_DEFINE_MEMBERS(KvLmDbFaceMesh, KvLmDbEntity, u"KvLmDbFaceMesh")
KV_RX_DEFINE_MEMBERS(KvLmDbViewport, KvLmDbEntity, u"KvLmDbViewport")

KvLmDbObject::~KvLmDbObject() = default;

KvSmartPtr<KvLmDbObject> KvLmDbObjectId::openObject(KvLmDb::OpenMode, bool) const {
    // Returns before m_database is dereferenced.
    if (isNull())
        return KvSmartPtr<KvLmDbObject>();
    return m_database->objectAt(m_handle);
}

KvSmartPtr<KvLmDbObject> KvLmDbObjectId::safeOpenObject(KvLmDb::OpenMode mode) const {
    KvSmartPtr<KvLmDbObject> obj = openObject(mode);
    // Catches a null id as well as a lookup that came back null; the message is the same for both.
    if (!obj)
        throw KvError(KvString(u"Null object id: no object with handle ") + m_handle.ascii());
    return obj;
}
