// Import and append parameters, import feedback callbacks and the filer time profiling record.
#pragma once

#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmValueDefs.h>
#include <LM_Orrery/LM_OrreryExport.h>

#include <BK_Ge/KvGeMatrix3d.h>
#include <BK_Root/KvArray.h>
#include <BK_Root/KvString.h>

#include <atomic>
#include <cstdint>
#include <vector>

/// Phase times of an import in milliseconds: loading, import, api, model-hub creation, composing.
class LM_ORRERY_EXPORT KvLmFilerTimeProfiling {
public:
    virtual ~KvLmFilerTimeProfiling();
    virtual int64_t getLoadingTime() const = 0;
    virtual int64_t getImportTime() const = 0;
    virtual int64_t getApiTime() const = 0;
    virtual int64_t getMhbCreationTime() const = 0;
    virtual int64_t getComposingTime() const = 0;
    virtual void setLoadingTime(int64_t ms) = 0;
    virtual void setImportTime(int64_t ms) = 0;
    virtual void setApiTime(int64_t ms) = 0;
    virtual void setMhbCreationTime(int64_t ms) = 0;
    virtual void setComposingTime(int64_t ms) = 0;
};

/// A plain profiling record holding the five values.
class LM_ORRERY_EXPORT KvLmSimpleFilerTimeProfiling : public KvLmFilerTimeProfiling {
public:
    int64_t getLoadingTime() const override { return m_times[0]; }
    int64_t getImportTime() const override { return m_times[1]; }
    int64_t getApiTime() const override { return m_times[2]; }
    int64_t getMhbCreationTime() const override { return m_times[3]; }
    int64_t getComposingTime() const override { return m_times[4]; }
    void setLoadingTime(int64_t ms) override { m_times[0] = ms; }
    void setImportTime(int64_t ms) override { m_times[1] = ms; }
    void setApiTime(int64_t ms) override { m_times[2] = ms; }
    void setMhbCreationTime(int64_t ms) override { m_times[3] = ms; }
    void setComposingTime(int64_t ms) override { m_times[4] = ms; }

private:
    int64_t m_times[5] = {};
};

/// One choosable item of an import (a view, a layout, an object).
class LM_ORRERY_EXPORT KvLmFilerFeedbackItemForChoose {
public:
    KvLmFilerFeedbackItemForChoose() = default;
    KvLmFilerFeedbackItemForChoose(const KvString& name, bool active)
        : m_name(name)
        , m_active(active) {}
    const KvString& name() const { return m_name; }
    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    friend bool operator==(const KvLmFilerFeedbackItemForChoose& a,
                           const KvLmFilerFeedbackItemForChoose& b) {
        return a.m_name == b.m_name && a.m_active == b.m_active;
    }

private:
    KvString m_name;
    bool m_active = false;
};

using KvLmFilerFeedbackItemForChooseArray = KvArray<KvLmFilerFeedbackItemForChoose>;

/// Asks the caller which items to import: the caller edits the list; an emptied list imports
/// nothing of that kind.
class LM_ORRERY_EXPORT KvLmFilerFeedbackForChooseObject {
public:
    KvLmFilerFeedbackForChooseObject() = default;
    explicit KvLmFilerFeedbackForChooseObject(const KvString& caption)
        : m_caption(caption) {}
    const KvString& caption() const { return m_caption; }
    KvLmFilerFeedbackItemForChooseArray* getFilerFeedbackItemForChooseArrayPtr() {
        return &m_items;
    }
    const KvLmFilerFeedbackItemForChooseArray& items() const { return m_items; }

private:
    KvString m_caption;
    KvLmFilerFeedbackItemForChooseArray m_items;
};

/// A warning of an import; the caller may abort the import.
class LM_ORRERY_EXPORT KvLmFilerFeedbackForWarning {
public:
    KvLmFilerFeedbackForWarning() = default;
    explicit KvLmFilerFeedbackForWarning(const KvString& text)
        : m_text(text) {}
    const KvString& getDisplayString() const { return m_text; }
    void setAbort(bool abort) { m_abort = abort; }
    bool getAbort() const { return m_abort; }

private:
    KvString m_text;
    bool m_abort = false;
};

using KvLmFeedbackForChooseCallback = void (*)(KvLmFilerFeedbackForChooseObject&);
using KvLmFeedbackForWarningCallback = void (*)(KvLmFilerFeedbackForWarning&);

