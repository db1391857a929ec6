// The graphics layer of drawing databases: devices and views of a graphics module, the drawing
// context of a database, and the layout helpers that set a layout's views up on a device.
#pragma once

#include <LM_DbCore/LM_DbCoreExport.h>

#include <LM_DbCore/KvLmDbObject.h>

#include <BK_Ge/KvGeMatrix3d.h>
#include <BK_Ge/KvGePoint2d.h>
#include <BK_Root/KvRxDictionary.h>
#include <BK_Root/KvRxModule.h>
#include <BK_Root/KvSmartPtr.h>

#include <atomic>
#include <cstdint>
#include <vector>

class KvLmDbDatabase;

/// A device rectangle in pixels, in the order of the import parameters' rectangle (x min,
/// x max, y min, y max). Device y grows downwards: the minimum y is the bottom edge.
struct KvGsDCRect {
    int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    bool isNull() const { return xmin == 0 && xmax == 0 && ymin == 0 && ymax == 0; }
    friend bool operator==(const KvGsDCRect&, const KvGsDCRect&) = default;
};

/// What a graphics view tells its client about itself.
struct KvGsClientViewInfo {
    int32_t viewportNumber = -1;
    /// 4: the overall view of a paper layout; 2: a view named after the device with "_Paper".
    uint32_t flags = 0;
};

/// The drawing context of a database: the database the views draw, the background the
/// palette was made for, and the flag that stops a drawing under way.
class LM_DBCORE_EXPORT KvLmGiContextForDbDatabase : public KvRxObject {
    KV_RX_DECLARE_MEMBERS(KvLmGiContextForDbDatabase)
public:
    ~KvLmGiContextForDbDatabase() override;
    /// Registers the class (idempotent), so it can be created through the class dictionary.
    static void rxInit();

    void setDatabase(KvLmDbDatabase* database, bool holdReference = true);
    KvLmDbDatabase* database() const { return m_database; }
    /// The one switch of the context: draw the objects of the database's blocks as models of
    /// their own (on) rather than into one model per view.
    void enableGsModel(bool on) { m_gsModel = on; }
    bool useGsModel() const { return m_gsModel; }
    void setPaletteBackground(uint32_t color) { m_paletteBackground = color; }
    uint32_t paletteBackground() const { return m_paletteBackground; }
    /// A drawing checks it between objects and stops when it is set (null: never).
    void setAbortFlag(const std::atomic<bool>* flag) { m_abort = flag; }
    bool regenAbort() const { return m_abort && m_abort->load(); }

protected:
    KvLmGiContextForDbDatabase();

private:
    KvLmDbDatabase* m_database = nullptr;
    KvRxObjectPtr m_hold;
    bool m_gsModel = false;
    uint32_t m_paletteBackground = 0;
    const std::atomic<bool>* m_abort = nullptr;
};
using KvLmGiContextForDbDatabasePtr = KvSmartPtr<KvLmGiContextForDbDatabase>;

/// One view of a device: what it draws (a block of a database with its context, seen through
/// a camera) and where (its rectangle and clip region on the device), with what it tells its
/// client.
class LM_DBCORE_EXPORT KvGsView : public KvRxObject {
    KV_RX_DECLARE_MEMBERS(KvGsView)
public:
    static KvSmartPtr<KvGsView> createObject();
    ~KvGsView() override;

    /// Fills the fields the view knows (the caller presets them).
    void clientViewInfo(KvGsClientViewInfo& info) const { info = m_info; }
    void setClientViewInfo(const KvGsClientViewInfo& info) { m_info = info; }
    /// The rectangle on the device: minimum x, minimum y, maximum x, maximum y.
    void getViewport(int32_t& xmin, int32_t& ymin, int32_t& xmax, int32_t& ymax) const;
    void setViewport(const KvGsDCRect& rect) { m_rect = rect; }
    const KvGsDCRect& deviceRect() const { return m_rect; }
    /// The clip region on the device: contour sizes and their points.
    void viewportClipRegion(std::vector<int32_t>& counts, std::vector<KvGePoint2d>& points) const;
    void setViewportClipRegion(std::vector<int32_t> counts, std::vector<KvGePoint2d> points);
    /// The matrix that maps what the view draws (layout units) onto the device.
    const KvGeMatrix3d& worldToDeviceMatrix() const { return m_matrix; }
    void setWorldToDeviceMatrix(const KvGeMatrix3d& m) { m_matrix = m; }

    /// What the view draws: a block of the context's database.
    void add(const KvLmDbObjectId& block, const KvLmGiContextForDbDatabasePtr& context);
    const KvLmDbObjectId& block() const { return m_block; }
    const KvLmGiContextForDbDatabasePtr& context() const { return m_context; }
    /// The camera: the area of the block shown (its centre and height; width follows the
    /// rectangle). A field height of 0 means the extents of what the view draws.
    void setCamera(const KvGePoint2d& center, double fieldHeight);
    const KvGePoint2d& cameraCenter() const { return m_center; }
    double fieldHeight() const { return m_fieldHeight; }

protected:
    KvGsView();

private:
    KvGsClientViewInfo m_info;
    KvGsDCRect m_rect;
    std::vector<int32_t> m_clipCounts;
    std::vector<KvGePoint2d> m_clipPoints;
    KvGeMatrix3d m_matrix;
    KvLmDbObjectId m_block;
    KvLmGiContextForDbDatabasePtr m_context;
    KvGePoint2d m_center;
    double m_fieldHeight = 0;
};
using KvGsViewPtr = KvSmartPtr<KvGsView>;

