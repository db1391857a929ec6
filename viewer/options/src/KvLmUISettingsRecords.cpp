// Defaults, store and device operations of the settings records.
#include <ViewerOptions/KvLmUISettingsRecords.h>

#include <ViewerShellBase/KvViewerSettings.h>

#include <BK_Ge/KvGeContext.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmError.h>
#include <LM_Orrery/KvLmGeometry.h>

#include <QColor>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {
// A boolean field kept as one bit of a packed key, and the field's default.
template <class Record>
struct Bit {
    // Moves the general, performance, appearance and grid records between memory, the settings
    // store and the drawing objects. Tables of rows say how fields are stored, as bits of a packed
    // integer or under keys of their own, and small templates walk these tables to reset, read,
    // write and compare. Reading goes through Store, so one routine per record serves both the
    // opened settings and a first start. The device functions compare before they set, while the
    // grid functions at the end hand their values straight to an entity or grid object.
    int bit;
    // A pointer to member, so one loop can reach a different field for each row.
    bool Record::*field;
    // Used when a record is reset; a read takes the packed value from the store instead.
    bool initial;
};

// A field kept under its own key: the key's row, the field's default where the record's own
// init does not give it (else the row's default), and its conversions to and from the store.
template <class Record>
struct Key {
    KvSetting setting;
    // Left invalid where the settings row's default serves. Only resetKeys looks at it; reading
    // does not.
    QVariant initial;
    // Plain function pointers, so rows for fields of different types fit into one array.
    void (*read)(Record&, const QVariant&);
    QVariant (*write)(const Record&);
    // Compares exactly, without the tolerance that sameDouble allows for device values.
    bool (*differs)(const Record&, const Record&);
};

// Takes a pointer-to-member type apart into its record and value types, so that key can work out
// both from the member alone.
template <class M>
struct MemberOf;
template <class Record, class T>
struct MemberOf<T Record::*> {
    using record = Record;
    using type = T;
};

// The key of field `Field`, written as `Written` and read back as `Read` (a value that does not
// convert reads as 0, false or empty), kept in the field's own type.
template <auto Field, class Written, class Read>
Key<typename MemberOf<decltype(Field)>::record> key(KvSetting setting,
                                                    std::optional<Written> initial = {}) {
    using Record = typename MemberOf<decltype(Field)>::record;
    using T = typename MemberOf<decltype(Field)>::type;
    // Field is a template argument, so these lambdas capture nothing and convert to the function
    // pointers of Key.
    return {setting, initial ? QVariant::fromValue(*initial) : QVariant(),
            [](Record& r, const QVariant& v) { r.*Field = T(v.value<Read>()); },
            [](const Record& r) { return QVariant::fromValue(Written(r.*Field)); },
            [](const Record& a, const Record& b) { return a.*Field != b.*Field; }};
}

using G = GeneralParams;
using P = PerformanceParams;
using A = AppearanceParams;
using R = GridParams;
using S = KvSetting;

// The two packed keys of the General record: S::kGeneralFlag (bits 11-15 written 0) and
// S::kGeneralFlagDevice (bit 1 written 0).
enum GeneralPacked { kFlag, kFlagDevice };
struct GeneralBit : Bit<G> {
    // Needed because the bit numbers of the two packed keys overlap: bit 0 is createLsf in one and
    // doubleBufferEnabled in the other.
    GeneralPacked packed;
};
// The initial values pack to 0x5DE for the first key and 0xDD for the second. Renumbering a bit
// changes the meaning of values that users have already stored.
const GeneralBit kGeneralBits[] = {
    {{0, &G::createLsf, false}, kFlag},
    {{1, &G::mtOpen, true}, kFlag},
    {{2, &G::isolateHidePerSession, true}, kFlag},
    {{3, &G::useAnimation, true}, kFlag},
    {{4, &G::enableWcs, true}, kFlag},
    {{5, &G::enableGrid, false}, kFlag},
    {{6, &G::enableFps, true}, kFlag},
    {{7, &G::partialIndexes, true}, kFlag},
    {{8, &G::partialOpen, true}, kFlag},
    {{9, &G::useGpuForSelection, false}, kFlag},
    {{10, &G::enableViewCube, true}, kFlag},
    {{0, &G::doubleBufferEnabled, true}, kFlagDevice},
    {{2, &G::enableSoftwareHLR, true}, kFlagDevice},
    {{3, &G::useVisualStyles, true}, kFlagDevice},
    {{4, &G::useOverlayBuffers, true}, kFlagDevice},
    {{5, &G::useSceneGraph, false}, kFlagDevice},
    {{6, &G::blockCacheInSceneGraph, true}, kFlagDevice},
    {{7, &G::ttfCacheInSceneGraph, true}, kFlagDevice},
};
// Only the selectability brings an initial value; the other two reset to the defaults of their
// settings rows.
const Key<G> kGeneralKeys[] = {
    key<&G::selectability, QString, QString>(S::kGeneralSelectability, QStringLiteral("Default")),
    key<&G::propertiesType, int, int>(S::kGeneralPropertiestype),
    key<&G::zoomStep, double, double>(S::kGeneralZoomstep),
};
// The device codes and their names (compared case-sensitively); code 2 is not used.
const std::pair<int32_t, const char*> kDeviceNames[] = {
    {0, "OpenGLES2"},
    {1, "OpenGL"},
    {3, "DirectX"},
    {4, "GDI"},
};
// The boolean device options of the record, in the order they are applied.
const std::pair<int32_t, bool G::*> kGeneralDeviceOptions[] = {
    {KvLmDeviceOption::kDoubleBuffer, &G::doubleBufferEnabled},
    {KvLmDeviceOption::kSoftwareHlr, &G::enableSoftwareHLR},
    {KvLmDeviceOption::kUseVisualStyles, &G::useVisualStyles},
    {KvLmDeviceOption::kUseOverlayBuffers, &G::useOverlayBuffers},
    {KvLmDeviceOption::kUseSceneGraph, &G::useSceneGraph},
};

