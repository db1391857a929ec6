// KvRxClass: runtime classes, their registration and the platform class dictionary.
#pragma once

#include <BK_Root/BK_RootExport.h>
#include <BK_Root/KvRxObject.h>
#include <BK_Root/KvSmartPtr.h>
#include <BK_Root/KvString.h>

#include <cstdint>
#include <functional>

class KvRxDictionary;
class KvRxMemberCollectionBuilder;

/// Creation function of a runtime class: a new object with one reference, or empty.
using KvPseudoConstructorType = KvRxObjectPtr (*)();
/// Called by clients at registration; the platform only keeps it.
using ClassRegistrationCallback = void (*)(const KvRxClass*, KvString&, int);
/// Builds the runtime members of a class.
using KvRxMemberCollectionConstructorPtr = void (*)(KvRxMemberCollectionBuilder&, void*);

/// The runtime class of a registered class. Compared by identity; owned by the registration
/// (newKvRxClass / deleteKvRxClass), so its reference count never deletes it.
class BK_ROOT_EXPORT KvRxClass : public KvRxObject {
public:
    ~KvRxClass() override;

    static KvRxClass* desc();
    KvRxClass* isA() const override;
    KvRxObject* queryX(const KvRxClass* pClass) const override;
    void addRef() override;
    void release() override;
    int32_t numRefs() const override;

    /// Runs the registered creation function: a new object with one reference, or empty when
    /// the class has none or the function gave nothing.
    virtual KvRxObjectPtr create() const;

    const KvString& name() const;
    KvRxClass* myParent() const;
    /// True when this class is pClass or descends from it.
    bool isDerivedFrom(const KvRxClass* pClass) const;
    const KvString& appName() const;
    const KvString& dxfName() const;
    int proxyFlags() const;
    int customFlags() const;
    KvPseudoConstructorType constructor() const;
    /// Replaces the creation function; returns the previous one.
    KvPseudoConstructorType setConstructor(KvPseudoConstructorType pseudoConstructor);
    ClassRegistrationCallback registrationCallback() const;
    KvRxMemberCollectionConstructorPtr memberConstructor() const;
    void* memberConstructorData() const;
    /// Sets the function that builds the runtime members of the class (and its data); members
    /// built by an earlier one are dropped from the platform's caches (see
    /// kvrxSetMemberConstructor).
    void setMemberConstructor(KvRxMemberCollectionConstructorPtr builder, void* userData);

    /// The extension object this class holds for pProtocolClass, with one reference, or empty.
    KvRxObjectPtr getX(const KvRxClass* pProtocolClass) const;
    /// Attaches an extension object for pProtocolClass; returns the one it replaces.
    KvRxObjectPtr addX(const KvRxClass* pProtocolClass, KvRxObject* pExtension);
    /// Removes the extension object for pProtocolClass; returns it.
    KvRxObjectPtr delX(const KvRxClass* pProtocolClass);
    /// Number of getX calls made on this class since it was created (a test aid).
    int64_t getXCallCount() const;
    /// False while no class holds an extension object: every getX then answers empty.
    static bool anyExtensions();
    /// True once any class's creation function was replaced (setConstructor): until then every
    /// class creates through the function it was registered with.
    static bool anyConstructorReplaced();

    struct Impl;

protected:
    /// A class that is not registered by name (value types enter the class dictionary
    /// themselves).
    KvRxClass(const KvString& name, KvRxClass* pParentClass,
              KvRxMemberCollectionConstructorPtr memberConstructor, void* userData);

private:
    friend struct KvRxClassAccess;
    explicit KvRxClass(Impl* impl);
    Impl* m_impl;
};

