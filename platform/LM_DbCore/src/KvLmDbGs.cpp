/*
 * Sets up the views of a layout on a device and keeps them in step with the drawing.
 * setupLayoutViews picks a helper by the layout's type and has it create the views; the helper's
 * update lays them out again and then updates the device. A model layout gets one view over the
 * whole device. A paper layout gets one view for the sheet and one more for each viewport, which
 * shows the model space block.
 */
#include <LM_DbCore/KvLmDbGs.h>

#include <LM_DbCore/KvLmDbDatabase.h>

#include <BK_Ge/KvGeVector3d.h>
#include <BK_Root/KvError.h>
#include <BK_Root/KvRxObjectImpl.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
KvRxObjectPtr newContext() {
    return KvRxObjectPtr(KvRxObjectImpl<KvLmGiContextForDbDatabase>::newObject());
}
} // namespace

KV_RX_DEFINE_MEMBERS2(KvLmGiContextForDbDatabase, KvRxObject, u"KvLmGiContextForDbDatabase",
                      &newContext)
KV_RX_DEFINE_MEMBERS(KvGsView, KvRxObject, u"KvGsView")
KV_RX_DEFINE_MEMBERS(KvGsDevice, KvRxObject, u"KvGsDevice")
KV_RX_DEFINE_MEMBERS(KvGsModule, KvRxModule, u"KvGsModule")
KV_RX_DEFINE_MEMBERS(KvLmGsLayoutHelper, KvGsDevice, u"KvLmGsLayoutHelper")
KV_RX_DEFINE_MEMBERS(KvLmGsPaperLayoutHelper, KvLmGsLayoutHelper, u"KvLmGsPaperLayoutHelper")

// ---- drawing context ----------------------------------------------------------------------

KvLmGiContextForDbDatabase::KvLmGiContextForDbDatabase() = default;
KvLmGiContextForDbDatabase::~KvLmGiContextForDbDatabase() = default;

void KvLmGiContextForDbDatabase::rxInit() {
    desc();
}

// With holdReference the context keeps the database in m_hold. Without it an earlier hold is
// dropped, and the caller must keep the database alive while the context is in use.
void KvLmGiContextForDbDatabase::setDatabase(KvLmDbDatabase* database, bool holdReference) {
    m_database = database;
    m_hold = holdReference ? KvRxObjectPtr(database) : KvRxObjectPtr();
}

// ---- view ---------------------------------------------------------------------------------

KvGsView::KvGsView() = default;
KvGsView::~KvGsView() = default;

KvGsViewPtr KvGsView::createObject() {
    return KvRxObjectImpl<KvGsView>::newObject();
}

void KvGsView::getViewport(int32_t& xmin, int32_t& ymin, int32_t& xmax, int32_t& ymax) const {
    xmin = m_rect.xmin;
    ymin = m_rect.ymin;
    xmax = m_rect.xmax;
    ymax = m_rect.ymax;
}

void KvGsView::viewportClipRegion(std::vector<int32_t>& counts,
                                  std::vector<KvGePoint2d>& points) const {
    counts = m_clipCounts;
    points = m_clipPoints;
}

void KvGsView::setViewportClipRegion(std::vector<int32_t> counts, std::vector<KvGePoint2d> points) {
    m_clipCounts = std::move(counts);
    m_clipPoints = std::move(points);
}

// Replaces the block and context and doesn't collect them, so layoutViews can call it again on a
// view it reuses.
void KvGsView::add(const KvLmDbObjectId& block, const KvLmGiContextForDbDatabasePtr& context) {
    m_block = block;
    m_context = context;
}

void KvGsView::setCamera(const KvGePoint2d& center, double fieldHeight) {
    m_center = center;
    m_fieldHeight = fieldHeight;
}

// ---- devices and layout helpers -----------------------------------------------------------

KvGsDevice::~KvGsDevice() = default;
KvLmGsLayoutHelper::~KvLmGsLayoutHelper() = default;
KvLmGsPaperLayoutHelper::~KvLmGsPaperLayoutHelper() = default;

void KvLmGsLayoutHelper::setLogicalPalette(const uint32_t* entries, int32_t count) {
    m_device->setLogicalPalette(entries, count);
}

const uint32_t* KvLmGsLayoutHelper::getLogicalPalette(int32_t* count) const {
    return m_device->getLogicalPalette(count);
}

KvGsViewPtr KvLmGsLayoutHelper::activeView() const {
    return m_activeView < m_device->numViews() ? m_device->viewAt(m_activeView) : KvGsViewPtr();
}

// Views are laid out first, so the device updates with the current layout, viewports and device
// size.
void KvLmGsLayoutHelper::update() {
    layoutViews();
    m_device->update();
}

