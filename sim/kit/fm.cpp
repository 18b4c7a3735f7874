// The kit's text drawing with bitmap fonts: FM_PutString, FM_GetStringWidth
// and FM_GetStringHeight of platform/kit.h, and the engine behind them that
// the firmware's TAP_Osd_PutS shares (sim/kit/fm.h).
//
// A text is laid out first (bytes without a glyph dropped, cut to fit,
// aligned), then the back colour fills its rectangle of the region and the
// glyphs are mixed in, clipped to that rectangle.  Each glyph's inked pixels
// are found once per font, so drawing visits only those.
#include "sim/kit/fm.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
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

// The pixels of a glyph that carry ink, found once per font and glyph.
struct Ink {
  uint16_t col, row;
  uint8_t cov;
};
struct PreparedFont {
  KitGlyph glyph[FONT_GLYPHS];  // the table the ink was found from
  const byte *bitmap;
  std::vector<Ink> ink[FONT_GLYPHS];
  bool ready[FONT_GLYPHS] = {};
};
std::map<const KitFont *, std::unique_ptr<PreparedFont>> g_prepared;

// The prepared ink of font.  A font at the address of an earlier one (a
// plug-in loaded again) is prepared anew.
PreparedFont &prepared(const KitFont &font) {
  std::unique_ptr<PreparedFont> &p = g_prepared[&font];
  if (!p || p->bitmap != font.bitmap || std::memcmp(p->glyph, font.glyph, sizeof font.glyph)) {
    p = std::make_unique<PreparedFont>();
    std::memcpy(p->glyph, font.glyph, sizeof font.glyph);
    p->bitmap = font.bitmap;
  }
  return *p;
}

// The ink of glyph g of font, found on first use.
const std::vector<Ink> &inkOf(PreparedFont &p, const KitFont &font, const KitGlyph &g) {
  const size_t i = &g - font.glyph;
  if (!p.ready[i]) {
    const byte *bits = font.bitmap + g.offset;
    for (dword r = 0; r < g.height; r++)
      for (dword c = 0; c < g.width; c++)
        if (const byte cov = bits[r * g.width + c])
          p.ink[i].push_back({(uint16_t)c, (uint16_t)r, cov});
    p.ready[i] = true;
  }
  return p.ink[i];
}

// Mixes of one background and text colour by coverage: under a text the
// background is mostly one colour, so each mix is worked out once.
struct MixMemo {
  uint32_t bg = 0, fg = 0, round = 1;
  uint32_t out[256];
  uint32_t roundOf[256] = {};
  uint32_t get(uint32_t b, unsigned cov) {
    if (b != bg) {
      bg = b;
      round++;
    }
    if (roundOf[cov] != round) {
      out[cov] = mix(b, fg, cov);
      roundOf[cov] = round;
    }
    return out[cov];
  }
  void use(uint32_t f) {
    if (f != fg) {
      fg = f;
      round++;
    }
  }
} g_mixMemo;

// Mixes the glyphs of text into buf (w x h, rows `stride` pixels apart), the
// text's top left at (x, y), each glyph pixel a scale x scale block.
void mixGlyphs(uint32_t *buf, long stride, long w, long h, long x, long y, const std::string &text,
               const KitFont &font, uint32_t color, int scale) {
  PreparedFont &p = prepared(font);
  g_mixMemo.use(color);
  long pen = x;
  for (char ch : text) {
    const KitGlyph &g = *glyphOf(font, (unsigned char)ch);
    const long gw = (long)g.width * scale, gh = (long)g.height * scale;
    if (scale == 1 && pen >= 0 && pen + gw <= w && y >= 0 && y + gh <= h) {
      // Wholly inside: no clipping.
      uint32_t *at = buf + y * stride + pen;
      for (const Ink &ink : inkOf(p, font, g)) {
        uint32_t &px = at[ink.row * stride + ink.col];
        px = g_mixMemo.get(px, ink.cov);
      }
    } else if (pen < w && pen + gw > 0 && y < h && y + gh > 0) {
      for (const Ink &ink : inkOf(p, font, g)) {
        for (long r = 0; r < scale; r++) {
          const long row = y + (long)ink.row * scale + r;
          if (row < 0 || row >= h) continue;
          for (long c = 0; c < scale; c++) {
            const long col = pen + (long)ink.col * scale + c;
            if (col < 0 || col >= w) continue;
            uint32_t &px = buf[row * stride + col];
            px = g_mixMemo.get(px, ink.cov);
          }
        }
      }
    }
    pen += gw;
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
  // colour's box), clipped at the region's bottom; the glyphs are clipped
  // to it.
  const long lineH = lineHeight(font);
  const long top = y, rows = std::min<long>(lineH + 1, s.h - top), cols = room;
  const bool fill = (backColor >> 24) != 0;
  uint32_t *box = &s.px[top * s.w + left];
  if (fill)
    for (long r = 0; r < rows; r++) std::fill(box + r * s.w, box + r * s.w + cols, backColor);
  mixGlyphs(box, s.w, cols, rows, start - left, 0, text, font, textColor, 1);

  if (fill) osd::covered(rgn, left, top, cols, lineH + 1);
  if (!text.empty()) osd::recordText(rgn, (int)start, (int)top, (int)textWidth, (int)lineH, text);
}

void drawInto(uint32_t *buf, int w, int h, int x, int y, const std::string &latin1,
              const KitFont &font, uint32_t color, int scale) {
  mixGlyphs(buf, w, w, h, x, y, drawable(latin1.c_str(), latin1.size(), font), font, color,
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
