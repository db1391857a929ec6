// Models and blocks: ordered lists of entities.
#pragma once

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmObject.h>
#include <LM_Orrery/KvLmValueDefs.h>
#include <LM_Orrery/LM_OrreryExport.h>

#include <BK_Ge/KvGeExtents3d.h>
#include <BK_Ge/KvGeMatrix3d.h>

#include <cstdint>
#include <vector>

/// The common part of models and blocks.
class LM_ORRERY_EXPORT KvLmEntityContainer : public KvLmObject {
    KV_RX_DECLARE_MEMBERS(KvLmEntityContainer)
public:
    /// Entities in order.
    virtual KvLmEntityIterator getEntitiesIterator() const = 0;
    /// The first entity, null when empty.
    virtual KvLmEntityId getFirstEntity() const = 0;
    virtual uint32_t numEntities() const = 0;
    /// A new entity of kind 1 at the end.
    virtual KvLmEntityId appendEntity(const KvString& name) = 0;
    /// A new insert (kind 2) of a block at the end.
    virtual KvLmEntityId appendInsert(const KvString& name, const KvLmBlockId& block) = 0;
    /// A new light (kind 3) at the end.
    virtual KvLmEntityId appendLight(const KvString& name) = 0;
    /// A new camera (kind 4) at the end.
    virtual KvLmEntityId appendCamera(const KvString& name) = 0;
    /// 0, or 6 when the entity is not here.
    virtual int32_t removeEntity(const KvLmEntityId& id) = 0;
    virtual void removeAllEntities() = 0;
    /// Union of the entities' extents (modelling matrix applied); 0, or 6 when empty.
    virtual int32_t getExtents(KvGeExtents3d& extents) const = 0;
    virtual KvLmSelectabilityDef getSelectability() const = 0;
    virtual int32_t setSelectability(const KvLmSelectabilityDef& value, bool flag = true) = 0;
    virtual KvLmGeometryStatistic getGeometryStatistic() const = 0;
};

/// A model of a database.
class LM_ORRERY_EXPORT KvLmModel : public KvLmEntityContainer {
    KV_RX_DECLARE_MEMBERS(KvLmModel)
public:
    virtual KvLmModelId getId() const = 0;
    /// -1, 0 or 1 as given at creation.
    virtual int32_t getModelType() const = 0;
    /// Whether cutting planes clip the model (true by default).
    KV_LM_PROP(bool, getSectionable, setSectionable)
    KV_LM_PROP(bool, getBlocksSelection, setBlocksSelection)
    /// A ground shadow (false by default): drawn only by devices of kind 0 (OpenGLES2), never
    /// picked, and, where visual styles are on (device option 12) and the view has a style,
    /// only when that style's option 24 is set.
    KV_LM_PROP(bool, getGroundShadow, setGroundShadow)
    virtual KvGeMatrix3d getModelingMatrix() const = 0;
    virtual int32_t setModelingMatrix(const KvGeMatrix3d& matrix, int32_t flag = 0) = 0;
    /// A 64-bit value the caller may store on the model.
    KV_LM_PROP(uint64_t, getIdentityValue, setIdentityValue)

    /// Visibility state: isolating shows only the given entities; hiding hides them. The per
    /// session flag marks state that is not written to scene streams.
    virtual void isolate(const std::vector<KvLmEntityId>& entities, bool perSession) = 0;
    virtual void hide(const std::vector<KvLmEntityId>& entities, bool perSession) = 0;
    virtual void unhide(const std::vector<KvLmEntityId>& entities, bool all, bool perSession) = 0;
    /// Ends the isolation and unhides every hidden entity of the same scope (per session or
    /// stored): everything of that scope is shown again.
    virtual void unisolate(bool perSession) = 0;
    /// Whether the entity is shown under the isolate/hide state.
    virtual bool isEntityShown(const KvLmEntityId& id) const = 0;
    virtual bool isIsolated() const = 0;
    /// The entities isolated (`isolated`) or hidden in one scope (per session or stored), in
    /// the order given.
    virtual std::vector<KvLmEntityId> visibilityList(bool isolated, bool perSession) const = 0;
};

/// A block: entities referenced by inserts.
class LM_ORRERY_EXPORT KvLmBlock : public KvLmEntityContainer {
    KV_RX_DECLARE_MEMBERS(KvLmBlock)
public:
    virtual KvLmBlockId getId() const = 0;
};