namespace {
// Throws when the id gives no layout, so callers use the result without a test.
KvSmartPtr<KvLmDbLayout> openLayout(const KvLmDbObjectId& id) {
    KvLmDbObjectPtr obj = id.openObject(KvLmDb::kForRead);
    auto* layout = dynamic_cast<KvLmDbLayout*>(obj.get());
    if (!layout)
        throw KvError(u"The object set up on a device is not a layout.");
    return KvSmartPtr<KvLmDbLayout>(layout);
}

// The device's rectangle, or the size a device gets before it is sized.
KvGsDCRect deviceRectOf(const KvGsDevice& device) {
    KvGsDCRect r = device.size();
    return r.isNull() ? kKvGsDefaultDeviceRect : r;
}

// A new view goes at the end of the device, so index may be at most numViews(). Asking for 0, 1, 2
// in turn keeps index and position equal.
KvGsViewPtr viewAtOrNew(KvGsDevice& device, int32_t index) {
    if (index < device.numViews())
        return device.viewAt(index);
    KvGsViewPtr view = KvGsView::createObject();
    device.addView(view);
    return view;
}

void fullDevice(const KvGsViewPtr& view, const KvGsDCRect& rect) {
    view->setViewport(rect);
    const double x0 = rect.xmin, x1 = rect.xmax, y0 = rect.ymin, y1 = rect.ymax;
    view->setViewportClipRegion(
        {4}, {KvGePoint2d(x0, y0), KvGePoint2d(x1, y0), KvGePoint2d(x1, y1), KvGePoint2d(x0, y1)});
}
} // namespace

// Reuses the view at index 0, so repeated updates don't add views.
void KvLmGsLayoutHelper::layoutViews() {
    KvGsViewPtr view = viewAtOrNew(*m_device, 0);
    auto layout = openLayout(m_layout);
    view->add(layout->getBlockTableRecordId(), m_context);
    view->setClientViewInfo(KvGsClientViewInfo{1, 0});
    fullDevice(view, deviceRectOf(*m_device));
    view->setCamera(KvGePoint2d(), 0);
    m_activeView = 0;
}

