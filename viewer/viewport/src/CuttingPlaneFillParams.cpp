// CuttingPlaneFillParams.
#include <ViewerViewport/CuttingPlaneFillParams.h>

#include <ViewerShellBase/KvViewerSettings.h>

namespace {
const char* const kFilling = "settings/cuttingplane/fillingenabled";
const char* const kFillingColor = "settings/cuttingplane/rgbacolor";
const char* const kPattern = "settings/cuttingplane/fillingpatternenabled";
const char* const kPatternStyle = "settings/cuttingplane/fillingpatternstyle";
const char* const kPatternColor = "settings/cuttingplane/fillingpatternrgbacolor";

void store(bool persistent, const char* key, const QVariant& value) {
    if (persistent)
        openViewerSettings()->setValue(QString::fromLatin1(key), value);
}
} // namespace

void CuttingPlaneFillParams::setFillingEnabled(bool on) {
    if (on == m_fillingEnabled)
        return;
    m_fillingEnabled = on;
    store(m_persistent, kFilling, on);
}

void CuttingPlaneFillParams::setFillingColor(uint32_t color) {
    if (color == m_fillingColor)
        return;
    m_fillingColor = color;
    store(m_persistent, kFillingColor, qulonglong(color));
}

void CuttingPlaneFillParams::setFillingPatternEnabled(bool on) {
    if (on == m_fillingPatternEnabled)
        return;
    m_fillingPatternEnabled = on;
    store(m_persistent, kPattern, on);
}

void CuttingPlaneFillParams::setFillingPatternStyle(int32_t style) {
    if (style == m_fillingPatternStyle)
        return;
    m_fillingPatternStyle = style;
    store(m_persistent, kPatternStyle, style);
}

void CuttingPlaneFillParams::setFillingPatternColor(uint32_t color) {
    if (color == m_fillingPatternColor)
        return;
    m_fillingPatternColor = color;
    store(m_persistent, kPatternColor, qulonglong(color));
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
