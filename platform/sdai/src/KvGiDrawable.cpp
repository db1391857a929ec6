// The drawable base: neutral answers, nothing is drawn.
#include <sdai/KvGiDrawable.h>

#include <BK_Root/KvRxClass.h>

// Gives a drawable its neutral behaviour. The public drawing, attribute and flag calls forward to
// their sub-named counterparts, which here draw nothing and return zero, or true for subWorldDraw.
KV_RX_DEFINE_MEMBERS(KvGiDrawable, KvRxObject, u"KvGiDrawable")

KvGiDrawable::~KvGiDrawable() = default;
int KvGiDrawable::drawableKind() const {
    return 0;
}
uint32_t KvGiDrawable::setAttributes(KvGiDrawableTraits* traits) const {
    return subSetAttributes(traits);
}
bool KvGiDrawable::worldDraw(KvGiWorldDraw* wd) const {
    return subWorldDraw(wd);
}
void KvGiDrawable::viewportDraw(KvGiViewportDraw* vd) const {
    subViewportDraw(vd);
}
// Derived from ownId rather than kept as a flag, so the two cannot disagree.
bool KvGiDrawable::hasOwnId() const {
    return ownId() != nullptr;
}
KvDbStub* KvGiDrawable::ownId() const {
    return nullptr;
}
// The node is not kept: gsNode gives null even after this call.
void KvGiDrawable::setGsNode(KvGsCache*) {}
KvGsCache* KvGiDrawable::gsNode() const {
    return nullptr;
}
uint32_t KvGiDrawable::viewportDrawLogicalFlags(KvGiViewportDraw* vd) const {
    return subViewportDrawLogicalFlags(vd);
}
// The extents are left untouched, so a caller has to check the result before using them.
KvResult KvGiDrawable::getGeomExtents(KvGeExtents3d&) const {
    return eNotImplementedYet;
}
uint32_t KvGiDrawable::regenSupportFlags() const {
    return subRegenSupportFlags();
}
uint32_t KvGiDrawable::subSetAttributes(KvGiDrawableTraits*) const {
    return 0;
}
bool KvGiDrawable::subWorldDraw(KvGiWorldDraw*) const {
    return true;
}
void KvGiDrawable::subViewportDraw(KvGiViewportDraw*) const {}
uint32_t KvGiDrawable::subViewportDrawLogicalFlags(KvGiViewportDraw*) const {
    return 0;
}
uint32_t KvGiDrawable::subRegenSupportFlags() const {
    return 0;
}
