// Names and ties together the scene devices, views and models a revision's layouts were drawn
// into.
#include <ViewerShell/KvRevisionSceneNaming.h>

#include <LM_DbCore/KvLmDbObject.h>
#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>

#include <BK_Ge/KvGeMatrix3d.h>
#include <BK_Ge/KvGePoint3d.h>
#include <BK_Root/KvError.h>

#include <cstring>

namespace {
// The viewport objects of an overall view are kept with it as byte user data under this
// application: per viewport the view's serial, the two corners and the clip boundary.
constexpr char16_t kViewportApp[] = u"KvPaperViewports";

KvGsClientViewInfo infoOf(const KvGsView& view) {
    KvGsClientViewInfo info;
    // Set before the query, so fields the view leaves untouched read as no number and no flags.
    info.viewportNumber = -1;
    info.flags = 0;
    view.clientViewInfo(info);
    return info;
}

// Takes the point at z = 0 and drops the z of the result, so it suits only flat sheet coordinates.
KvGePoint2d mapped(const KvGeMatrix3d& m, double x, double y) {
    KvGePoint3d p(x, y, 0);
    p.transformBy(m);
    return KvGePoint2d(p.x, p.y);
}

// Copies the value's raw bytes in the machine's own order. Fields go in one by one, so no struct
// padding gets in, and take must read them with the same types in the same order.
template <class T>
void put(std::vector<uint8_t>& out, const T& v) {
    const auto* b = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), b, b + sizeof(T));
}

// Moves p only when a whole value is left; a short rest returns false and leaves both p and v
// unchanged. The bytes are copied out because p need not be aligned for T.
template <class T>
bool take(const uint8_t*& p, const uint8_t* end, T& v) {
    if (size_t(end - p) < sizeof(T))
        return false;
    std::memcpy(&v, p, sizeof(T));
    p += sizeof(T);
    return true;
}

// Reads records back to back until the bytes run out. The normal end is the first take failing at
// the end of the data; a record cut short ends the loop the same way and is dropped, while the
// complete ones before it are returned. Null data gives an empty list.
std::vector<KvPaperViewportObject> decode(const KvLmByteUserData* data) {
    std::vector<KvPaperViewportObject> out;
    if (!data)
        return out;
    const uint8_t* p = data->data();
    const uint8_t* end = p + data->length();
    for (;;) {
        uint64_t serial = 0;
        KvPaperViewportObject o;
        uint32_t contours = 0, points = 0;
        if (!take(p, end, serial) || !take(p, end, o.lowerLeft.x) || !take(p, end, o.lowerLeft.y) ||
            !take(p, end, o.upperRight.x) || !take(p, end, o.upperRight.y) ||
            !take(p, end, contours) || !take(p, end, points))
            break;
        o.view = KvLmGsViewId::fromSerial(serial);
        o.contourSizes.resize(contours);
        o.points.resize(points);
        bool ok = true;
        for (auto& c : o.contourSizes)
            ok = ok && take(p, end, c);
        for (auto& q : o.points)
            ok = ok && take(p, end, q.x) && take(p, end, q.y);
        if (!ok)
            break;
        out.push_back(std::move(o));
    }
    return out;
}

// Adds a viewport object to an overall view.
void appendViewportObject(const KvLmGsViewPtr& overall, const KvPaperViewportObject& o) {
    KvLmDatabasePtr db = overall->getDatabaseId().openObject(KvLm::kForWrite);
    if (!db)
        KvLmBaseIObjectPtr::kvLmThrow();
    const KvLmRegAppId app = db->registerApp(KvString(kViewportApp));
    std::vector<uint8_t> bytes;
    // The bytes already stored come first, so viewports added earlier stay ahead of the new one in
    // what is written back.
    if (KvLmUserDataPtr old = overall->getUserData(app))
        if (const KvLmByteUserData* b = KvLmByteUserData::cast(old.get()))
            bytes.assign(b->data(), b->data() + b->length());
    put(bytes, o.view.serial());
    put(bytes, o.lowerLeft.x);
    put(bytes, o.lowerLeft.y);
    put(bytes, o.upperRight.x);
    put(bytes, o.upperRight.y);
    // Both counts precede the arrays, because decode sizes its vectors from them before it reads
    // the elements. Changing this order or a type means changing decode as well.
    put(bytes, uint32_t(o.contourSizes.size()));
    put(bytes, uint32_t(o.points.size()));
    for (int32_t c : o.contourSizes)
        put(bytes, c);
    for (const KvGePoint2d& q : o.points) {
        put(bytes, q.x);
        put(bytes, q.y);
    }
    overall->appendUserData(KvLmByteUserData(bytes.data(), uint32_t(bytes.size())), app);
}
} // namespace