// S::kPerformanceflag; bits 16-31 hold the thread count, bits 7-15 are written 0.
const Bit<P> kPerformanceBits[] = {
    {0, &P::blocksCache, true},
    {1, &P::enableMultithread, false},
    {2, &P::discardBackFaces, false},
    {3, &P::useTTFCache, false},
    {4, &P::useCompositeMetafiles, false},
    {5, &P::geometryShaderUsage, true},
    {6, &P::fixedFrameRate, false},
};

// No row has an initial value here; readAppearanceFrom supplies a record of defaults for settings
// rows without one. Some fields are written and read as different types: antialiasingQuality goes
// out as qulonglong and comes back as int.
const Key<A> kAppearanceKeys[] = {
    key<&A::backgroundColor, qulonglong, qulonglong>(S::kAppearanceBgcolor),
    key<&A::markupColor, qulonglong, qulonglong>(S::kAppearanceMarkupColor),
    key<&A::markupWeight, int, uint>(S::kAppearanceMarkupWeight),
    key<&A::highlightType, int, int>(S::kAppearanceHighlightType),
    key<&A::highlightColor, qulonglong, qulonglong>(S::kAppearanceHighlightColor),
    key<&A::highlightTransparency, double, double>(S::kAppearanceHighlightTransparency),
    key<&A::highlightSubEntities, bool, bool>(S::kAppearanceHighlightSubentity),
    key<&A::transparencyMode, int, int>(S::kAppearanceTransparencyMode),
    key<&A::antialiasing3dFor2d, bool, bool>(S::kAppearanceAntialiasing3dFor2d),
    key<&A::antialiasing2d, bool, bool>(S::kAppearanceAntialiasing2d),
    key<&A::antialiasing2dLevel, double, double>(S::kAppearanceAntialiasing2dlevel),
    key<&A::antialiasing2dLevelExt, double, double>(S::kAppearanceAntialiasing2dlevelext),
    key<&A::antialiasing, bool, bool>(S::kAppearanceAntialiasing),
    key<&A::antialiasingQuality, qulonglong, int>(S::kAppearanceAntialiasingquality),
    key<&A::shadowParameters, int, int>(S::kAppearanceShadowparameters),
    key<&A::shadowVsm, double, double>(S::kAppearanceShadowvsm),
    key<&A::shadowSoftnessOverride, int, int>(S::kAppearanceShadowsoftnessoverride),
    key<&A::shadowMapSizeOverride, int, int>(S::kAppearanceShadowmapsizeoverride),
    key<&A::ssaoEnable, bool, bool>(S::kAppearanceSsaoenable),
    key<&A::ssaoLoops, qulonglong, int>(S::kAppearanceSsaoloops),
    key<&A::ssaoRadius, double, double>(S::kAppearanceSsaoradius),
    key<&A::ssaoPower, double, double>(S::kAppearanceSsaopower2),
    key<&A::ssaoBlurRadius, qulonglong, int>(S::kAppearanceSsaoblurradius),
};

