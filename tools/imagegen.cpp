// imagegen: draws every image of the plug-in (assets/images.h) and writes
// them as compressed descriptors into one C++ source.
//
//   imagegen --regular SANS.ttf --bold SANS-BOLD.ttf --out FILE.cpp
//
// The artwork is drawn here from simple shapes (rounded boxes, circles,
// polygons, strokes) sampled 8 x 8 times per pixel, and from text set with
// FreeType in the two given faces.  Each image knows what it is drawn on:
// an ARGB1555 image has one bit of alpha, so every pixel that is covered
// enough becomes opaque with its colour mixed into that background, and the
// rest stays transparent (alpha 0, left out by TAP_Osd_PutGd with flag 0).
// Symbols that sit on the selection bar take the bar's colour of the rows
// they cover.  The two panels of the pause display keep their alpha, since
// they are drawn blended over the still picture.
//
// Areas are flat or change only from row to row, so that the run-length
// compression (sim/gd.h, tools/gdpack.h) keeps the output small.  The same
// fonts give the same bytes on every run.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tools/gdpack.h"

namespace {

[[noreturn]] void die(const std::string &msg) {
  std::fprintf(stderr, "imagegen: %s\n", msg.c_str());
  std::exit(1);
}

// ---- Colours and the canvas -------------------------------------------------

// A colour with premultiplied channels in 0..1.
struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;
};

Rgba colour(uint32_t argb, double alpha = 1.0) {
  const double a = ((argb >> 24) & 0xFF) / 255.0 * alpha;
  return {((argb >> 16) & 0xFF) / 255.0 * a, ((argb >> 8) & 0xFF) / 255.0 * a,
          (argb & 0xFF) / 255.0 * a, a};
}

// Opaque colour between c0 (t = 0) and c1 (t = 1).
uint32_t blend(uint32_t c0, uint32_t c1, double t) {
  t = std::clamp(t, 0.0, 1.0);
  uint32_t out = 0xFF000000;
  for (int shift = 0; shift < 24; shift += 8) {
    const double v0 = (c0 >> shift) & 0xFF, v1 = (c1 >> shift) & 0xFF;
    out |= (uint32_t)std::lround(v0 + (v1 - v0) * t) << shift;
  }
  return out;
}

uint32_t lighter(uint32_t c, double t) { return blend(c, 0xFFFFFFFF, t); }
uint32_t darker(uint32_t c, double t) { return blend(c, 0xFF000000, t); }

struct Canvas {
  int w, h;
  std::vector<Rgba> px;
  Canvas(int width, int height) : w(width), h(height), px((size_t)width * height) {}

  // Puts colour c over pixel (x, y), covering the given share of it.
  void over(int x, int y, const Rgba &c, double cover) {
    if (x < 0 || y < 0 || x >= w || y >= h || cover <= 0) return;
    Rgba &d = px[(size_t)y * w + x];
    const double k = 1 - c.a * cover;
    d.r = c.r * cover + d.r * k;
    d.g = c.g * cover + d.g * k;
    d.b = c.b * cover + d.b * k;
    d.a = c.a * cover + d.a * k;
  }
};

// ---- Shapes -------------------------------------------------------------------

// A shape answers whether a point (pixel units, y downwards, the centre of
// the top left pixel at 0.5, 0.5) lies inside; a paint gives the colour at a
// point.
using Shape = std::function<bool(double, double)>;
using Paint = std::function<Rgba(double, double)>;

struct Pt {
  double x, y;
};