/// Import families.
namespace KvLmImportFormat {
enum Format : int32_t {
    kStream = 0,
    kRcs,
    kPointCloud,
    kStl,
    kObj,
    kDwg,
    kDgn,
    kPrc,
    kBim,
    kNw,
    kIfc,
    kDwf,
    kDatakit,
    kCustom
};
} // namespace KvLmImportFormat

class KvLmParamBag;

/// Parameters of an import: the file and the options of its family. Options are kept by name;
/// each getter returns the last value set or the option's default. Copies are independent.
class LM_ORRERY_EXPORT KvLmBaseImportParams {
public:
    KvLmBaseImportParams();
    KvLmBaseImportParams(const KvLmBaseImportParams& other);
    KvLmBaseImportParams& operator=(const KvLmBaseImportParams& other);
    virtual ~KvLmBaseImportParams();

    /// The family (KvLmImportFormat).
    virtual int32_t format() const { return KvLmImportFormat::kStream; }
    virtual KvLmBaseImportParams* clone() const { return new KvLmBaseImportParams(*this); }

    const KvString& getFilePath() const;
    void setFilePath(const KvString& path);
    /// The caller's profiling record (not owned), or null.
    KvLmFilerTimeProfiling* getProfiling() const { return m_profiling; }
    void setProfiling(KvLmFilerTimeProfiling* profiling) { m_profiling = profiling; }
    KvLmFeedbackForChooseCallback getFeedbackForChooseCallback() const { return m_choose; }
    void setFeedbackForChooseCallback(KvLmFeedbackForChooseCallback fn) { m_choose = fn; }
    KvLmFeedbackForWarningCallback getFeedbackForWarningCallback() const { return m_warning; }
    void setFeedbackForWarningCallback(KvLmFeedbackForWarningCallback fn) { m_warning = fn; }
    bool getNeedMHBTree() const { return paramBool(u"NeedMHBTree", false); }
    void setNeedMHBTree(bool v) { setParamBool(u"NeedMHBTree", v); }
    bool getNeedCollectPropertiesInMHB() const {
        return paramBool(u"NeedCollectPropertiesInMHB", false);
    }
    void setNeedCollectPropertiesInMHB(bool v) { setParamBool(u"NeedCollectPropertiesInMHB", v); }
    KvLmDCRect getDCRect() const;
    void setDCRect(const KvLmDCRect& rect);
    /// The caller's stop flag (not owned; copies share it; null, the default, for none). Set
    /// from any thread, it stops the import: every importer checks it at least every few
    /// megabytes or 100,000 lines, and the import then fails with 76 and leaves no database.
    void setCancelFlag(const std::atomic<bool>* flag) { m_cancel = flag; }
    const std::atomic<bool>* getCancelFlag() const { return m_cancel; }
    /// True once the cancel flag is set.
    bool isCancelled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }

    /// Names of the options set so far, in the order they were first set.
    std::vector<KvString> optionNames() const;
    /// Kinds of stored option values.
    enum OptionKind : int32_t { kNone = 0, kBool, kInt, kDouble, kString, kInts, kMatrix };
    OptionKind optionKind(const KvString& name) const;
    /// How often the option was set on this object (copies carry the counts over).
    int32_t setCount(const char16_t* name) const;

    // Typed option access by name (defaults when the option is not set or of another kind).
    bool paramBool(const char16_t* name, bool def) const;
    void setParamBool(const char16_t* name, bool value);
    int64_t paramInt(const char16_t* name, int64_t def) const;
    void setParamInt(const char16_t* name, int64_t value);
    double paramDouble(const char16_t* name, double def) const;
    void setParamDouble(const char16_t* name, double value);
    KvString paramString(const char16_t* name, const KvString& def) const;
    void setParamString(const char16_t* name, const KvString& value);
    KvArray<int32_t> paramInts(const char16_t* name) const;
    void setParamInts(const char16_t* name, const KvArray<int32_t>& value);
    KvGeMatrix3d paramMatrix(const char16_t* name) const;
    void setParamMatrix(const char16_t* name, const KvGeMatrix3d& value);

private:
    KvLmParamBag* m_bag;
    KvLmFilerTimeProfiling* m_profiling = nullptr;
    KvLmFeedbackForChooseCallback m_choose = nullptr;
    KvLmFeedbackForWarningCallback m_warning = nullptr;
    const std::atomic<bool>* m_cancel = nullptr;
};

