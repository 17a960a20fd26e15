// ringguard_art_preview DIR [--intro] [--sounds]: writes every picture of the game as DIR/<name>.png
// and all of them on one dark contact sheet, DIR/contact_sheet.png; with --intro also the intro's
// frames as DIR/intro_<frame>.png; with --sounds every sound as DIR/<clip>.wav (16-bit mono), so the
// procedural art and sound can be looked at and listened to.
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/render/Pictures.h"
#include "scenes/art/Art.h"
#include "scenes/art/Intro.h"
#include "scenes/art/Sounds.h"

namespace {

// An empty image is refused before stb sees it. The row stride is width * 4, so rgba must hold
// tightly packed four-byte pixels, top row first.
bool WritePng(const std::filesystem::path& path, const engine::Image& image) {
  if (image.width <= 0 || image.height <= 0) return false;
  return stbi_write_png(path.string().c_str(), image.width, image.height, 4, image.rgba.data(),
                        image.width * 4) != 0;
}

// Both sizes in the header come from the sample count up front, so the file is written front to
// back with no seeking. Each float sample becomes two bytes.
bool WriteWav(const std::filesystem::path& path, const engine::AudioClip& clip) {
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  if (file == nullptr) return false;
  const auto frames = static_cast<std::uint32_t>(clip.samples().size());
  const std::uint32_t rate = static_cast<std::uint32_t>(clip.frequency()), bytes = frames * 2;
  // RIFF numbers are little-endian. Shifting the bytes out by hand gives that order on any host:
  // 44100 (0xAC44) goes out as 44 AC 00 00.
  auto u32 = [&](std::uint32_t v) {
    const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                               std::uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, file);
  };
  auto u16 = [&](std::uint16_t v) {
    const std::uint8_t b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, file);
  };
  std::fwrite("RIFF", 1, 4, file);
  // Counts everything after this field: 4 bytes of "WAVE", 24 of the format chunk, 8 of the data
  // chunk's header, then the samples. 100 samples give 236, in a file of 244 bytes.
  u32(36 + bytes);
  std::fwrite("WAVEfmt ", 1, 8, file);
  // Length of the format fields that follow, up to the "data" tag.
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(rate);
  // Bytes per second, then bytes per frame and bits per sample; all three must agree with 16-bit
  // mono.
  u32(rate * 2);
  u16(2);
  u16(16);
  std::fwrite("data", 1, 4, file);
  u32(bytes);
  for (float v : clip.samples()) {
    // Clamping comes first, because a sample beyond full scale would not fit 16 bits. 1.5 becomes
    // 32767 and -1 becomes -32767.
    const auto s = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767));
    u16(static_cast<std::uint16_t>(s));
  }
  return std::fclose(file) == 0;
}

