// PNG output of the composed screen (sim::osd::writePng) with libpng: what
// the script's "shot" command and the web remote's screen show.
#include <png.h>

#include "platform/tap.h"
#include "sim/osd.h"

namespace sim::osd {

bool writePng(const std::string &file) {
  const std::vector<uint32_t> screen = compose();
  // The composed screen is opaque; write it as 8-bit RGB.
  std::vector<png_byte> rgb(screen.size() * 3);
  for (size_t i = 0; i < screen.size(); i++) {
    rgb[i * 3] = (png_byte)(screen[i] >> 16);
    rgb[i * 3 + 1] = (png_byte)(screen[i] >> 8);
    rgb[i * 3 + 2] = (png_byte)screen[i];
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = OSD_WIDTH;
  image.height = OSD_HEIGHT;
  image.format = PNG_FORMAT_RGB;
  const bool ok = png_image_write_to_file(&image, file.c_str(), 0, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

}  // namespace sim::osd