/// A device of a graphics module: its properties, palette, background, size and views; an
/// update draws what its views show.
class LM_DBCORE_EXPORT KvGsDevice : public KvRxObject {
    KV_RX_DECLARE_MEMBERS(KvGsDevice)
public:
    ~KvGsDevice() override;
    /// The device's properties by name (null for a device without any).
    virtual KvRxDictionaryPtr properties() = 0;
    /// The logical palette (entries 0x00BBGGRR).
    virtual void setLogicalPalette(const uint32_t* entries, int32_t count) = 0;
    virtual const uint32_t* getLogicalPalette(int32_t* count = nullptr) const = 0;
    virtual void setBackgroundColor(uint32_t color) = 0;
    virtual uint32_t getBackgroundColor() const = 0;
    /// Sizes the device; a device never sized has the size its module chooses.
    virtual void onSize(const KvGsDCRect& rect) = 0;
    virtual KvGsDCRect size() const = 0;
    /// Marks everything drawn as out of date: the next update draws it again.
    virtual void invalidate() = 0;
    /// Draws what is out of date. KvError when it can't.
    virtual void update() = 0;
    virtual int32_t numViews() const = 0;
    virtual KvGsViewPtr viewAt(int32_t index) const = 0;
    virtual void addView(const KvGsViewPtr& view) = 0;
    virtual void eraseAllViews() = 0;
};
using KvGsDevicePtr = KvSmartPtr<KvGsDevice>;

/// The module object of a graphics module: it makes devices.
class LM_DBCORE_EXPORT KvGsModule : public KvRxModule {
    KV_RX_DECLARE_MEMBERS(KvGsModule)
public:
    virtual KvGsDevicePtr createDevice() = 0;
};
using KvGsModulePtr = KvSmartPtr<KvGsModule>;

/// A layout set up on a device: itself a device that stands for the one it wraps, with the
/// layout's views on it. An update first lays the views out for the device's size.
class LM_DBCORE_EXPORT KvLmGsLayoutHelper : public KvGsDevice {
    KV_RX_DECLARE_MEMBERS(KvLmGsLayoutHelper)
public:
    ~KvLmGsLayoutHelper() override;
    KvRxDictionaryPtr properties() override { return m_device->properties(); }
    void setLogicalPalette(const uint32_t* entries, int32_t count) override;
    const uint32_t* getLogicalPalette(int32_t* count = nullptr) const override;
    void setBackgroundColor(uint32_t color) override { m_device->setBackgroundColor(color); }
    uint32_t getBackgroundColor() const override { return m_device->getBackgroundColor(); }
    void onSize(const KvGsDCRect& rect) override { m_device->onSize(rect); }
    KvGsDCRect size() const override { return m_device->size(); }
    void invalidate() override { m_device->invalidate(); }
    void update() override;
    int32_t numViews() const override { return m_device->numViews(); }
    KvGsViewPtr viewAt(int32_t index) const override { return m_device->viewAt(index); }
    void addView(const KvGsViewPtr& view) override { m_device->addView(view); }
    void eraseAllViews() override { m_device->eraseAllViews(); }

    const KvLmDbObjectId& layoutId() const { return m_layout; }
    const KvGsDevicePtr& underlyingDevice() const { return m_device; }
    const KvLmGiContextForDbDatabasePtr& context() const { return m_context; }
    /// The view the layout is worked in.
    KvGsViewPtr activeView() const;

protected:
    KvLmGsLayoutHelper() = default;
    friend class KvLmDbGsManager;
    /// Builds (first call) or adjusts the layout's views for the device's size.
    virtual void layoutViews();

    KvGsDevicePtr m_device;
    KvLmDbObjectId m_layout;
    KvLmGiContextForDbDatabasePtr m_context;
    int32_t m_activeView = 0;
};
using KvLmGsLayoutHelperPtr = KvSmartPtr<KvLmGsLayoutHelper>;

/// A paper layout: the overall view of the sheet (flags 4) and one view per viewport, each
/// placed on the device where the viewport lies on the sheet; the first viewport is active.
class LM_DBCORE_EXPORT KvLmGsPaperLayoutHelper : public KvLmGsLayoutHelper {
    KV_RX_DECLARE_MEMBERS(KvLmGsPaperLayoutHelper)
public:
    ~KvLmGsPaperLayoutHelper() override;

protected:
    KvLmGsPaperLayoutHelper() = default;
    friend class KvLmDbGsManager;
    void layoutViews() override;
};

class LM_DBCORE_EXPORT KvLmDbGsManager {
public:
    /// Sets the layout's views up on the device: a model layout gets one view of its block, a
    /// paper layout a KvLmGsPaperLayoutHelper. KvError when the id is not a layout of the
    /// context's database or an argument is missing.
    static KvLmGsLayoutHelperPtr setupLayoutViews(const KvLmDbObjectId& layoutId,
                                                  const KvGsDevicePtr& device,
                                                  const KvLmGiContextForDbDatabasePtr& context);
};

/// The size a device has before it is sized.
constexpr KvGsDCRect kKvGsDefaultDeviceRect{0, 1000, 700, 0};