// S::kGridFlag: bits 0-3 the type and style (below), bits 8-15 the cross size.
const Bit<R> kGridBits[] = {
    {4, &R::autoRegen, false},
    {5, &R::minorGrid, true},
};
// Type and style own two bits each, of which writing sets one for the values 0 and 1. Reading
// tests just the first bit of each pair, so a flag with neither bit set reads as type 1 and style
// 1.
constexpr uint32_t kQuadratic = 1u << 0, kRadial = 1u << 1, kLines = 1u << 2, kCrosses = 1u << 3;
// The 0.0001 is what initGridParams sets; a first start takes the default of the settings row.
const Key<R> kGridKeys[] = {
    key<&R::minCellArea, double, double>(S::kGridMinarea, 0.0001),
    key<&R::firstCount, qint64, qint64>(S::kGridFirstcnt),
    key<&R::secondCount, qint64, qint64>(S::kGridSecondcnt),
    key<&R::xDivide, qint64, qint64>(S::kGridXdivide),
    key<&R::yDivide, qint64, qint64>(S::kGridYdivide),
};
// Points are kept as three keys, x, y and z.
struct PointKeys {
    KvSetting x, y, z;
    KvGePoint3d R::*field;
};
const PointKeys kGridPoints[] = {
    {S::kGridOriginx, S::kGridOriginy, S::kGridOriginz, &R::origin},
    {S::kGridFirstpointx, S::kGridFirstpointy, S::kGridFirstpointz, &R::firstPoint},
    {S::kGridSecondpointx, S::kGridSecondpointy, S::kGridSecondpointz, &R::secondPoint},
};
// Colours are kept out of Key because they have to be converted between the store's QColor and the
// record's KvLmColorDef.
struct ColourKey {
    KvSetting setting;
    KvLmColorDef R::*field;
};
const ColourKey kGridColours[] = {
    {S::kGridMajorcolor, &R::majorColor},
    {S::kGridMinorcolor, &R::minorColor},
};

// The store a record is read from, or none: then every key reads as its row's default (or
// `absent`, for a row whose default the record makes), which is what a first start reads.
// Reset and a first start thus share one source of defaults.
struct Store {
    // Not owned: the caller keeps the opened settings alive for as long as the Store is used.
    const KvViewerSettingsStore* settings = nullptr;
    QVariant value(KvSetting setting, const QString& fmt = {}) const {
        return settings ? settings->value(setting, fmt) : kvSettingDefault(setting);
    }
    QVariant valueOr(KvSetting setting, const QVariant& absent, const QString& fmt = {}) const {
        return settings ? settings->valueOr(setting, absent, fmt) : absent;
    }
};

// Whether the row of a key is kept per import format.
bool perFormat(KvSetting setting) {
    // A key ending this way gets the format name. For other keys readKeys and writeKeys pass an
    // empty one, so their value is shared between formats.
    return QLatin1String(kvSettingRow(setting).key).endsWith(QLatin1String("/*"));
}
bool has(uint32_t flags, uint32_t b) {
    return (flags & b) != 0;
}

// The packed value of the rows `bits` for which `in` holds.
template <class Row, size_t N, class Record, class In>
uint32_t packBits(const Row (&bits)[N], const Record& r, In in) {
    // Bits of rows that `in` rejects stay 0. For the grid rows, autoRegen off and minorGrid on
    // give 32, which is bit 5.
    uint32_t flags = 0;
    for (const Row& b : bits)
        if (in(b) && r.*b.field)
            flags |= 1u << b.bit;
    return flags;
}
template <class Row, size_t N, class Record, class In>
void unpackBits(const Row (&bits)[N], uint32_t flags, Record& r, In in) {
    // Fields of rejected rows keep their value, so the two packed keys of the general record can
    // be read one after the other.
    for (const Row& b : bits)
        if (in(b))
            r.*b.field = (flags >> b.bit) & 1u;
}
template <class Row, size_t N, class Record>
void resetBits(const Row (&bits)[N], Record& r) {
    // Takes no filter, so one call resets the rows of both general keys.
    for (const Row& b : bits)
        r.*b.field = b.initial;
}
template <class Row, size_t N, class Record>
bool bitsDiffer(const Row (&bits)[N], const Record& a, const Record& b) {
    for (const Row& bit : bits)
        if (a.*bit.field != b.*bit.field)
            return true;
    return false;
}
const auto kAll = [](const auto&) { return true; };
// Makes a filter for packBits and unpackBits that passes the rows of one packed key.
const auto kIn = [](GeneralPacked packed) {
    return [packed](const GeneralBit& b) { return b.packed == packed; };
};

