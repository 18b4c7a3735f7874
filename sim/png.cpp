// PNG output of the composed screen with libpng: what the script's "shot"
// command writes and the web remote's screen shows.
#include <png.h>

#include <cstdio>

#include "platform/tap.h"
#include "sim/osd.h"

namespace sim::osd {

std::string encodePng(const std::vector<uint32_t> &pixels, int w, int h) {
  // The composed screen is opaque; it goes out as 8-bit RGB.
  std::vector<png_byte> rgb(pixels.size() * 3);
  for (size_t i = 0; i < pixels.size(); i++) {
    rgb[i * 3] = (png_byte)(pixels[i] >> 16);
    rgb[i * 3 + 1] = (png_byte)(pixels[i] >> 8);
    rgb[i * 3 + 2] = (png_byte)pixels[i];
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = (png_uint_32)w;
  image.height = (png_uint_32)h;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  std::string out;
  if (pixels.size() == (size_t)w * h &&
      png_image_write_get_memory_size(image, size, 0, rgb.data(), 0, nullptr)) {
    out.resize(size);
    if (png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr))
      out.resize(size);
    else
      out.clear();
  }
  png_image_free(&image);
  return out;
}

bool writePng(const std::string &file) {
  const std::string png = encodePng(compose(), OSD_WIDTH, OSD_HEIGHT);
  if (png.empty()) return false;
  FILE *f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace sim::osd