Shape box(double x0, double y0, double x1, double y1) {
  return [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
}

Shape roundBox(double x0, double y0, double x1, double y1, double r) {
  return [=](double x, double y) {
    if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
    const double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
  };
}

Shape disc(double cx, double cy, double r) {
  return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

Shape ring(double cx, double cy, double rOut, double rIn) {
  return [=](double x, double y) {
    const double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    return d <= rOut * rOut && d >= rIn * rIn;
  };
}

// Even-odd rule.
Shape polygon(std::vector<Pt> pts) {
  return [pts](double x, double y) {
    bool in = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      const Pt &a = pts[i], &b = pts[j];
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
  };
}

// A line through the points, width wide, with round ends and joints.
Shape stroke(std::vector<Pt> pts, double width) {
  const double r2 = width * width / 4;
  return [pts, r2](double x, double y) {
    for (size_t i = 0; i + 1 < pts.size(); i++) {
      const Pt &a = pts[i], &b = pts[i + 1];
      const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
      double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0;
      t = std::clamp(t, 0.0, 1.0);
      const double ex = x - (a.x + t * dx), ey = y - (a.y + t * dy);
      if (ex * ex + ey * ey <= r2) return true;
    }
    return false;
  };
}

// The part of a disc swept clockwise from twelve o'clock by the share
// `part` (0..1) of a full turn.
Shape sector(double cx, double cy, double r, double part) {
  return [=](double x, double y) {
    const double dx = x - cx, dy = y - cy;
    if (dx * dx + dy * dy > r * r) return false;
    if (part >= 1) return true;
    double turn = std::atan2(dx, -dy) / (2 * M_PI);  // 0 at the top, clockwise
    if (turn < 0) turn += 1;
    return turn <= part;
  };
}

Shape unite(Shape a, Shape b) {
  return [=](double x, double y) { return a(x, y) || b(x, y); };
}
Shape cut(Shape a, Shape b) {
  return [=](double x, double y) { return a(x, y) && !b(x, y); };
}

Paint solid(uint32_t c, double alpha = 1.0) {
  const Rgba k = colour(c, alpha);
  return [k](double, double) { return k; };
}

// Changes from c0 at y0 to c1 at y1, one colour per row.
Paint rows(double y0, uint32_t c0, double y1, uint32_t c1, double alpha = 1.0) {
  return [=](double, double y) {
    const double t = (std::floor(y) + 0.5 - y0) / (y1 - y0);
    return colour(blend(c0, c1, t), alpha);
  };
}

constexpr int kSamples = 8;  // per axis and pixel

// Paints the shape into the canvas; edge pixels get the covered share.
void fill(Canvas &cv, const Shape &shape, const Paint &paint) {
  for (int y = 0; y < cv.h; y++)
    for (int x = 0; x < cv.w; x++) {
      int n = 0;
      for (int sy = 0; sy < kSamples; sy++)
        for (int sx = 0; sx < kSamples; sx++)
          n += shape(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples);
      if (n) cv.over(x, y, paint(x + 0.5, y + 0.5), (double)n / (kSamples * kSamples));
    }
}

void fill(Canvas &cv, const Shape &shape, uint32_t c) { fill(cv, shape, solid(c)); }

// ---- Text -------------------------------------------------------------------------

FT_Library library;
FT_Face regularFace, boldFace;

FT_Face openFace(const std::string &file) {
  FT_Face face;
  if (FT_New_Face(library, file.c_str(), 0, &face)) die("cannot read " + file);
  return face;
}

// Lays the text out at px pixels per em: glyph origins on whole pixels, as
// the plug-in's own fonts have them.  Calls put(bitmap, left, top) per
// glyph with the pen at 0 and returns the advance of the whole text.
int layout(FT_Face face, int px, const std::u32string &text,
           const std::function<void(const FT_Bitmap &, int, int)> &put) {
  if (FT_Set_Pixel_Sizes(face, 0, (FT_UInt)px)) die("cannot scale a face");
  int pen = 0;
  FT_UInt previous = 0;
  for (char32_t ch : text) {
    const FT_UInt index = FT_Get_Char_Index(face, ch);
    if (!index) die("a label uses a character the face lacks");
    if (previous && FT_HAS_KERNING(face)) {
      FT_Vector k;
      if (!FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &k))
        pen += (int)((k.x + 32) >> 6);
    }
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL))
      die("cannot render a glyph");
    if (put) put(face->glyph->bitmap, pen + face->glyph->bitmap_left, -face->glyph->bitmap_top);
    pen += (int)((face->glyph->advance.x + 32) >> 6);
    previous = index;
  }
  return pen;
}

int textWidth(FT_Face face, int px, const std::u32string &text) {
  return layout(face, px, text, nullptr);
}

// Draws the text with its pen starting at x on the given baseline row;
// returns its advance.
int text(Canvas &cv, FT_Face face, int px, int x, int baseline, const std::u32string &s,
         uint32_t c) {
  const Rgba k = colour(c);
  return layout(face, px, s, [&](const FT_Bitmap &bm, int left, int top) {
    for (unsigned r = 0; r < bm.rows; r++)
      for (unsigned col = 0; col < bm.width; col++) {
        const unsigned char v = bm.buffer[(ptrdiff_t)r * bm.pitch + col];
        if (v) cv.over(x + left + (int)col, baseline + top + (int)r, k, v / 255.0);
      }
  });
}

// ---- Images and their pixels ------------------------------------------------------

struct Image {
  std::string name;  // without the Gd / Cpm ending
  int w, h;
  bool argb32;
  std::vector<uint32_t> px;  // ARGB8888; narrowed to ARGB1555 when written
};

std::vector<Image> images;

// Gives the background colour under pixel (x, y) of an image.
using Backdrop = std::function<uint32_t(int, int)>;

Backdrop plain(uint32_t c) {
  return [c](int, int) { return c; };
}

// Pixels covered by `threshold` or more become opaque, their colour mixed
// into the backdrop; the rest become transparent.
void addMatted(const std::string &name, const Canvas &cv, bool argb32, const Backdrop &under,
               double threshold = 0.2) {
  Image img{name, cv.w, cv.h, argb32, {}};
  for (int y = 0; y < cv.h; y++)
    for (int x = 0; x < cv.w; x++) {
      const Rgba &p = cv.px[(size_t)y * cv.w + x];
      if (p.a < threshold || p.a <= 0) {
        img.px.push_back(0);
        continue;
      }
      const Rgba bg = colour(under(x, y));
      const double k = 1 - p.a;
      auto channel = [&](double v, double b) {
        return (uint32_t)std::lround(std::clamp(v + b * k, 0.0, 1.0) * 255);
      };
      img.px.push_back(0xFF000000 | channel(p.r, bg.r) << 16 | channel(p.g, bg.g) << 8 |
                       channel(p.b, bg.b));
    }
  images.push_back(std::move(img));
}