// Reads every key (a key kept per format in the format `fmt`); a key whose row has no
// default reads as the field of `defaults`.
template <class Record, size_t N>
void readKeys(const Key<Record> (&keys)[N], const Store& s, const QString& fmt, Record& r,
              const Record* defaults = nullptr) {
    for (const Key<Record>& k : keys) {
        const QString f = perFormat(k.setting) ? fmt : QString();
        // The field of `defaults` is put into its stored form first, so it passes through the same
        // read conversion as a value from the store.
        k.read(r, *kvSettingRow(k.setting).defaultValue || !defaults
                      ? s.value(k.setting, f)
                      : s.valueOr(k.setting, k.write(*defaults), f));
    }
}
template <class Record, size_t N>
void writeKeys(const Key<Record> (&keys)[N], KvViewerSettingsStore& s, const QString& fmt,
               const Record& r) {
    for (const Key<Record>& k : keys)
        s.setValue(k.setting, k.write(r), perFormat(k.setting) ? fmt : QString());
}
template <class Record, size_t N>
void resetKeys(const Key<Record> (&keys)[N], Record& r) {
    // Either default goes through read, so it converts just as a stored value does.
    for (const Key<Record>& k : keys)
        k.read(r, k.initial.isValid() ? k.initial : kvSettingDefault(k.setting));
}
template <class Record, size_t N>
bool keysDiffer(const Key<Record> (&keys)[N], const Record& a, const Record& b) {
    for (const Key<Record>& k : keys)
        if (k.differs(a, b))
            return true;
    return false;
}

// Doubles on a device are equal within 1e-10.
bool sameDouble(double a, double b) {
    return std::abs(a - b) <= 1e-10;
}

// Reads first and sets only on a difference, so a device that already agrees gets no setter call.
void setBoolIfDiffers(const KvLmGsDevicePtr& d, int32_t option, bool value) {
    if (d.checked()->getOptionBool(option) != value)
        d.checked()->setOptionBool(option, value);
}
void setIntIfDiffers(const KvLmGsDevicePtr& d, int32_t option, int32_t value) {
    if (d.checked()->getOptionInt(option) != value)
        d.checked()->setOptionInt(option, value);
}
// Packs two booleans into one device option, so the TTF cache alone gives 2 and both caches give
// 3. generalDeviceDiffers and applyGeneralToDevice have to share this formula, or a device just
// set would still count as different.
int32_t option37(const GeneralParams& p) {
    return int32_t(p.blockCacheInSceneGraph) + 2 * int32_t(p.ttfCacheInSceneGraph);
}

// Accepts a QColor or whatever Qt can convert to one, such as the text #ff0000. Anything else
// gives an invalid colour, which colorDefOf turns into black.
QColor storedColor(const QVariant& v) {
    if (v.userType() == QMetaType::QColor)
        return v.value<QColor>();
    if (v.canConvert<QColor>())
        return v.value<QColor>();
    return QColor();
}
KvLmColorDef colorDefOf(const QColor& c) {
    // An invalid colour's components read as 0: black.
    const int r = c.isValid() ? c.red() : 0, g = c.isValid() ? c.green() : 0;
    const int b = c.isValid() ? c.blue() : 0;
    return KvLmColorDef(uint8_t(r), uint8_t(g), uint8_t(b));
}
// The alpha is fixed at 255, since the colour definition yields just red, green and blue.
QColor qColorOf(const KvLmColorDef& c) {
    uint8_t r = 0, g = 0, b = 0;
    c.getColor(r, g, b);
    return QColor(r, g, b, 255);
}
} // namespace

// ---- general ----------------------------------------------------------------------------------

void initGeneralParams(GeneralParams& p) {
    resetBits(kGeneralBits, p);
    resetKeys(kGeneralKeys, p);
    // Code 0 is OpenGLES2 in kDeviceNames, whereas a read that finds no known name settles on 1,
    // OpenGL.
    p.device = 0;
    p.perFormatVectorization = false;
    p.renderMode = 0;
}

void copyGeneralParams(GeneralParams& target, const GeneralParams& source) {
    target = source;
}

// A code missing from the table, such as 2, is named OpenGL, so writing it and reading it back
// gives 1.
QString generalDeviceName(int32_t device) {
    for (const auto& [code, name] : kDeviceNames)
        if (code == device)
            return QLatin1String(name);
    return QStringLiteral("OpenGL");
}

