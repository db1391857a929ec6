// KvLmObject: the common interface of every opened scene object.
#pragma once

#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmUserData.h>
#include <LM_Orrery/LM_OrreryExport.h>

#include <BK_Root/KvRxClass.h>
#include <BK_Root/KvRxObject.h>
#include <BK_Root/KvString.h>

#include <cstdint>

/// Declares a pure virtual getter/setter pair of an interface. The setter returns 0 when it
/// stored the value, a non-zero code when it refused it (12 for an object that is gone).
#define KV_LM_PROP(Type, Getter, Setter)                                                           \
    virtual Type Getter() const = 0;                                                               \
    virtual int32_t Setter(const Type& value) = 0;

/// An opened scene object. The interface holds the object's id, not the object: when the object
/// is removed while the interface is still held, getters answer defaults and setters do nothing
/// (isAlive() then answers false; setters that return a code answer 12), so a late caller never
/// touches freed memory.
class LM_ORRERY_EXPORT KvLmObject : public KvRxObject {
    KV_RX_DECLARE_MEMBERS(KvLmObject)
public:
    /// The object's id as a link id.
    virtual KvLmLinkId linkId() const = 0;
    /// False once the object has been removed.
    virtual bool isAlive() const = 0;
    /// The mode the object was opened in (0 read, 1 write).
    virtual int32_t openMode() const = 0;
    /// The database that holds the object.
    virtual KvLmDatabaseId getDatabaseId() const = 0;
    KV_LM_PROP(KvString, getName, setName)
    /// The user data stored under the application, or empty.
    virtual KvLmUserDataPtr getUserData(const KvLmRegAppId& app) const = 0;
    /// Stores a copy of the user data under the application, replacing what was there. Returns
    /// 0, or 5 for a null user data or application.
    virtual int32_t appendUserData(const KvLmUserData* data, const KvLmRegAppId& app) = 0;
    /// Removes the user data under the application; 0, or 6 when there was none.
    virtual int32_t removeUserData(const KvLmRegAppId& app) = 0;
    /// Whether the object is written to scene streams (true by default).
    KV_LM_PROP(bool, getNeedSaveInFile, setNeedSaveInFile)

    int32_t appendUserData(const KvLmUserData& data, const KvLmRegAppId& app) {
        return appendUserData(&data, app);
    }
};
