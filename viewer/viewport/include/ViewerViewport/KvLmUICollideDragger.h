// KvLmUICollideDragger: pick shells, press Enter to get movable copies under an axis control,
// drag them through the scene while every object they meet is highlighted, Enter to report the
// collisions, Escape to put everything back.
#pragma once

#include <ViewerViewport/ViewerViewportExport.h>

#include <ViewerViewport/KvLmUIContrastHighlight.h>
#include <ViewerViewport/KvLmUISelectDragger.h>

#include <LM_Orrery/KvLmCollision.h>

#include <vector>

/// States: 0 choosing objects, 1 copies placed and the axis control shown, 2 dragging an axis.
class VIEWERVIEWPORT_EXPORT KvLmUICollideDragger : public KvLmUISelectDragger {
    Q_OBJECT
public:
    KvLmUICollideDragger(const KvLmGsDeviceId& device, const KvLmModelId& model,
                         const KvLmModelId& draggersModel, KvLmUIBaseView* view,
                         bool isolatePerSession = false);
    ~KvLmUICollideDragger() override;

    DraggerResult nextpoint(int x, int y) override;
    DraggerResult processMouseRelease(int x, int y) override;
    DraggerResult processMouseMove(int x, int y) override;
    bool canFinish() override { return true; }
    DraggerResult processEnter() override;
    DraggerResult processEscape() override;
    DraggerResult processDelete() override { return KvLmDraggerResult::kRedraw; }
    DraggerResult processMouseRightBtn(int x, int y) override;
    void notifyAboutViewChange(unsigned kind) override;

    /// Keeps the picked shells (and entities holding one) only; warns when none is left.
    void applySelection(KvLmSelectionSetPtr set) override;
    /// Drops the selection (a level change) and says what the tool waits for again.
    void releaseSelectionSet() override;
    /// Takes the selection made before the tool started (the view's current selection, else
    /// the select tool's): its shells become the selection and their copies are placed, as the
    /// first Enter does; Escape shows that selection highlighted again, as it was before. False
    /// (nothing changed, no warning) when it holds no usable shell or the copies are already
    /// placed; a selection without a usable shell stays shown beside the tool's own picks.
    bool adoptPreselection();
    /// The view's prompt for the state: what to pick, to press Enter, or to drag.
    QString promptText() const;

    int32_t collideState() const { return m_collideState; }
    const KvLmSelectionSetPtr& movingSet() const { return m_movingSet; }
    const KvLmCollidedResultPtr& whoResult() const { return m_whoResult; }
    const KvLmCollidedResultPtr& withWhomResult() const { return m_withWhomResult; }
    const KvLmCollidedResultPtr& lastCollidedSet() const { return m_lastCollidedSet; }
    const KvLmSelectionOptions& resultOptions() const { return m_resultOptions; }
    const std::vector<KvLmEntityId>& xrayEntities() const { return m_xrayEntities; }
    const KvLmVisualStyleId& xrayStyleId() const { return m_xrayStyleId; }
    const KvLmModelId& collideModelId() const { return m_draggersModel; }
    const KvLmEntityId& tempEntity() const { return m_tempEntity; }

    /// Clears the visual style of an entity, or of every entity of an insert's block.
    /// Gives an entity, or every entity of an insert's block, the visual style `previous`
    /// (null: none).
    static void restoreVisualStyle(const KvLmEntityId& entity,
                                   const KvLmVisualStyleId& previous = KvLmVisualStyleId());

signals:
    void onDraggerCollideSg(KvLmCollidedResultPtr pWho, KvLmCollidedResultPtr pWithWhom);
    void clearCollisionResultsSg();

private slots:
    void setResultEntitySelectLevel();
    void setResultNestedEntitySelectLevel();
    void setResultGeometrySelectLevel();

private:
    static bool hasCollidableShell(const KvLmEntityPtr& entity);
    void applyXRayStyle(const KvLmEntityId& entity);
    bool isForeignItem(const KvLmSelectionItem& item) const;
    void setResultLevel(int32_t level);
    void placeCopies();
    /// The items of `set` the tool can move: shells that are not shown as vertices only, and
    /// sub-entities and entities holding one.
    static KvLmSelectionSetPtr collidableItems(const KvLmSelectionSetPtr& set);
    void showPrompt();

    int32_t m_collideState = 0;
    KvLmSelectionSetPtr m_movingSet;
    KvLmCollidedResultPtr m_lastCollidedSet;
    bool m_firstDragMove = true;
    KvLmSelectionOptions m_resultOptions;
    QAction* m_resultEntityAction = nullptr;
    QAction* m_resultNestedEntityAction = nullptr;
    QAction* m_resultGeometryAction = nullptr;
    std::vector<KvLmEntityId> m_xrayEntities;
    std::vector<KvLmGeometryDataId> m_fadedGeometries;
    KvLmCollidedResultPtr m_whoResult;
    KvLmCollidedResultPtr m_withWhomResult;
    /// Lights what the copies meet so that it shows whatever its colour.
    KvLmUIContrastHighlight m_collisionHighlight;
    KvLmVisualStyleId m_xrayStyleId;
    /// What each changed source had before: restored exactly on Escape.
    std::vector<std::pair<KvLmEntityId, KvLmVisualStyleId>> m_savedStyles;
    std::vector<std::pair<KvLmGeometryDataId, KvLmTransparencyDef>> m_savedTransparency;
    KvLmEntityId m_tempEntity;
    /// The selection taken from before the tool, highlighted again when the tool ends.
    KvLmSelectionSetPtr m_preselection;
};

Q_DECLARE_METATYPE(KvLmCollidedResultPtr)
