// KvLmUIContrastHighlight: highlighting that stands out against the colour of what it lights.
#pragma once

#include <ViewerViewport/ViewerViewportExport.h>

#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmIds.h>
#include <LM_Orrery/KvLmSelectionSet.h>

#include <array>
#include <cstdint>

/// A blend with one highlight colour vanishes on objects of that colour (the default green
/// highlight on a green part). These styles each draw in one colour of a small palette of
/// strong hues, and an item is lit with the one farthest from its own colour, so every lit
/// item differs clearly from its unlit look. The styles ("$Highlight_for_collide_1" to "_3")
/// are made in the device's database when missing and stay there; they are in the device's
/// list of highlight styles while the object lives.
class VIEWERVIEWPORT_EXPORT KvLmUIContrastHighlight {
public:
    static constexpr int kColours = 3;
    /// Adds the styles to the device's list (a null device does nothing).
    explicit KvLmUIContrastHighlight(const KvLmGsDeviceId& device);
    /// Takes them out of the device's list again.
    ~KvLmUIContrastHighlight();
    KvLmUIContrastHighlight(const KvLmUIContrastHighlight&) = delete;
    KvLmUIContrastHighlight& operator=(const KvLmUIContrastHighlight&) = delete;

    /// Lights the item in the view with the style that contrasts with its colour (on), or
    /// takes its highlight away (off).
    void highlight(const KvLmGsViewPtr& view, const KvLmSelectionItem& item, bool on) const;

    /// The palette, 0x00BBGGRR: magenta, orange, azure.
    static const std::array<uint32_t, kColours>& palette();
    /// The palette entry farthest from a colour (0x00BBGGRR).
    static int contrastIndexFor(uint32_t rgb);
    /// The colour the item is drawn in as far as its own data say, 0x00BBGGRR: the innermost
    /// geometry's, else the innermost entity's, its layer's, or its first coloured geometry's;
    /// mid grey when none of them is a plain colour (palette indices are not resolved).
    static uint32_t colourOf(const KvLmSelectionItem& item);

private:
    KvLmGsDeviceId m_device;
    std::array<KvLmHighlightStyleId, kColours> m_styles;
    /// The list was empty: its first entry, the current style, is this object's too.
    bool m_keepsCurrent = false;
};