void KvLmGsPaperLayoutHelper::layoutViews() {
    auto layout = openLayout(m_layout);
    KvLmDbDatabase* db = m_context->database();
    // The sheet: what its block draws and its viewports, fitted into the device.
    double minX = std::numeric_limits<double>::max(), minY = minX;
    double maxX = -minX, maxY = -minX;
    auto grow = [&](double x, double y) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    };
    std::vector<KvLmDbObjectData> viewports;
    for (const KvLmDbObjectId& id : layout->viewportIds())
        if (auto vp = KvSmartPtr<KvLmDbEntity>(id.openObject()))
            viewports.push_back(vp->data());
    for (const auto& v : viewports) {
        grow(v.center.x - v.size.x / 2, v.center.y - v.size.y / 2);
        grow(v.center.x + v.size.x / 2, v.center.y + v.size.y / 2);
    }
    // The block's list leaves viewports out, which is why they were measured separately above.
    if (auto block =
            KvSmartPtr<KvLmDbBlockTableRecord>(layout->getBlockTableRecordId().openObject()))
        for (const KvLmDbObjectId& id : block->entityIds())
            if (auto e = KvSmartPtr<KvLmDbEntity>(id.openObject())) {
                const KvLmDbObjectData& d = e->data();
                for (const auto& p : d.points)
                    grow(p.x, p.y);
                // An arc is measured as its full circle, so the box may be larger than what is
                // drawn.
                if (d.kind == KvLmDbObjectKind::kCircle || d.kind == KvLmDbObjectKind::kArc) {
                    grow(d.center.x - d.radius, d.center.y - d.radius);
                    grow(d.center.x + d.radius, d.center.y + d.radius);
                } else if (d.kind == KvLmDbObjectKind::kText) {
                    grow(d.center.x, d.center.y);
                    // The width is an estimate of 0.7 of the height per UTF-16 unit: four letters
                    // of height 2 count as 5.6 wide.
                    grow(d.center.x + d.height * double(d.text.size()) * 0.7,
                         d.center.y + d.height);
                }
            }
    if (minX > maxX) {
        minX = minY = 0;
        maxX = maxY = 1;
    }
    // The lower limit keeps the scale from dividing by zero when the sheet's content is a single
    // point or a straight line along an axis.
    const double w = std::max(maxX - minX, 1e-9), h = std::max(maxY - minY, 1e-9);
    const KvGsDCRect dev = deviceRectOf(*m_device);
    const double devW = std::abs(double(dev.xmax - dev.xmin));
    const double devH = std::abs(double(dev.ymin - dev.ymax));
    // A tenth of the device is left as margin; device y grows downwards from ymax (top).
    const double scale = 0.9 * std::min(devW / w, devH / h);
    const double offX = dev.xmin + (devW - w * scale) / 2;
    const double offY = std::min(dev.ymin, dev.ymax) + (devH - h * scale) / 2;
    // Maps sheet to device and turns y over, so maxY lands at offY. A sheet from (0, 0) to (10, 5)
    // on a device 1000 wide and 500 high, starting at 0, gives scale 90, offX 50 and offY 25: (0,
    // 0) goes to (50, 475) and (10, 5) to (950, 25).
    KvGeMatrix3d m;
    m(0, 0) = scale;
    m(0, 3) = offX - minX * scale;
    m(1, 1) = -scale;
    m(1, 3) = offY + maxY * scale;
    auto toDevice = [&](double x, double y) {
        const KvGePoint3d p = KvGePoint3d(x, y, 0).transformBy(m);
        return KvGePoint2d(p.x, p.y);
    };

    KvGsViewPtr overall = viewAtOrNew(*m_device, 0);
    overall->add(layout->getBlockTableRecordId(), m_context);
    overall->setClientViewInfo(KvGsClientViewInfo{1, 4});
    overall->setWorldToDeviceMatrix(m);
    fullDevice(overall, dev);
    overall->setCamera(KvGePoint2d((minX + maxX) / 2, (minY + maxY) / 2), h);
    int32_t index = 1;
    KvLmDbObjectId modelSpace = db ? db->getModelSpaceId() : KvLmDbObjectId();
    for (const auto& v : viewports) {
        KvGsViewPtr view = viewAtOrNew(*m_device, index);
        view->add(modelSpace, m_context);
        view->setClientViewInfo(KvGsClientViewInfo{index + 1, 0});
        // The matrix places the viewport on the sheet; what is seen through it comes from the
        // camera set below.
        view->setWorldToDeviceMatrix(m);
        const KvGePoint2d lo = toDevice(v.center.x - v.size.x / 2, v.center.y - v.size.y / 2);
        const KvGePoint2d hi = toDevice(v.center.x + v.size.x / 2, v.center.y + v.size.y / 2);
        // The lower sheet edge has the larger device y, so ymin ends up above ymax in value. The
        // rectangle is rounded to whole pixels, while the clip region keeps the exact corners.
        KvGsDCRect r{int32_t(std::lround(lo.x)), int32_t(std::lround(hi.x)),
                     int32_t(std::lround(lo.y)), int32_t(std::lround(hi.y))};
        view->setViewport(r);
        view->setViewportClipRegion({4},
                                    {lo, KvGePoint2d(hi.x, lo.y), hi, KvGePoint2d(lo.x, hi.y)});
        view->setCamera(KvGePoint2d(v.viewCenter.x, v.viewCenter.y), v.viewHeight);
        ++index;
    }
    // Views of viewports that went.
    while (m_device->numViews() > index) {
        // The device is emptied as a whole, so the views to keep are collected first and added
        // back in order, which preserves their indices.
        std::vector<KvGsViewPtr> keep;
        for (int32_t i = 0; i < index; ++i)
            keep.push_back(m_device->viewAt(i));
        m_device->eraseAllViews();
        for (const auto& v : keep)
            m_device->addView(v);
    }
    // The first viewport is active, or the sheet when there is none.
    m_activeView = viewports.empty() ? 0 : 1;
}

KvLmGsLayoutHelperPtr
KvLmDbGsManager::setupLayoutViews(const KvLmDbObjectId& layoutId, const KvGsDevicePtr& device,
                                  const KvLmGiContextForDbDatabasePtr& context) {
    if (!device || !context || !context->database())
        throw KvError(u"A layout is set up on a device with a drawing context.");
    // Viewports show the model space of the context's database, so a layout from another database
    // would mix two drawings.
    if (layoutId.database() != context->database())
        throw KvError(u"The layout is not one of the context's database.");
    auto layout = openLayout(layoutId);
    KvLmGsLayoutHelperPtr helper;
    if (layout->modelType())
        helper = KvRxObjectImpl<KvLmGsLayoutHelper>::newObject();
    else
        helper = KvLmGsLayoutHelperPtr(KvRxObjectImpl<KvLmGsPaperLayoutHelper>::newObject());
    // layoutViews reads these three fields, so they must be set before it runs.
    helper->m_device = device;
    helper->m_layout = layoutId;
    helper->m_context = context;
    // The old views are erased after the checks and openLayout, so a call refused there leaves the
    // device as it was.
    device->eraseAllViews();
    helper->layoutViews();
    return helper;
}
