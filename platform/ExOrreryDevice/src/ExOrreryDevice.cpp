// ExOrreryDevice.qpv: the graphics module whose devices draw the views set up on them into a
// scene database of the scene toolkit: one scene device per device, one scene view per view,
// one model per drawn block (shared by the devices that draw into the same scene database) and
// one entity per drawing object. A later invalidate and update brings them in line with what
// the drawing database shows then.
#include <LM_DbCore/KvLmDbDatabase.h>
#include <LM_DbCore/KvLmDbGs.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>

#include <BK_Ge/KvGeVector3d.h>
#include <BK_Root/KvError.h>
#include <BK_Root/KvRxModule.h>
#include <BK_Root/KvRxObjectImpl.h>
#include <BK_Root/KvVariant.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <unordered_map>

namespace {
// The properties every device has, in this order.
const char16_t* const kPropertyNames[] = {
    u"LmDatabaseID",       u"DisplayViaGLES2",         u"AllowNonPersistentObjects",
    u"ReuseEmptyEntities", u"WriteUserData",           u"GenerateEntityNames",
    u"ModelName",          u"DisableEntitiesRemoving", u"EnableViewDependentEntities"};

// The registered application under which an entity keeps its source object's handle (eight
// bytes, little-endian) when "WriteUserData" is set.
constexpr char16_t kHandleApp[] = u"KvDbHandle";

struct Stopped {};

KvGePoint3d pointOf(const KvLmDbPoint& p) {
    return KvGePoint3d(p.x, p.y, p.z);
}

// Gives the entity the colour and geometry of one drawing object.
void drawObject(const KvLmEntityPtr& e, const KvLmDbObjectData& o) {
    e->setColor(KvLmColorDef(o.red, o.green, o.blue), KvLm::kAll);
    std::vector<KvGePoint3d> pts;
    pts.reserve(o.points.size() + 1);
    for (const auto& p : o.points)
        pts.push_back(pointOf(p));
    switch (o.kind) {
    case KvLmDbObjectKind::kLine:
        e->appendPolyline(int32_t(pts.size()), pts.data());
        break;
    case KvLmDbObjectKind::kPolyline:
        if (o.closed && !pts.empty())
            pts.push_back(pts.front());
        e->appendPolyline(int32_t(pts.size()), pts.data());
        break;
    case KvLmDbObjectKind::kCircle:
        e->appendCircle(pointOf(o.center), o.radius, KvGeVector3d(0, 0, 1));
        break;
    case KvLmDbObjectKind::kArc: {
        auto at = [&](double deg) {
            const double a = deg * std::numbers::pi / 180.0;
            return KvGePoint3d(o.center.x + o.radius * std::cos(a),
                               o.center.y + o.radius * std::sin(a), o.center.z);
        };
        // The arc runs counter-clockwise from the start to the next turn of the end angle, a
        // full circle when they meet. Both angles are taken modulo a turn first: a stepwise
        // walk to the end never ends once a step no longer changes a huge angle.
        auto turn = [](double deg) {
            const double r = std::fmod(deg, 360.0);
            return r >= 0 ? r : r + 360.0 < 360.0 ? r + 360.0 : 0.0;
        };
        const double start = turn(o.startAngle);
        double sweep = turn(o.endAngle) - start;
        if (sweep <= 0)
            sweep += 360.0;
        e->appendCircularArc(at(start), at(start + sweep / 2), at(start + sweep));
        break;
    }
    case KvLmDbObjectKind::kText:
        e->appendText(pointOf(o.center), KvString(o.text), o.height, KvLmTextStyleId());
        break;
    case KvLmDbObjectKind::kMesh: {
        std::vector<int32_t> faces;
        for (const auto& f : o.faces) {
            faces.push_back(int32_t(f.size()));
            faces.insert(faces.end(), f.begin(), f.end());
        }
        e->appendShell(int32_t(pts.size()), pts.data(), int32_t(faces.size()), faces.data());
        break;
    }
    case KvLmDbObjectKind::kViewport:
    case KvLmDbObjectKind::kLayout:
        break;
    }
}

bool drawable(const KvLmDbObjectData& o) {
    return o.kind != KvLmDbObjectKind::kViewport && o.kind != KvLmDbObjectKind::kLayout;
}

struct Drawn {
    KvLmEntityId entity;
    uint64_t block = 0;
    KvLmDbObjectData data;
};

// What the devices that draw into one scene database share: the model of each drawn block,
// the entity of each drawn object and the content serial of the drawing database they show.
struct SceneModels {
    KvLmDbDatabase* source = nullptr;
    std::map<uint64_t, KvLmModelId> models; // by block handle
    std::unordered_map<uint64_t, Drawn> objects;
    uint64_t serial = 0;
    KvLmRegAppId handleApp;
};

std::mutex s_scenesLock;
std::map<uint64_t, std::weak_ptr<SceneModels>> s_scenes; // by scene database serial

std::shared_ptr<SceneModels> sharedModels(uint64_t scene, KvLmDbDatabase* source) {
    std::lock_guard guard(s_scenesLock);
    std::weak_ptr<SceneModels>& slot = s_scenes[scene];
    std::shared_ptr<SceneModels> models = slot.lock();
    if (!models || models->source != source) {
        models = std::make_shared<SceneModels>();
        models->source = source;
        models->serial = source->contentSerial();
        slot = models;
    }
    for (auto it = s_scenes.begin(); it != s_scenes.end();)
        it = it->second.expired() ? s_scenes.erase(it) : std::next(it);
    return models;
}

class OrreryDevice : public KvGsDevice {
public:
    OrreryDevice();
    ~OrreryDevice() override;

