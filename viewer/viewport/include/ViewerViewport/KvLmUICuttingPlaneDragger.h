// KvLmUICuttingPlaneDragger: picks the rectangles of a view's cutting planes, slides a plane
// along its normal or tilts it with a rotation axis control, deletes it with Delete.
#pragma once

#include <ViewerViewport/ViewerViewportExport.h>

#include <ViewerViewport/KvLmUIAxisControl.h>
#include <ViewerViewport/KvLmUIBaseDragger.h>

#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmSelectionSet.h>

#include <QObject>

#include <map>

class KvLmUIBaseView;

/// States: 0 picking (hover highlights a rectangle, a click chooses it), 1 plane chosen (the
/// axis control shown at its origin), 2 dragging a part of the control. Escape drops the
/// choice but the dragger ends only when the view has asked (finishRequested).
class VIEWERVIEWPORT_EXPORT KvLmUICuttingPlaneDragger : public QObject, public KvLmUIBaseDragger {
    Q_OBJECT
public:
    KvLmUICuttingPlaneDragger(const KvLmGsDeviceId& device, const KvLmModelId& draggersModel,
                              KvLmUIBaseView* view);
    ~KvLmUICuttingPlaneDragger() override;

    DraggerResult startWithCursor(KvLmDraggerPtr previous, const QCursor& cursor,
                                  KvLmExtendedView* view) override;
    DraggerResult nextpoint(int x, int y) override;
    DraggerResult processMouseMove(int x, int y) override;
    DraggerResult processMouseRelease(int x, int y) override;
    /// The hovered rectangle and the hovered part of the axis control lose their mark.
    DraggerResult processPointerLeft() override;
    KvLmDraggerPtr finish(DraggerResult& result) override;
    bool canFinish() override;
    DraggerResult processEscape() override;
    DraggerResult processDelete() override;
    void notifyAboutViewChange(unsigned kind) override;

    /// Enters a rectangle of the sectioning view that carries its plane index.
    void registerPlaneEntity(const KvLmEntityId& entity);
    /// Forgets every rectangle, then processEscape.
    void resetPlanes();

    int32_t cuttingState() const { return m_cuttingState; }
    const std::map<KvLmEntityId, int32_t>& planeByEntity() const { return m_planeByEntity; }
    const KvLmEntityId& chosenEntity() const { return m_chosenEntity; }
    const KvLmEntityId& hoverEntity() const { return m_hoverEntity; }
    const KvLmUIRotationAxisControl& axisControl() const { return m_axisControl; }
    KvLmUIRotationAxisControl& axisControl() { return m_axisControl; }

    /// Set by the view before it finishes the dragger; canFinish answers it once.
    bool finishRequested = false;

    /// Rectangle looks: normal (175, 175, 175) weight 3, hovered (255, 128, 0) and chosen
    /// (255, 0, 0) weight 5.
    static void setPlaneEntityLook(const KvLmEntityId& entity, int look);

signals:
    void updateStateRemoveCuttingPlanesButtonSg();

private:
    KvLmSelectionSetPtr pick(int x, int y) const;
    void choosePlane(const KvLmSelectionSetPtr& set);
    void removeChosenPlane();
    void setPlaneEntityHighlight(const KvLmEntityId& entity, bool on);
    /// The stored plane index of a rectangle tied to the sectioning view; false when none.
    bool storedIndex(const KvLmEntityId& entity, int32_t& index) const;
    /// The map entry of an entity; false when it has none.
    bool planeOf(const KvLmEntityId& entity, int32_t& index) const;

    int32_t m_cuttingState = 0;
    KvLmUIBaseView* m_view;
    KvLmSelectionOptions m_selectionOptions;
    KvLmUIRotationAxisControl m_axisControl;
    std::map<KvLmEntityId, int32_t> m_planeByEntity;
    KvLmGsViewId m_sectioningViewId;
    KvLmModelId m_sectioningModelId;
    KvLmEntityId m_chosenEntity;
    KvLmEntityId m_hoverEntity;
};
