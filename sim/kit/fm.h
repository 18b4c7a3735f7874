// Text drawing shared by the kit's FM_PutString and the firmware's
// TAP_Osd_PutS, the firmware's own fonts, and the few OSD services that the
// text drawing goes through.
//
// The OSD (sim/osd.cpp) owns the regions; text drawing reads the text's
// rectangle of a region once, mixes the glyphs into that copy and writes it
// back once, then tells the OSD what it covered and what text it drew, so
// that the status can list the visible texts.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kit.h"

// The firmware's font in its three sizes, generated from Liberation Sans by
// tools/fontgen (line heights 19, 22, 26).
extern const KitFont FirmwareFont_Small;
extern const KitFont FirmwareFont_Medium;
extern const KitFont FirmwareFont_Large;

namespace sim::osd {

// A region's pixels, w * h ARGB row by row; valid until the region is
// deleted.
struct Surface {
  uint32_t *px;
  int w, h;
};

// Fills s for an existing region; false when rgn names none.
bool surface(uint16_t rgn, Surface *s);

// Drawing into the region covered this rectangle: texts whose whole box lies
// inside it are no longer visible.
void covered(uint16_t rgn, long x, long y, long w, long h);

// Records a text drawn into the region with its box (clipped to the region)
// and its ISO-8859-1 bytes.  Texts of the message line also go to the
// receiver's message history.
void recordText(uint16_t rgn, int x, int y, int w, int h, const std::string &latin1);

}  // namespace sim::osd

namespace sim::kit {

// Line height of a font: the height of its tallest glyph.
int lineHeight(const KitFont &font);

// FM_PutString's behaviour (platform/kit.h) for any font: fit 0, 1, 2 or
// another value (nothing when too wide), align 0, 1, 2 (others act as 0).
// maxX is the last column the text may use.  Records the drawn text.
void putString(uint16_t rgn, uint32_t x, uint32_t y, uint32_t maxX, const char *str,
               uint32_t textColor, uint32_t backColor, const KitFont &font, int fit, int align);

// Mixes text into a plain w x h ARGB buffer with its top left at (x, y),
// each glyph pixel drawn as a scale x scale block; clips to the buffer.
// Records nothing.  For pictures drawn by the firmware itself.
void drawInto(uint32_t *buf, int w, int h, int x, int y, const std::string &latin1,
              const KitFont &font, uint32_t color, int scale);

// Width in pixels of a text, bytes without a glyph counting 0.
int width(const std::string &latin1, const KitFont &font);

}  // namespace sim::kit
