// The host entity base: chain ends of the late-bound operations.
#include <Trestle/KvIfcEntity.h>

#include <BK_Root/KvRxClass.h>

namespace KvIfc {

namespace {
ChainEndCall& lastCall() {
    thread_local ChainEndCall s_call;
    return s_call;
}
void record(ChainEndCall::Op op, const KvIfcEntity* instance, int32_t id, const char* name) {
    ChainEndCall& call = lastCall();
    call.op = op;
    call.instance = instance;
    call.id = id;
    call.name = name ? name : "";
}
} // namespace

const ChainEndCall& lastChainEndCall() {
    return lastCall();
}
void resetChainEndCall() {
    lastCall() = ChainEndCall();
}

KV_RX_DEFINE_MEMBERS(KvIfcEntity, KvDAI::ApplicationInstance, u"KvIfc::KvIfcEntity")

KvIfcEntity::KvIfcEntity() = default;
KvIfcEntity::~KvIfcEntity() = default;

void KvIfcEntity::setGsNode(KvGsCache* node) {
    m_gsNode = node;
}
KvGsCache* KvIfcEntity::gsNode() const {
    return m_gsNode;
}
uint32_t KvIfcEntity::subSetAttributes(KvGiDrawableTraits*) const {
    return 0;
}
bool KvIfcEntity::subWorldDraw(KvGiWorldDraw*) const {
    return true;
}

// Inverse attributes are owned by the inverse maintenance: the ends by name, like those by id,
// neither test nor unset them.
bool KvIfcEntity::testAttr(const char* name) const {
    record(ChainEndCall::kTestByName, this, 0, name);
    return false;
}
void KvIfcEntity::unsetAttr(const char* name) {
    record(ChainEndCall::kUnsetByName, this, 0, name);
}
bool KvIfcEntity::putAttr(const char* name, const KvRxValue& value) {
    record(ChainEndCall::kPutByName, this, 0, name);
    // Single-valued inverses reach this end too (IfcCartesianPoint, IfcDirection and the
    // classes without members): they are stored like everywhere else.
    return ApplicationInstance::putAttr(name, value);
}

bool KvIfcEntity::isKindOf(KvIfcEntityType) const {
    return false;
}
KvIfcEntityType KvIfcEntity::type() const {
    return KvIfcEntityType(0);
}
KvRxValue KvIfcEntity::getAttr(KvIfcAttribute id) const {
    record(ChainEndCall::kGetById, this, int32_t(id), nullptr);
    return KvRxValue();
}
bool KvIfcEntity::testAttr(KvIfcAttribute id) const {
    record(ChainEndCall::kTestById, this, int32_t(id), nullptr);
    return false;
}
void KvIfcEntity::unsetAttr(KvIfcAttribute id) {
    record(ChainEndCall::kUnsetById, this, int32_t(id), nullptr);
}
bool KvIfcEntity::putAttr(KvIfcAttribute id, const KvRxValue&) {
    record(ChainEndCall::kPutById, this, int32_t(id), nullptr);
    return false;
}

} // namespace KvIfc
