// KvLmUISelectDragger: creation, start and the selection relay surface.
#include <ViewerViewport/KvLmUISelectDragger.h>

#include <ViewerOptions/KvLmUISettingsRecords.h>

#include <LM_Orrery/KvLmGs.h>

KvLmUISelectDragger::KvLmUISelectDragger(const KvLmGsDeviceId& device, const KvLmModelId& model,
                                         const KvLmModelId& draggersModel, KvLmUIBaseView* view,
                                         bool mainMode, bool isolatePerSession)
    : KvLmUIBaseDragger(device, draggersModel)
    , m_modelId(model)
    , m_view(view)
    , m_mainMode(mainMode)
    , m_isolatePerSession(isolatePerSession) {
    qRegisterMetaType<KvLmSelectionSetPtr>("KvLmSelectionSetPtr");
    qRegisterMetaType<KvLmModelId>("KvLmModelId");
}

KvLmUISelectDragger::~KvLmUISelectDragger() = default;

DraggerResult KvLmUISelectDragger::processEscape() {
    emit resetBrowserSg();
    m_selectionSet = nullptr;
    return KvLmDraggerResult::kRedraw;
}

bool KvLmUISelectDragger::updateCursor() {
    m_cursor = m_state == 2 ? m_savedCursor : QCursor(Qt::ArrowCursor);
    return true;
}

void KvLmUISelectDragger::releaseSelectionSet() {
    m_selectionSet = nullptr;
}

void KvLmUISelectDragger::setNeedActionsWithModelSl(bool bNeed) {
    m_needActionsWithModel = bNeed;
}

void KvLmUISelectDragger::setUseGpuSelection(bool on) {
    if (on == m_gpuHoverSelection)
        return;
    m_gpuHoverSelection = on;
    if (!m_hoverHighlight || m_device.isNull())
        return;
    if (KvLmGsDevicePtr d = m_device.openObject(1))
        d->setOptionBool(KvLmDeviceOption::kGpuHoverSelection, on);
}
