// The kit's text drawing with bitmap fonts: FM_PutString, FM_GetStringWidth
// and FM_GetStringHeight of platform/kit.h, and the engine behind them that
// the firmware's TAP_Osd_PutS shares (sim/kit/fm.h).
//
// A text is laid out first (bytes without a glyph dropped, cut to fit,
// aligned), then its rectangle of the region is copied out once, the back
// colour and the glyphs are mixed into the copy and the copy is written back
// once.
#include "sim/kit/fm.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace sim::kit {

namespace {

constexpr size_t kMaxBytes = 256;  // bytes of a text that are drawn

const KitGlyph *glyphOf(const KitFont &font, unsigned char c) {
  if (c >= 0x20 && c <= 0x7E) return &font.glyph[c - 0x20];
  if (c >= 0xA0) return &font.glyph[c - 0x41];
  return nullptr;
}

// The bytes of at most `limit` bytes of str that have a glyph.
std::string drawable(const char *str, size_t limit, const KitFont &font) {
  std::string out;
  for (size_t i = 0; i < limit && str[i]; i++)
    if (glyphOf(font, (unsigned char)str[i])) out += str[i];
  return out;
}

int glyphWidth(const KitFont &font, char c) { return (int)glyphOf(font, (unsigned char)c)->width; }

// The longest start of text that is at most room wide.
std::string head(const std::string &text, long room, const KitFont &font) {
  long w = 0;
  size_t n = 0;
  while (n < text.size() && w + glyphWidth(font, text[n]) <= room) w += glyphWidth(font, text[n++]);
  return text.substr(0, n);
}

// The longest end of text that is at most room wide.
std::string tail(const std::string &text, long room, const KitFont &font) {
  long w = 0;
  size_t n = 0;
  while (n < text.size() && w + glyphWidth(font, text[text.size() - 1 - n]) <= room)
    w += glyphWidth(font, text[text.size() - 1 - n++]);
  return text.substr(text.size() - n);
}

// Cuts a text that is wider than room as fit says; false when the fit mode
// draws nothing for a text that is too wide.
bool fitText(std::string &text, long room, int fit, const KitFont &font) {
  if (fit != FIT_CUT && fit != FIT_DOTS && fit != FIT_DOTSLEFT) return false;
  if (fit == FIT_CUT) {
    text = head(text, room, font);
    return true;
  }
  const std::string dots = drawable("...", 3, font);
  const long dotsWidth = width(dots, font);
  if (dotsWidth > room) {
    text = head(dots, room, font);  // not even the dots fit: as many as do
    return true;
  }
  if (fit == FIT_DOTS)
    text = head(text, room - dotsWidth, font) + dots;
  else
    text = dots + tail(text, room - dotsWidth, font);
  return true;
}

inline uint32_t mix(uint32_t bg, uint32_t fg, unsigned cov) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int b = (bg >> shift) & 0xFF, f = (fg >> shift) & 0xFF;
    out |= (uint32_t)(b + (f - b) * (int)cov / 255) << shift;
  }
  return out;
}

// Mixes the glyphs of text into buf (w x h), the text's top left at (x, y),
// each glyph pixel a scale x scale block.
void mixGlyphs(uint32_t *buf, long w, long h, long x, long y, const std::string &text,
               const KitFont &font, uint32_t color, int scale) {
  long pen = x;
  for (char ch : text) {
    const KitGlyph &g = *glyphOf(font, (unsigned char)ch);
    const byte *bits = font.bitmap + g.offset;
    for (long r = 0; r < (long)g.height * scale; r++) {
      const long row = y + r;
      if (row < 0 || row >= h) continue;
      for (long c = 0; c < (long)g.width * scale; c++) {
        const long col = pen + c;
        if (col < 0 || col >= w) continue;
        const unsigned cov = bits[(r / scale) * g.width + c / scale];
        if (cov) buf[row * w + col] = mix(buf[row * w + col], color, cov);
      }
    }
    pen += (long)g.width * scale;
  }
}

}  // namespace

int lineHeight(const KitFont &font) {
  dword h = 0;
  for (const KitGlyph &g : font.glyph) h = std::max(h, g.height);
  return (int)h;
}

int width(const std::string &latin1, const KitFont &font) {
  int w = 0;
  for (char c : latin1)
    if (const KitGlyph *g = glyphOf(font, (unsigned char)c)) w += (int)g->width;
  return w;
}

void putString(uint16_t rgn, uint32_t x, uint32_t y, uint32_t maxX, const char *str,
               uint32_t textColor, uint32_t backColor, const KitFont &font, int fit, int align) {
  osd::Surface s;
  if (!str || !*str || !osd::surface(rgn, &s)) return;
  const long left = x, right = std::min<long>(maxX, s.w - 1);
  if (left >= right || (long)y >= s.h) return;

  std::string text = drawable(str, kMaxBytes, font);
  long textWidth = width(text, font);
  if (textWidth == 0) return;
  const long room = right - left + 1;
  if (textWidth > room) {
    if (!fitText(text, room, fit, font)) return;
    textWidth = width(text, font);
  }
  long start = left;
  if (align == ALIGN_CENTER) start = left + (room - textWidth) / 2;
  if (align == ALIGN_RIGHT) start = right + 1 - textWidth;

  // The rectangle from x to maxX, one row taller than the line (the back
  // colour's box), clipped at the region's bottom.
  const long lineH = lineHeight(font);
  const long top = y, rows = std::min<long>(lineH + 1, s.h - top), cols = room;
  const bool fill = (backColor >> 24) != 0;
  std::vector<uint32_t> box((size_t)(rows * cols));
  for (long r = 0; r < rows; r++)
    std::memcpy(&box[r * cols], &s.px[(top + r) * s.w + left], cols * sizeof(uint32_t));
  if (fill) std::fill(box.begin(), box.end(), backColor);
  mixGlyphs(box.data(), cols, rows, start - left, 0, text, font, textColor, 1);
  for (long r = 0; r < rows; r++)
    std::memcpy(&s.px[(top + r) * s.w + left], &box[r * cols], cols * sizeof(uint32_t));

  if (fill) osd::covered(rgn, left, top, cols, lineH + 1);
  if (!text.empty()) osd::recordText(rgn, (int)start, (int)top, (int)textWidth, (int)lineH, text);
}

void drawInto(uint32_t *buf, int w, int h, int x, int y, const std::string &latin1,
              const KitFont &font, uint32_t color, int scale) {
  mixGlyphs(buf, w, h, x, y, drawable(latin1.c_str(), latin1.size(), font), font, color,
            std::max(scale, 1));
}

}  // namespace sim::kit

extern "C" {

void FM_PutString(word rgn, dword x, dword y, dword maxX, const char *str, dword textColor,
                  dword backColor, const KitFont *font, byte fit, byte align) {
  if (font) sim::kit::putString(rgn, x, y, maxX, str, textColor, backColor, *font, fit, align);
}

dword FM_GetStringWidth(const char *str, const KitFont *font) {
  if (!str || !font) return 0;
  return (dword)sim::kit::width(str, *font);
}

dword FM_GetStringHeight(const char *str, const KitFont *font) {
  if (!str || !font) return 0;
  dword h = 0;
  for (const char *p = str; *p; p++)
    if (const KitGlyph *g = sim::kit::glyphOf(*font, (unsigned char)*p)) h = std::max(h, g->height);
  return h;
}

}  // extern "C"
