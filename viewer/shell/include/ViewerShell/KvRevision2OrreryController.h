// The revision controller of the viewer with the scene databases made from its revisions.
#pragma once

#include <ViewerShell/ViewerShellExport.h>

#include <ViewerRevisions/KvRevisionController.h>

#include <LM_DbCore/KvLmDbObject.h>
#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmValueDefs.h>

#include <BK_Root/KvSmartPtr.h>
#include <BK_Root/KvString.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

class KvGsDevice;
class KvGsModule;
class KvLmBaseImportParams;
class Viewer;
using KvGsDevicePtr = KvSmartPtr<KvGsDevice>;
using KvGsModulePtr = KvSmartPtr<KvGsModule>;

/// The graphics device module the conversion draws through.
inline constexpr char16_t kKvOrreryDeviceModule[] = u"ExOrreryDevice.qpv";

/// Adds the scene databases made for each revision database and the devices that drew them.
class VIEWERSHELL_EXPORT KvRevision2OrreryController : public KvRevisionController {
public:
    /// Results of convertRevision.
    enum Status : int32_t {
        kDone = 0,
        kFailed = 1,
        kNoRevisionDatabase = 12,
        kNoDeviceModule = 73,
        kStopped = 2
    };

    /// Loads the graphics device module (by default "ExOrreryDevice.qpv"); when it does not
    /// load, every conversion answers kNoDeviceModule with the loader's reason.
    explicit KvRevision2OrreryController(const KvString& deviceModule = kKvOrreryDeviceModule);
    /// Drops the devices, then releases and unloads the device module.
    ~KvRevision2OrreryController() override;

    /// Forgets the devices made, then releases the revision database.
    void close() override;

    /// Converts the checked-out revision into a new scene database of the reader through the
    /// device module: one device for each layout the database shows, in tab order (whatever
    /// the layout count taken at open), drawn by the layout helper that sets
    /// the layout's views up on it, each scene device then named after its layout. The scene
    /// becomes the reader's current database. On any failure, or when `cancel` is set, the new
    /// scene database and its table entry are removed and `message` tells why; the
    /// multi-threading mode is restored on every path.
    int32_t convertRevision(Viewer& reader, const std::atomic<bool>* cancel, KvString* message);
    /// Invalidates and updates the devices kept for the current revision database, which brings
    /// its scene in line with what the database shows now: a layout the shown revision has
    /// and no device was made for gets one (its scene device added to the scene), a device of
    /// a layout it no longer has is dropped (its scene device is left for the viewer to take
    /// out with its view). False when there are none, or when `cancel` stopped the refresh
    /// part way.
    bool updateDevices(const std::atomic<bool>* cancel = nullptr);
    /// True when devices were made for the revision database.
    bool hasDevices(const KvRxObject* database) const;
    /// The devices (layout helpers) made for the revision database, in conversion order.
    std::vector<KvGsDevicePtr> devicesOf(const KvRxObject* database) const;
    /// The scene device each of them drew into (null where it made none), in the same order.
    std::vector<KvLmGsDeviceId> sceneDevicesOf(const KvRxObject* database) const;
    /// The device module, or null when it did not load.
    const KvGsModulePtr& deviceModule() const { return m_deviceModule; }
    /// Why the device module did not load (empty when it did).
    const KvString& deviceModuleError() const { return m_deviceModuleError; }

    /// The drawing database of the current checkout, or null.
    KvRxObjectPtr currentRevisionDatabase() const { return KvRxObjectPtr(m_database); }
    /// Makes a revision database (one made by this controller) the current one.
    void setCurrentRevisionDatabase(const KvRxObjectPtr& database);

    /// Drops the devices kept for a drawing database.
    virtual void dropDevices(const KvRxObjectPtr& database);

private:
    struct Devices {
        KvLmDatabaseId scene;
        std::vector<KvGsDevicePtr> devices;
        std::vector<KvLmGsDeviceId> sceneDevices;
    };
    /// What drawing a layout into the scene needs beside the layout.
    struct LayoutDrawing {
        KvLmDatabaseId scene;
        uint32_t background = 0;
        bool storeSourceObjects = false;
        std::array<uint32_t, 256> palette{};
        KvLmDCRect rect;
        bool hasPaper = false;
        KvLmDbObjectId currentLayout;
        const std::atomic<bool>* cancel = nullptr;
        /// Set to "Model" once a model-space view's model was named.
        KvString modelName;
    };
    /// The import parameters' background, palette and rectangle for drawing into the scene.
    LayoutDrawing layoutDrawing(const KvLmDatabaseId& sceneId) const;
    /// Draws one layout through a new device of the module into the scene and finishes the
    /// scene device it drew into (the scene's k-th, or for k < 0 the one that is new); the
    /// layout helper. KvError when the module makes no device or the drawing fails.
    KvGsDevicePtr drawLayout(const KvLmDbObjectId& layoutId, int32_t k, LayoutDrawing& d,
                             KvLmGsDeviceId& sceneDevice);
    /// Makes the kept devices follow the layouts the shown revision has.
    void followLayouts(Devices& kept, const std::atomic<bool>* cancel);
    KvString m_deviceModuleName;
    KvGsModulePtr m_deviceModule;
    KvString m_deviceModuleError;
    std::map<const KvRxObject*, Devices> m_devices;
};

/// Opens a revision storage into the reader (the drawing family's parameters). False with a
/// warning when the storage gives no stream; KvError with the file and the problem when it
/// can't be read.
VIEWERSHELL_EXPORT bool openRevisionStorage(Viewer& reader, const KvString& path,
                                            KvLmBaseImportParams* params);
/// Builds a scene database from the current checkout; throws KvLmViewerError with the status
/// and its text when the conversion fails (nothing of it stays); returns quietly when stopped.
VIEWERSHELL_EXPORT void convertRevisionToOrrery(Viewer& reader,
                                                const std::atomic<bool>* cancel = nullptr);
