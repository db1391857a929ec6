// CuttingPlaneFillParams: the cutting-plane fill settings of a view.
#pragma once

#include <ViewerViewport/ViewerViewportExport.h>

#include <cstdint>

/// Colours are packed red in bits 0-7 ... alpha in bits 24-31. While `persistent` is set every
/// setter that changes a value also writes it under "settings/cuttingplane/".
class VIEWERVIEWPORT_EXPORT CuttingPlaneFillParams {
public:
    bool persistent() const { return m_persistent; }
    bool sectioningEnabled() const { return m_sectioningEnabled; }
    bool fillingEnabled() const { return m_fillingEnabled; }
    uint32_t fillingColor() const { return m_fillingColor; }
    bool fillingPatternEnabled() const { return m_fillingPatternEnabled; }
    int32_t fillingPatternStyle() const { return m_fillingPatternStyle; }
    uint32_t fillingPatternColor() const { return m_fillingPatternColor; }

    void setPersistent(bool on) { m_persistent = on; }
    /// Shown state of the planes (not stored).
    void setSectioningEnabled(bool on) { m_sectioningEnabled = on; }
    void setFillingEnabled(bool on);
    void setFillingColor(uint32_t color);
    void setFillingPatternEnabled(bool on);
    void setFillingPatternStyle(int32_t style);
    void setFillingPatternColor(uint32_t color);

private:
    friend VIEWERVIEWPORT_EXPORT void readCuttingPlaneFillParams(CuttingPlaneFillParams&);

    bool m_persistent = true;
    bool m_sectioningEnabled = true;
    bool m_fillingEnabled = true;
    uint32_t m_fillingColor = 0xff0000ffu;
    bool m_fillingPatternEnabled = true;
    int32_t m_fillingPatternStyle = 1;
    uint32_t m_fillingPatternColor = 0xff0000u;
};

/// Persistent and sectioning on; the five stored fields from the settings, each with its
/// default when absent or unreadable.
VIEWERVIEWPORT_EXPORT void readCuttingPlaneFillParams(CuttingPlaneFillParams& params);