int32_t generalDeviceCode(const QString& name, int32_t otherwise) {
    for (const auto& [code, text] : kDeviceNames)
        if (name == QLatin1String(text))
            return code;
    return otherwise;
}

// Leaves out renderMode and perFormatVectorization, which writeGeneralSettings does not store
// either.
bool generalStoredFieldsDiffer(const GeneralParams& a, const GeneralParams& b) {
    return bitsDiffer(kGeneralBits, a, b) || keysDiffer(kGeneralKeys, a, b) || a.device != b.device;
}

namespace {
// The device flags a first start reads: the fields' initial bits, with the scene graph on for
// an import format.
uint32_t firstStartFlagDevice(bool importDefaults) {
    // Works on a record of its own and packs only the device rows: 0xDD normally, 0xFD with bit 5
    // added for an import format.
    GeneralParams initial;
    resetBits(kGeneralBits, initial);
    initial.useSceneGraph = initial.useSceneGraph || importDefaults;
    return packBits(kGeneralBits, initial, kIn(kFlagDevice));
}

// Fills the stored fields and leaves renderMode and perFormatVectorization as they were. The first
// packed key is read without a format, the device flags for `fmt`. importDefaults only shapes the
// value used when the device flags are absent.
void readGeneralFrom(const Store& s, GeneralParams& p, const QString& fmt, bool importDefaults) {
    unpackBits(kGeneralBits, s.value(S::kGeneralFlag).toUInt(), p, kIn(kFlag));
    unpackBits(kGeneralBits,
               s.valueOr(S::kGeneralFlagDevice, firstStartFlagDevice(importDefaults), fmt).toUInt(),
               p, kIn(kFlagDevice));
    readKeys(kGeneralKeys, s, fmt, p);
    // The device is stored by name; an unknown or empty name becomes code 1, OpenGL.
    p.device = generalDeviceCode(s.value(S::kGeneralDevice).toString(), 1);
}
} // namespace

void readGeneralSettings(GeneralParams& p, const QString& fmt, bool importDefaults) {
    const auto s = openViewerSettings();
    readGeneralFrom(Store{s.get()}, p, fmt, importDefaults);
}

// The Store without settings answers with defaults, so nothing the user has saved plays a part.
void firstStartGeneralParams(GeneralParams& p) {
    readGeneralFrom(Store{}, p, QString(), false);
}

// Writes the whole record, shared keys included: the device name and the first packed key are
// written without a format even when `fmt` names one. A caller that means to change one field has
// to read the record first.
void writeGeneralSettings(const GeneralParams& p, const QString& fmt) {
    const auto s = openViewerSettings();
    writeKeys(kGeneralKeys, *s, fmt, p);
    s->setValue(S::kGeneralDevice, generalDeviceName(p.device));
    // Both packed values are composed in 16 bits.
    s->setValue(S::kGeneralFlagDevice,
                uint32_t(uint16_t(packBits(kGeneralBits, p, kIn(kFlagDevice)))), fmt);
    s->setValue(S::kGeneralFlag, uint32_t(uint16_t(packBits(kGeneralBits, p, kIn(kFlag)))));
}

// Stops at the first difference. The device kind is compared here, but applyGeneralToDevice does
// not change it, so a device of another kind still differs after applying.
bool generalDeviceDiffers(const GeneralParams& p, const KvLmGsDevicePtr& d) {
    if (d.checked()->getDeviceKind() != p.device)
        return true;
    for (const auto& [option, field] : kGeneralDeviceOptions)
        if (d.checked()->getOptionBool(option) != p.*field)
            return true;
    return d.checked()->getOptionInt(KvLmDeviceOption::kOption37) != option37(p);
}

void applyGeneralToDevice(const GeneralParams& p, KvLmGsDevicePtr d) {
    for (const auto& [option, field] : kGeneralDeviceOptions)
        setBoolIfDiffers(d, option, p.*field);
    setIntIfDiffers(d, KvLmDeviceOption::kOption37, option37(p));
}

// ---- performance ------------------------------------------------------------------------------

PerformanceParams& initPerformanceParams(PerformanceParams& p) {
    resetPerformanceParams(p);
    p.perFormatVectorization = false;
    return p;
}

// Leaves perFormatVectorization alone; initPerformanceParams clears that field as well.
void resetPerformanceParams(PerformanceParams& p) {
    resetBits(kPerformanceBits, p);
    p.maxRegenThreads = 4;
    p.fps = 15.0;
}

