// Conversion of the checked-out revision into a scene database through the graphics device
// module, and its refresh.
#include <ViewerShell/KvRevision2OrreryController.h>

#include <ViewerShell/KvRevisionSceneNaming.h>
#include <ViewerShell/ThreadTask.h>
#include <ViewerShell/Viewer.h>

#include <BK_Root/KvCmPalette.h>
#include <BK_Root/KvError.h>
#include <BK_Root/KvRxDynamicLinker.h>
#include <BK_Root/KvVariant.h>
#include <LM_DbCore/KvLmDbDatabase.h>
#include <LM_DbCore/KvLmDbGs.h>
#include <LM_DbCore/KvLmDbHostAppServices.h>
#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmImportParams.h>

#include <algorithm>

namespace {
// The background of paper layouts (red 173, green 174, blue 173).
constexpr uint32_t kPaperBackground = 0xADAEAD;
// The device option the General settings call "Use Visual Styles".
constexpr int32_t kUseVisualStylesOption = 12;

struct Stopped {};

void checkCancel(const std::atomic<bool>* cancel) {
    if (cancel && cancel->load())
        throw Stopped();
}

void setProperty(const KvRxDictionaryPtr& properties, const char16_t* name,
                 const KvVariant& value) {
    const KvString key(name);
    if (properties->has(key))
        properties->putAt(key, KvRxVariant::createObject(value).get());
}

// A drawing context for the revision database, made through its runtime class.
KvLmGiContextForDbDatabasePtr newContext() {
    KvRxClass* cls = kvrxFindClass(KvString(u"KvLmGiContextForDbDatabase"));
    KvRxObjectPtr obj = cls ? cls->create() : KvRxObjectPtr();
    auto* context = dynamic_cast<KvLmGiContextForDbDatabase*>(obj.get());
    if (!context)
        throw KvError(eNotInitializedYet);
    return KvLmGiContextForDbDatabasePtr(context);
}

// The scene devices of the scene database in order.
std::vector<KvLmGsDeviceId> sceneDevices(const KvLmDatabaseId& sceneId) {
    std::vector<KvLmGsDeviceId> out;
    if (KvLmDatabasePtr scene = sceneId.openObject(KvLm::kForRead))
        for (auto it = scene->getDevicesIterator(); !it.done(); it.step())
            out.push_back(it.current());
    return out;
}

// The scene device with index k of the scene database, or null.
KvLmGsDeviceId sceneDeviceAt(const KvLmDatabaseId& sceneId, int32_t k) {
    const std::vector<KvLmGsDeviceId> all = sceneDevices(sceneId);
    return k >= 0 && size_t(k) < all.size() ? all[size_t(k)] : KvLmGsDeviceId();
}

// Every layout of the database in tab order (layouts of one tab order in dictionary order), so
// that each is drawn whatever tab orders it has. Notes whether one is a paper layout.
std::vector<KvLmDbObjectId> layoutsByTab(KvLmDbDatabase& db, bool& hasPaper) {
    std::vector<std::pair<int32_t, KvLmDbObjectId>> layouts;
    hasPaper = false;
    const KvLmDbObjectId modelSpace = db.getModelSpaceId();
    auto dictionary = KvSmartPtr<KvLmDbDictionary>(
        db.getLayoutDictionaryId(true).safeOpenObject(KvLmDb::kForRead));
    for (auto it = dictionary->newIterator(); !it->done(); it->next()) {
        KvLmDbObjectPtr entry = it->objectId().safeOpenObject(KvLmDb::kForRead);
        auto* layout = dynamic_cast<KvLmDbLayout*>(entry.get());
        if (!layout)
            throw KvError_NotThatKindOfClass(entry->isA(), KvLmDbLayout::desc());
        const int32_t tab = layout->getTabOrder();
        if (tab < 0)
            throw KvError_InvalidIndex();
        layouts.emplace_back(tab, layout->objectId());
        if (!(layout->getBlockTableRecordId() == modelSpace))
            hasPaper = true;
    }
    std::stable_sort(layouts.begin(), layouts.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<KvLmDbObjectId> ordered;
    ordered.reserve(layouts.size());
    for (const auto& [tab, id] : layouts)
        ordered.push_back(id);
    return ordered;
}

// The current layout: the layout of the database's current-layout block.
KvLmDbObjectId currentLayoutOf(KvLmDbDatabase& db) {
    KvLmDbObjectPtr currentBlock = db.getActiveLayoutBTRId().safeOpenObject(KvLmDb::kForRead);
    auto* current = dynamic_cast<KvLmDbBlockTableRecord*>(currentBlock.get());
    if (!current)
        throw KvError_NotThatKindOfClass(currentBlock->isA(), KvLmDbBlockTableRecord::desc());
    return current->getLayoutId();
}
} // namespace

KvRevision2OrreryController::KvRevision2OrreryController(const KvString& deviceModule)
    : m_deviceModuleName(deviceModule) {
    KvRxModulePtr module = kvrxDynamicLinker()->loadModule(m_deviceModuleName, true);
    if (!module) {
        m_deviceModuleError = kvrxDynamicLinker()->lastError();
        return;
    }
    m_deviceModule = KvGsModulePtr(dynamic_cast<KvGsModule*>(module.get()));
    if (!m_deviceModule) {
        m_deviceModuleError =
            KvError_NotThatKindOfClass(module->isA(), KvGsModule::desc()).description();
        module = nullptr;
        kvrxDynamicLinker()->unloadModule(m_deviceModuleName);
    }
}

KvRevision2OrreryController::~KvRevision2OrreryController() {
    // The devices' code lives in the module: they go before it is unloaded.
    m_devices.clear();
    if (m_deviceModule) {
        m_deviceModule = nullptr;
        kvrxDynamicLinker()->unloadModule(m_deviceModuleName);
    }
}

void KvRevision2OrreryController::close() {
    m_devices.clear();
    KvRevisionController::close();
}

void KvRevision2OrreryController::setCurrentRevisionDatabase(const KvRxObjectPtr& database) {
    m_database = KvLmDbDatabasePtr(dynamic_cast<KvLmDbDatabase*>(database.get()));
}

void KvRevision2OrreryController::dropDevices(const KvRxObjectPtr& database) {
    m_devices.erase(database.get());
}

bool KvRevision2OrreryController::hasDevices(const KvRxObject* database) const {
    return m_devices.count(database) != 0;
}

std::vector<KvGsDevicePtr>
KvRevision2OrreryController::devicesOf(const KvRxObject* database) const {
    auto it = m_devices.find(database);
    return it == m_devices.end() ? std::vector<KvGsDevicePtr>() : it->second.devices;
}

KvRevision2OrreryController::LayoutDrawing
KvRevision2OrreryController::layoutDrawing(const KvLmDatabaseId& sceneId) const {
    LayoutDrawing d;
    d.scene = sceneId;
    KvLmDwgImportParams* params = m_importParams;
    d.background = params ? params->getBackground() : 0;
    d.storeSourceObjects = params && params->getStoreSourceObjects();
    // The palette: the import parameters' own, or the standard one for the background with the
    // background as entry 0.
    const KvArray<int32_t> given = params ? params->getPalette() : KvArray<int32_t>();
    if (given.size() >= 256) {
        for (int i = 0; i < 256; ++i)
            d.palette[size_t(i)] = uint32_t(given[i]);
    } else {
        const uint32_t* standard = kvcmAcadPalette(d.background);
        std::copy(standard, standard + 256, d.palette.begin());
        d.palette[0] = d.background;
    }
    d.rect = params ? params->getDCRect() : KvLmDCRect();
    return d;
}

KvGsDevicePtr KvRevision2OrreryController::drawLayout(const KvLmDbObjectId& layoutId, int32_t k,
                                                      LayoutDrawing& d,
                                                      KvLmGsDeviceId& sceneDevice) {
    KvGsDevicePtr device = m_deviceModule->createDevice();
    if (!device)
        throw KvError(u"The graphics device module made no device.");
    KvRxDictionaryPtr properties = device->properties();
    KvLmGiContextForDbDatabasePtr context = newContext();
    context->enableGsModel(true);
    context->setDatabase(m_database.get(), true);
    context->setAbortFlag(d.cancel);
    if (properties) {
        // The scene toolkit resolves the serial to the database, and refuses it once the
        // database is gone.
        setProperty(properties, u"LmDatabaseID", KvVariant::fromInt64(int64_t(d.scene.serial())));
        setProperty(properties, u"DisplayViaGLES2", KvVariant::fromBool(false));
        setProperty(properties, u"AllowNonPersistentObjects", KvVariant::fromBool(false));
        setProperty(properties, u"ReuseEmptyEntities", KvVariant::fromBool(false));
        setProperty(properties, u"WriteUserData", KvVariant::fromBool(d.storeSourceObjects));
        setProperty(properties, u"GenerateEntityNames", KvVariant::fromBool(false));
        if (!d.modelName.isEmpty())
            setProperty(properties, u"ModelName", KvVariant::fromString(d.modelName));
        setProperty(properties, u"DisableEntitiesRemoving", KvVariant::fromBool(false));
        if (d.hasPaper)
            setProperty(properties, u"EnableViewDependentEntities", KvVariant::fromBool(true));
    }
    KvLmGsLayoutHelperPtr helper = KvLmDbGsManager::setupLayoutViews(layoutId, device, context);
    helper->setLogicalPalette(d.palette.data(), 256);
    const bool paper = helper->isA() == KvLmGsPaperLayoutHelper::desc();
    helper->setBackgroundColor(paper ? kPaperBackground : d.background);
    context->setPaletteBackground(d.background);
    const KvLmDCRect& rect = d.rect;
    if (rect.m_min_x > 0 || rect.m_max_x > 0 || rect.m_min_y > 0 || rect.m_max_y > 0)
        helper->onSize(KvGsDCRect{rect.m_min_x, rect.m_max_x, rect.m_min_y, rect.m_max_y});
    const std::vector<KvLmGsDeviceId> before =
        k < 0 ? sceneDevices(d.scene) : std::vector<KvLmGsDeviceId>();
    helper->update();
    checkCancel(d.cancel);

    // The scene device the update made: the k-th of the scene, or (k < 0) the one that is new.
    sceneDevice = KvLmGsDeviceId();
    if (d.scene.isValid()) {
        if (k >= 0) {
            sceneDevice = sceneDeviceAt(d.scene, k);
        } else {
            for (const KvLmGsDeviceId& id : sceneDevices(d.scene))
                if (std::find(before.begin(), before.end(), id) == before.end())
                    sceneDevice = id;
        }
    }
    if (!sceneDevice.isNull()) {
        if (helper->layoutId() == d.currentLayout)
            if (KvLmGsDevicePtr sd = sceneDevice.openObject(KvLm::kForWrite))
                sd->setActive();
        if (KvLmGsDevicePtr sd = sceneDevice.openObject(KvLm::kForWrite))
            sd->setOptionBool(kUseVisualStylesOption, true);
        nameSceneDevice(layoutId, *helper, sceneDevice, d.palette[7], d.modelName);
        if (properties && !d.modelName.isEmpty())
            setProperty(properties, u"ModelName", KvVariant::fromString(d.modelName));
    }
    return KvGsDevicePtr(helper.get());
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
    // A storage that was made but never committed to shows no revision: its database holds
    // nothing a layout could be drawn from.
    if (shownDigest() == KvLmVhDigest()) {
        text = KvString(u"The revision storage holds no revision to show.");
        return kNoRevisionDatabase;
    }
    if (!m_deviceModule) {
        text = KvString::format(u"The graphics device module \"%s\" is not loaded: %s",
                                m_deviceModuleName, m_deviceModuleError);
        return kNoDeviceModule;
    }
    KvLmDwgImportParams* params = m_importParams;
    const uint16_t mtMode = m_hostServices.getMtMode();
    m_hostServices.setMtMode(uint16_t(mtMode | 1));
    KvLmDatabaseId sceneId;
    int32_t status = kDone;
    try {
        const KvLmDbObjectId currentLayout = currentLayoutOf(*m_database);
        // The layouts of the revision converted, whichever revision the count at open was
        // taken from.
        bool hasPaper = false;
        const std::vector<KvLmDbObjectId> layouts = layoutsByTab(*m_database, hasPaper);

        sceneId = reader.factory().createDatabase();
        if (sceneId.isNull())
            throw KvError(u"The scene database can't be created.");
        reader.addRevisionDatabase(sceneId, KvRxObjectPtr(m_database));

        LayoutDrawing d = layoutDrawing(sceneId);
        d.hasPaper = hasPaper;
        d.currentLayout = currentLayout;
        d.cancel = cancel;
        Devices made{sceneId, {}, {}};
        int32_t k = 0;
        for (const KvLmDbObjectId& layoutId : layouts) {
            checkCancel(cancel);
            KvLmGsDeviceId sceneDevice;
            made.devices.push_back(drawLayout(layoutId, k, d, sceneDevice));
            made.sceneDevices.push_back(sceneDevice);
            ++k;
        }
        // The stop flag belongs to the import task: the kept contexts must not look at it later.
        for (const KvGsDevicePtr& device : made.devices)
            static_cast<KvLmGsLayoutHelper*>(device.get())->context()->setAbortFlag(nullptr);
        reader.setCurrentDatabase(sceneId);
        m_devices.emplace(m_database.get(), std::move(made));
    } catch (const Stopped&) {
        status = kStopped;
    } catch (const KvError& e) {
        // (the toolkit's KvLmError among them)
        status = kFailed;
        text = e.description();
    } catch (const std::exception& e) {
        status = kFailed;
        text = KvString::fromUtf8(e.what());
    }
    // A drawing the stop flag ended fails with the device's text: it is a stop all the same.
    if (status != kDone && cancel && cancel->load()) {
        status = kStopped;
        text = KvString(u"The conversion was stopped.");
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

void KvRevision2OrreryController::followLayouts(Devices& kept, const std::atomic<bool>* cancel) {
    // Every layout the shown revision has, whatever the count at open.
    bool hasPaper = false;
    const std::vector<KvLmDbObjectId> wanted = layoutsByTab(*m_database, hasPaper);
    std::vector<KvLmDbObjectId> keptLayouts;
    for (const KvGsDevicePtr& device : kept.devices)
        keptLayouts.push_back(static_cast<KvLmGsLayoutHelper*>(device.get())->layoutId());
    if (wanted == keptLayouts)
        return;
    LayoutDrawing d = layoutDrawing(kept.scene);
    d.hasPaper = hasPaper;
    d.currentLayout = currentLayoutOf(*m_database);
    d.cancel = cancel;
    // The model layout's device names the model: later devices give the name to their models.
    for (const KvGsDevicePtr& device : kept.devices)
        if (static_cast<KvLmGsLayoutHelper*>(device.get())->isA() !=
            KvLmGsPaperLayoutHelper::desc())
            d.modelName = KvString(u"Model");
    Devices next{kept.scene, {}, {}};
    const std::vector<KvLmGsDeviceId> before = sceneDevices(kept.scene);
    try {
        for (const KvLmDbObjectId& id : wanted) {
            checkCancel(cancel);
            const auto at = std::find(keptLayouts.begin(), keptLayouts.end(), id);
            if (at != keptLayouts.end()) {
                const size_t i = size_t(at - keptLayouts.begin());
                next.devices.push_back(kept.devices[i]);
                next.sceneDevices.push_back(kept.sceneDevices[i]);
                continue;
            }
            KvLmGsDeviceId sceneDevice;
            next.devices.push_back(drawLayout(id, -1, d, sceneDevice));
            next.sceneDevices.push_back(sceneDevice);
        }
    } catch (...) {
        // No view shows what this refresh added to the scene yet: it goes, and the kept
        // devices stay as they were.
        if (KvLmDatabasePtr scene = kept.scene.openObject(KvLm::kForWrite))
            for (const KvLmGsDeviceId& s : sceneDevices(kept.scene))
                if (std::find(before.begin(), before.end(), s) == before.end())
                    scene->removeDevice(s);
        throw;
    }
    // The scene lists its devices in the revision's tab order, as the tabs show them, so that a
    // scene stream saved now opens in that order too. The scene devices of layouts that went
    // follow them until their views have gone: the viewer takes them out (sceneDevicesOf no
    // longer lists them).
    std::vector<KvLmGsDeviceId> order;
    for (const KvLmGsDeviceId& id : next.sceneDevices)
        if (!id.isNull())
            order.push_back(id);
    if (KvLmDatabasePtr scene = kept.scene.openObject(KvLm::kForWrite))
        scene->reorderDevices(order);
    kept = std::move(next);
}

bool KvRevision2OrreryController::updateDevices(const std::atomic<bool>* cancel) {
    if (!m_database)
        return false;
    auto it = m_devices.find(m_database.get());
    if (it == m_devices.end())
        return false;
    bool refreshed = false;
    auto watch = [&](const std::atomic<bool>* flag) {
        for (const KvGsDevicePtr& device : it->second.devices)
            if (auto* helper = dynamic_cast<KvLmGsLayoutHelper*>(device.get()))
                helper->context()->setAbortFlag(flag);
    };
    watch(cancel);
    try {
        // A switch may have brought layouts that have no device yet, or taken some away.
        const size_t before = it->second.devices.size();
        followLayouts(it->second, cancel);
        refreshed = it->second.devices.size() != before;
        for (size_t i = 0; i < it->second.devices.size(); ++i) {
            checkCancel(cancel);
            const KvGsDevicePtr& device = it->second.devices[i];
            device->invalidate();
            device->update();
            // A layout kept across the switch goes by the name the shown revision gives it.
            const auto* helper = static_cast<const KvLmGsLayoutHelper*>(device.get());
            renameSceneDevice(helper->layoutId(), *helper, it->second.sceneDevices[i]);
            refreshed = true;
        }
    } catch (...) {
        watch(nullptr);
        // A stopped refresh leaves the scene partly refreshed; the next import brings it in
        // line.
        if (cancel && cancel->load())
            return false;
        throw;
    }
    watch(nullptr);
    return refreshed;
}

std::vector<KvLmGsDeviceId>
KvRevision2OrreryController::sceneDevicesOf(const KvRxObject* database) const {
    auto it = m_devices.find(database);
    return it == m_devices.end() ? std::vector<KvLmGsDeviceId>() : it->second.sceneDevices;
}
