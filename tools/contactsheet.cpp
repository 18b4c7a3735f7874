// contactsheet: draws every built-in image (assets/images.h) into one PNG,
// to look at them as the screen shows them.
//
//   contactsheet OUT.png [--scale N] [--crop X Y W H]
//
// Each image appears, under its name, on the three window backgrounds
// 0xff101010, 0xff1e1e1e and 0xff282828 and on the selection bar, decoded
// by the simulator's decoder and drawn like TAP_Osd_PutGd with flag 0
// (transparent pixels left out).  Below them come the footer's two lines in
// both languages at their window positions, a list row with its symbols and
// progress bar, and the pause display's panels blended over a stand-in
// picture with their bar, marker and status symbols.  The six fonts are
// shown on bands of their line height.  --crop keeps one part
// of the sheet and --scale then enlarges it by whole pixels.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "assets/images.h"
#include "platform/kit.h"
#include "sim/gd.h"
#include "sim/osd.h"

namespace {

struct Named {
  const char *name;
  const TYPE_GrData *gd;
};

#define IMG(n) \
  { #n, &n }
const Named kImages[] = {
    IMG(_kllogoGd),
    IMG(_kl_listlogoGd),
    IMG(_kl_connectlogoGd),
    IMG(_bluebar_shortGd),
    IMG(_bluebar_coverGd),
    IMG(_pfeil_lGd),
    IMG(_pfeil_rGd),
    IMG(_pbarGd),
    IMG(_schieberGd),
    IMG(_folderGd),
    IMG(_folder_selGd),
    IMG(_playedGd),
    IMG(_played_selGd),
    IMG(_played_1Gd),
    IMG(_played_1_selGd),
    IMG(_played_2Gd),
    IMG(_played_2_selGd),
    IMG(_played_3Gd),
    IMG(_played_3_selGd),
    IMG(_crypt1Gd),
    IMG(_crypt2Gd),
    IMG(_crypt3Gd),
    IMG(_blockedGd),
    IMG(_m3uGd),
    IMG(_prg_backGd),
    IMG(_prg_back_mcGd),
    IMG(_prg_barGd),
    IMG(_progressGd),
    IMG(_recGd),
    IMG(_rec_4Gd),
    IMG(_playGd),
    IMG(_play_4Gd),
    IMG(_rec_pauseGd),
    IMG(_rec_pause_4Gd),
    IMG(_pvrinfo_progressGd),
    IMG(_pauseGd),
    IMG(_selectGd),
    IMG(_del_enGd),
    IMG(_del_deGd),
    IMG(_del_short_enGd),
    IMG(_del_short_deGd),
    IMG(_sort_enGd),
    IMG(_sort_deGd),
    IMG(_move_enGd),
    IMG(_move_deGd),
    IMG(_move_to_enGd),
    IMG(_move_to_deGd),
    IMG(_resetGd),
    IMG(_infoGd),
    IMG(_downloadGd),
    IMG(_refreshGd),
    IMG(_shutdownGd),
    IMG(_blasterGd),
    IMG(_menu_file_enGd),
    IMG(_menu_file_deGd),
    IMG(_menu_folder_enGd),
    IMG(_menu_folder_deGd),
    IMG(_menu_foldermp3_enGd),
    IMG(_menu_foldermp3_deGd),
    IMG(_submenu_enGd),
    IMG(_submenuGd),
};
#undef IMG

struct Sheet {
  int w, h;
  std::vector<uint32_t> px;
  Sheet(int width, int height) : w(width), h(height), px((size_t)width * height, 0xFF303848) {}

  void box(int x, int y, int bw, int bh, uint32_t c) {
    for (int r = y; r < y + bh; r++)
      for (int k = x; k < x + bw; k++)
        if (k >= 0 && r >= 0 && k < w && r < h) px[(size_t)r * w + k] = c;
  }

  // flag 0 leaves transparent pixels out, flag 1 blends by alpha.
  void put(const TYPE_GrData &gd, int x, int y, int flag = 0) {
    std::vector<uint32_t> img;
    if (!sim::gd::decode(gd, img)) {
      std::fprintf(stderr, "contactsheet: an image does not decode\n");
      std::exit(1);
    }
    for (int r = 0; r < gd.height; r++)
      for (int k = 0; k < gd.width; k++) {
        const int sx = x + k, sy = y + r;
        if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
        const uint32_t s = img[(size_t)r * gd.width + k], a = s >> 24;
        uint32_t &d = px[(size_t)sy * w + sx];
        if (flag == 0) {
          if (a) d = s;
          continue;
        }
        uint32_t out = 0xFF000000;
        for (int shift = 0; shift < 24; shift += 8) {
          const uint32_t cs = (s >> shift) & 0xFF, cd = (d >> shift) & 0xFF;
          out |= ((cs * a + cd * (255 - a) + 127) / 255) << shift;
        }
        d = out;
      }
  }

  // A label in the plug-in's own small font.
  void label(int x, int y, const std::string &s, uint32_t c = 0xFFE6E6FA) {
    text(x, y, s, Arial_10B, c);
  }

  // An ISO-8859-1 text in one of the plug-in's fonts; returns its width.
  int text(int x, int y, const std::string &s, const KitFont &f, uint32_t c = 0xFFE6E6FA) {
    const int x0 = x;
    for (unsigned char ch : s) {
      if (ch < 0x20 || (ch > 0x7E && ch < 0xA0)) continue;
      const KitGlyph &g = f.glyph[ch < 0x7F ? ch - 0x20 : ch - 0x41];
      for (dword r = 0; r < g.height; r++)
        for (dword k = 0; k < g.width; k++) {
          const uint32_t v = f.bitmap[g.offset + r * g.width + k];
          const int sx = x + (int)k, sy = y + (int)r;
          if (!v || sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
          uint32_t &d = px[(size_t)sy * w + sx];
          uint32_t out = 0xFF000000;
          for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t cs = (c >> shift) & 0xFF, cd = (d >> shift) & 0xFF;
            out |= ((cs * v + cd * (255 - v) + 127) / 255) << shift;
          }
          d = out;
        }
      x += (int)g.width;
    }
    return x - x0;
  }
};

const uint32_t kBackgrounds[] = {0xFF101010, 0xFF1E1E1E, 0xFF282828};

// Each of the six fonts on a band exactly its line height tall, so that
// the line height can be seen; returns the rows used.
int fonts(Sheet &s, int top) {
  const struct {
    const char *name;
    const KitFont &font;
  } kFonts[] = {{"Arial_8B", Arial_8B}, {"Arial_10B", Arial_10B}, {"Arial_12B", Arial_12B},
                {"Arial_14", Arial_14}, {"Arial_18B", Arial_18B}, {"Title_30B", Title_30B}};
  const std::string sample =
      "Schnellstartliste \xc4\xd6\xdc \xe4\xf6\xfc \xdf 0123456789 Wiedergabe ... AW";
  int y = top;
  for (const auto &f : kFonts) {
    const int h = (int)FM_GetStringHeight("A", &f.font);
    s.label(10, y + (h - 16) / 2, std::string(f.name) + " (" + std::to_string(h) + ")");
    s.box(140, y, s.w - 150, h, 0xFF282828);
    s.box(140, y, 2, h, 0xFFE89211);
    s.text(146, y, sample, f.font);
    y += h + 6;
  }
  return y - top;
}

// Every image on each background and on the bar; returns the rows used.
int gallery(Sheet &s, int top) {
  const int pad = 6, maxX = s.w - 10;
  int x = 10, y = top, rowH = 0;
  for (const Named &n : kImages) {
    const TYPE_GrData &gd = *n.gd;
    const int cellW = gd.width + 2 * pad, cellH = gd.height + 2 * pad;
    const int entryW = std::max(4 * cellW, 8 * (int)std::string(n.name).size()) + 14;
    if (x + entryW > maxX && x > 10) {
      x = 10;
      y += rowH;
      rowH = 0;
    }
    s.label(x, y, n.name);
    for (int i = 0; i < 4; i++) {
      const int cx = x + i * cellW, cy = y + 18;
      if (i < 3) {
        s.box(cx, cy, cellW, cellH, kBackgrounds[i]);
      } else {
        // The bar, tiled, under the image; the symbols on it sit 8 to 10
        // rows below its top.
        Sheet tile(20, 35);
        tile.put(_bluebar_coverGd, 0, 0);
        for (int r = 0; r < cellH; r++)
          for (int k = 0; k < cellW; k++) {
            const int tr = ((r - pad + 9) % 35 + 35) % 35;
            s.px[(size_t)(cy + r) * s.w + cx + k] = tile.px[(size_t)tr * 20 + k % 20];
          }
      }
      s.put(gd, cx + pad, cy + pad);
    }
    x += entryW;
    rowH = std::max(rowH, 18 + cellH + 10);
  }
  return y + rowH - top;
}

// The footer as the list window draws it, English and German.
int footers(Sheet &s, int top) {
  for (int german = 0; german < 2; german++) {
    const int ox = 10, oy = top + german * 120 - 476;  // window row 476 at the section's top
    s.box(ox, oy + 476, 720, 110, 0xFF101010);
    s.box(ox + 51, oy + 480, 613, 1, 0xFF808080);
    s.put(_kllogoGd, ox + 493, oy + 486);
    auto at = [&](int xe, int xd, int y, const TYPE_GrData &en, const TYPE_GrData &de) {
      s.put(german ? de : en, ox + (german ? xd : xe), oy + y);
    };
    at(55, 55, 486, _sort_enGd, _sort_deGd);
    at(113, 155, 486, _del_short_enGd, _del_short_deGd);
    at(216, 277, 486, _move_enGd, _move_deGd);
    at(282, 388, 486, _resetGd, _resetGd);
    at(55, 55, 511, _menu_file_enGd, _menu_file_deGd);
    at(290, 373, 512, _infoGd, _infoGd);
    // Further lines of the same section, below the window's own rows.
    at(55, 55, 536, _del_enGd, _del_deGd);
    at(290, 340, 536, _move_to_enGd, _move_to_deGd);
    at(470, 500, 536, _downloadGd, _downloadGd);
    at(570, 600, 536, _refreshGd, _refreshGd);
    at(55, 55, 558, _menu_folder_enGd, _menu_folder_deGd);
    at(304, 368, 559, _shutdownGd, _shutdownGd);
    at(490, 500, 559, _blasterGd, _blasterGd);
    s.box(ox + 730, oy + 476, 430, 110, 0xFF101010);
    at(735, 735, 486, _submenu_enGd, _submenuGd);
    at(735, 735, 520, _menu_foldermp3_enGd, _menu_foldermp3_deGd);
  }
  return 240;
}

// Two list rows, one selected, in the extended style, and a settings row.
int listRows(Sheet &s, int top) {
  const int ox = 10 - 300, oy = top;
  s.box(ox + 300, oy, 380, 3 * 37, 0xFF1E1E1E);
  for (int k = 0; k < 3; k++) s.box(ox + 300, oy + 35 + 37 * k, 360, 2, 0xFF101010);
  s.put(_folderGd, ox + 306, oy + 10);
  s.label(ox + 356, oy + 5, "Serien");
  s.put(_bluebar_shortGd, ox + 300, oy + 37);
  s.label(ox + 306, oy + 37 + 5, "01");
  s.put(_played_2_selGd, ox + 336, oy + 37 + 8);
  s.label(ox + 356, oy + 37 + 5, "A selected recording");
  s.put(_crypt2Gd, ox + 640, oy + 37 + 10);
  s.label(ox + 306, oy + 74 + 5, "02");
  s.put(_played_3Gd, ox + 336, oy + 74 + 8);
  s.label(ox + 356, oy + 74 + 5, "Another recording");
  s.put(_blockedGd, ox + 634, oy + 74 + 9);

  // Simple style with progress bars, 45 % (10 segments cover 19 - 9).
  const int sx = 400, sy = top;
  s.box(sx, sy, 600, 74, 0xFF1E1E1E);
  s.put(_bluebarGd, sx, sy);
  s.put(_prg_backGd, sx + 440, sy + 7);
  for (int j = 0; j < 10; j++) s.put(_prg_barGd, sx + 576 - 7 * j, sy + 9);
  s.put(_prg_back_mcGd, sx + 440, sy + 37 + 7);
  for (int j = 0; j < 4; j++) s.put(_prg_barGd, sx + 576 - 7 * j, sy + 37 + 9);
  s.put(_folder_selGd, sx + 6, sy + 10);
  s.label(sx + 46, sy + 5, "A folder on the bar");
  s.put(_pfeil_lGd, sx + 310, sy + 10);
  s.put(_pfeil_rGd, sx + 420, sy + 10);

  // A dialog's buttons and the "Notice" bar at half.
  const int dx = 1020, dy = top;
  s.box(dx, dy, 360, 121, 0xFF282828);
  s.put(_selectGd, dx + 60, dy + 20);
  s.box(dx + 200, dy + 20, 100, 25, 0xFF242424);
  s.box(dx + 28, dy + 60, 302, 24, 0xFF464646);
  s.box(dx + 29, dy + 61, 300, 22, 0xFFFAFAFA);
  for (int i = 0; i < 50; i++) s.put(_progressGd, dx + 30 + 3 * i, dy + 62);
  return 130;
}

// The pause display's panels over a stand-in picture.
int pauseScene(Sheet &s, int top) {
  const int ox = 10, oy = top;
  for (int y = 0; y < 300; y++)
    for (int x = 0; x < 1300; x++) {
      const uint32_t r = 40 + (x * 160 / 1300), g = 90 + (y * 120 / 300),
                     b = 160 - (x * 100 / 1300);
      s.px[(size_t)(oy + y) * s.w + ox + x] = 0xFF000000 | r << 16 | g << 8 | b;
    }
  // Two slots: 113 columns (50 %) and the marker at 60 %.
  s.put(_pvrinfo_pauseGd, ox + 20, oy + 20, 1);
  for (int i = 0; i < 113; i++) s.put(_pvrinfo_progressGd, ox + 20 + 9 + i, oy + 20 + 36);
  s.box(ox + 20 + 9 + 136, oy + 20 + 36, 1, 16, 0xFFFF1010);
  s.label(ox + 20 + 40, oy + 20 + 8, "Tagesschau");
  s.label(ox + 20 + 100, oy + 20 + 36, "50.00 %", 0xFFFFFFFF);
  s.put(_pvrinfo_pauseGd, ox + 340, oy + 20, 1);
  s.put(_playGd, ox + 340 + 262, oy + 20 + 22);
  s.put(_pvrinfo_pauseGd, ox + 660, oy + 20, 1);
  s.put(_rec_pauseGd, ox + 660 + 262, oy + 20 + 22);
  s.put(_pvrinfo_pauseGd, ox + 980, oy + 20, 1);
  s.put(_recGd, ox + 980 + 262, oy + 20 + 21);
  // Four slots: a 261-column red bar at 100 %.
  s.put(_pvrinfo_pause_4Gd, ox + 20, oy + 100, 1);
  s.box(ox + 20 + 4, oy + 100 + 29, 261, 4, 0xFFFA0000);
  s.put(_pvrinfo_pause_4Gd, ox + 340, oy + 100, 1);
  s.put(_play_4Gd, ox + 340 + 273, oy + 100 + 9);
  s.put(_pvrinfo_pause_4Gd, ox + 660, oy + 100, 1);
  s.put(_rec_pause_4Gd, ox + 660 + 273, oy + 100 + 10);
  s.put(_pvrinfo_pause_4Gd, ox + 980, oy + 100, 1);
  s.put(_rec_4Gd, ox + 980 + 272, oy + 100 + 9);
  // The dark fallback screen with the large picture and the logo.
  s.box(ox + 1320, oy, 450, 300, 0xFF101010);
  s.put(_pauseGd, ox + 1330, oy);
  s.put(_kllogoGd, ox + 1590, oy + 250);
  // The thumbnail frame with the two stand-in logos.
  for (int i = 0; i < 2; i++) {
    const int fx = ox + 20 + 220 * i, fy = oy + 140;
    s.box(fx, fy, 200, 160, 0xFF808080);
    s.box(fx + 1, fy + 1, 198, 158, 0xFF1E1E1E);
    s.put(i ? _kl_connectlogoGd : _kl_listlogoGd, fx + 57, fy + 46);
  }
  return 310;
}

}  // namespace

int main(int argc, char **argv) {
  std::string out;
  int scale = 1, crop[4] = {0, 0, 0, 0};
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (a == "--scale" && i + 1 < argc)
      scale = std::atoi(argv[++i]);
    else if (a == "--crop" && i + 4 < argc)
      for (int k = 0; k < 4; k++) crop[k] = std::atoi(argv[++i]);
    else if (out.empty())
      out = a;
    else
      out.clear(), i = argc;
  }
  if (out.empty() || scale < 1 || scale > 8) {
    std::fprintf(stderr, "usage: contactsheet OUT.png [--scale N]\n");
    return 2;
  }

