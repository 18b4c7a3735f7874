// fontgen: turns a TrueType font into a KitFont table (platform/kit.h).
//
//   fontgen --ttf FILE --px N --height H --name NAME --out FILE.cpp
//           [--bold-from-regular] [--space W] [--tracking T] [--fit CHARS=W ...]
//
// Renders the 191 ISO-8859-1 characters 0x20..0x7E and 0xA0..0xFF with
// FreeType at N pixels per em, 8-bit anti-aliased, each into a cell as wide
// as the character's advance and H rows tall, and writes a C++ source that
// defines `extern "C++" const KitFont NAME`.  The baseline sits on the same
// row in every cell: the font's ascender and descender are centred in the
// H rows, and what still does not fit is cut off.  --bold-from-regular
// emboldens the outlines (for when only a regular face is at hand),
// --space sets the width of the space and --tracking adds T pixels to every
// advance.  --fit gives each of the characters CHARS (ISO-8859-1) a cell W
// pixels wide with the character centred in it, condensed sideways where
// it would not leave a pixel free: so that figures such as "100 %" fit a
// column they would overrun.  The same input gives the same bytes every
// run.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Args {
  std::string ttf, name, out;
  int px = 0, height = 0, space = -1, tracking = 0;
  bool bold = false;
  int fit[256] = {};  // the cell width --fit gives a character; 0: its own advance
};

struct Glyph {
  int width = 0;
  std::vector<unsigned char> cov;  // width * height
};

[[noreturn]] void die(const std::string &msg) {
  std::fprintf(stderr, "fontgen: %s\n", msg.c_str());
  std::exit(1);
}

int number(const char *s, const char *what) {
  char *end = nullptr;
  errno = 0;
  long v = std::strtol(s, &end, 10);
  if (errno || !*s || *end || v < 0 || v > 1000) die(std::string("bad number for ") + what);
  return (int)v;
}

Args parse(int argc, char **argv) {
  Args a;
  for (int i = 1; i < argc; i++) {
    std::string k = argv[i];
    auto value = [&]() -> const char * {
      if (i + 1 >= argc) die("missing value for " + k);
      return argv[++i];
    };
    if (k == "--ttf")
      a.ttf = value();
    else if (k == "--px")
      a.px = number(value(), "--px");
    else if (k == "--height")
      a.height = number(value(), "--height");
    else if (k == "--name")
      a.name = value();
    else if (k == "--out")
      a.out = value();
    else if (k == "--space")
      a.space = number(value(), "--space");
    else if (k == "--tracking")
      a.tracking = number(value(), "--tracking");
    else if (k == "--fit") {
      std::string v = value();
      size_t eq = v.rfind('=');
      if (eq == std::string::npos || eq == 0) die("--fit needs CHARS=W");
      int w = number(v.c_str() + eq + 1, "--fit");
      if (w < 1) die("--fit needs a width of at least 1");
      for (size_t j = 0; j < eq; j++) a.fit[(unsigned char)v[j]] = w;
    } else if (k == "--bold-from-regular")
      a.bold = true;
    else
      die("unknown option " + k);
  }
  if (a.ttf.empty() || a.name.empty() || a.out.empty() || a.px < 1 || a.height < 1)
    die("usage: fontgen --ttf FILE --px N --height H --name NAME --out FILE.cpp"
        " [--bold-from-regular] [--space W] [--tracking T] [--fit CHARS=W ...]");
  for (char c : a.name)
    if (!(std::isalnum((unsigned char)c) || c == '_')) die("name must be a C++ identifier");
  if (std::isdigit((unsigned char)a.name[0])) die("name must be a C++ identifier");
  return a;
}

// The 191 codes in table order.
std::vector<unsigned> codes() {
  std::vector<unsigned> v;
  for (unsigned c = 0x20; c <= 0x7E; c++) v.push_back(c);
  for (unsigned c = 0xA0; c <= 0xFF; c++) v.push_back(c);
  return v;
}