std::vector<KvPaperViewportObject> paperViewportsOf(const KvLmGsViewId& overall) {
    KvLmGsViewPtr view = overall.openObject(KvLm::kForRead);
    if (!view)
        return {};
    KvLmDatabasePtr db = view->getDatabaseId().openObject(KvLm::kForRead);
    if (!db)
        return {};
    // Only looks the application up, where the writing side registers it; an overall view without
    // viewports simply yields an empty list.
    const KvLmRegAppId app = db->findRegApp(KvString(kViewportApp));
    if (app.isNull())
        return {};
    KvLmUserDataPtr data = view->getUserData(app);
    return decode(KvLmByteUserData::cast(data.get()));
}

// With a single model, flag 4 is tested before flag 2. For device "Layout1", flag 4 names view and
// model "Layout1", flag 2 names both "Layout1_Paper", and otherwise the model is "Model" and
// viewport 3 becomes "Layout1_View_3". With several models the view keeps its name and numbers
// them from 1: view "A" gives "A_1" and "A_2".
void nameSceneView(const KvLmGsViewId& viewId, const KvString& deviceName,
                   const KvGsClientViewInfo& info, KvString* modelName) {
    KvLmGsViewPtr view = viewId.openObject(KvLm::kForWrite);
    if (!view)
        KvLmBaseIObjectPtr::kvLmThrow();
    const KvString viewName = view->getName();
    const int32_t count = view->numModels();
    for (int32_t i = 0; i < count; ++i) {
        KvLmModelPtr model = view->modelAt(i).openObject(KvLm::kForWrite);
        if (!model)
            continue;
        if (count == 1) {
            if (info.flags & 4) {
                model->setName(deviceName);
                view->setName(deviceName);
            } else if (info.flags & 2) {
                const KvString paper = deviceName + u"_Paper";
                model->setName(paper);
                view->setName(paper);
            } else {
                model->setName(KvString(u"Model"));
                view->setName(KvString::format(u"%s_View_%d", deviceName, info.viewportNumber));
                // Reported only for this kind of view; drawLayout hands the name to the device as
                // its ModelName property, and later layouts get it too.
                if (modelName)
                    *modelName = KvString(u"Model");
            }
        } else {
            model->setName(KvString::format(u"%s_%d", viewName, i + 1));
        }
    }
}

void addPaperViewport(const KvLmGsViewId& viewportId, const KvLmGsViewId& overallId,
                      const KvLmGsLayoutHelper& helper, int32_t overallIndex,
                      int32_t viewportIndex) {
    KvGsViewPtr overallView = helper.viewAt(overallIndex);
    KvGsViewPtr view = helper.viewAt(viewportIndex);
    if (!overallView || !view)
        return;
    // The viewport's corners and clip points come in device coordinates; the inverse of the
    // overall view's matrix takes them back to the sheet.
    const KvGeMatrix3d toSheet = overallView->worldToDeviceMatrix().inverse();
    if (!viewportId.openObject(KvLm::kForRead))
        return;
    KvPaperViewportObject o;
    o.view = viewportId;
    int32_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    view->getViewport(xmin, ymin, xmax, ymax);
    o.lowerLeft = mapped(toSheet, xmin, ymin);
    o.upperRight = mapped(toSheet, xmax, ymax);
    std::vector<KvGePoint2d> points;
    // Contour sizes are point counts and are stored as they come; only the points need mapping.
    view->viewportClipRegion(o.contourSizes, points);
    for (const KvGePoint2d& p : points)
        o.points.push_back(mapped(toSheet, p.x, p.y));
    KvLmGsViewPtr overall = overallId.openObject(KvLm::kForWrite);
    if (!overall)
        KvLmBaseIObjectPtr::kvLmThrow();
    appendViewportObject(overall, o);
}