/// Every picture scaled into a cell of a grid over a dark background (straight alpha blended).
engine::Image ContactSheet(const std::vector<std::string>& names) {
  constexpr int kCell = 160, kPad = 8, kColumns = 8;
  // Rounds up, so 9 names take 2 rows. No names give a sheet of height 0, which WritePng refuses.
  const int rows = (static_cast<int>(names.size()) + kColumns - 1) / kColumns;
  engine::Image sheet;
  sheet.width = kColumns * kCell;
  sheet.height = rows * kCell;
  sheet.rgba.assign(static_cast<std::size_t>(sheet.width) * static_cast<std::size_t>(sheet.height) * 4, 0);
  for (int y = 0; y < sheet.height; ++y) {
    for (int x = 0; x < sheet.width; ++x) {
      // A faint checkerboard of 16-pixel squares lets transparent parts of a picture show.
      const bool check = ((x / 16) + (y / 16)) % 2 == 0;
      std::uint8_t* p = &sheet.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(sheet.width) +
                                     static_cast<std::size_t>(x)) *
                                    4];
      p[0] = check ? 22 : 30;
      p[1] = check ? 24 : 32;
      p[2] = check ? 40 : 50;
      p[3] = 255;
    }
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    const engine::Image* image = engine::PictureLibrary::Find(names[i]);
    // A skipped picture leaves its cell blank, since positions follow the index and not the number
    // drawn.
    if (image == nullptr || image->width <= 0 || image->height <= 0) continue;
    const int inner = kCell - 2 * kPad;
    // Pictures shrink to fit the 144-pixel inner square but are never enlarged. One of 288x144
    // gets scale 0.5, becomes 144x72 and starts 8 pixels right and 44 down in its cell.
    const double scale = std::min(
        1.0, std::min(static_cast<double>(inner) / image->width, static_cast<double>(inner) / image->height));
    // A very thin picture would otherwise round to nothing: 1000x2 has scale 0.144 and a height of
    // 0.288.
    const int w = std::max(1, static_cast<int>(image->width * scale)),
              h = std::max(1, static_cast<int>(image->height * scale));
    const int ox = static_cast<int>(i % kColumns) * kCell + (kCell - w) / 2;
    const int oy = static_cast<int>(i / kColumns) * kCell + (kCell - h) / 2;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // Takes the nearest source pixel to the centre of the target pixel. The clamp matters when
        // a side was forced up to 1: for that 1000x2 picture, row 0 maps to 3 and is held at 1.
        const int sx = std::min(image->width - 1, static_cast<int>((x + 0.5) / scale));
        const int sy = std::min(image->height - 1, static_cast<int>((y + 0.5) / scale));
        const std::uint8_t* s =
            &image->rgba[(static_cast<std::size_t>(sy) * static_cast<std::size_t>(image->width) +
                          static_cast<std::size_t>(sx)) *
                         4];
        std::uint8_t* d =
            &sheet.rgba[(static_cast<std::size_t>(oy + y) * static_cast<std::size_t>(sheet.width) +
                         static_cast<std::size_t>(ox + x)) *
                        4];
        const int a = s[3];
        // Only the colours are blended, so the sheet stays opaque. Source 200 at alpha 128 over 22
        // gives 111.
        for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>((s[c] * a + d[c] * (255 - a)) / 255);
      }
    }
  }
  return sheet;
}

}  // namespace

int main(int argc, char** argv) {
  bool intro = false, sounds = false;
  for (int i = 2; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--intro") {
      intro = true;
    } else if (flag == "--sounds") {
      sounds = true;
    } else {
      // An unknown flag ends the loop and leads to the usage message below.
      argc = 0;
    }
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: ringguard_art_preview DIR [--intro] [--sounds]\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    std::fprintf(stderr, "cannot create directory %s: %s\n", dir.string().c_str(), error.message().c_str());
    return 1;
  }
  rg::RegisterArt();
  // A failed file is counted and the rest are still written; any failure makes the exit status 1,
  // while 2 means wrong usage.
  int failures = 0;
  for (const std::string& name : engine::PictureLibrary::Names()) {
    const engine::Image* image = engine::PictureLibrary::Find(name);
    const std::filesystem::path path = dir / (name + ".png");
    if (image == nullptr || !WritePng(path, *image)) {
      std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
      ++failures;
      continue;
    }
    std::printf("%s %dx%d\n", path.string().c_str(), image->width, image->height);
  }
  if (!WritePng(dir / "contact_sheet.png", ContactSheet(engine::PictureLibrary::Names()))) ++failures;
  if (sounds) {
    for (const engine::AudioClip* clip :
         {&rg::MakeShotClip(), &rg::MakeGameOverClip(), &rg::MakeSlowClip(), &rg::MakeSlowBulletClip(),
          &rg::MakeTripleClip(), &rg::MakePowerUpClip(), &rg::MakeMusicLoop()}) {
      const std::filesystem::path path = dir / (clip->name() + ".wav");
      if (!WriteWav(path, *clip)) {
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
        ++failures;
        continue;
      }
      std::printf("%s %.2f s\n", path.string().c_str(), clip->length());
    }
  }
  if (intro) {
    for (int frame = 0; frame < rg::kIntroFrameCount; frame += 1) {
      char name[32];
      // Zero padding keeps the frames in order when sorted by name, as in intro_007.png.
      std::snprintf(name, sizeof name, "intro_%03d.png", frame);
      if (!WritePng(dir / name, rg::MakeIntroFrame(frame, 270, 480))) ++failures;
    }
    std::printf("%d intro frames\n", rg::kIntroFrameCount);
  }
  return failures == 0 ? 0 : 1;
}
