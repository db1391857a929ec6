// CuttingPlaneFillParams.
#include <ViewerViewport/CuttingPlaneFillParams.h>

#include <ViewerShellBase/KvViewerSettings.h>

namespace {
// Keeps the fill settings of a cutting plane in step with the stored viewer settings. The setters
// go through one helper, which drops an unchanged value and stores a changed one only while the
// record is persistent. Reading goes the other way: the record is first reset to its defaults,
// then its fields take the stored values that convert. Both directions share the keys below, so a
// key altered here moves for reading and writing alike.
constexpr KvSetting kFilling = KvSetting::kCuttingplaneFillingenabled;
constexpr KvSetting kFillingColor = KvSetting::kCuttingplaneRgbacolor;
constexpr KvSetting kPattern = KvSetting::kCuttingplaneFillingpatternenabled;
constexpr KvSetting kPatternStyle = KvSetting::kCuttingplaneFillingpatternstyle;
constexpr KvSetting kPatternColor = KvSetting::kCuttingplaneFillingpatternrgbacolor;

QVariant stored(bool value) {
    return value;
}
QVariant stored(int32_t value) {
    return value;
}
QVariant stored(uint32_t value) {
    // Held as a 64-bit unsigned number; the reader takes it back with toULongLong and keeps the
    // low 32 bits.
    return qulonglong(value);
}

// Gives the field the value; a change is written under the key while `persistent` is set.
template <class T>
void change(bool persistent, T& field, T value, KvSetting key) {
    if (value == field)
        return;
    field = value;
    if (persistent)
        openViewerSettings()->setValue(key, stored(value));
}
} // namespace

void CuttingPlaneFillParams::setFillingEnabled(bool on) {
    change(m_persistent, m_fillingEnabled, on, kFilling);
}

void CuttingPlaneFillParams::setFillingColor(uint32_t color) {
    change(m_persistent, m_fillingColor, color, kFillingColor);
}

void CuttingPlaneFillParams::setFillingPatternEnabled(bool on) {
    change(m_persistent, m_fillingPatternEnabled, on, kPattern);
}

void CuttingPlaneFillParams::setFillingPatternStyle(int32_t style) {
    change(m_persistent, m_fillingPatternStyle, style, kPatternStyle);
}

void CuttingPlaneFillParams::setFillingPatternColor(uint32_t color) {
    change(m_persistent, m_fillingPatternColor, color, kPatternColor);
}

void readCuttingPlaneFillParams(CuttingPlaneFillParams& p) {
    const CuttingPlaneFillParams defaults;
    p = defaults;
    const auto s = openViewerSettings();
    // A missing key reads as the record's default, as does one that does not convert.
    auto read = [&](KvSetting key, auto fallback) {
        // The invalid QVariant marks a missing key, which keeps absence apart from a stored false
        // or 0.
        const QVariant v = s->valueOr(key, QVariant());
        bool ok = v.isValid();
        using T = decltype(fallback);
        T out = fallback;
        if (!ok)
            return out;
        // toBool reports no failure, so `ok` stays true here: the text "false" or "0" reads as
        // false, other non-empty text as true.
        if constexpr (std::is_same_v<T, bool>)
            out = v.toBool();
        else if constexpr (std::is_same_v<T, uint32_t>)
            out = uint32_t(v.toULongLong(&ok) & 0xffffffffu);
        else
            out = T(v.toInt(&ok));
        return ok ? out : fallback;
    };
    // The fields are assigned directly, past the setters, so that reading writes nothing back to
    // the settings.
    p.m_fillingEnabled = read(kFilling, defaults.m_fillingEnabled);
    p.m_fillingColor = read(kFillingColor, defaults.m_fillingColor);
    p.m_fillingPatternEnabled = read(kPattern, defaults.m_fillingPatternEnabled);
    p.m_fillingPatternStyle = read(kPatternStyle, defaults.m_fillingPatternStyle);
    p.m_fillingPatternColor = read(kPatternColor, defaults.m_fillingPatternColor);
}