// Relies on the helper's views and the scene device's views having the same indices. The first
// loop picks the main view g and, on paper, the active viewport h; the second names each view and
// ties the paper ones to the main view. Paper views with flags 4, 0, 0 and the third active give g
// = 0 and h = 2: view 1 is recorded as a viewport object, view 2 becomes a sibling.
void nameSceneDevice(const KvLmDbObjectId& layoutId, const KvLmGsLayoutHelper& helper,
                     const KvLmGsDeviceId& deviceId, uint32_t borderColor, KvString& modelName) {
    KvLmGsDevicePtr device = deviceId.openObject(KvLm::kForWrite);
    if (!device)
        return;
    const bool paper = helper.isA() == KvLmGsPaperLayoutHelper::desc();
    const KvGsViewPtr active = helper.activeView();
    // If no view matches, view 0 serves as the main one, and h = -1 equals no index, so no sibling
    // is added.
    int32_t g = 0, h = -1;
    for (int32_t i = 0; i < helper.numViews(); ++i) {
        const KvGsViewPtr view = helper.viewAt(i);
        const KvGsClientViewInfo info = infoOf(*view);
        if (paper) {
            // An active view that is itself the overall one leaves h at -1, and the other views
            // all go to addPaperViewport.
            if (info.flags & 4)
                g = i;
            else if (view == active)
                h = i;
        } else if (view == active) {
            g = i;
            break;
        }
    }
    const KvLmGsViewId mainId = device->viewAt(g);
    KvLmGsViewPtr main = mainId.openObject(KvLm::kForWrite);
    if (!main)
        return;
    device->setActiveView(mainId);
    if (main->getBorderVisible()) {
        // The lowest byte is passed first: 0x332211 passes 0x11, 0x22, 0x33.
        main->setBorderColor(KvLmColorDef(uint8_t(borderColor & 0xFF),
                                          uint8_t((borderColor >> 8) & 0xFF),
                                          uint8_t((borderColor >> 16) & 0xFF)));
        main->setBorderWidth(2);
    }
    KvLmDbObjectPtr obj = layoutId.openObject(KvLmDb::kForRead);
    auto* layout = dynamic_cast<KvLmDbLayout*>(obj.get());
    if (!layout)
        throw KvError_NotThatKindOfClass(obj ? obj->isA() : nullptr, KvLmDbLayout::desc());
    device->setName(layout->getLayoutName());
    const KvString deviceName = device->getName();
    for (int32_t j = 0; j < device->numViews(); ++j) {
        const KvGsViewPtr view = helper.viewAt(j);
        // A scene view without a helper view gets number -1 and no flags, so with one model it is
        // named like "Layout1_View_-1".
        const KvGsClientViewInfo info = view ? infoOf(*view) : KvGsClientViewInfo{-1, 0};
        const KvLmGsViewId sceneView = device->viewAt(j);
        if (sceneView.isNull())
            continue;
        nameSceneView(sceneView, deviceName, info, &modelName);
        // Views of a model layout need only their names, and the main view is not tied to itself.
        if (!paper || j == g)
            continue;
        if (j == h)
            main->addSiblingView(sceneView);
        else
            addPaperViewport(sceneView, mainId, helper, g, j);
    }
}

// Changes names only and returns whether it did. The viewport ties are left alone, because
// addPaperViewport appends a record at each call and a second run would store every viewport
// twice.
bool renameSceneDevice(const KvLmDbObjectId& layoutId, const KvLmGsLayoutHelper& helper,
                       const KvLmGsDeviceId& deviceId) {
    KvLmDbObjectPtr obj = layoutId.openObject(KvLmDb::kForRead);
    auto* layout = dynamic_cast<KvLmDbLayout*>(obj.get());
    // The id may be null: drawLayout leaves it so when it finds no scene device for the layout,
    // and the controller keeps that entry.
    KvLmGsDevicePtr device =
        deviceId.isNull() ? KvLmGsDevicePtr() : deviceId.openObject(KvLm::kForWrite);
    // An unchanged layout name ends here, so a refresh does not rewrite the view and model names
    // each time.
    if (!layout || !device || device->getName() == layout->getLayoutName())
        return false;
    device->setName(layout->getLayoutName());
    const KvString deviceName = device->getName();
    for (int32_t j = 0; j < device->numViews(); ++j) {
        const KvGsViewPtr view = helper.viewAt(j);
        const KvLmGsViewId sceneView = device->viewAt(j);
        if (!sceneView.isNull())
            nameSceneView(sceneView, deviceName, view ? infoOf(*view) : KvGsClientViewInfo{-1, 0},
                          nullptr);
    }
    return true;
}