// Keeps the alpha of every pixel (images drawn blended).
void addBlended(const std::string &name, const Canvas &cv) {
  Image img{name, cv.w, cv.h, true, {}};
  for (const Rgba &p : cv.px) {
    if (p.a <= 0) {
      img.px.push_back(0);
      continue;
    }
    auto channel = [&](double v) {
      return (uint32_t)std::lround(std::clamp(v / p.a, 0.0, 1.0) * 255);
    };
    const uint32_t a = (uint32_t)std::lround(std::clamp(p.a, 0.0, 1.0) * 255);
    img.px.push_back(a << 24 | channel(p.r) << 16 | channel(p.g) << 8 | channel(p.b));
  }
  images.push_back(std::move(img));
}

// ---- The palette --------------------------------------------------------------------

constexpr uint32_t kWindow = 0xFF101010;  // window background, footer
constexpr uint32_t kList = 0xFF1E1E1E;    // list area
constexpr uint32_t kBody = 0xFF282828;    // body of a small window
constexpr uint32_t kEdge = 0xFF464646;
constexpr uint32_t kFrame = 0xFF808080;
constexpr uint32_t kText = 0xFFE6E6FA;
constexpr uint32_t kHintText = 0xFFC0C0C0;
constexpr uint32_t kOrange = 0xFFE89211;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// Key colours of the remote control.
constexpr uint32_t kRedKey = 0xFFD42A2A;
constexpr uint32_t kGreenKey = 0xFF2E9E3E;
constexpr uint32_t kYellowKey = 0xFFE3C21C;
constexpr uint32_t kBlueKey = 0xFF2F63D6;

// ---- Selection bar ----------------------------------------------------------------

constexpr int kBarHeight = 35;

// The bar's colour in row y; every bar and the cover piece use it, so
// their insides match column for column.
uint32_t barRow(int y) {
  if (y <= 0) return 0xFF5C90E0;
  if (y >= kBarHeight - 1) return 0xFF102E66;
  return blend(0xFF3572CC, 0xFF173F88, (y - 1) / (double)(kBarHeight - 3));
}

// Backdrop of a symbol whose top row lies `top` rows below the bar's top.
Backdrop onBar(int top) {
  return [top](int, int y) { return barRow(y + top); };
}

void makeBar(const std::string &name, int w, bool rounded) {
  Canvas cv(w, kBarHeight);
  const Paint paint = [](double, double y) { return colour(barRow((int)y)); };
  fill(cv, rounded ? roundBox(0, 0, w, kBarHeight, 3) : box(0, 0, w, kBarHeight), paint);
  addMatted(name, cv, false, plain(kList), 0.5);
}

void makeArrows() {
  // 10 rows below the bar's top, on the selected settings row.
  for (int dir = 0; dir < 2; dir++) {
    Canvas cv(9, 15);
    const double tip = dir ? 8.3 : 0.7, back = dir ? 1.5 : 7.5;
    fill(cv, polygon({{tip, 7.5}, {back, 1.2}, {back, 13.8}}), kText);
    addMatted(dir ? "_pfeil_r" : "_pfeil_l", cv, false, onBar(10));
  }
}

// ---- Scroll bar -------------------------------------------------------------------

void makeScrollBar() {
  // The slider's lines run from row 13 to row 353 at columns 2 to 14.
  Canvas cv(15, 368);
  fill(cv, roundBox(0, 0, 15, 368, 3), kEdge);
  fill(cv, roundBox(1, 1, 14, 367, 2), kList);
  fill(cv, box(1, 12, 14, 356), 0xFF161616);
  fill(cv, polygon({{7.5, 3}, {12, 9.5}, {3, 9.5}}), kFrame);
  fill(cv, polygon({{7.5, 365}, {12, 358.5}, {3, 358.5}}), kFrame);
  addMatted("_pbar", cv, false, plain(kWindow), 0.5);

  // One line: light in the middle of the groove, the track's edge at its
  // right end so that the slider does not cut the frame.
  Canvas line(13, 1);
  for (int x = 0; x < 11; x++)
    line.over(x, 0, colour(x == 0 || x == 10 ? 0xFF8C8C8C : 0xFFB4B4B4), 1);
  line.over(11, 0, colour(0xFF161616), 1);
  line.over(12, 0, colour(kEdge), 1);
  addMatted("_schieber", line, false, plain(kWindow));
}

// ---- Row symbols ------------------------------------------------------------------

void drawFolder(Canvas &cv) {
  fill(cv, roundBox(1, 1, 10, 6, 1.5), 0xFFC98A1A);                                // tab
  fill(cv, roundBox(1, 3, 21, 15, 1.5), 0xFFC98A1A);                               // back
  fill(cv, roundBox(1, 5.5, 21, 15, 1.5), rows(5.5, 0xFFF7CF62, 15, 0xFFE3A22A));  // front
}

void makeFolders() {
  Canvas cv(22, 16);
  drawFolder(cv);
  addMatted("_folder", cv, false, plain(kList), 0.3);
  addMatted("_folder_sel", cv, false, onBar(10), 0.3);
}

