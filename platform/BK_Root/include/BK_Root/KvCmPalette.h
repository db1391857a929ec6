// The standard 256-colour drawing palette.
#pragma once

#include <BK_Root/BK_RootExport.h>

#include <cstdint>

/// The 256 entries (colour references 0x00BBGGRR) of the drawing palette that suits the
/// background colour: entry 0 is the background, 1-6 red, yellow, green, cyan, blue and
/// magenta, 7 the foreground that contrasts with the background (white on dark, black on
/// light), 8-9 and 250-255 greys, 10-249 24 hues in ten shades each. The table lives as long
/// as the process.
BK_ROOT_EXPORT const uint32_t* kvcmAcadPalette(uint32_t background);