    KvRxDictionaryPtr properties() override { return m_properties; }
    void setLogicalPalette(const uint32_t* entries, int32_t count) override {
        m_palette.assign(entries, entries + std::max(count, 0));
        m_coloursChanged = true;
    }
    const uint32_t* getLogicalPalette(int32_t* count) const override {
        if (count)
            *count = int32_t(m_palette.size());
        return m_palette.data();
    }
    void setBackgroundColor(uint32_t color) override {
        m_background = color;
        m_coloursChanged = true;
    }
    uint32_t getBackgroundColor() const override { return m_background; }
    void onSize(const KvGsDCRect& rect) override { m_rect = rect; }
    KvGsDCRect size() const override { return m_rect; }
    void invalidate() override { m_valid = false; }
    void update() override;
    int32_t numViews() const override { return int32_t(m_views.size()); }
    KvGsViewPtr viewAt(int32_t index) const override {
        return index >= 0 && size_t(index) < m_views.size() ? m_views[size_t(index)]
                                                            : KvGsViewPtr();
    }
    void addView(const KvGsViewPtr& view) override { m_views.push_back(view); }
    void eraseAllViews() override { m_views.clear(); }

private:
    KvRxVariant* property(const char16_t* name) const {
        return dynamic_cast<KvRxVariant*>(m_properties->getAt(KvString(name)).get());
    }
    bool flag(const char16_t* name) const {
        KvRxVariant* v = property(name);
        return v && v->getBool();
    }
    void checkAbort() const {
        if (m_context && m_context->regenAbort())
            throw Stopped();
    }
    void draw();
    KvLmModelId modelOf(const KvLmDatabasePtr& scene, const KvGsView& view);
    void appendEntity(const KvLmModelPtr& model, const KvLmDbEntity& e, uint64_t block);
    void refreshModels();
    void refreshObject(uint64_t handle, const KvLmDbEntity* now);
    void placeView(const KvLmGsViewPtr& sceneView, const KvGsView& view, size_t index);