// Played marks: a ring with a check mark, or a ring filled by the share of
// the recording that was watched, in the colour of the grade.
void makePlayedMarks() {
  struct Mark {
    const char *name;
    uint32_t ring;
    double part;  // 0: check mark
  };
  const Mark marks[] = {
      {"_played", 0xFFA8A8A8, 0},
      {"_played_1", 0xFF5CC85C, 0.25},
      {"_played_2", 0xFFE0D040, 0.5},
      {"_played_3", 0xFFE85A5A, 1},
  };
  for (const Mark &m : marks) {
    for (int selected = 0; selected < 2; selected++) {
      Canvas cv(16, 16);
      const uint32_t ringColour = selected && m.part == 0 ? kText : m.ring;
      fill(cv, ring(8, 8, 7.5, 6), ringColour);
      if (m.part > 0)
        fill(cv, sector(8, 8, 4.6, m.part), ringColour);
      else
        fill(cv, stroke({{4.6, 8.3}, {7, 10.8}, {11.4, 5.4}}, 1.9), ringColour);
      std::string name = m.name;
      if (selected)
        addMatted(name + "_sel", cv, false, onBar(8), 0.3);
      else
        addMatted(name, cv, false, plain(kList), 0.3);
    }
  }
}

// A padlock, open or closed, in one colour with a dark keyhole.
void drawLock(Canvas &cv, uint32_t c, bool open) {
  const double shift = open ? 3.5 : 0;  // an open shackle swings up and to the right
  const Shape shackle =
      cut(ring(8 + shift, 6.5 - (open ? 1 : 0), 4, 2.4), box(0, 6.5 - (open ? 1 : 0), 16, 16));
  fill(cv, shackle, c);
  fill(cv, box(4 + shift, 6.2 - (open ? 1 : 0), 5.6 + shift, 8), c);
  if (!open) fill(cv, box(10.4, 6.2, 12, 8), c);
  fill(cv, roundBox(2.5, 7.5, 13.5, 15.5, 1.5), rows(7.5, lighter(c, 0.25), 15.5, darker(c, 0.15)));
  fill(cv, unite(disc(8, 10.7, 1.4), box(7.4, 10.7, 8.6, 13.6)), darker(c, 0.7));
}

void makeCrypt() {
  struct Lock {
    const char *name;
    uint32_t c;
    bool open;
  };
  const Lock locks[] = {{"_crypt1", 0xFF58C058, true},
                        {"_crypt2", 0xFFE8C030, false},
                        {"_crypt3", 0xFFE86A30, false}};
  for (const Lock &l : locks) {
    Canvas cv(16, 16);
    drawLock(cv, l.c, l.open);
    addMatted(l.name, cv, false, plain(kList), 0.35);
  }

  // Blocked: a no-entry sign.
  Canvas cv(22, 18);
  fill(cv, disc(11, 9, 8.5), 0xFF7A1010);
  fill(cv, disc(11, 9, 7.5), rows(1.5, 0xFFE84040, 16.5, 0xFFB81818));
  fill(cv, roundBox(5, 7.5, 17, 10.5, 1), kWhite);
  addMatted("_blocked", cv, false, plain(kList), 0.35);
}

void makePlaylistMark() {
  Canvas cv(13, 16);
  fill(cv, polygon({{1, 0.5}, {8.5, 0.5}, {12, 4}, {12, 15.5}, {1, 15.5}}), 0xFFD6D6D6);
  fill(cv, polygon({{8.5, 0.5}, {8.5, 4}, {12, 4}}), 0xFF9A9A9A);
  // Two lines of a list and a note.
  for (int i = 0; i < 2; i++) fill(cv, box(3, 3.5 + 2.5 * i, 8 + 2 * i, 4.7 + 2.5 * i), 0xFF5A5A5A);
  fill(cv, disc(5.6, 12.6, 1.9), kOrange);
  fill(cv, box(6.5, 7.5, 7.7, 12.6), kOrange);
  fill(cv, polygon({{7.7, 7.5}, {10.5, 9}, {10.5, 10.4}, {7.7, 9}}), kOrange);
  addMatted("_m3u", cv, false, plain(kList), 0.35);
}

// ---- Progress bars -------------------------------------------------------------------

// The list row's bar: 20 cells, cell k at columns 3 + 7k to 9 + 7k and rows
// 2 to 18; each cell is one gap column and six filled ones.  The segment
// image is one cell in the empty look, so covering the frame from the right
// turns cells back to empty without breaking the pattern.
constexpr uint32_t kCellGap = 0xFF0C0C0C;

void drawCell(Canvas &cv, int x0, uint32_t top, uint32_t bottom) {
  fill(cv, box(x0, 2, x0 + 1, 19), kCellGap);
  fill(cv, box(x0 + 1, 2, x0 + 7, 19), rows(2, top, 19, bottom));
}

void makeProgressBars() {
  for (int multi = 0; multi < 2; multi++) {
    Canvas cv(147, 21);
    fill(cv, roundBox(0, 0, 147, 21, 2), kFrame);
    fill(cv, box(1, 1, 146, 20), kCellGap);
    for (int k = 0; k < 20; k++) {
      uint32_t c = kOrange;
      if (multi)
        c = k < 10 ? blend(0xFF34C03C, 0xFFE6D024, k / 9.0)
                   : blend(0xFFE6C824, 0xFFE23A22, (k - 10) / 9.0);
      drawCell(cv, 3 + 7 * k, lighter(c, 0.3), darker(c, 0.2));
    }
    addMatted(multi ? "_prg_back_mc" : "_prg_back", cv, false, plain(kList), 0.5);
  }

  Canvas seg(7, 17);
  fill(seg, box(0, 0, 1, 17), kCellGap);
  fill(seg, box(1, 0, 7, 17), rows(0, 0xFF363636, 17, 0xFF262626));
  addMatted("_prg_bar", seg, false, plain(kList));

  // A block of the "Notice" window's bar, on its white frame.
  Canvas block(3, 20);
  fill(block, box(0, 0, 2, 20), rows(0, 0xFF5A92E6, 20, 0xFF1F4C9C));
  fill(block, box(2, 0, 3, 20), rows(0, 0xFF9CBDEE, 20, 0xFF6E90C8));
  addMatted("_progress", block, false, plain(0xFFFAFAFA));
}

