// Text for the renderer: glyph masks from Qt's font rasteriser.
#pragma once

#include <LM_OrreryRaster/KvLmRasterizer.h>

#include <memory>
#include <string>

namespace LmGs {

/// Whether Qt's GUI part runs (fonts need a QGuiApplication).
bool textAvailable();

/// A glyph mask (alpha = coverage, colour white) with its size in units of the text height
/// (the cap height): the mask's width and height and how far it reaches below the baseline.
struct TextMask {
    std::shared_ptr<const KvLmRasterTexture> texture;
    double width = 0, height = 0, descent = 0;
};

/// The mask of a text; a null texture when fonts are not available or the text is empty.
/// Results are cached.
TextMask textMask(const std::u16string& text, const std::u16string& typeface, bool bold,
                  bool italic);

/// Draws a short label into an RGBA frame (top-left at x, y); nothing without fonts.
void drawLabel(uint32_t* rgba, int width, int height, int x, int y, const std::u16string& text,
               uint32_t color);

} // namespace LmGs