/// Creates and registers a runtime class under `name` in the platform class dictionary.
/// Throws KvError(eAlreadyRegistered, 313) when a class of that name is registered.
BK_ROOT_EXPORT KvRxClass*
newKvRxClass(const KvString& name, KvRxClass* pParentClass,
             KvPseudoConstructorType pseudoConstructor = nullptr, int dwgVersion = 0,
             int maintenanceVersion = 0, int proxyFlags = 0,
             const KvString& dxfName = KvString::kEmpty, const KvString& appName = KvString::kEmpty,
             ClassRegistrationCallback callback = nullptr, int customFlags = 0,
             KvRxMemberCollectionConstructorPtr memberConstructor = nullptr,
             void* userData = nullptr);

/// Unregisters and deletes a class made by newKvRxClass. Subclasses still registered are given
/// a null parent. Throws KvError(eNotInitializedYet, 255) for a class that is not registered.
BK_ROOT_EXPORT void deleteKvRxClass(KvRxClass* pClass);

/// The class of that name in the class dictionary (the latest entered when two share it), or
/// null.
BK_ROOT_EXPORT KvRxClass* kvrxFindClass(const KvString& name);
/// Number of entries in the platform class dictionary.
BK_ROOT_EXPORT int32_t kvrxRegisteredClassCount();
/// The platform class dictionary: every registered class and every value type, by name. Two
/// value types may share one name (getAt and remove by name then act on the latest entered);
/// removal by name or id is noexcept and hands back the removed object or null. Only runtime
/// classes can be stored.
BK_ROOT_EXPORT KvSmartPtr<KvRxDictionary> kvrxClassDictionary();
/// The class of a platform type, registered on first use and kept for the life of the process.
BK_ROOT_EXPORT KvRxClass* kvrxBuiltinClass(const char16_t* name, KvRxClass* pParentClass,
                                           KvPseudoConstructorType pseudoConstructor = nullptr);

/// The default interface query of platform classes: the object itself for its class and every
/// ancestor, else an extension object of its class, else null.
BK_ROOT_EXPORT KvRxObject* kvrxQueryX(const KvRxObject* pObject, const KvRxClass* pAsked);

namespace KvRxClassTest {
/// The arguments of one newKvRxClass call.
struct NewClassCall {
    KvString name;
    KvRxClass* parent;
    KvPseudoConstructorType pseudoConstructor;
    int dwgVersion, maintenanceVersion, proxyFlags;
    KvString dxfName, appName;
    ClassRegistrationCallback callback;
    int customFlags;
    KvRxMemberCollectionConstructorPtr memberConstructor;
    void* userData;
};
/// Observes every newKvRxClass call (before registration); an observer may throw to make the
/// call fail. Pass an empty function to stop observing.
BK_ROOT_EXPORT void setNewClassObserver(std::function<void(const NewClassCall&)> observer);
/// Observes every deleteKvRxClass call (before the class is deleted).
BK_ROOT_EXPORT void setDeleteClassObserver(std::function<void(const KvRxClass*)> observer);
/// Observes every removal by name from the class dictionary with its key; it must not throw.
/// Null stops observing.
BK_ROOT_EXPORT void setDictionaryRemoveObserver(void (*observer)(const KvString& key));
} // namespace KvRxClassTest

/// Defines desc/isA/queryX of a platform class declared with KV_RX_DECLARE_MEMBERS.
#define KV_RX_DEFINE_MEMBERS2(ClassName, ParentName, NameLiteral, Constructor)                     \
    KvRxClass* ClassName::desc() {                                                                 \
        static KvRxClass* s_desc = kvrxBuiltinClass(NameLiteral, ParentName::desc(), Constructor); \
        return s_desc;                                                                             \
    }                                                                                              \
    KvRxClass* ClassName::isA() const {                                                            \
        return ClassName::desc();                                                                  \
    }                                                                                              \
    KvRxObject* ClassName::queryX(const KvRxClass* pClass) const {                                 \
        return kvrxQueryX(this, pClass);                                                           \
    }
#define KV_RX_DEFINE_MEMBERS(ClassName, ParentName, NameLiteral)                                   \
    KV_RX_DEFINE_MEMBERS2(ClassName, ParentName, NameLiteral, nullptr)