// ---- Dialog button -----------------------------------------------------------------

void makeSelectButton() {
  Canvas cv(100, 25);
  fill(cv, roundBox(0, 0, 100, 25, 4), rows(0, 0xFFF8BE5A, 25, 0xFFD07A0A));
  fill(cv, roundBox(1, 1, 99, 3, 1), 0xFFFCD690);
  addMatted("_select", cv, false, plain(kBody), 0.3);
}

// ---- Logos ------------------------------------------------------------------------

// The program's mark: an orange rounded square with a play triangle and a
// film strip's holes along its top and bottom edge.
void drawMark(Canvas &cv, double x, double y, double s, bool holes) {
  fill(cv, roundBox(x, y, x + s, y + s, s * 0.2), rows(y, 0xFFF8B445, y + s, 0xFFCC6E06));
  if (holes) {
    const int n = 4;
    const double hw = s * 0.11, pitch = s / n;
    for (int i = 0; i < n; i++) {
      const double hx = x + pitch * (i + 0.5) - hw / 2;
      fill(cv, roundBox(hx, y + s * 0.07, hx + hw, y + s * 0.17, 0.6), 0xFF5A2C00);
      fill(cv, roundBox(hx, y + s * 0.83, hx + hw, y + s * 0.93, 0.6), 0xFF5A2C00);
    }
  }
  const double cx = x + s * 0.54, cy = y + s * 0.5, r = s * 0.24;
  fill(cv, polygon({{cx + r, cy}, {cx - r * 0.6, cy - r}, {cx - r * 0.6, cy + r}}), kWhite);
}

void makeLogo() {
  Canvas cv(166, 43);
  drawMark(cv, 2, 4, 35, true);
  const int wordX = 45, baseline = 31;
  const int kino = text(cv, boldFace, 28, wordX, baseline, U"Kino", kOrange);
  text(cv, boldFace, 28, wordX + kino, baseline, U"lane", kText);
  if (wordX + textWidth(boldFace, 28, U"Kinolane") > 165) die("the logo's word does not fit");
  addMatted("_kllogo", cv, true, plain(kWindow), 0.02);
}

// Stand-ins for a missing thumbnail, on the thumbnail frame's inside.
void makeListLogos() {
  {
    // A strip of film with the play mark on its middle frame.
    Canvas cv(89, 72);
    fill(cv, roundBox(2, 8, 87, 64, 4), 0xFF3C3C3C);
    for (int i = 0; i < 8; i++) {
      const double hx = 6 + i * 10.5;
      fill(cv, roundBox(hx, 11, hx + 5, 16, 1), kList);
      fill(cv, roundBox(hx, 56, hx + 5, 61, 1), kList);
    }
    fill(cv, box(6, 20, 27, 52), 0xFF2A2A2A);
    fill(cv, box(62, 20, 83, 52), 0xFF2A2A2A);
    drawMark(cv, 30, 19.5, 29, false);
    addMatted("_kl_listlogo", cv, false, plain(kList), 0.3);
  }
  {
    // Two receivers joined by a two-way link.
    Canvas cv(89, 72);
    for (int side = 0; side < 2; side++) {
      const double x0 = side ? 55 : 2;
      fill(cv, roundBox(x0, 28, x0 + 32, 52, 2.5), rows(28, 0xFF606060, 52, 0xFF3A3A3A));
      fill(cv, box(x0 + 4, 34, x0 + 18, 40), 0xFF1A1A1A);  // display
      fill(cv, disc(x0 + 25.5, 37, 2.2), 0xFF3CC83C);      // power light
      fill(cv, box(x0 + 3, 55, x0 + 29, 58), 0xFF2E2E2E);  // shadow on the shelf
    }
    fill(cv, stroke({{40, 40}, {49, 40}}, 2.4), kOrange);
    fill(cv, polygon({{36.5, 40}, {42.5, 35}, {42.5, 45}}), kOrange);
    fill(cv, polygon({{52.5, 40}, {46.5, 35}, {46.5, 45}}), kOrange);
    // Waves above the link.
    fill(cv, cut(ring(44.5, 30, 14, 11.5), box(0, 22, 89, 72)), 0xFF9A9A9A);
    fill(cv, cut(ring(44.5, 30, 8, 5.5), box(0, 26, 89, 72)), 0xFF9A9A9A);
    addMatted("_kl_connectlogo", cv, false, plain(kList), 0.3);
  }
}

// ---- Pause display -------------------------------------------------------------------

// A status badge: a coloured plate with a one-pixel border and cut corners,
// opaque, so that it fully replaces the badge under it.
enum Glyph { kPauseBars, kPlayTriangle, kRecDot };