/// True when the import or append that the factory runs on this thread has been asked to stop
/// (its parameters' cancel flag is set). Import modules check it in their loops and then end
/// with 76; false outside an import.
LM_ORRERY_EXPORT bool kvLmImportCancelled();

/// Reports a warning of the import or append that the factory runs on this thread (something
/// the file holds was dropped or corrected): its parameters' warning callback is called with the
/// text, and the import's success becomes 127 (success with warnings). True when the callback
/// asks to abort; the import then ends with 76. Outside an import nothing happens (false).
LM_ORRERY_EXPORT bool kvLmImportWarning(const KvString& text);

/// Makes `flag` the one kvLmImportCancelled() reads on this thread for the object's life, for
/// reads that take no parameters (KvLmFactory::readFile, readStream); scopes nest.
class LM_ORRERY_EXPORT KvLmImportCancelScope {
public:
    explicit KvLmImportCancelScope(const std::atomic<bool>* flag);
    ~KvLmImportCancelScope();
    KvLmImportCancelScope(const KvLmImportCancelScope&) = delete;
    KvLmImportCancelScope& operator=(const KvLmImportCancelScope&) = delete;

private:
    const std::atomic<bool>* m_previous;
};

/// Parameters of an append into an existing database.
class LM_ORRERY_EXPORT KvLmBaseAppendParams : public KvLmBaseImportParams {
public:
    KvLmBaseAppendParams* clone() const override { return new KvLmBaseAppendParams(*this); }
    KvLmDatabaseId getDatabase() const { return m_database; }
    void setDatabase(const KvLmDatabaseId& id) { m_database = id; }
    /// The placement of the appended model.
    KvGeMatrix3d getAppendTransform() const { return paramMatrix(u"AppendTransform"); }
    void setAppendTransform(const KvGeMatrix3d& m) { setParamMatrix(u"AppendTransform", m); }
    /// The family of the appended file.
    int32_t getAppendFormat() const { return int32_t(paramInt(u"AppendFormat", 0)); }
    void setAppendFormat(int32_t f) { setParamInt(u"AppendFormat", f); }

private:
    KvLmDatabaseId m_database;
};

#define KV_LM_BOOL_OPTION(Name, Def)                                                               \
    bool get##Name() const {                                                                       \
        return paramBool(u"" #Name, Def);                                                          \
    }                                                                                              \
    void set##Name(bool v) {                                                                       \
        setParamBool(u"" #Name, v);                                                                \
    }