std::vector<Glyph> render(const Args &a) {
  FT_Library lib;
  if (FT_Init_FreeType(&lib)) die("cannot start FreeType");
  FT_Face face;
  if (FT_New_Face(lib, a.ttf.c_str(), 0, &face)) die("cannot read " + a.ttf);
  if (FT_Set_Pixel_Sizes(face, 0, (FT_UInt)a.px)) die("cannot scale " + a.ttf);

  // Centre ascender plus descender in the cell; integer pixels from 26.6.
  const int asc = (int)((face->size->metrics.ascender + 63) >> 6);
  const int desc = (int)((-face->size->metrics.descender + 63) >> 6);
  const int baseline = (a.height - (asc + desc)) / 2 + asc;

  std::vector<Glyph> glyphs;
  for (unsigned code : codes()) {
    // ISO-8859-1 codes are their own Unicode code points.
    if (FT_Load_Char(face, code, FT_LOAD_DEFAULT)) die("cannot load a character");
    FT_GlyphSlot slot = face->glyph;
    if (a.bold) FT_GlyphSlot_Embolden(slot);
    const int fit = code < 256 ? a.fit[code] : 0;
    if (fit && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      FT_BBox box;
      FT_Outline_Get_CBox(&slot->outline, &box);
      const FT_Pos ink = box.xMax - box.xMin, room = (FT_Pos)(fit - 1) * 64;
      if (ink > room) {
        FT_Matrix condense = {(FT_Fixed)(0x10000LL * room / ink), 0, 0, 0x10000};
        FT_Outline_Transform(&slot->outline, &condense);
      }
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL)) die("cannot render a character");

    Glyph g;
    int advance = fit ? fit : (int)((slot->advance.x + 32) >> 6);
    if (code == 0x20 && a.space >= 0) advance = a.space;
    g.width = advance + a.tracking;
    g.cov.assign((size_t)g.width * a.height, 0);

    const FT_Bitmap &bm = slot->bitmap;
    const int bw = (int)bm.width, bh = (int)bm.rows;
    // Overhangs (a "j" reaching left of its origin) move inside the cell
    // instead of being cut, as long as the image fits at all.
    int x0 = fit ? (g.width - bw) / 2 : slot->bitmap_left + a.tracking / 2;
    if (x0 + bw > g.width) x0 = g.width - bw;
    if (x0 < 0) x0 = 0;
    const int y0 = baseline - slot->bitmap_top;
    for (int r = 0; r < bh; r++) {
      const int y = y0 + r;
      if (y < 0 || y >= a.height) continue;
      const unsigned char *src = bm.buffer + (ptrdiff_t)r * bm.pitch;
      for (int c = 0; c < bw; c++) {
        const int x = x0 + c;
        if (x < 0 || x >= g.width) continue;
        g.cov[(size_t)y * g.width + x] = src[c];
      }
    }
    glyphs.push_back(std::move(g));
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return glyphs;
}

void write(const Args &a, const std::vector<Glyph> &glyphs) {
  std::string s;
  char buf[128];
  s += "// Generated by fontgen; do not edit.\n";
  std::snprintf(buf, sizeof buf, "// %d px, line height %d%s.\n", a.px, a.height,
                a.bold ? ", emboldened" : "");
  s += buf;
  s += "#include \"platform/kit.h\"\n\n";
  s += "static const byte " + a.name + "_bitmap[] = {\n";
  size_t total = 0;
  for (const Glyph &g : glyphs) total += g.cov.size();
  if (total == 0) s += "  0,\n";
  size_t col = 0;
  for (const Glyph &g : glyphs)
    for (unsigned char v : g.cov) {
      if (col == 0) s += " ";
      std::snprintf(buf, sizeof buf, " %u,", v);
      s += buf;
      if (++col == 20) {
        s += "\n";
        col = 0;
      }
    }
  if (col) s += "\n";
  s += "};\n\n";
  s += "extern \"C++\" const KitFont " + a.name + " = {\n  {\n";
  size_t offset = 0;
  std::vector<unsigned> cs = codes();
  for (size_t i = 0; i < glyphs.size(); i++) {
    std::snprintf(buf, sizeof buf, "    {%d, %d, %zu},  // 0x%02X\n", glyphs[i].width, a.height,
                  offset, cs[i]);
    s += buf;
    offset += glyphs[i].cov.size();
  }
  s += "  },\n  " + a.name + "_bitmap,\n};\n";

  // Write through a temporary name so that an interrupted run leaves no
  // half file for the build to compile.
  std::string tmp = a.out + ".tmp";
  FILE *f = std::fopen(tmp.c_str(), "wb");
  if (!f) die("cannot write " + tmp);
  bool ok = std::fwrite(s.data(), 1, s.size(), f) == s.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), a.out.c_str()) != 0) die("cannot write " + a.out);
}

}  // namespace

int main(int argc, char **argv) {
  Args a = parse(argc, argv);
  write(a, render(a));
  return 0;
}
