// The picture under the OSD (sim/picture.h).  Live television is a test
// picture of colour bars with the current service's name; a playback is a
// synthetic picture whose colour comes from the file's path and whose
// gradient, moving square and position text follow the playback position,
// so that two files, or two moments of one file, never look the same.
// Everything is drawn at 720 x 576 and then scaled down by averaging boxes
// of pixels.  Rendering depends only on the receiver's state.
#include "sim/picture.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/tap.h"
#include "sim/core.h"
#include "sim/kit/fm.h"

namespace sim::picture {

namespace {

constexpr int W = OSD_WIDTH, H = OSD_HEIGHT;

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000 | r << 16 | g << 8 | b; }

// Draws text scale times enlarged, centred on the screen's column cx.
void centred(std::vector<uint32_t> &px, int cx, int y, const std::string &latin1, int scale,
             uint32_t color) {
  const KitFont &font = FirmwareFont_Large;
  const int w = kit::width(latin1, font) * scale;
  kit::drawInto(px.data(), W, H, cx - w / 2, y, latin1, font, color, scale);
}

// The service name is stored as UTF-8; the font speaks ISO-8859-1.
std::string toLatin1(const std::string &utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); i++) {
    const unsigned char c = utf8[i];
    if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
      out += (char)(((c & 0x1F) << 6) | (utf8[++i] & 0x3F));
    } else {
      out += (char)c;
    }
  }
  return out;
}

// Seconds as "m:ss", or "h:mm:ss" from an hour on.
std::string clock(uint32_t seconds) {
  char text[32];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%u:%02u:%02u", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
  else
    std::snprintf(text, sizeof text, "%u:%02u", seconds / 60, seconds % 60);
  return text;
}

// Seconds of a player's position: the recording player counts blocks, one
// a tick, the others milliseconds.
uint32_t seconds(const Playback &p, uint32_t position) {
  return p.mode == PLAYMODE_PLAYING || p.mode == PLAYMODE_RECPLAY ? position / kTicksPerSecond
                                                                  : position / 1000;
}

void liveTestPicture(std::vector<uint32_t> &px) {
  static const uint32_t bars[] = {rgb(191, 191, 191), rgb(191, 191, 0), rgb(0, 191, 191),
                                  rgb(0, 191, 0),     rgb(191, 0, 191), rgb(191, 0, 0),
                                  rgb(0, 0, 191),     rgb(16, 16, 16)};
  const int barsBottom = H * 2 / 3;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++)
      px[y * W + x] = y < barsBottom ? bars[x * 8 / W] : rgb(x * 255 / W / 4, 24, 48);
  centred(px, W / 2, barsBottom + 40, captions()[0], 3, rgb(255, 255, 255));
}

uint32_t fnv1a(const std::string &s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

void playbackPicture(std::vector<uint32_t> &px) {
  const Playback &p = rx().play;
  const uint32_t hash = fnv1a(p.path);
  // Mid-range base colour so that text and square stand out.
  const int br = 64 + (hash & 0x7F), bg = 64 + ((hash >> 8) & 0x7F),
            bb = 64 + ((hash >> 16) & 0x7F);
  const int phase = (int)(p.current % W);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      // A horizontal ramp from 50 % to 100 % brightness that scrolls with
      // the position, darkening a little downwards.
      const int ramp = 128 + ((x + phase) % W) * 127 / (W - 1) - y * 32 / H;
      px[y * W + x] = rgb(br * ramp / 255, bg * ramp / 255, bb * ramp / 255);
    }
  const int sx = (int)((p.current * 7u) % (W - 120)), sy = 160 + (int)((p.current * 3u) % 200);
  for (int y = sy; y < sy + 120; y++)
    std::fill(&px[y * W + sx], &px[y * W + sx + 120], rgb(255 - br, 255 - bg, 255 - bb));

  const std::vector<std::string> lines = captions();
  centred(px, W / 2, 120, lines[0], 2, rgb(255, 255, 255));
  centred(px, W / 2, H - 110, lines[1], 2, rgb(255, 255, 255));
}

// Averages boxes of the 720 x 576 picture into w x h pixels (a larger size
// repeats pixels).
std::vector<uint32_t> scaled(const std::vector<uint32_t> &src, int w, int h) {
  if (w == W && h == H) return src;
  std::vector<uint32_t> out((size_t)w * h);
  for (int dy = 0; dy < h; dy++) {
    const int y0 = (int)((long)dy * H / h), y1 = std::max(y0 + 1, (int)((long)(dy + 1) * H / h));
    for (int dx = 0; dx < w; dx++) {
      const int x0 = (int)((long)dx * W / w), x1 = std::max(x0 + 1, (int)((long)(dx + 1) * W / w));
      uint32_t r = 0, g = 0, b = 0, n = 0;
      for (int y = y0; y < std::min(y1, H); y++)
        for (int x = x0; x < std::min(x1, W); x++) {
          const uint32_t p = src[y * W + x];
          r += (p >> 16) & 0xFF;
          g += (p >> 8) & 0xFF;
          b += p & 0xFF;
          n++;
        }
      out[(size_t)dy * w + dx] = rgb(r / n, g / n, b / n);
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> captions() {
  const Receiver &r = rx();
  const Playback &p = r.play;
  if (p.mode == 0) {
    const std::string name = r.channel < r.services.size() ? r.services[r.channel].name : "";
    return {toLatin1(name)};
  }
  return {p.path.substr(p.path.rfind('/') + 1),
          clock(seconds(p, p.current)) + " / " + clock(seconds(p, p.total))};
}

std::vector<uint32_t> render(int w, int h) {
  if (w <= 0 || h <= 0) return {};
  std::vector<uint32_t> px((size_t)W * H);
  if (rx().play.mode == 0)
    liveTestPicture(px);
  else
    playbackPicture(px);
  return scaled(px, w, h);
}

}  // namespace sim::picture
