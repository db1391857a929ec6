// The measure objects' entities in the measuring tool's model.
#include <ViewerViewport/KvLmUIMeasureObjects.h>

#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>
#include <LM_Orrery/KvLmModel.h>

#include <QGuiApplication>

#include <atomic>

namespace {

KvLmColorDef rgbOf(uint32_t c) {
    return KvLmColorDef(uint8_t(c & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t((c >> 16) & 0xFF));
}

double pixelRatio() {
    return qApp ? qApp->devicePixelRatio() : 1.0;
}

// Entity numbers count up for the whole program run.
std::atomic<int> g_lineCount{0};

} // namespace

void KvLmUIBaseMeasureObject::refreshForView(const KvLmGsViewId&) {}

KvLmUIBaseMeasureObject::~KvLmUIBaseMeasureObject() = default;

void KvLmUIBaseMeasureObject::setVisible(bool visible) {
    m_visible = visible;
    if (!m_entity.isNull())
        m_entity.openObject(1)->setVisibility(KvLmVisibilityDef(visible));
}

bool KvLmUIBaseMeasureObject::isVisible() const {
    return m_visible;
}

void KvLmUIBaseMeasureObject::create(const KvLmModelId&, const KvLmGsViewId* view,
                                     SnapOptions* options) {
    m_view = view ? *view : KvLmGsViewId();
    m_options = options;
}

void KvLmUIBaseMeasureObject::update(const KvGePoint3d*, const KvGePoint3d*) {}

void KvLmUIBaseMeasureObject::setColor(uint32_t color) {
    if (!m_entity.isNull())
        m_entity.openObject(1)->setColor(rgbOf(color));
}

KvLmUIMeasureLine::~KvLmUIMeasureLine() = default;

void KvLmUIMeasureLine::create(const KvLmModelId& model, const KvLmGsViewId* view,
                               SnapOptions* options) {
    if (model.isNull())
        return;
    KvLmUIBaseMeasureObject::create(model, view, options);
    const KvLmEntityId id =
        model.openObject(1)->appendEntity(KvString::format(u"LineEntity_%d", g_lineCount++));
    if (id.isNull())
        return;
    m_entity = id;
    KvLmEntityPtr e = id.openObject(1);
    e->setVisibility(KvLmVisibilityDef(false));
    e->setLineWeight(KvLmLineWeightDef(uint8_t(pixelRatio() + 3)));
    if (options)
        e->setColor(rgbOf(options->color));
    e->setTransparency(KvLmTransparencyDef(0.35));
    const KvGePoint3d ends[2];
    m_geometry = e->appendPolyline(2, ends);
}

void KvLmUIMeasureLine::update(const KvGePoint3d* first, const KvGePoint3d* second) {
    if (!first || !second || m_geometry.isNull())
        return;
    m_geometry.openAsPolyline()->setPoints({*first, *second});
}