    KvRxDictionaryPtr m_properties;
    std::vector<uint32_t> m_palette;
    uint32_t m_background = 0;
    // Background or palette set since the scene device last got them: a refresh leaves the
    // colours the viewer gave the scene device since.
    bool m_coloursChanged = true;
    KvGsDCRect m_rect = kKvGsDefaultDeviceRect;
    std::vector<KvGsViewPtr> m_views;
    bool m_valid = false;
    KvLmGsDeviceId m_sceneDevice;
    std::vector<KvLmGsViewId> m_sceneViews;
    // The camera each scene view was last given (centre, field height; -1 for none yet), so a
    // refresh keeps the user's zoom unless the drawing moved the view.
    std::vector<std::pair<KvGePoint2d, double>> m_cameras;
    std::shared_ptr<SceneModels> m_models;
    // Set for the length of one update.
    const KvLmGiContextForDbDatabase* m_context = nullptr;
    bool m_writeUserData = false;
    bool m_generateNames = false;
    bool m_keepEntities = false;
};

OrreryDevice::OrreryDevice()
    : m_properties(kvrxCreateRxDictionary()) {
    for (const char16_t* name : kPropertyNames)
        m_properties->putAt(KvString(name), KvRxVariant::createObject(KvVariant()).get());
}

OrreryDevice::~OrreryDevice() = default;

void OrreryDevice::appendEntity(const KvLmModelPtr& model, const KvLmDbEntity& e, uint64_t block) {
    const KvLmDbObjectData& o = e.data();
    const KvString handle = o.handle.ascii();
    KvLmEntityId id =
        model->appendEntity(m_generateNames ? e.isA()->name() + u"_" + handle : handle);
    KvLmEntityPtr entity = id.openObject(KvLm::kForWrite);
    if (!entity)
        KvLmBaseIObjectPtr::kvLmThrow();
    drawObject(entity, o);
    const uint64_t value = o.handle.value();
    if (m_writeUserData) {
        uint8_t bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = uint8_t(value >> (8 * i));
        entity->appendUserData(KvLmByteUserData(bytes, 8), m_models->handleApp);
    }
    m_models->objects[value] = Drawn{id, block, o};
}

// The model of the block the view draws, made and filled the first time a view of this scene
// database draws that block.
KvLmModelId OrreryDevice::modelOf(const KvLmDatabasePtr& scene, const KvGsView& view) {
    const KvLmDbObjectId& block = view.block();
    if (block.isNull())
        return KvLmModelId();
    const uint64_t key = block.getHandle().value();
    auto known = m_models->models.find(key);
    if (known != m_models->models.end() && known->second.isValid())
        return known->second;
    KvLmDbObjectPtr obj = block.openObject();
    auto* record = dynamic_cast<KvLmDbBlockTableRecord*>(obj.get());
    if (!record)
        throw KvError(u"A view draws a block that is not in the drawing.");
    KvString name;
    const KvString modelName = [&] {
        KvRxVariant* v = property(u"ModelName");
        return v ? v->getString() : KvString();
    }();
    if (block == m_models->source->getModelSpaceId() && !modelName.isEmpty())
        name = modelName;
    else if (KvLmDbObjectPtr l = record->getLayoutId().openObject();
             auto* layout = dynamic_cast<KvLmDbLayout*>(l.get()))
        name = layout->getLayoutName();
    else
        name = KvString(u"Block_") + block.getHandle().ascii();
    KvLmModelId id = scene->createModel(name);
    if (id.isNull())
        KvLmBaseIObjectPtr::kvLmThrow();
    KvLmModelPtr model = id.openObject(KvLm::kForWrite);
    try {
        for (const KvLmDbObjectId& entityId : record->entityIds()) {
            checkAbort();
            KvLmDbObjectPtr o = entityId.openObject();
            if (auto* e = dynamic_cast<const KvLmDbEntity*>(o.get()); e && drawable(e->data()))
                appendEntity(model, *e, key);
        }
    } catch (...) {
        // A model drawn part way is no model: the next update draws the block afresh.
        std::erase_if(m_models->objects, [&](const auto& o) { return o.second.block == key; });
        model = nullptr;
        scene->removeModel(id);
        throw;
    }
    m_models->models[key] = id;
    return id;
}

// Brings the entity of one handle in line with the object the database shows now (null: none).
void OrreryDevice::refreshObject(uint64_t handle, const KvLmDbEntity* now) {
    SceneModels& m = *m_models;
    const uint64_t block = now ? now->ownerId().getHandle().value() : 0;
    auto model = now && drawable(now->data()) ? m.models.find(block) : m.models.end();
    auto old = m.objects.find(handle);
    if (old != m.objects.end()) {
        Drawn& d = old->second;
        if (model != m.models.end() && d.block == block) {
            if (now->data() == d.data)
                return;
            // Redrawn in place: the entity keeps its place among many others.
            if (KvLmEntityPtr e = d.entity.openObject(KvLm::kForWrite)) {
                e->removeAllGeometries();
                drawObject(e, now->data());
                d.data = now->data();
                return;
            }
        }
        if (KvLmEntityPtr e = d.entity.openObject(KvLm::kForWrite)) {
            if (m_keepEntities)
                e->removeAllGeometries();
            else if (KvLmModelPtr owner = e->getOwnerModel().openObject(KvLm::kForWrite))
                owner->removeEntity(d.entity);
        }
        m.objects.erase(old);
    }
    if (model == m.models.end())
        return;
    if (KvLmModelPtr target = model->second.openObject(KvLm::kForWrite))
        appendEntity(target, *now, block);
}

// Brings every drawn model of the scene database in line with what the drawing database shows
// now: only the objects changed in place since, or every object after a whole replacement.
void OrreryDevice::refreshModels() {
    SceneModels& m = *m_models;
    KvLmDbDatabase* db = m.source;
    if (m.serial == db->contentSerial())
        return;
    auto entityOf = [](const KvLmDbObjectPtr& o) {
        return dynamic_cast<const KvLmDbEntity*>(o.get());
    };
    std::vector<KvDbHandle> changed;
    if (db->changedSince(m.serial, changed)) {
        for (const KvDbHandle& h : changed) {
            checkAbort();
            refreshObject(h.value(), entityOf(db->objectAt(h)));
        }
    } else {
        std::vector<uint64_t> gone;
        for (const auto& [handle, drawn] : m.objects) {
            KvLmDbObjectPtr now = db->objectAt(KvDbHandle(handle));
            const KvLmDbEntity* e = entityOf(now);
            if (!e || !drawable(e->data()) || !m.models.count(e->ownerId().getHandle().value()))
                gone.push_back(handle);
        }
        for (uint64_t handle : gone) {
            checkAbort();
            refreshObject(handle, nullptr);
        }
        std::vector<const KvLmDbEntity*> now;
        db->forEachEntity([&](const KvLmDbEntity& e) { now.push_back(&e); });
        for (const KvLmDbEntity* e : now) {
            checkAbort();
            refreshObject(e->handle().value(), e);
        }
    }
    m.serial = db->contentSerial();
}

// Places the scene view where the view lies on the device and, when the view's camera is new,
// points it there (a field height of 0: the extents of its models).
void OrreryDevice::placeView(const KvLmGsViewPtr& sceneView, const KvGsView& view, size_t index) {
    const KvGsDCRect& r = view.deviceRect();
    const double w = double(m_rect.xmax - m_rect.xmin), h = double(m_rect.ymax - m_rect.ymin);
    if (w != 0 && h != 0) {
        auto rel = [&](int32_t x, int32_t y) {
            return KvGePoint2d(std::clamp((x - m_rect.xmin) / w, 0.0, 1.0),
                               std::clamp((y - m_rect.ymin) / h, 0.0, 1.0));
        };
        const KvGePoint2d a = rel(r.xmin, r.ymin), b = rel(r.xmax, r.ymax);
        sceneView->setViewport(KvGePoint2d(std::min(a.x, b.x), std::min(a.y, b.y)),
                               KvGePoint2d(std::max(a.x, b.x), std::max(a.y, b.y)));
    }
    const std::pair<KvGePoint2d, double> camera{view.cameraCenter(), view.fieldHeight()};
    if (m_cameras[index].second >= 0 && m_cameras[index].first == camera.first &&
        m_cameras[index].second == camera.second)
        return;
    m_cameras[index] = camera;
    if (camera.second <= 0) {
        KvGeExtents3d ext;
        if (sceneView->getModelsExtents(ext) == 0)
            sceneView->zoomExtents(ext.minPoint(), ext.maxPoint());
        return;
    }
    const double rw = std::abs(double(r.xmax - r.xmin)), rh = std::abs(double(r.ymax - r.ymin));
    const double halfH = camera.second / 2;
    const double halfW = rh > 0 ? halfH * rw / rh : halfH;
    const KvGePoint2d& c = camera.first;
    const KvGePoint3d lo(c.x - halfW, c.y - halfH, 0), hi(c.x + halfW, c.y + halfH, 0);
    // A field that reaches past the number range would give the scene view a camera no scene
    // stream may hold: the view is refused, by name, rather than written infinite.
    const double values[] = {lo.x,        lo.y,        hi.x,
                             hi.y,        hi.x - lo.x, hi.y - lo.y,
                             lo.x + hi.x, lo.y + hi.y, std::hypot(hi.x - lo.x, hi.y - lo.y)};
    for (double v : values)
        if (!std::isfinite(v))
            throw KvError(KvString::format(
                u"View %llu of the layout can't be shown: its field (height %.17g, centre %.17g, "
                u"%.17g, on a device %g by %g) reaches beyond the number range.",
                (unsigned long long)(index + 1), camera.second, c.x, c.y, rw, rh));
    sceneView->zoomExtents(lo, hi);
}

void OrreryDevice::update() {
    if (m_valid && m_sceneDevice.isValid())
        return;
    m_context = nullptr;
    for (const KvGsViewPtr& view : m_views)
        if (view->context() && view->context()->database()) {
            m_context = view->context().get();
            break;
        }
    try {
        draw();
    } catch (const Stopped&) {
        m_context = nullptr;
        throw KvError(u"The drawing was stopped.");
    } catch (...) {
        m_context = nullptr;
        throw;
    }
    m_context = nullptr;
    m_valid = true;
}

void OrreryDevice::draw() {
    KvRxVariant* target = property(u"LmDatabaseID");
    const int64_t serial = target ? target->getInt64() : 0;
    if (serial <= 0)
        throw KvError(u"The device has no scene database to draw into (\"LmDatabaseID\").");
    KvLmDatabasePtr scene =
        KvLmDatabaseId::fromSerial(uint64_t(serial)).openObject(KvLm::kForWrite);
    if (!scene)
        throw KvError(u"The scene database the device draws into is gone.");
    if (!m_context)
        throw KvError(u"The device has no view of a drawing database.");
    KvLmDbDatabase* source = m_context->database();
    if (!m_models || m_models->source != source)
        m_models = sharedModels(uint64_t(serial), source);
    m_writeUserData = flag(u"WriteUserData");
    m_generateNames = flag(u"GenerateEntityNames");
    m_keepEntities = flag(u"DisableEntitiesRemoving");
    if (m_writeUserData && m_models->handleApp.isNull())
        m_models->handleApp = scene->registerApp(KvString(kHandleApp));

    refreshModels();
    KvLmGsDevicePtr device;
    if (!m_sceneDevice.isNull())
        device = m_sceneDevice.openObject(KvLm::kForWrite);
    if (!device) {
        m_sceneDevice = scene->createDevice(KvString(u"ExOrreryDevice"));
        device = m_sceneDevice.openObject(KvLm::kForWrite);
        if (!device)
            KvLmBaseIObjectPtr::kvLmThrow();
        m_sceneViews.clear();
        m_cameras.clear();
        m_coloursChanged = true;
    }
    if (m_coloursChanged) {
        device->setBackgroundColor(m_background);
        if (!m_palette.empty())
            device->setLogicalPalette(m_palette.data(), int32_t(m_palette.size()));
        m_coloursChanged = false;
    }
    for (size_t i = 0; i < m_views.size(); ++i) {
        const KvGsView& view = *m_views[i];
        KvLmGsViewPtr sceneView;
        if (i < m_sceneViews.size())
            sceneView = m_sceneViews[i].openObject(KvLm::kForWrite);
        if (!sceneView) {
            const KvLmGsViewId id =
                device->createView(KvString::fromUtf8("View_" + std::to_string(i + 1)), true);
            device->addView(id);
            if (i < m_sceneViews.size())
                m_sceneViews[i] = id;
            else
                m_sceneViews.push_back(id);
            m_cameras.resize(m_sceneViews.size(), {KvGePoint2d(), -1.0});
            m_cameras[i] = {KvGePoint2d(), -1.0};
            sceneView = id.openObject(KvLm::kForWrite);
            if (!sceneView)
                KvLmBaseIObjectPtr::kvLmThrow();
        }
        const KvLmModelId model = modelOf(scene, view);
        if (!model.isNull() && !sceneView->hasModel(model)) {
            while (sceneView->numModels() > 0)
                sceneView->removeModel(sceneView->modelAt(0));
            sceneView->addModel(model);
        }
        placeView(sceneView, view, i);
    }
    // Views the device no longer has.
    while (m_sceneViews.size() > m_views.size()) {
        device->eraseView(m_sceneViews.back());
        m_sceneViews.pop_back();
        m_cameras.pop_back();
    }
    if (device->getActiveView().isNull() && !m_sceneViews.empty())
        device->setActiveView(m_sceneViews.front());
}

class OrreryGsModule : public KvGsModule {
public:
    void initApp() override { KvLmGiContextForDbDatabase::rxInit(); }
    void uninitApp() override {}
    KvGsDevicePtr createDevice() override {
        return KvGsDevicePtr(KvRxObjectImpl<OrreryDevice>::newObject());
    }
};
} // namespace

KV_RX_DEFINE_MODULE(OrreryGsModule)
