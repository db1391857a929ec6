// KvIfcEntity: the host base of every IFC entity class.
#pragma once

#include <BK_Root/KvRxValue.h>
#include <Trestle/KvIfcEnums.h>
#include <Trestle/TrestleExport.h>
#include <sdai/ApplicationInstance.h>

#include <cstdint>
#include <string>

namespace KvIfc {

/// The host base of the entity classes. Slots after ApplicationInstance's: isKindOf(entity
/// type), type, getAttr(id), testAttr(id), unsetAttr(id), putAttr(id, value). Its bodies are
/// the ends of the generated chains: by id they answer nothing (empty value, false, no-op,
/// false); by name the test answers false and the unset does nothing, while the write stores
/// the instance's inverse attributes (ApplicationInstance).
class TRESTLE_EXPORT KvIfcEntity : public KvDAI::ApplicationInstance {
    KV_RX_DECLARE_MEMBERS(KvIfcEntity)
public:
    using KvDAI::ApplicationInstance::getAttr;
    using KvDAI::ApplicationInstance::isKindOf;
    using KvDAI::ApplicationInstance::putAttr;
    using KvDAI::ApplicationInstance::testAttr;
    using KvDAI::ApplicationInstance::unsetAttr;

    KvIfcEntity();
    /// Disposes of the base state (dynamic attributes included).
    ~KvIfcEntity() override;

    void setGsNode(KvGsCache* node) override;
    KvGsCache* gsNode() const override;
    uint32_t subSetAttributes(KvGiDrawableTraits* traits) const override;
    bool subWorldDraw(KvGiWorldDraw* wd) const override;

    /// Chain ends by name: record the call (a null name as ""); the test answers false and the
    /// unset does nothing; the write goes on into ApplicationInstance's (inverse attributes).
    bool testAttr(const char* name) const override;
    void unsetAttr(const char* name) override;
    bool putAttr(const char* name, const KvRxValue& value) override;

    /// The base belongs to no entity type: false.
    virtual bool isKindOf(KvIfcEntityType type) const;
    /// The base's type: 0 (names no class).
    virtual KvIfcEntityType type() const;
    /// Chain ends by id: record the call; the empty value, false, nothing, false.
    virtual KvRxValue getAttr(KvIfcAttribute id) const;
    virtual bool testAttr(KvIfcAttribute id) const;
    virtual void unsetAttr(KvIfcAttribute id);
    virtual bool putAttr(KvIfcAttribute id, const KvRxValue& value);

private:
    KvGsCache* m_gsNode = nullptr;
};

/// Test aid: the last chain-end call that reached KvIfcEntity (per thread).
struct ChainEndCall {
    enum Op : int32_t {
        kNone,
        kGetById,
        kTestById,
        kUnsetById,
        kPutById,
        kTestByName,
        kUnsetByName,
        kPutByName
    };
    Op op = kNone;
    int32_t id = 0;
    std::string name;
    const KvIfcEntity* instance = nullptr;
};
TRESTLE_EXPORT const ChainEndCall& lastChainEndCall();
TRESTLE_EXPORT void resetChainEndCall();

} // namespace KvIfc
