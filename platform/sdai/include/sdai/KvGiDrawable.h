// KvGiDrawable: the drawing base of every entity instance.
#pragma once

#include <BK_Root/KvResult.h>
#include <BK_Root/KvRxObject.h>
#include <BK_Root/KvSmartPtr.h>
#include <sdai/sdaiExport.h>

#include <cstdint>

class KvDbStub;
class KvGiDrawableTraits;
class KvGiWorldDraw;
class KvGiViewportDraw;
class KvGsCache;
class KvGeExtents3d;

/// A drawable runtime object. Its virtual operations follow KvRxObject's in this order:
/// drawableKind, setAttributes, worldDraw, viewportDraw, hasOwnId, ownId, setGsNode, gsNode,
/// viewportDrawLogicalFlags, getGeomExtents, regenSupportFlags, subSetAttributes, subWorldDraw,
/// subViewportDraw, subViewportDrawLogicalFlags, subRegenSupportFlags. Nothing here draws: the
/// stand-in answers neutral values.
class SDAI_EXPORT KvGiDrawable : public KvRxObject {
    KV_RX_DECLARE_MEMBERS(KvGiDrawable)
public:
    ~KvGiDrawable() override;
    /// Always 0.
    virtual int drawableKind() const;
    /// Calls subSetAttributes.
    virtual uint32_t setAttributes(KvGiDrawableTraits* traits) const;
    /// Calls subWorldDraw.
    virtual bool worldDraw(KvGiWorldDraw* wd) const;
    /// Calls subViewportDraw.
    virtual void viewportDraw(KvGiViewportDraw* vd) const;
    /// True when ownId() is not null.
    virtual bool hasOwnId() const;
    /// The handle stub of the object in its model, or null; the base has none.
    virtual KvDbStub* ownId() const;
    /// The graphics cache node; the base keeps none.
    virtual void setGsNode(KvGsCache* node);
    virtual KvGsCache* gsNode() const;
    /// Calls subViewportDrawLogicalFlags.
    virtual uint32_t viewportDrawLogicalFlags(KvGiViewportDraw* vd) const;
    /// eNotImplementedYet: the stand-in has no geometry.
    virtual KvResult getGeomExtents(KvGeExtents3d& extents) const;
    /// Calls subRegenSupportFlags.
    virtual uint32_t regenSupportFlags() const;
    /// 0.
    virtual uint32_t subSetAttributes(KvGiDrawableTraits* traits) const;
    /// True (nothing to draw).
    virtual bool subWorldDraw(KvGiWorldDraw* wd) const;
    /// Does nothing.
    virtual void subViewportDraw(KvGiViewportDraw* vd) const;

protected:
    /// 0.
    virtual uint32_t subViewportDrawLogicalFlags(KvGiViewportDraw* vd) const;
    /// 0.
    virtual uint32_t subRegenSupportFlags() const;
};