void drawBadge(Canvas &cv, double x, double y, double w, double h, uint32_t plate, Glyph g) {
  const Shape corners =
      unite(unite(box(x, y, x + 1, y + 1), box(x + w - 1, y, x + w, y + 1)),
            unite(box(x, y + h - 1, x + 1, y + h), box(x + w - 1, y + h - 1, x + w, y + h)));
  fill(cv, cut(box(x, y, x + w, y + h), corners), darker(plate, 0.45));
  fill(cv, box(x + 1, y + 1, x + w - 1, y + h - 1),
       rows(y + 1, lighter(plate, 0.2), y + h - 1, plate));
  const double cx = x + w / 2, cy = y + h / 2;
  switch (g) {
    case kPauseBars:
      fill(cv, box(cx - 4, cy - 4.5, cx - 1.5, cy + 4.5), kWhite);
      fill(cv, box(cx + 1.5, cy - 4.5, cx + 4, cy + 4.5), kWhite);
      break;
    case kPlayTriangle:
      fill(cv, polygon({{cx + 4.5, cy}, {cx - 3, cy - 5}, {cx - 3, cy + 5}}), kWhite);
      break;
    case kRecDot:
      fill(cv, disc(cx, cy, 4.2), kWhite);
      fill(cv, disc(cx, cy, 2.6), 0xFFE82020);
      break;
  }
}

constexpr uint32_t kPausePlate = 0xFF4A4A4A;
constexpr uint32_t kPlayPlate = 0xFF2E9A3C;
constexpr uint32_t kRecPlate = 0xFFC01C1C;

// A badge image: the plate's border colour is what it is matted into, so its
// edge stays hard; its corners are left out.
void addBadge(const std::string &name, int w, int h, uint32_t plate, Glyph g) {
  Canvas cv(w, h);
  drawBadge(cv, 0, 0, w, h, plate, g);
  addMatted(name, cv, false, plain(darker(plate, 0.45)), 0.5);
}

void makeStatusSymbols() {
  addBadge("_play", 18, 17, kPlayPlate, kPlayTriangle);
  addBadge("_play_4", 18, 17, kPlayPlate, kPlayTriangle);
  addBadge("_rec", 18, 18, kRecPlate, kRecDot);
  addBadge("_rec_4", 20, 19, kRecPlate, kRecDot);
  addBadge("_rec_pause", 18, 17, kRecPlate, kPauseBars);
  addBadge("_rec_pause_4", 18, 17, kRecPlate, kPauseBars);
}

// The panels lie over the still picture.  Two slots: name from (40, 8),
// the bar's columns at 9..235 and rows 36..51 with the value text over
// them, the pause badge at (262, 22).  Four slots: name from (6, 3), value
// text ending at 264 on rows 15..29, the thin bar at 4..264 and rows
// 29..32, the badge at (273, 10).
void makePanels() {
  {
    Canvas cv(300, 59);
    fill(cv, roundBox(0, 0, 300, 59, 8), solid(kFrame, 0.85));
    fill(cv, roundBox(1, 1, 299, 58, 7), rows(1, 0xFF2A2A2A, 58, 0xFF0C0C0C, 0.82));
    fill(cv, box(8, 35, 237, 53), solid(kEdge, 0.95));
    fill(cv, box(9, 36, 236, 52), solid(0xFF080808, 0.9));
    drawMark(cv, 12, 6, 19, false);
    drawBadge(cv, 262, 22, 18, 17, kPausePlate, kPauseBars);
    addBlended("_pvrinfo_pause", cv);
  }
  {
    Canvas cv(300, 36);
    fill(cv, roundBox(0, 0, 300, 36, 6), solid(kFrame, 0.85));
    fill(cv, roundBox(1, 1, 299, 35, 5), rows(1, 0xFF2A2A2A, 35, 0xFF0C0C0C, 0.82));
    fill(cv, box(3, 28, 266, 34), solid(kEdge, 0.95));
    fill(cv, box(4, 29, 265, 33), solid(0xFF080808, 0.9));
    drawBadge(cv, 273, 10, 18, 16, kPausePlate, kPauseBars);
    addBlended("_pvrinfo_pause_4", cv);
  }

  // One column of the two-slot bar; the value text is white over it and
  // the position marker red.
  Canvas col(1, 16);
  fill(col, box(0, 0, 1, 1), 0xFF8AB4F0);
  fill(col, box(0, 1, 1, 16), rows(1, 0xFF4A86DE, 16, 0xFF1C4894));
  addMatted("_pvrinfo_progress", col, false, plain(0xFF080808));
}

void makePausePicture() {
  Canvas cv(225, 300);
  fill(cv, ring(112.5, 108, 100, 93), rows(8, 0xFF5A5A5A, 208, 0xFF323232));
  fill(cv, disc(112.5, 108, 93), 0xFF181818);
  const Paint bars = rows(63, 0xFFF0F0FA, 153, 0xFFB8B8C8);
  fill(cv, roundBox(75, 63, 103, 153, 4), bars);
  fill(cv, roundBox(122, 63, 150, 153, 4), bars);
  const std::u32string word = U"PAUSE";
  const int w = textWidth(boldFace, 40, word);
  text(cv, boldFace, 40, (225 - w) / 2, 262, word, 0xFFC0C0C0);
  fill(cv, box(62, 276, 163, 279), kOrange);
  addMatted("_pause", cv, false, plain(kWindow), 0.1);
}