// Decides whether okSl of the performance page commits and signals. Without the NaN case below,
// such a rate would count as a change on each press. perFormatVectorization is not compared, as it
// is not stored.
bool performanceStoredFieldsDiffer(const PerformanceParams& a, const PerformanceParams& b) {
    // A stored fps that is no number still equals itself.
    const bool sameFps = a.fps == b.fps || (std::isnan(a.fps) && std::isnan(b.fps));
    return bitsDiffer(kPerformanceBits, a, b) || a.maxRegenThreads != b.maxRegenThreads || !sameFps;
}

double fixedFrameRateFps(const PerformanceParams& p) {
    // Tested first because clamp would return a NaN unchanged. For numbers the limits apply: 60
    // gives 45 and 0.5 gives 1.
    if (std::isnan(p.fps))
        return 15.0;
    return std::clamp(p.fps, 1.0, 45.0);
}

namespace {
void readPerformanceFrom(const Store& s, PerformanceParams& p, const QString& fmt) {
    const qint64 stored = s.value(S::kPerformanceflag, fmt).toLongLong();
    // Only the low 32 bits count, so a signed and an unsigned form of the same pattern read alike:
    // -1 and 4294967295 give the same flag.
    const int32_t flag = int32_t(uint32_t(uint64_t(stored)));
    // All bits set stands for the defaults. A value from writePerformanceSettings cannot collide
    // with it, because bits 7 to 15 are written 0.
    if (flag == -1) {
        const bool perFormat = p.perFormatVectorization;
        resetPerformanceParams(p);
        p.perFormatVectorization = perFormat;
    } else {
        unpackBits(kPerformanceBits, uint32_t(flag), p, kAll);
        // The upper half is a signed 16-bit count: 0x40021 holds 4 threads, with bits 0 and 5,
        // blocksCache and geometryShaderUsage, set in the lower half.
        p.maxRegenThreads = int16_t(flag >> 16);
    }
    // An absent rate keeps what p already holds: 15 after the branch for -1, otherwise the
    // caller's value. Unlike the flag, the rate is read without a format.
    p.fps = s.valueOr(S::kPerformancefps, p.fps).toDouble();
}
} // namespace

void readPerformanceSettings(PerformanceParams& p, const QString& fmt) {
    const auto s = openViewerSettings();
    readPerformanceFrom(Store{s.get()}, p, fmt);
}

void firstStartPerformanceParams(PerformanceParams& p) {
    readPerformanceFrom(Store{}, p, QString());
}

void writePerformanceSettings(const PerformanceParams& p, const QString& fmt) {
    const auto s = openViewerSettings();
    // The count is cut to 16 unsigned bits before the shift, so the sign of a negative count does
    // not spread beyond the upper half. 4 threads with the initial bits give 0x40021.
    const uint32_t f =
        uint32_t(uint16_t(p.maxRegenThreads)) << 16 | packBits(kPerformanceBits, p, kAll);
    s->setValue(S::kPerformanceflag, qint64(int32_t(f)), fmt);
    s->setValue(S::kPerformancefps, p.fps);
}

// Sends only what differs from the device. fixedFrameRate and fps are not sent from here.
void applyPerformanceToDevice(const PerformanceParams& p, KvLmGsDevicePtr d) {
    namespace O = KvLmDeviceOption;
    setBoolIfDiffers(d, O::kBlocksCache, p.blocksCache);
    setBoolIfDiffers(d, O::kEnableMultithread, p.enableMultithread);
    setBoolIfDiffers(d, O::kDiscardBackFaces, p.discardBackFaces);
    setBoolIfDiffers(d, O::kUseTtfCache, p.useTTFCache);
    if (d.checked()->getOptionInt16(O::kMaxRegenThreads) != p.maxRegenThreads)
        d.checked()->setOptionInt16(O::kMaxRegenThreads, p.maxRegenThreads);
    setBoolIfDiffers(d, O::kUseCompositeMetafiles, p.useCompositeMetafiles);
    // Any non-zero shader level stays while shaders are wanted.
    const int32_t shaders = d.checked()->getOptionInt(O::kGeometryShaderUsage);
    // Wanted shaders at level 0 get level 3, while a level of 1 or 2 is left alone; unwanted
    // shaders go to 0 from any level.
    if (p.geometryShaderUsage && shaders == 0)
        d.checked()->setOptionInt(O::kGeometryShaderUsage, 3);
    else if (!p.geometryShaderUsage && shaders != 0)
        d.checked()->setOptionInt(O::kGeometryShaderUsage, 0);
}

// ---- appearance -------------------------------------------------------------------------------

