// Writes the default window icon's pixels, exactly as compiled into the
// program, to the file named on the command line. tests/windows/icon_check.py
// compares them with the icon resource's PNG, decoded on its own, so a build
// step that decoded the icon file wrongly cannot go unnoticed.
#include <cstdio>

#include "app/default_icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: icon_pixels_dump OUT.rgba\n", stderr);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const std::size_t written = std::fwrite(qovin::kDefaultIconRgba, 1, qovin::kDefaultIconBytes, out);
  const bool closed = std::fclose(out) == 0;
  return written == qovin::kDefaultIconBytes && closed ? 0 : 1;
}
