// Conversion of the checked-out revision into a scene database, and its refresh.
#include <ViewerShell/KvRevision2OrreryController.h>

#include <ViewerShell/ThreadTask.h>
#include <ViewerShell/Viewer.h>

#include <BK_Ge/KvGeVector3d.h>
#include <BK_Root/KvError.h>
#include <LM_DbCore/KvLmDbHostAppServices.h>
#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmImportParams.h>
#include <LM_Orrery/KvLmModel.h>

#include <cmath>
#include <map>
#include <numbers>

namespace {
constexpr uint32_t kPaperBackground = 0xADAEAD;

struct Stopped {};

void checkCancel(const std::atomic<bool>* cancel) {
    if (cancel && cancel->load())
        throw Stopped();
}

KvGePoint3d pointOf(const KvLmDbPoint& p) {
    return KvGePoint3d(p.x, p.y, p.z);
}

// Gives the entity the colour and geometry of one drawing object.
void drawObject(const KvLmEntityPtr& e, const KvLmDbObjectData& o) {
    e->setColor(KvLmColorDef(o.red, o.green, o.blue), KvLm::kAll);
    std::vector<KvGePoint3d> pts;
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
        double end = o.endAngle;
        while (end <= o.startAngle)
            end += 360.0;
        e->appendCircularArc(at(o.startAngle), at((o.startAngle + end) / 2), at(end));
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

// The entity of one drawing object in the model of its layout; null when the object draws
// nothing (a viewport).
KvLmEntityId appendObject(const KvLmModelPtr& model, const KvLmDbObjectData& o) {
    if (o.kind == KvLmDbObjectKind::kViewport || o.kind == KvLmDbObjectKind::kLayout)
        return KvLmEntityId();
    KvLmEntityId id = model->appendEntity(o.handle.ascii());
    drawObject(id.openObject(KvLm::kForWrite), o);
    return id;
}

void zoomToModels(const KvLmGsViewPtr& view) {
    KvGeExtents3d ext;
    if (view->getModelsExtents(ext) == 0)
        view->zoomExtents(ext.minPoint(), ext.maxPoint());
}
} // namespace

// What one conversion made: the scene database and, per drawing object, its entity and the
// object as converted (a refresh compares it with what the database shows then).
struct KvRevision2OrreryController::SceneEntry {
    KvLmDatabaseId scene;
    std::map<std::u16string, KvLmModelId> models; // by layout name
    std::map<uint64_t, std::pair<KvLmEntityId, KvLmDbObjectData>> objects;
    std::vector<KvLmGsViewId> views;
    // The content serial of the revision database the scene shows.
    uint64_t serial = 0;
};

KvRevision2OrreryController::KvRevision2OrreryController() = default;

KvRevision2OrreryController::~KvRevision2OrreryController() {
    m_scenes.clear();
}

void KvRevision2OrreryController::close() {
    m_scenes.clear();
    KvRevisionController::close();
}

void KvRevision2OrreryController::setCurrentRevisionDatabase(const KvRxObjectPtr& database) {
    m_database = KvLmDbDatabasePtr(dynamic_cast<KvLmDbDatabase*>(database.get()));
}

void KvRevision2OrreryController::dropDevices(const KvRxObjectPtr& database) {
    m_scenes.erase(database.get());
}

bool KvRevision2OrreryController::hasDevices(const KvRxObject* database) const {
    return m_scenes.count(database) != 0;
}

int32_t KvRevision2OrreryController::convertRevision(Viewer& reader,
                                                     const std::atomic<bool>* cancel,
                                                     KvString* message) {
    KvString local;
    KvString& text = message ? *message : local;
    if (!m_database) {
        text = KvString(u"There is no revision to convert.");
        return kNoRevisionDatabase;
    }
    KvLmDwgImportParams* params = m_importParams;
    const uint16_t mtMode = m_hostServices.getMtMode();
    m_hostServices.setMtMode(uint16_t(mtMode | 1));
    KvLmDatabaseId sceneId;
    int32_t status = kDone;
    SceneEntry entry;
    try {
        // Layouts by tab order, one slot more than the paper layouts.
        std::vector<KvSmartPtr<KvLmDbLayout>> layoutSlots(size_t(m_paperLayoutCount) + 1);
        bool hasPaper = false;
        auto dictionary = KvSmartPtr<KvLmDbDictionary>(
            m_database->getLayoutDictionaryId(true).safeOpenObject(KvLmDb::kForRead));
        for (auto it = dictionary->newIterator(); !it->done(); it->next()) {
            auto layout = KvSmartPtr<KvLmDbLayout>(it->objectId().safeOpenObject(KvLmDb::kForRead));
            const int32_t tab = layout->getTabOrder();
            if (tab < 0)
                throw KvError(KvString(u"Layout \"") + layout->getLayoutName() +
                              u"\" has a negative tab order.");
            if (!layout->modelType())
                hasPaper = true;
            if (size_t(tab) < layoutSlots.size())
                layoutSlots[size_t(tab)] = layout;
        }
        const KvLmDbDrawing drawing = m_database->drawing();
        entry.serial = m_database->contentSerial();

        sceneId = reader.factory().createDatabase();
        if (sceneId.isNull())
            throw KvError(u"The scene database can't be created.");
        reader.addRevisionDatabase(sceneId, KvRxObjectPtr(m_database));
        KvLmDatabasePtr scene = sceneId.openObject(KvLm::kForWrite);
        entry.scene = sceneId;

        // One model per layout block; the model layout's model is shown by every viewport.
        std::u16string modelLayout;
        for (const auto& layout : layoutSlots) {
            if (!layout)
                continue;
            const std::u16string name = layout->getLayoutName().str();
            if (layout->modelType())
                modelLayout = name;
            entry.models[name] =
                scene->createModel(layout->modelType() ? KvString(u"Model") : KvString(name));
        }
        for (const auto& o : drawing.objects) {
            checkCancel(cancel);
            auto model = entry.models.find(o.layout);
            if (model == entry.models.end())
                continue;
            KvLmEntityId id = appendObject(model->second.openObject(KvLm::kForWrite), o);
            if (!id.isNull())
                entry.objects[o.handle.value()] = {id, o};
        }
        const uint32_t background = params ? params->getBackground() : 0;
        for (const auto& layout : layoutSlots) {
            checkCancel(cancel);
            if (!layout)
                continue;
            const KvString name = layout->getLayoutName();
            KvLmGsDevicePtr device = scene->createDevice(name).openObject(KvLm::kForWrite);
            const bool paper = !layout->modelType();
            (void)background;
            (void)hasPaper;
            KvLmGsViewId mainId = device->createView(paper ? name : name + u"_View_1", true);
            device->addView(mainId);
            KvLmGsViewPtr main = mainId.openObject(KvLm::kForWrite);
            main->addModel(entry.models[name.str()]);
            if (main->getBorderVisible()) {
                main->setBorderColor(KvLmColorDef(255, 255, 255));
                main->setBorderWidth(2);
            }
            zoomToModels(main);
            entry.views.push_back(mainId);
            if (paper) {
                int32_t n = 2;
                for (const auto& vpId : layout->viewportIds()) {
                    auto vp = KvSmartPtr<KvLmDbEntity>(vpId.safeOpenObject());
                    const auto& d = vp->data();
                    KvLmGsViewId viewId = device->createView(
                        name + u"_View_" + KvString::fromUtf8(std::to_string(n++)), true);
                    device->addView(viewId);
                    KvLmGsViewPtr view = viewId.openObject(KvLm::kForWrite);
                    auto model = entry.models.find(modelLayout);
                    if (model != entry.models.end())
                        view->addModel(model->second);
                    const double halfH = d.viewHeight / 2;
                    const double halfW = d.size.y > 0 ? halfH * d.size.x / d.size.y : halfH;
                    view->zoomExtents(
                        KvGePoint3d(d.viewCenter.x - halfW, d.viewCenter.y - halfH, 0),
                        KvGePoint3d(d.viewCenter.x + halfW, d.viewCenter.y + halfH, 0));
                    entry.views.push_back(viewId);
                }
            }
            device->setActiveView(mainId);
        }
        reader.setCurrentDatabase(sceneId);
        m_scenes.emplace(m_database.get(), std::make_shared<SceneEntry>(std::move(entry)));
    } catch (const Stopped&) {
        status = kStopped;
        text = KvString(u"The conversion was stopped.");
    } catch (const KvError& e) {
        status = kFailed;
        text = e.description();
    } catch (const std::exception& e) {
        status = kFailed;
        text = KvString::fromUtf8(e.what());
    }
    if (status != kDone && !sceneId.isNull()) {
        // Nothing of a failed conversion stays: the next import converts afresh.
        reader.removeDatabase(sceneId);
        reader.factory().removeDatabase(sceneId);
    }
    m_hostServices.setMtMode(mtMode);
    if (params)
        if (auto* profiling = params->getProfiling()) {
            // The conversion keeps no timings.
            profiling->setLoadingTime(0);
            profiling->setImportTime(0);
            profiling->setApiTime(0);
        }
    return status;
}

bool KvRevision2OrreryController::updateDevices(const std::atomic<bool>* cancel) try {
    if (!m_database)
        return false;
    auto it = m_scenes.find(m_database.get());
    if (it == m_scenes.end())
        return false;
    SceneEntry& entry = *it->second;
    // Brings the entity of one handle in line with the object the database shows now (null:
    // none, or one that draws nothing).
    auto refresh = [&](uint64_t handle, const KvLmDbObjectData* now) {
        auto old = entry.objects.find(handle);
        if (old != entry.objects.end()) {
            if (now && *now == old->second.second)
                return;
            KvLmEntityId id = old->second.first;
            if (now && now->layout == old->second.second.layout) {
                // Redrawn in place: its model keeps its place among many others.
                if (KvLmEntityPtr e = id.openObject(KvLm::kForWrite)) {
                    e->removeAllGeometries();
                    drawObject(e, *now);
                    old->second.second = *now;
                    return;
                }
            }
            if (KvLmModelPtr model = id.getOwnerModel().openObject(KvLm::kForWrite))
                model->removeEntity(id);
            entry.objects.erase(old);
        }
        if (!now)
            return;
        auto model = entry.models.find(now->layout);
        if (model == entry.models.end())
            return;
        KvLmEntityId id = appendObject(model->second.openObject(KvLm::kForWrite), *now);
        if (!id.isNull())
            entry.objects[handle] = {id, *now};
    };
    auto drawn = [](const KvLmDbEntity* e) {
        return e && e->data().kind != KvLmDbObjectKind::kViewport ? &e->data() : nullptr;
    };
    std::vector<KvDbHandle> changed;
    if (m_database->changedSince(entry.serial, changed)) {
        // Only what changed in place since the scene was brought up to date.
        for (const KvDbHandle& h : changed) {
            checkCancel(cancel);
            KvLmDbObjectPtr obj = m_database->objectAt(h);
            refresh(h.value(), drawn(dynamic_cast<const KvLmDbEntity*>(obj.get())));
        }
    } else {
        // The content was replaced whole: compare every object.
        std::map<uint64_t, const KvLmDbObjectData*> now;
        m_database->forEachEntity([&](const KvLmDbEntity& e) {
            if (const KvLmDbObjectData* d = drawn(&e))
                now.emplace_hint(now.end(), e.handle().value(), d);
        });
        std::vector<uint64_t> gone;
        for (const auto& [handle, kept] : entry.objects)
            if (!now.count(handle))
                gone.push_back(handle);
        for (uint64_t handle : gone) {
            checkCancel(cancel);
            refresh(handle, nullptr);
        }
        for (const auto& [handle, o] : now) {
            checkCancel(cancel);
            refresh(handle, o);
        }
    }
    entry.serial = m_database->contentSerial();
    return true;
} catch (const Stopped&) {
    // A stopped refresh leaves the scene partly refreshed; the next import brings it in line.
    return false;
}