// ---- Footer key hints ---------------------------------------------------------------

// A hint is a row of key caps, each followed by its words.  Caps are 16
// rows tall and centred in the image, the words' baseline lies 12 rows
// below a cap's top, so hints of 18, 20 and 22 rows at the footer's rows
// 486, 512 and 511 line up.
enum Cap { kRed, kGreen, kYellow, kBlue, kOk, kMenu, kExit, kInfo, kSat, kPlay, kLeftRight };

struct Item {
  Cap cap;
  std::u32string words;
};

constexpr int kCapHeight = 16;
constexpr int kCapWords = 4;    // from a cap to its words
constexpr int kItemGap = 12;    // from words to the next cap
constexpr int kWordsPx = 13;    // size of the words
constexpr int kCapLabelPx = 9;  // size of a cap's own label

const char32_t *capLabel(Cap c) {
  switch (c) {
    case kOk:
      return U"OK";
    case kMenu:
      return U"MENU";
    case kExit:
      return U"EXIT";
    case kInfo:
      return U"INFO";
    case kSat:
      return U"SAT";
    default:
      return nullptr;
  }
}

int capWidth(Cap c) {
  if (const char32_t *label = capLabel(c))
    return std::max(18, textWidth(boldFace, kCapLabelPx, label) + 8);
  if (c == kPlay) return 18;
  if (c == kLeftRight) return 26;
  return 15;
}

int itemWidth(const Item &it) {
  return capWidth(it.cap) + kCapWords + textWidth(regularFace, kWordsPx, it.words);
}

int drawCap(Canvas &cv, Cap c, int x, int top) {
  const int w = capWidth(c);
  uint32_t base = 0xFF5E5E5E;
  switch (c) {
    case kRed:
      base = kRedKey;
      break;
    case kGreen:
      base = kGreenKey;
      break;
    case kYellow:
      base = kYellowKey;
      break;
    case kBlue:
      base = kBlueKey;
      break;
    default:
      break;
  }
  const double y0 = top, y1 = top + kCapHeight;
  fill(cv, roundBox(x, y0, x + w, y1, 3.5), darker(base, 0.4));
  fill(cv, roundBox(x + 1, y0 + 1, x + w - 1, y1 - 1, 2.5),
       rows(y0 + 1, lighter(base, 0.3), y1 - 1, base));
  const uint32_t mark = 0xFFF4F4F4;
  if (const char32_t *label = capLabel(c)) {
    const int lw = textWidth(boldFace, kCapLabelPx, label);
    text(cv, boldFace, kCapLabelPx, x + (w - lw + 1) / 2, top + 11, label, mark);
  } else if (c == kPlay) {
    const double cx = x + w / 2.0, cy = top + kCapHeight / 2.0;
    fill(cv, polygon({{cx + 4, cy}, {cx - 3, cy - 4.5}, {cx - 3, cy + 4.5}}), mark);
  } else if (c == kLeftRight) {
    const double cy = top + kCapHeight / 2.0;
    fill(cv, polygon({{x + 4.0, cy}, {x + 10.5, cy - 4.5}, {x + 10.5, cy + 4.5}}), mark);
    fill(cv, polygon({{x + w - 4.0, cy}, {x + w - 10.5, cy - 4.5}, {x + w - 10.5, cy + 4.5}}),
         mark);
  }
  return w;
}

void makeHint(const std::string &name, int w, int h, bool argb32, const std::vector<Item> &items) {
  int need = 0;
  for (size_t i = 0; i < items.size(); i++) need += (i ? kItemGap : 0) + itemWidth(items[i]);
  if (need > w) die(name + " needs " + std::to_string(need) + " columns, has " + std::to_string(w));

  Canvas cv(w, h);
  const int top = (h - kCapHeight) / 2;
  int x = 0;
  for (const Item &it : items) {
    x += drawCap(cv, it.cap, x, top) + kCapWords;
    x += text(cv, regularFace, kWordsPx, x, top + 12, it.words, kHintText) + kItemGap;
  }
  addMatted(name, cv, argb32, plain(kWindow), 0.08);
}

