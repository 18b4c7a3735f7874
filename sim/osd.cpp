// The simulated receiver's on-screen display: the TAP_Osd_ operations of
// platform/tap.h, screen captures, the firmware's own OSD elements, and the
// module interface of sim/osd.h that the status, the script runner and the
// web remote read.
//
// Each region is its own ARGB buffer, fully transparent when created, placed
// on the 720 x 576 screen; the screen is only ever composed when someone
// looks (compose()).  Every drawing operation clips to its region.  Results
// follow the platform's convention: 1 when the region exists and the
// arguments make sense (even if everything was clipped away), 0 otherwise.
//
// Alongside the pixels each region keeps the texts drawn into it and their
// boxes, so that the status can say which texts are visible: a filling
// drawing (box, 3D box, pixmap, restored block, image, text with a back
// colour) that covers a text's whole box hides it; frames and pixels do not.
// A text's position is that of its first glyph as drawn, after alignment,
// with y as given; its box is as wide as the drawn text and one line tall.
#include "sim/osd.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/tap.h"
#include "sim/core.h"
#include "sim/gd.h"
#include "sim/kit/fm.h"
#include "sim/picture.h"

namespace sim::osd {

namespace {

struct Text {
  int x, y, w, h;  // box in the region, clipped to it
  std::string latin1;
};

struct Region {
  uint16_t handle;
  int x, y, w, h;
  std::vector<uint32_t> px;
  std::vector<Text> texts;  // in drawing order
};

constexpr size_t kMaxTexts = 4096;  // texts remembered per region

// The plug-in's one-line message line, as the region it opens for it
// (base/log.cpp).  The firmware has no such element, yet the status's
// `messages` lists every text shown on that line, and the region's place
// and size are what tells it from every other region: the simulator keeps
// this one fact of the plug-in so that the status can keep its field.
struct Box {
  int x, y, w, h;
};
constexpr Box kMessageLine = {30, 65, 660, 30};

bool isMessageLine(const Region &r) {
  return r.x == kMessageLine.x && r.y == kMessageLine.y && r.w == kMessageLine.w &&
         r.h == kMessageLine.h;
}

std::vector<Region> g_regions;  // creation order
// The pixels of the region deleted last, kept for the next region of the
// same size: a window that closes and opens again does not map and fault
// in its 1.6 MB anew.  Only an exact fit is taken, so that the sanitizers
// still see the end of every region's pixels.
std::vector<uint32_t> g_spare;
uint64_t g_syncs = 0;  // TAP_Osd_Sync calls and picture changes seen

// What the picture shows; a change of it is a visible change.
struct PictureKey {
  int mode = -1;
  uint32_t current = 0;
  std::string path;
  size_t channel = 0;
  bool operator!=(const PictureKey &o) const {
    return mode != o.mode || current != o.current || path != o.path || channel != o.channel;
  }
};
PictureKey g_seenPicture;

Region *find(uint16_t rgn) {
  if (rgn == 0) return nullptr;
  for (Region &r : g_regions)
    if (r.handle == rgn) return &r;
  return nullptr;
}

// A rectangle clipped to a region: columns x0..x1-1, rows y0..y1-1.
struct Clip {
  long x0, y0, x1, y1;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Clip clip(const Region &r, long x, long y, long w, long h) {
  return {std::max(x, 0L), std::max(y, 0L), std::min(x + w, (long)r.w), std::min(y + h, (long)r.h)};
}

void fill(Region &r, long x, long y, long w, long h, uint32_t color) {
  const Clip c = clip(r, x, y, w, h);
  if (c.empty()) return;
  for (long row = c.y0; row < c.y1; row++)
    std::fill(&r.px[row * r.w + c.x0], &r.px[row * r.w + c.x1], color);
}

// Source over destination by the source's alpha.
uint32_t over(uint32_t dst, uint32_t src) {
  const uint32_t a = src >> 24;
  if (a == 0) return dst;
  if (a == 0xFF) return src;
  uint32_t out = (a + ((dst >> 24) * (255 - a) + 127) / 255) << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

// Writes w x h source pixels at (x, y): copied, or with skipTransparent
// leaving out alpha 0, or with blend mixed in by alpha.
void blit(Region &r, long x, long y, long w, long h, const uint32_t *src, bool skipTransparent,
          bool blend) {
  const Clip c = clip(r, x, y, w, h);
  if (c.empty()) return;
  for (long row = c.y0; row < c.y1; row++) {
    const uint32_t *s = src + (row - y) * w + (c.x0 - x);
    uint32_t *d = &r.px[row * r.w + c.x0];
    const long n = c.x1 - c.x0;
    if (blend) {
      for (long i = 0; i < n; i++) d[i] = over(d[i], s[i]);
    } else if (skipTransparent) {
      for (long i = 0; i < n; i++)
        if (s[i] >> 24) d[i] = s[i];
    } else {
      std::memcpy(d, s, n * sizeof *d);
    }
  }
}

// Images decoded earlier, by descriptor: the plug-in draws the same few
// images again and again.  An entry holds while the descriptor and the
// compressed bytes are those it was decoded from.
struct DecodedImage {
  TYPE_GrData gd;
  std::vector<byte> data;
  std::vector<uint32_t> px;
};
constexpr size_t kMaxImages = 256;
std::map<const TYPE_GrData *, DecodedImage> g_images;

const std::vector<uint32_t> *decoded(const TYPE_GrData &gd) {
  auto it = g_images.find(&gd);
  if (it != g_images.end()) {
    const DecodedImage &d = it->second;
    // Compared byte by byte up to the first change, so that no byte is read
    // that decoding would not read.
    if (std::memcmp(&d.gd, &gd, sizeof gd) == 0 &&
        std::mismatch(d.data.begin(), d.data.end(), gd.data).first == d.data.end())
      return &d.px;
    g_images.erase(it);
  }
  std::vector<uint32_t> px;
  size_t used = 0;
  if (!sim::gd::decode(gd, px, SIZE_MAX, &used)) return nullptr;
  if (g_images.size() >= kMaxImages) g_images.clear();
  DecodedImage &d = g_images[&gd];
  d.gd = gd;
  d.data.assign(gd.data, gd.data + used);
  d.px = std::move(px);
  return &d.px;
}

}  // namespace

bool surface(uint16_t rgn, Surface *s) {
  Region *r = find(rgn);
  if (!r) return false;
  *s = {r->px.data(), r->w, r->h};
  return true;
}

void covered(uint16_t rgn, long x, long y, long w, long h) {
  Region *r = find(rgn);
  if (!r) return;
  auto inside = [&](const Text &t) {
    return t.x >= x && t.y >= y && t.x + t.w <= x + w && t.y + t.h <= y + h;
  };
  r->texts.erase(std::remove_if(r->texts.begin(), r->texts.end(), inside), r->texts.end());
}

std::string latin1ToUtf8(const std::string &s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x80) {
      out += (char)c;
    } else {
      out += (char)(0xC0 | c >> 6);
      out += (char)(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void recordText(uint16_t rgn, int x, int y, int w, int h, const std::string &latin1) {
  Region *r = find(rgn);
  if (!r) return;
  const Clip c = clip(*r, x, y, w, h);
  if (c.empty()) return;
  const Text t{(int)c.x0, (int)c.y0, (int)(c.x1 - c.x0), (int)(c.y1 - c.y0), latin1};
  // Drawing the same text at the same place again is a redraw, not a
  // second text.
  r->texts.erase(std::remove_if(r->texts.begin(), r->texts.end(),
                                [&](const Text &o) {
                                  return o.x == t.x && o.y == t.y && o.latin1 == t.latin1;
                                }),
                 r->texts.end());
  r->texts.push_back(t);
  // A region that is drawn into for hours without ever being cleared must
  // not grow without bound; its oldest texts are long painted over.
  if (r->texts.size() > kMaxTexts) r->texts.erase(r->texts.begin());
  if (isMessageLine(*r)) rx().messages.push_back(latin1ToUtf8(latin1));
}

void reset() {
  g_regions.clear();
  g_images.clear();
  g_syncs = 0;
  g_seenPicture = PictureKey();
}

std::vector<RegionInfo> regions() {
  std::vector<RegionInfo> v;
  for (const Region &r : g_regions) v.push_back({r.handle, r.x, r.y, r.w, r.h});
  return v;
}

std::vector<TextInfo> texts() {
  std::vector<TextInfo> v;
  for (size_t i = 0; i < g_regions.size(); i++)
    for (const Text &t : g_regions[i].texts)
      v.push_back({(int)i, t.x, t.y, latin1ToUtf8(t.latin1)});
  return v;
}

std::vector<uint32_t> compose() {
  // A receiver in standby shows nothing at all.
  if (rx().shutdownCode != 0)
    return std::vector<uint32_t>((size_t)OSD_WIDTH * OSD_HEIGHT, 0xFF000000);
  std::vector<uint32_t> screen = picture::render(OSD_WIDTH, OSD_HEIGHT);
  for (const Region &r : g_regions)
    for (int row = 0; row < r.h; row++) {
      const uint32_t *s = &r.px[(size_t)row * r.w];
      uint32_t *d = &screen[(size_t)(r.y + row) * OSD_WIDTH + r.x];
      for (int col = 0; col < r.w; col++) d[col] = over(d[col], s[col]) | 0xFF000000;
    }
  return screen;
}

uint64_t changes() {
  const Receiver &x = rx();
  PictureKey now{x.play.mode, x.play.current, x.play.path, x.channel};
  if (now != g_seenPicture) {
    g_seenPicture = now;
    g_syncs++;
  }
  return g_syncs;
}

}  // namespace sim::osd

using sim::osd::Region;

extern "C" {

word TAP_Osd_Create(dword x, dword y, dword w, dword h, byte lutIdx, int flag) {
  (void)lutIdx;
  (void)flag;
  using sim::osd::g_regions;
  if (w == 0 || h == 0 || (uint64_t)x + w > OSD_WIDTH || (uint64_t)y + h > OSD_HEIGHT) return 0;
  // The lowest free handle, as a firmware region table hands them out.
  word handle = 1;
  while (sim::osd::find(handle))
    if (++handle == 0) return 0;
  std::vector<uint32_t> px;
  std::vector<uint32_t> &spare = sim::osd::g_spare;
  if (spare.size() == (size_t)w * h && spare.capacity() == spare.size()) {
    px.swap(spare);
    std::fill(px.begin(), px.end(), 0);
  } else {
    px.assign((size_t)w * h, 0);
  }
  Region r{handle, (int)x, (int)y, (int)w, (int)h, std::move(px), {}};
  g_regions.push_back(std::move(r));
  return handle;
}

int TAP_Osd_Delete(word rgn) {
  using sim::osd::g_regions;
  auto it = std::find_if(g_regions.begin(), g_regions.end(),
                         [&](const Region &r) { return rgn != 0 && r.handle == rgn; });
  if (it == g_regions.end()) return 0;
  sim::osd::g_spare = std::move(it->px);
  g_regions.erase(it);
  return 1;
}

int TAP_Osd_FillBox(word rgn, dword x, dword y, dword w, dword h, dword color) {
  Region *r = sim::osd::find(rgn);
  if (!r) return 0;
  sim::osd::fill(*r, x, y, w, h, color);
  sim::osd::covered(rgn, x, y, w, h);
  return 1;
}

int TAP_Osd_DrawRectangle(word rgn, dword x, dword y, dword w, dword h, dword thick, dword color) {
  Region *r = sim::osd::find(rgn);
  if (!r) return 0;
  // Bands of `thick` pixels along the inside of each edge; a band wider
  // than half the box fills it.
  const long th = std::min<long>(thick, h), tw = std::min<long>(thick, w);
  sim::osd::fill(*r, x, y, w, th, color);
  sim::osd::fill(*r, x, (long)y + h - th, w, th, color);
  sim::osd::fill(*r, x, y, tw, h, color);
  sim::osd::fill(*r, (long)x + w - tw, y, tw, h, color);
  return 1;
}

int TAP_Osd_Draw3dBoxFill(word rgn, dword x, dword y, dword w, dword h, dword c1, dword c2,
                          dword fill) {
  Region *r = sim::osd::find(rgn);
  if (!r) return 0;
  if (w == 0 || h == 0) return 1;
  sim::osd::fill(*r, x, y, w, h, fill);
  // c1 top and left, then c2 bottom and right; c2 takes the two shared
  // corners (top right, bottom left).
  sim::osd::fill(*r, x, y, w, 1, c1);
  sim::osd::fill(*r, x, y, 1, h, c1);
  sim::osd::fill(*r, x, (long)y + h - 1, w, 1, c2);
  sim::osd::fill(*r, (long)x + w - 1, y, 1, h, c2);
  sim::osd::covered(rgn, x, y, w, h);
  return 1;
}

int TAP_Osd_PutPixel(word rgn, dword x, dword y, dword color) {
  Region *r = sim::osd::find(rgn);
  if (!r) return 0;
  sim::osd::fill(*r, x, y, 1, 1, color);
  return 1;
}

int TAP_Osd_PutGd(word rgn, int x, int y, const TYPE_GrData *gd, int flag) {
  Region *r = sim::osd::find(rgn);
  if (!r || !gd) return 0;
  const std::vector<uint32_t> *px = sim::osd::decoded(*gd);
  if (!px) return 0;
  sim::osd::blit(*r, x, y, gd->width, gd->height, px->data(), true, flag == 1);
  sim::osd::covered(rgn, x, y, gd->width, gd->height);
  return 1;
}

int TAP_Osd_DrawPixmap(word rgn, dword x, dword y, dword w, dword h, const void *pixels, int sprite,
                       byte type) {
  (void)type;
  Region *r = sim::osd::find(rgn);
  if (!r || !pixels) return 0;
  sim::osd::blit(*r, x, y, w, h, static_cast<const uint32_t *>(pixels), sprite != 0, false);
  sim::osd::covered(rgn, x, y, w, h);
  return 1;
}

byte *TAP_Osd_SaveBox(word rgn, dword x, dword y, dword w, dword h) {
  Region *r = sim::osd::find(rgn);
  if (!r || w == 0 || h == 0 || w > OSD_WIDTH || h > OSD_HEIGHT) return nullptr;
  auto *block = static_cast<uint32_t *>(sim::pluginAlloc((size_t)w * h * sizeof(uint32_t)));
  if (!block) return nullptr;
  // Pixels outside the region read as transparent.
  std::fill(block, block + (size_t)w * h, 0u);
  const sim::osd::Clip c = sim::osd::clip(*r, x, y, w, h);
  if (c.empty()) return reinterpret_cast<byte *>(block);
  for (long row = c.y0; row < c.y1; row++)
    std::memcpy(block + (row - y) * w + (c.x0 - x), &r->px[row * r->w + c.x0],
                (c.x1 - c.x0) * sizeof(uint32_t));
  return reinterpret_cast<byte *>(block);
}

int TAP_Osd_RestoreBox(word rgn, dword x, dword y, dword w, dword h, const void *data) {
  Region *r = sim::osd::find(rgn);
  if (!r || !data) return 0;
  sim::osd::blit(*r, x, y, w, h, static_cast<const uint32_t *>(data), false, false);
  sim::osd::covered(rgn, x, y, w, h);
  return 1;
}

int TAP_Osd_PutS(word rgn, dword x, dword y, dword maxX, const char *str, dword fcolor,
                 dword bcolor, byte fntType, byte fntSize, byte bDot, byte align) {
  (void)fntType;
  if (!sim::osd::find(rgn)) return 0;
  // Sizes above 2 draw with the largest font.
  const KitFont &font = fntSize == 0   ? FirmwareFont_Small
                        : fntSize == 1 ? FirmwareFont_Medium
                                       : FirmwareFont_Large;
  sim::kit::putString(rgn, x, y, maxX, str, fcolor, bcolor, font, bDot ? FIT_DOTS : FIT_CUT, align);
  return 1;
}

int TAP_Osd_Sync(void) {
  sim::osd::g_syncs++;
  return 1;
}

int TAP_CaptureScreen(int mainSub, TYPE_VideoBank *bank, int mode) {
  (void)mainSub;
  (void)mode;  // the record's size says how large the copy is
  if (!bank || bank->type != OSD_8888) return 1;
  if (bank->width == 0 || bank->height == 0 || bank->width > OSD_WIDTH || bank->height > OSD_HEIGHT)
    return 1;
  // Right after a start or a jump the decoder has no picture to give.
  if (sim::rx().play.mode != 0 && sim::rx().tick < sim::rx().play.pictureTick) return 1;
  const size_t n = (size_t)bank->width * bank->height;
  auto *px = static_cast<dword *>(sim::pluginAlloc(n * sizeof(dword)));
  if (!px) return 1;
  const std::vector<uint32_t> picture = sim::picture::render(bank->width, bank->height);
  std::copy(picture.begin(), picture.end(), px);
  bank->pixels = px;
  return 0;
}

int TAP_SysOsdControl(int element, int show) {
  if (element < 0 || element > 3) return 0;
  const uint32_t bit = 1u << (8 * element);
  uint32_t &ctrl = sim::rx().osdCtrl;
  ctrl = show ? (ctrl | bit) : (ctrl & ~bit);
  return 1;
}

void TAP_ExitNormal(void) { sim::rx().normalDepth++; }

void TAP_EnterNormal(void) {
  if (sim::rx().normalDepth > 0) sim::rx().normalDepth--;
}

}  // extern "C"