namespace {
void readAppearanceFrom(const Store& s, AppearanceParams& p) {
    // An absent key reads as the record's default.
    AppearanceParams defaults;
    initAppearanceParams(defaults);
    readKeys(kAppearanceKeys, s, QString(), p, &defaults);
}
} // namespace

void readAppearanceSettings(AppearanceParams& p) {
    const auto s = openViewerSettings();
    readAppearanceFrom(Store{s.get()}, p);
}

void firstStartAppearanceParams(AppearanceParams& p) {
    readAppearanceFrom(Store{}, p);
}

void writeAppearanceSettings(const AppearanceParams& p) {
    writeKeys(kAppearanceKeys, *openViewerSettings(), QString(), p);
}

// Sets what differs and returns true if at least one change calls for a regeneration. The steps
// are independent: one that is skipped does not stop those after it.
bool applyAppearanceToDevice(const AppearanceParams& p, KvLmGsDevicePtr d) {
    namespace O = KvLmDeviceOption;
    bool regen = false;
    // Steps whose read need not succeed and that never ask for a regeneration.
    setIntIfDiffers(d, O::kHighlightType, p.highlightType);
    // With highlight type 0 the device keeps its highlight colour, whatever the record holds.
    if (p.highlightType != 0)
        setIntIfDiffers(d, O::kHighlightColor, int32_t(p.highlightColor));
    setBoolIfDiffers(d, O::kSubEntityHighlight, p.highlightSubEntities);
    setIntIfDiffers(d, O::kTransparencyMode, p.transparencyMode);
    if (d.checked()->getOptionBool(O::kAntialiasing3dFor2d) != p.antialiasing3dFor2d) {
        d.checked()->setOptionBool(O::kAntialiasing3dFor2d, p.antialiasing3dFor2d);
        regen = true;
    }
    if (d.checked()->getAntiAliasing2d(false) != p.antialiasing2d) {
        d.checked()->setAntiAliasing2d(p.antialiasing2d);
        regen = true;
    }
    // The rest are skipped when the device cannot read them.
    auto boolStep = [&](int32_t option, bool value, bool regenOnOn) {
        int32_t result = 0;
        const bool current = d.checked()->getOptionBool(option, &result);
        if (result != 0 || current == value)
            return;
        d.checked()->setOptionBool(option, value);
        // Turning an option off calls for a regeneration. Turning it on does so only with
        // regenOnOn, which is false for antialiasing and true for ambient occlusion.
        if (!value || regenOnOn)
            regen = true;
    };
    auto intStep = [&](int32_t option, int32_t value) {
        int32_t result = 0;
        const int32_t current = d.checked()->getOptionInt(option, &result);
        if (result != 0 || current == value)
            return;
        d.checked()->setOptionInt(option, value);
        regen = true;
    };
    auto doubleStep = [&](int32_t option, double value) {
        int32_t result = 0;
        const double current = d.checked()->getOptionDouble(option, &result);
        // A difference within the tolerance counts as none, so it neither sets the option nor
        // causes a regeneration.
        if (result != 0 || sameDouble(current, value))
            return;
        d.checked()->setOptionDouble(option, value);
        regen = true;
    };
    doubleStep(O::kAntialiasing2dLevel, p.antialiasing2dLevel);
    doubleStep(O::kAntialiasing2dLevelExt, p.antialiasing2dLevelExt);
    boolStep(O::kAntialiasing, p.antialiasing, false);
    intStep(O::kAntialiasingQuality, int32_t(p.antialiasingQuality));
    intStep(O::kShadowParameters, int32_t(p.shadowParameters));
    doubleStep(O::kShadowVsm, p.shadowVsm);
    intStep(O::kShadowSoftnessOverride, int32_t(p.shadowSoftnessOverride));
    intStep(O::kShadowMapSizeOverride, int32_t(p.shadowMapSizeOverride));
    boolStep(O::kAmbientOcclusion, p.ssaoEnable, true);
    intStep(O::kAmbientOcclusionLoops, int32_t(p.ssaoLoops));
    doubleStep(O::kAmbientOcclusionRadius, p.ssaoRadius);
    doubleStep(O::kAmbientOcclusionPower, p.ssaoPower);
    intStep(O::kAmbientOcclusionBlurRadius, int32_t(p.ssaoBlurRadius));
    return regen;
}

// ---- grid -------------------------------------------------------------------------------------

