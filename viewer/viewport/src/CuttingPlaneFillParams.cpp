// CuttingPlaneFillParams.
#include <ViewerViewport/CuttingPlaneFillParams.h>

#include <ViewerShellBase/KvViewerSettings.h>

namespace {
const char* const kFilling = "settings/cuttingplane/fillingenabled";
const char* const kFillingColor = "settings/cuttingplane/rgbacolor";
const char* const kPattern = "settings/cuttingplane/fillingpatternenabled";
const char* const kPatternStyle = "settings/cuttingplane/fillingpatternstyle";
const char* const kPatternColor = "settings/cuttingplane/fillingpatternrgbacolor";

QVariant stored(bool value) {
    return value;
}
QVariant stored(int32_t value) {
    return value;
}
QVariant stored(uint32_t value) {
    return qulonglong(value);
}

// Gives the field the value; a change is written under the key while `persistent` is set.
template <class T>
void change(bool persistent, T& field, T value, const char* key) {
    if (value == field)
        return;
    field = value;
    if (persistent)
        openViewerSettings()->setValue(QString::fromLatin1(key), stored(value));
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
    auto read = [&](const char* key, auto fallback) {
        const QVariant v = s->value(QString::fromLatin1(key));
        bool ok = v.isValid();
        using T = decltype(fallback);
        T out = fallback;
        if (!ok)
            return out;
        if constexpr (std::is_same_v<T, bool>)
            out = v.toBool();
        else if constexpr (std::is_same_v<T, uint32_t>)
            out = uint32_t(v.toULongLong(&ok) & 0xffffffffu);
        else
            out = T(v.toInt(&ok));
        return ok ? out : fallback;
    };
    p.m_fillingEnabled = read(kFilling, defaults.m_fillingEnabled);
    p.m_fillingColor = read(kFillingColor, defaults.m_fillingColor);
    p.m_fillingPatternEnabled = read(kPattern, defaults.m_fillingPatternEnabled);
    p.m_fillingPatternStyle = read(kPatternStyle, defaults.m_fillingPatternStyle);
    p.m_fillingPatternColor = read(kPatternColor, defaults.m_fillingPatternColor);
}