#define KV_LM_INT_OPTION(Type, Name, Def)                                                          \
    Type get##Name() const {                                                                       \
        return Type(paramInt(u"" #Name, Def));                                                     \
    }                                                                                              \
    void set##Name(Type v) {                                                                       \
        setParamInt(u"" #Name, int64_t(v));                                                        \
    }
#define KV_LM_DOUBLE_OPTION(Name, Def)                                                             \
    double get##Name() const {                                                                     \
        return paramDouble(u"" #Name, Def);                                                        \
    }                                                                                              \
    void set##Name(double v) {                                                                     \
        setParamDouble(u"" #Name, v);                                                              \
    }
#define KV_LM_PARAMS_CLASS(ClassName, Base, Format)                                                \
public:                                                                                            \
    int32_t format() const override {                                                              \
        return Format;                                                                             \
    }                                                                                              \
    ClassName* clone() const override {                                                            \
        return new ClassName(*this);                                                               \
    }

/// Parameters of families with a default colour (0x00BBGGRR).
class LM_ORRERY_EXPORT KvLmCustomBaseImportParams : public KvLmBaseImportParams {
    KV_LM_PARAMS_CLASS(KvLmCustomBaseImportParams, KvLmBaseImportParams, KvLmImportFormat::kCustom)
    KV_LM_INT_OPTION(uint32_t, DefaultColor, 0x00BFBFBF)
};

class LM_ORRERY_EXPORT KvLmStlImportParams : public KvLmCustomBaseImportParams {
    KV_LM_PARAMS_CLASS(KvLmStlImportParams, KvLmCustomBaseImportParams, KvLmImportFormat::kStl)
    /// Orients every triangle's normal to its stored normal (or consistently when none).
    KV_LM_BOOL_OPTION(FixNormals, true)
    /// Merges vertices with identical coordinates.
    KV_LM_BOOL_OPTION(UnifyDuplicatedVertices, true)
    /// Stores averaged normals at the vertices.
    KV_LM_BOOL_OPTION(CalcNormalsAtVertices, false)
    /// The placement of what is read.
    KvGeMatrix3d getAppendTransform() const { return paramMatrix(u"AppendTransform"); }
    void setAppendTransform(const KvGeMatrix3d& m) { setParamMatrix(u"AppendTransform", m); }
};

class LM_ORRERY_EXPORT KvLmObjImportParams : public KvLmCustomBaseImportParams {
    KV_LM_PARAMS_CLASS(KvLmObjImportParams, KvLmCustomBaseImportParams, KvLmImportFormat::kObj)
    /// Stores averaged vertex normals when the file has none.
    KV_LM_BOOL_OPTION(CalculateNormals, false)
    KV_LM_BOOL_OPTION(ImportBrepAsBrep, false)
    KV_LM_BOOL_OPTION(BrepFlipUVCoordinates, false)
    /// The placement of what is read.
    KvGeMatrix3d getAppendTransform() const { return paramMatrix(u"AppendTransform"); }
    void setAppendTransform(const KvGeMatrix3d& m) { setParamMatrix(u"AppendTransform", m); }
};

class LM_ORRERY_EXPORT KvLmRcsImportParams : public KvLmCustomBaseImportParams {
    KV_LM_PARAMS_CLASS(KvLmRcsImportParams, KvLmCustomBaseImportParams, KvLmImportFormat::kRcs)
    KV_LM_BOOL_OPTION(ImportAsRcsPointCloud, true)
    KV_LM_BOOL_OPTION(UseSpatialTreeForSelection, false)
    KV_LM_INT_OPTION(uint8_t, PointSize, 1)
    /// The placement of what is read.
    KvGeMatrix3d getAppendTransform() const { return paramMatrix(u"AppendTransform"); }
    void setAppendTransform(const KvGeMatrix3d& m) { setParamMatrix(u"AppendTransform", m); }
};

class LM_ORRERY_EXPORT KvLmPointCloudImportParams : public KvLmRcsImportParams {
    KV_LM_PARAMS_CLASS(KvLmPointCloudImportParams, KvLmRcsImportParams,
                       KvLmImportFormat::kPointCloud)
    KvString getSeparator() const { return paramString(u"Separator", KvString()); }
    void setSeparator(const KvString& s) { setParamString(u"Separator", s); }
    KV_LM_INT_OPTION(uint32_t, SkipLinesCount, 0)
    KvArray<int32_t> getXYZIndexes() const { return paramInts(u"XYZIndexes"); }
    void setXYZIndexes(int32_t x, int32_t y, int32_t z) { setParamInts(u"XYZIndexes", {x, y, z}); }
    void setXYZIndexes(const KvArray<int32_t>& v) { setParamInts(u"XYZIndexes", v); }
    KvArray<int32_t> getRGBIndexes() const { return paramInts(u"RGBIndexes"); }
    void setRGBIndexes(int32_t r, int32_t g, int32_t b) { setParamInts(u"RGBIndexes", {r, g, b}); }
    void setRGBIndexes(const KvArray<int32_t>& v) { setParamInts(u"RGBIndexes", v); }
};

/// Options shared by the CAD families.
#define KV_LM_CAD_OPTIONS                                                                          \
    KV_LM_INT_OPTION(uint32_t, Background, 0)                                                      \
    KV_LM_BOOL_OPTION(StoreSourceObjects, false)                                                   \
    KV_LM_BOOL_OPTION(ObjectNaming, true)                                                          \
    KV_LM_BOOL_OPTION(ClearEmptyObjects, true)                                                     \
    KV_LM_BOOL_OPTION(ImportBrepAsBrep, false)                                                     \
    KV_LM_DOUBLE_OPTION(FacetRes, 1.0)                                                             \
    KV_LM_BOOL_OPTION(Multithreading, false)                                                       \
    KV_LM_INT_OPTION(uint16_t, CountOfThreads, 4)                                                  \
    KV_LM_BOOL_OPTION(UseAdvancedTess, false)                                                      \
    KV_LM_BOOL_OPTION(ConvertIndexedToRGB, false)                                                  \
    /** The 256-entry palette, or none (empty). */                                                 \
    KvArray<int32_t> getPalette() const {                                                          \
        return paramInts(u"Palette");                                                              \
    }                                                                                              \
    void setPalette(const KvArray<int32_t>& p) {                                                   \
        setParamInts(u"Palette", p);                                                               \
    }

class LM_ORRERY_EXPORT KvLmDwgImportParams : public KvLmCustomBaseImportParams {
    KV_LM_PARAMS_CLASS(KvLmDwgImportParams, KvLmCustomBaseImportParams, KvLmImportFormat::kDwg)
    KV_LM_CAD_OPTIONS
};

class LM_ORRERY_EXPORT KvLmDwfImportParams : public KvLmCustomBaseImportParams {
    KV_LM_PARAMS_CLASS(KvLmDwfImportParams, KvLmCustomBaseImportParams, KvLmImportFormat::kDwf)
    KV_LM_CAD_OPTIONS
};

#define KV_LM_NW_OPTIONS                                                                           \
    KV_LM_CAD_OPTIONS                                                                              \
    KV_LM_BOOL_OPTION(IgnoreEdgesColors, false)                                                    \
    KV_LM_BOOL_OPTION(ImportCuttingPlanes, false)                                                  \
    KV_LM_BOOL_OPTION(ReplaceByNwc, false)                                                         \
    KV_LM_BOOL_OPTION(ThinLines, false)                                                            \
    KV_LM_BOOL_OPTION(UseMTforViewsImport, false)                                                  \
    KV_LM_BOOL_OPTION(UseSilhouettes, false)                                                       \
    KV_LM_INT_OPTION(uint16_t, ViewsImportThreads, 4)

class LM_ORRERY_EXPORT KvLmDgnImportParams : public KvLmCustomBaseImportParams {
    KV_LM_PARAMS_CLASS(KvLmDgnImportParams, KvLmCustomBaseImportParams, KvLmImportFormat::kDgn)
    KV_LM_NW_OPTIONS
    KV_LM_BOOL_OPTION(UseIsolinesFor3DObjects, false)
};

class LM_ORRERY_EXPORT KvLmBimImportParams : public KvLmCustomBaseImportParams {
    KV_LM_PARAMS_CLASS(KvLmBimImportParams, KvLmCustomBaseImportParams, KvLmImportFormat::kBim)
    KV_LM_NW_OPTIONS
};

class LM_ORRERY_EXPORT KvLmNwImportParams : public KvLmCustomBaseImportParams {
    KV_LM_PARAMS_CLASS(KvLmNwImportParams, KvLmCustomBaseImportParams, KvLmImportFormat::kNw)
    KV_LM_NW_OPTIONS
};

class LM_ORRERY_EXPORT KvLmIfcImportParams : public KvLmCustomBaseImportParams {
    KV_LM_PARAMS_CLASS(KvLmIfcImportParams, KvLmCustomBaseImportParams, KvLmImportFormat::kIfc)
    KV_LM_INT_OPTION(uint8_t, ModelerType, 0)
    KV_LM_DOUBLE_OPTION(Deviation, 0.5)
    KV_LM_INT_OPTION(uint16_t, MinPerCircle, 16)
    KV_LM_INT_OPTION(uint16_t, MaxPerCircle, 128)
    KV_LM_INT_OPTION(uint32_t, BGColor, 0x00FFFFFF)
    KV_LM_BOOL_OPTION(EnableBGColor, false)
    KV_LM_BOOL_OPTION(EnableMultithreading, false)
    KV_LM_BOOL_OPTION(IsLogOn, false)
    KV_LM_INT_OPTION(uint16_t, ThreadsCount, 4)
};

class LM_ORRERY_EXPORT KvLmPrcImportParams : public KvLmCustomBaseImportParams {
    KV_LM_PARAMS_CLASS(KvLmPrcImportParams, KvLmCustomBaseImportParams, KvLmImportFormat::kPrc)
    KV_LM_BOOL_OPTION(ObjectNaming, true)
    KV_LM_BOOL_OPTION(StoreSourceObjects, false)
    KV_LM_BOOL_OPTION(ClearEmptyObjects, true)
    KV_LM_BOOL_OPTION(RearrangeObjects, false)
    KV_LM_BOOL_OPTION(ImportBrepAsBrep, false)
    KV_LM_DOUBLE_OPTION(BrepFacetRes, 1.0)
};

class LM_ORRERY_EXPORT KvLmDatakitImportParams : public KvLmCustomBaseImportParams {
    KV_LM_PARAMS_CLASS(KvLmDatakitImportParams, KvLmCustomBaseImportParams,
                       KvLmImportFormat::kDatakit)
    KV_LM_BOOL_OPTION(ImportBrepAsBrep, false)
    KV_LM_DOUBLE_OPTION(BrepFacetRes, 1.0)
};