// Keys by their colour on the remote: sort red, reset (0x10024) green, the
// key that moves, removes a quick-start entry or downloads (0x10025)
// yellow, the key that deletes or refreshes (0x10026) blue.  Keys without a
// colour get a grey cap with their label or symbol.
void makeHints() {
  // First line, 18 rows.
  makeHint("_del_en", 206, 18, false, {{kYellow, U"Remove entry"}, {kBlue, U"Delete file"}});
  makeHint("_del_de", 247, 18, false,
           {{kYellow, U"Eintrag entfernen"}, {kBlue, U"Datei l\u00f6schen"}});
  makeHint("_del_short_en", 93, 18, false, {{kBlue, U"Delete file"}});
  makeHint("_del_short_de", 112, 18, false, {{kBlue, U"Datei l\u00f6schen"}});
  makeHint("_sort_en", 48, 18, true, {{kRed, U"Sort"}});
  makeHint("_sort_de", 90, 18, true, {{kRed, U"Sortieren"}});
  makeHint("_move_en", 56, 18, false, {{kYellow, U"Move"}});
  makeHint("_move_de", 101, 18, false, {{kYellow, U"Verschieben"}});
  makeHint("_move_to_en", 75, 18, false, {{kYellow, U"Move in"}});
  makeHint("_move_to_de", 139, 18, false, {{kYellow, U"Hierher verschieben"}});
  makeHint("_reset", 58, 18, true, {{kGreen, U"Reset"}});
  makeHint("_download", 86, 18, false, {{kYellow, U"Download"}});
  makeHint("_refresh", 67, 18, false, {{kBlue, U"Refresh"}});

  // Beside the second line, 20 rows.
  makeHint("_info", 104, 20, false, {{kInfo, U"Information"}});
  makeHint("_shutdown", 106, 20, false, {{kSat, U"Shutdown"}});
  makeHint("_blaster", 70, 20, false, {{kSat, U"Power"}});

  // Second line and the settings page, 22 rows.
  makeHint("_menu_file_en", 228, 22, false, {{kOk, U"Resume"}, {kPlay, U"Play from start"}});
  makeHint("_menu_file_de", 312, 22, false,
           {{kOk, U"Fortsetzen"}, {kPlay, U"Von Anfang abspielen"}});
  makeHint("_menu_folder_en", 243, 22, false, {{kOk, U"Open folder"}, {kPlay, U"Play all"}});
  makeHint("_menu_folder_de", 307, 22, false,
           {{kOk, U"Ordner \u00f6ffnen"}, {kPlay, U"Alle abspielen"}});
  makeHint("_menu_foldermp3_en", 301, 22, false,
           {{kOk, U"Open folder"}, {kPlay, U"Play all songs"}});
  makeHint("_menu_foldermp3_de", 416, 22, false,
           {{kOk, U"Ordner \u00f6ffnen"}, {kPlay, U"Alle Titel abspielen"}});
  makeHint("_submenu_en", 290, 22, false,
           {{kLeftRight, U"Change value"}, {kMenu, U"List"}, {kExit, U"Close"}});
  makeHint("_submenu", 407, 22, false,
           {{kLeftRight, U"Wert \u00e4ndern"}, {kMenu, U"Liste"}, {kExit, U"Schlie\u00dfen"}});
}

// ---- Output -------------------------------------------------------------------------

void write(const std::string &out) {
  std::string s;
  char buf[256];
  s += "// Generated by imagegen; do not edit.\n";
  s += "#include \"assets/images.h\"\n";
  for (const Image &img : images) {
    std::vector<uint8_t> packed;
    if (img.argb32) {
      packed = gdpack::pack8888(img.px.data(), img.px.size());
    } else {
      std::vector<uint16_t> narrow;
      for (uint32_t p : img.px) narrow.push_back(gdpack::to1555(p));
      packed = gdpack::pack1555(narrow.data(), narrow.size());
    }
    const int bpp = img.argb32 ? 4 : 2;
    std::snprintf(buf, sizeof buf, "\n// %d x %d, %s\nstatic const byte %sCpm[] = {\n", img.w,
                  img.h, img.argb32 ? "ARGB8888" : "ARGB1555", img.name.c_str());
    s += buf;
    size_t col = 0;
    for (uint8_t v : packed) {
      std::snprintf(buf, sizeof buf, col ? "%u," : "%u,", v);
      s += buf;
      if (++col == 32) {
        s += "\n";
        col = 0;
      }
    }
    if (col) s += "\n";
    std::snprintf(
        buf, sizeof buf, "};\nextern const TYPE_GrData %sGd = {1, 0, %d, 2, %sCpm, %d, %d, %d};\n",
        img.name.c_str(), img.argb32 ? 1 : 0, img.name.c_str(), img.w * img.h * bpp, img.w, img.h);
    s += buf;
  }

  // Through a temporary name, so that an interrupted run leaves no half
  // file for the build to compile.
  const std::string tmp = out + ".tmp";
  FILE *f = std::fopen(tmp.c_str(), "wb");
  if (!f) die("cannot write " + tmp);
  bool ok = std::fwrite(s.data(), 1, s.size(), f) == s.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), out.c_str()) != 0) die("cannot write " + out);
}

}  // namespace

int main(int argc, char **argv) {
  std::string regular, bold, out;
  for (int i = 1; i < argc; i++) {
    const std::string k = argv[i];
    if (i + 1 >= argc) die("missing value for " + k);
    if (k == "--regular")
      regular = argv[++i];
    else if (k == "--bold")
      bold = argv[++i];
    else if (k == "--out")
      out = argv[++i];
    else
      die("unknown option " + k);
  }
  if (regular.empty() || bold.empty() || out.empty())
    die("usage: imagegen --regular SANS.ttf --bold SANS-BOLD.ttf --out FILE.cpp");
  if (FT_Init_FreeType(&library)) die("cannot start FreeType");
  regularFace = openFace(regular);
  boldFace = openFace(bold);

  makeLogo();
  makeListLogos();
  makeBar("_bluebar", 600, true);
  makeBar("_bluebar_short", 360, true);
  makeBar("_bluebar_cover", 20, false);
  makeArrows();
  makeScrollBar();
  makeFolders();
  makePlayedMarks();
  makeCrypt();
  makePlaylistMark();
  makeProgressBars();
  makeStatusSymbols();
  makePanels();
  makePausePicture();
  makeSelectButton();
  makeHints();

  write(out);
  FT_Done_Face(regularFace);
  FT_Done_Face(boldFace);
  FT_Done_FreeType(library);
  return 0;
}