GridParams& initGridParams(GridParams& p) {
    // Type 0 and style 0 are the values for which writeGridSettings sets the quadratic and lines
    // bits.
    p.gridType = 0;
    p.gridStyle = 0;
    p.crossSize = 2;
    resetBits(kGridBits, p);
    resetKeys(kGridKeys, p);
    for (const PointKeys& k : kGridPoints)
        p.*k.field = KvGePoint3d();
    for (const ColourKey& c : kGridColours)
        p.*c.field = colorDefOf(kvSettingDefault(c.setting).value<QColor>());
    // gridStep is not part of the stored settings: reading leaves it as it is and writing ignores
    // it.
    p.gridStep = 0.0;
    return p;
}

GridParams& copyGridParams(GridParams& target, const GridParams& source) {
    target = source;
    return target;
}

// Puts the two colours back to their default-constructed state; the other fields keep their
// values.
void destroyGridParams(GridParams& p) {
    p.majorColor = KvLmColorDef();
    p.minorColor = KvLmColorDef();
}

namespace {
void readGridFrom(const Store& s, GridParams& p) {
    // The mask undoes the sign extension made when writing: a stored -32731 becomes 0x8025 again,
    // which holds cross size 128.
    const uint32_t flag = uint32_t(s.value(S::kGridFlag).toInt()) & 0xFFFFu;
    p.gridType = has(flag, kQuadratic) ? 0 : 1;
    p.gridStyle = has(flag, kLines) ? 0 : 1;
    unpackBits(kGridBits, flag, p, kAll);
    p.crossSize = uint8_t(flag >> 8);
    readKeys(kGridKeys, s, QString(), p);
    for (const PointKeys& k : kGridPoints) {
        (p.*k.field).z = s.value(k.z).toDouble();
        (p.*k.field).y = s.value(k.y).toDouble();
        (p.*k.field).x = s.value(k.x).toDouble();
    }
    for (const ColourKey& c : kGridColours)
        p.*c.field = colorDefOf(storedColor(s.value(c.setting)));
}
} // namespace

void readGridSettings(GridParams& p) {
    const auto s = openViewerSettings();
    readGridFrom(Store{s.get()}, p);
}

void firstStartGridParams(GridParams& p) {
    readGridFrom(Store{}, p);
}

void writeGridSettings(const GridParams& p) {
    const auto s = openViewerSettings();
    // A grid of type 0 and style 0 with minorGrid on, autoRegen off and cross size 2 gives 1 + 4 +
    // 32 + 512 = 549.
    const uint32_t flag = (p.gridType == 0 ? kQuadratic : 0u) | (p.gridType == 1 ? kRadial : 0u) |
                          (p.gridStyle == 0 ? kLines : 0u) | (p.gridStyle == 1 ? kCrosses : 0u) |
                          packBits(kGridBits, p, kAll) | uint32_t(p.crossSize) << 8;
    // The 16-bit pattern is stored sign-extended.
    s->setValue(S::kGridFlag, int(int16_t(uint16_t(flag))));
    writeKeys(kGridKeys, *s, QString(), p);
    for (const PointKeys& k : kGridPoints) {
        s->setValue(k.x, (p.*k.field).x);
        s->setValue(k.y, (p.*k.field).y);
        s->setValue(k.z, (p.*k.field).z);
    }
    for (const ColourKey& c : kGridColours)
        s->setValue(c.setting, qColorOf(p.*c.field));
}

void appendGridGeometry(const GridParams& p, KvLmEntityPtr entity) {
    entity.checked()->appendGrid(p.origin, p.firstPoint, p.secondPoint, p.firstCount, p.secondCount,
                                 p.gridType);
}

// Gives the entity the major colour; the minor colour goes to the grid data in
// applyGridToGridData.
void applyGridToEntity(const GridParams& p, KvLmEntityPtr entity) {
    entity.checked()->setColor(p.majorColor, KvLm::kAll);
    entity.checked()->setAutoRegen(p.autoRegen);
}

void applyGridToGridData(const GridParams& p, KvLmGridDataPtr grid) {
    grid.checked()->setParameters(p.origin, p.firstPoint, p.secondPoint, p.firstCount,
                                  p.secondCount, p.gridType);
    grid.checked()->setGridStyle(p.gridStyle);
    grid.checked()->setCrossSize(p.crossSize);
    // The area is scaled by 1000 on the way, so 0.0001 in the record reaches the grid as 0.1; the
    // two values cannot be compared directly.
    grid.checked()->setMinCellArea(p.minCellArea * 1000.0);
    grid.checked()->setMinor(p.minorGrid, p.minorColor, p.xDivide, p.yDivide);
}
