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

// The scene device with index k of the scene database, or null.
KvLmGsDeviceId sceneDeviceAt(const KvLmDatabaseId& sceneId, int32_t k) {
    KvLmDatabasePtr scene = sceneId.openObject(KvLm::kForRead);
    if (!scene)
        return KvLmGsDeviceId();
    int32_t i = 0;
    for (auto it = scene->getDevicesIterator(); !it.done(); it.step(), ++i)
        if (i == k)
            return it.current();
    return KvLmGsDeviceId();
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

int32_t KvRevision2OrreryController::convertRevision(Viewer& reader,
                                                     const std::atomic<bool>* cancel,
                                                     KvString* message) {
    KvString local;
    KvString& text = message ? *message : local;
    if (!m_database) {
        text = KvString(u"There is no revision to convert.");
        return kNoRevisionDatabase;
    }
    if (!m_deviceModule) {
        text = KvString::format(u"The graphics device module \"%s\" is not loaded: %s",
                                m_deviceModuleName, m_deviceModuleError);
        return kNoDeviceModule;
    }
    KvLmDwgImportParams* params = m_importParams;
    const uint32_t background = params ? params->getBackground() : 0;
    const uint16_t mtMode = m_hostServices.getMtMode();
    m_hostServices.setMtMode(uint16_t(mtMode | 1));
    KvLmDatabaseId sceneId;
    int32_t status = kDone;
    try {
        // The current layout.
        KvLmDbObjectPtr currentBlock =
            m_database->getActiveLayoutBTRId().safeOpenObject(KvLmDb::kForRead);
        auto* current = dynamic_cast<KvLmDbBlockTableRecord*>(currentBlock.get());
        if (!current)
            throw KvError_NotThatKindOfClass(currentBlock->isA(), KvLmDbBlockTableRecord::desc());
        const KvLmDbObjectId currentLayout = current->getLayoutId();

        // Layouts by tab order, one slot more than the paper layouts.
        std::vector<KvLmDbObjectId> layoutSlots(size_t(std::max(m_paperLayoutCount, 0)) + 1);
        bool hasPaper = false;
        const KvLmDbObjectId modelSpace = m_database->getModelSpaceId();
        auto dictionary = KvSmartPtr<KvLmDbDictionary>(
            m_database->getLayoutDictionaryId(true).safeOpenObject(KvLmDb::kForRead));
        for (auto it = dictionary->newIterator(); !it->done(); it->next()) {
            KvLmDbObjectPtr entry = it->objectId().safeOpenObject(KvLmDb::kForRead);
            auto* layout = dynamic_cast<KvLmDbLayout*>(entry.get());
            if (!layout)
                throw KvError_NotThatKindOfClass(entry->isA(), KvLmDbLayout::desc());
            const int32_t tab = layout->getTabOrder();
            if (tab < 0)
                throw KvError_InvalidIndex();
            if (size_t(tab) >= layoutSlots.size())
                continue;
            layoutSlots[size_t(tab)] = layout->objectId();
            if (!(layout->getBlockTableRecordId() == modelSpace))
                hasPaper = true;
        }

        sceneId = reader.factory().createDatabase();
        if (sceneId.isNull())
            throw KvError(u"The scene database can't be created.");
        reader.addRevisionDatabase(sceneId, KvRxObjectPtr(m_database));

        // The palette: the import parameters' own, or the standard one for the background
        // with the background as entry 0.
        uint32_t palette[256];
        const KvArray<int32_t> given = params ? params->getPalette() : KvArray<int32_t>();
        if (given.size() >= 256) {
            for (int i = 0; i < 256; ++i)
                palette[i] = uint32_t(given[i]);
        } else {
            const uint32_t* standard = kvcmAcadPalette(background);
            std::copy(standard, standard + 256, palette);
            palette[0] = background;
        }
        const KvLmDCRect rect = params ? params->getDCRect() : KvLmDCRect();

        KvString modelName;
        std::vector<KvGsDevicePtr> made;
        int32_t k = 0;
        for (const KvLmDbObjectId& layoutId : layoutSlots) {
            if (layoutId.isNull())
                continue;
            checkCancel(cancel);
            KvGsDevicePtr device = m_deviceModule->createDevice();
            if (!device)
                throw KvError(u"The graphics device module made no device.");
            KvRxDictionaryPtr properties = device->properties();
            KvLmGiContextForDbDatabasePtr context = newContext();
            context->enableGsModel(true);
            context->setDatabase(m_database.get(), true);
            context->setAbortFlag(cancel);
            if (properties) {
                // The scene toolkit resolves the serial to the database, and refuses it once
                // the database is gone.
                setProperty(properties, u"LmDatabaseID",
                            KvVariant::fromInt64(int64_t(sceneId.serial())));
                setProperty(properties, u"DisplayViaGLES2", KvVariant::fromBool(false));
                setProperty(properties, u"AllowNonPersistentObjects", KvVariant::fromBool(false));
                setProperty(properties, u"ReuseEmptyEntities", KvVariant::fromBool(false));
                setProperty(properties, u"WriteUserData",
                            KvVariant::fromBool(params && params->getStoreSourceObjects()));
                setProperty(properties, u"GenerateEntityNames", KvVariant::fromBool(false));
                if (!modelName.isEmpty())
                    setProperty(properties, u"ModelName", KvVariant::fromString(modelName));
                setProperty(properties, u"DisableEntitiesRemoving", KvVariant::fromBool(false));
                if (hasPaper)
                    setProperty(properties, u"EnableViewDependentEntities",
                                KvVariant::fromBool(true));
            }
            KvLmGsLayoutHelperPtr helper =
                KvLmDbGsManager::setupLayoutViews(layoutId, device, context);
            made.push_back(KvGsDevicePtr(helper.get()));
            helper->setLogicalPalette(palette, 256);
            const bool paper = helper->isA() == KvLmGsPaperLayoutHelper::desc();
            helper->setBackgroundColor(paper ? kPaperBackground : background);
            context->setPaletteBackground(background);
            if (rect.m_min_x > 0 || rect.m_max_x > 0 || rect.m_min_y > 0 || rect.m_max_y > 0)
                helper->onSize(KvGsDCRect{rect.m_min_x, rect.m_max_x, rect.m_min_y, rect.m_max_y});
            helper->update();
            checkCancel(cancel);

            if (sceneId.isValid()) {
                const KvLmGsDeviceId sceneDevice = sceneDeviceAt(sceneId, k);
                if (!sceneDevice.isNull()) {
                    if (helper->layoutId() == currentLayout)
                        if (KvLmGsDevicePtr d = sceneDevice.openObject(KvLm::kForWrite))
                            d->setActive();
                    if (KvLmGsDevicePtr d = sceneDevice.openObject(KvLm::kForWrite))
                        d->setOptionBool(kUseVisualStylesOption, true);
                    nameSceneDevice(layoutId, *helper, sceneDevice, palette[7], modelName);
                    if (properties && !modelName.isEmpty())
                        setProperty(properties, u"ModelName", KvVariant::fromString(modelName));
                }
            }
            ++k;
        }
        // The stop flag belongs to the import task: the kept contexts must not look at it later.
        for (const KvGsDevicePtr& device : made)
            static_cast<KvLmGsLayoutHelper*>(device.get())->context()->setAbortFlag(nullptr);
        reader.setCurrentDatabase(sceneId);
        m_devices.emplace(m_database.get(), Devices{sceneId, std::move(made)});
    } catch (const Stopped&) {
        status = kStopped;
    } catch (const KvError& e) {
        status = kFailed;
        text = e.description();
    } catch (const KvLmError& e) {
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
        for (const KvGsDevicePtr& device : it->second.devices) {
            checkCancel(cancel);
            device->invalidate();
            device->update();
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