  Sheet probe(1800, 4000);
  int y = 10;
  y += gallery(probe, y) + 10;
  y += fonts(probe, y) + 10;
  y += footers(probe, y) + 10;
  y += listRows(probe, y) + 10;
  y += pauseScene(probe, y) + 10;

  Sheet s(1800, y);
  y = 10;
  y += gallery(s, y) + 10;
  y += fonts(s, y) + 10;
  y += footers(s, y) + 10;
  y += listRows(s, y) + 10;
  pauseScene(s, y);

  if (crop[2] <= 0 || crop[3] <= 0) crop[0] = 0, crop[1] = 0, crop[2] = s.w, crop[3] = s.h;
  const int x0 = std::clamp(crop[0], 0, s.w - 1), y0 = std::clamp(crop[1], 0, s.h - 1);
  const int cw = std::min(crop[2], s.w - x0), ch = std::min(crop[3], s.h - y0);
  std::vector<uint32_t> big((size_t)cw * scale * ch * scale);
  for (int r = 0; r < ch * scale; r++)
    for (int k = 0; k < cw * scale; k++)
      big[(size_t)r * cw * scale + k] = s.px[(size_t)(y0 + r / scale) * s.w + x0 + k / scale];
  const std::string png = sim::osd::encodePng(big, cw * scale, ch * scale);
  FILE *f = std::fopen(out.c_str(), "wb");
  if (png.empty() || !f || std::fwrite(png.data(), 1, png.size(), f) != png.size()) {
    std::fprintf(stderr, "contactsheet: cannot write %s\n", out.c_str());
    if (f) std::fclose(f);
    return 1;
  }
  return std::fclose(f) == 0 ? 0 : 1;
}
