// ringguard_icons DIR: draws the application icon with the game's own painter and palette and writes
//   DIR/icons/hicolor/<N>x<N>/apps/ringguard.png   for N = 16, 32, 48, 64, 128, 256
//   DIR/icons/hicolor/scalable/apps/ringguard.svg
//   DIR/ringguard/ringguard.png                    the window icon (128 pixels), game data
// ringguard_icons --web DIR: the page's icons
//   DIR/icon-192.png, DIR/icon-512.png             the installed app's icons
//   DIR/icon-maskable-512.png                      full bleed, the disc inside the mask's safe circle
//   DIR/apple-touch-icon.png                       180 pixels on the night plate
//   DIR/favicon.ico                                16, 32 and 48 pixels (PNG entries)
// The builds run it, so the desktop's and the page's icons always show what the game draws.
//
// The icon is a short list of shapes (the ring, the glowing core, an enemy flying out, a gun with its
// bullet) on a night-blue disc. The PNGs paint the list with the game's Raster; the SVG writes the
// same list as vector elements, with a blur for each glow.
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "scenes/art/ArtDrawings.h"
#include "scenes/art/Raster.h"

namespace {

namespace art = rg::art;
namespace palette = rg::art::palette;
using art::Color;
using art::Vector2;

constexpr float kPi = 3.14159265f;
constexpr const char* kIconName = "ringguard";
constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};
constexpr int kWindowIconSize = 128;

enum class Kind { Disc, Circle, Star, Segment };

/// One shape of the icon in the painter's units (centre at 0, y up, 1 = half the icon's side).
struct Shape {
  Kind kind = Kind::Disc;
  Vector2 a{0, 0};   ///< centre (Segment: one end)
  Vector2 b{0, 0};   ///< Segment: the other end
  float radius = 0;  ///< Disc, Circle, Star (outer), Segment (half width)
  float inner = 0;   ///< Star: inner radius
  int points = 0;    ///< Star: tips
  float line = 0;    ///< Circle: width of the line
  Color fill{};      ///< body colour (Disc: centre of the gradient)
  Color edge{};      ///< Disc: colour at the rim of the gradient; others: a bright rim line
  float rim = 0;     ///< width of the rim line (0: none)
  Color glow{};      ///< halo colour
  float glowRadius = 0;
  float glowIntensity = 0;
  int minSize = 0;  ///< left out of smaller PNGs, where it would blur into its neighbours
};

std::vector<Shape> IconShapes() {
  const Color plateLight = art::Mix(palette::kSteel, palette::kBlue, 0.2f);
  const Color steel = art::Mix(palette::kSteel, palette::kWhite, 0.35f);
  return {
      // The night sky of the field, a little lighter at the centre.
      {.kind = Kind::Disc,
       .radius = 0.96f,
       .fill = plateLight,
       .edge = palette::kNight,
       .rim = 0.03f,
       .glow = palette::kCyan},
      // The ring the enemies must not reach.
      {.kind = Kind::Circle,
       .radius = 0.72f,
       .line = 0.07f,
       .fill = art::Mix(palette::kCyan, palette::kWhite, 0.5f),
       .glow = palette::kCyan,
       .glowRadius = 0.045f,
       .glowIntensity = 0.5f},
      // An enemy on its way out.
      {.kind = Kind::Star,
       .a = {0.34f, 0.3f},
       .radius = 0.2f,
       .inner = 0.1f,
       .points = 8,
       .fill = art::Mix(palette::kMagenta, palette::kWhite, 0.2f),
       .edge = art::Mix(palette::kMagenta, palette::kWhite, 0.6f),
       .rim = 0.02f,
       .glow = palette::kMagenta,
       .glowRadius = 0.04f,
       .glowIntensity = 0.5f},
      // The gun below the core, its barrel toward the centre, and the bullet it just fired.
      {.kind = Kind::Segment,
       .a = {0, -0.5f},
       .b = {0, -0.33f},
       .radius = 0.045f,
       .fill = steel,
       .edge = palette::kCyan,
       .rim = 0.02f,
       .minSize = 64},
      {.kind = Kind::Disc,
       .a = {0, -0.55f},
       .radius = 0.1f,
       .fill = steel,
       .edge = palette::kSteel,
       .rim = 0.025f,
       .glow = palette::kCyan,
       .glowRadius = 0.04f,
       .glowIntensity = 0.4f,
       .minSize = 64},
      {.kind = Kind::Disc,
       .a = {0, -0.24f},
       .radius = 0.035f,
       .fill = palette::kWhite,
       .edge = palette::kYellow,
       .glow = palette::kYellow,
       .glowRadius = 0.035f,
       .glowIntensity = 0.6f,
       .minSize = 64},
      // The core every enemy comes from.
      {.kind = Kind::Disc,
       .radius = 0.15f,
       .fill = palette::kWhite,
       .edge = palette::kYellow,
       .glow = palette::kYellow,
       .glowRadius = 0.08f,
       .glowIntensity = 0.45f},
  };
}

art::Field FieldOf(const Shape& s) {
  switch (s.kind) {
    case Kind::Disc:
      return art::Circle(s.a, s.radius);
    case Kind::Circle:
      return art::Ring(s.a, s.radius, s.line);
    case Kind::Star:
      return art::Star(s.a, s.radius, s.inner, s.points, 90);
    case Kind::Segment:
      return art::Segment(s.a, s.b, s.radius);
  }
  return art::Circle(s.a, s.radius);
}

// --- PNG: the game's painter ---

engine::Image PaintIcon(int size) {
  art::Raster r(size, size);
  // Lines thinner than a pixel and a half vanish in the small icons: widen them there.
  const float minLine = 1.5f / r.unitPixels();
  for (Shape s : IconShapes()) {
    if (size < s.minSize) continue;
    s.line = std::max(s.line, minLine);
    s.rim = s.rim > 0 ? std::max(s.rim, minLine * 0.7f) : 0;
    const art::Field field = FieldOf(s);
    if (s.glowIntensity > 0) r.Glow(field, std::max(s.glowRadius, minLine), s.glow, s.glowIntensity);
    if (s.kind == Kind::Disc) {
      r.Fill(field, art::Radial(s.a + Vector2{-0.2f * s.radius, 0.25f * s.radius}, s.radius, s.fill, s.edge));
    } else {
      r.Fill(field, art::Solid(s.fill));
    }
    if (s.rim > 0)
      r.Stroke(field, s.rim, art::Solid(s.kind == Kind::Disc ? art::Mix(s.edge, s.glow, 0.35f) : s.edge));
  }
  return r.ToImage();
}

/// The icon at `share` of the side, centred on a square of the field's night colour (no transparent
/// corners: launchers that cut their own shape out of it, a phone's home screen).
engine::Image PaintOnPlate(int size, float share) {
  engine::Image out{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
  const auto byte = [](float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
  };
  for (std::size_t i = 0; i < out.rgba.size(); i += 4) {
    out.rgba[i] = byte(palette::kNight.r);
    out.rgba[i + 1] = byte(palette::kNight.g);
    out.rgba[i + 2] = byte(palette::kNight.b);
    out.rgba[i + 3] = 255;
  }
  const int inner = std::max(1, static_cast<int>(std::lround(size * share)));
  const engine::Image icon = PaintIcon(inner);
  const int at = (size - inner) / 2;
  for (int y = 0; y < inner; ++y)
    for (int x = 0; x < inner; ++x) {
      const std::uint8_t* src = &icon.rgba[(static_cast<std::size_t>(y) * inner + x) * 4];
      std::uint8_t* dst = &out.rgba[(static_cast<std::size_t>(y + at) * size + x + at) * 4];
      const int a = src[3];
      for (int c = 0; c < 3; ++c)
        dst[c] = static_cast<std::uint8_t>((src[c] * a + dst[c] * (255 - a) + 127) / 255);
    }
  return out;
}

// --- SVG: the same shapes as vector elements (256 user units, y down) ---

constexpr float kSvgSide = 256;

float X(float units) {
  return kSvgSide / 2 + units * kSvgSide / 2;
}
float Y(float units) {
  return kSvgSide / 2 - units * kSvgSide / 2;
}
float L(float units) {
  return units * kSvgSide / 2;
}

std::string Hex(Color c) {
  auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
  return text;
}

std::string Number(float v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

/// The element of a shape's outline with the given paint attributes; lines (the ring, a segment) are
/// `widen` units wider than the shape's own line.
std::string Outline(const Shape& s, const std::string& paint, float widen = 0) {
  std::ostringstream out;
  switch (s.kind) {
    case Kind::Disc:
      out << "<circle cx=\"" << X(s.a.x) << "\" cy=\"" << Y(s.a.y) << "\" r=\"" << L(s.radius) << "\" "
          << paint << "/>";
      break;
    case Kind::Circle:
      out << "<circle cx=\"" << X(s.a.x) << "\" cy=\"" << Y(s.a.y) << "\" r=\"" << L(s.radius)
          << "\" fill=\"none\" stroke-width=\"" << L(s.line + widen) << "\" " << paint << "/>";
      break;
    case Kind::Star: {
      out << "<polygon points=\"";
      for (int i = 0; i < 2 * s.points; ++i) {
        const float angle =
            (90.0f + 180.0f * static_cast<float>(i) / static_cast<float>(s.points)) * kPi / 180;
        const float radius = i % 2 == 0 ? s.radius : s.inner;
        out << (i ? " " : "") << X(s.a.x + radius * std::cos(angle)) << ","
            << Y(s.a.y + radius * std::sin(angle));
      }
      out << "\" stroke-linejoin=\"round\" " << paint << "/>";
      break;
    }
    case Kind::Segment:
      out << "<line x1=\"" << X(s.a.x) << "\" y1=\"" << Y(s.a.y) << "\" x2=\"" << X(s.b.x) << "\" y2=\""
          << Y(s.b.y) << "\" stroke-linecap=\"round\" stroke-width=\"" << L(2 * s.radius + widen) << "\" "
          << paint << "/>";
      break;
  }
  return out.str();
}

std::string IconSvg() {
  const std::vector<Shape> shapes = IconShapes();
  std::ostringstream svg;
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
      << "  <title>RingGuard</title>\n  <defs>\n";
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const Shape& s = shapes[i];
    if (s.glowIntensity > 0)
      svg << "    <filter id=\"glow" << i << "\" x=\"-50%\" y=\"-50%\" width=\"200%\" height=\"200%\">"
          << "<feGaussianBlur stdDeviation=\"" << L(s.glowRadius) << "\"/></filter>\n";
    if (s.kind == Kind::Disc)
      svg << "    <radialGradient id=\"body" << i << "\" gradientUnits=\"userSpaceOnUse\" cx=\""
          << X(s.a.x - 0.2f * s.radius) << "\" cy=\"" << Y(s.a.y + 0.25f * s.radius) << "\" r=\""
          << L(s.radius) << "\"><stop offset=\"0\" stop-color=\"" << Hex(s.fill)
          << "\"/><stop offset=\"1\" stop-color=\"" << Hex(s.edge) << "\"/></radialGradient>\n";
  }
  svg << "  </defs>\n";
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const Shape& s = shapes[i];
    const bool line = s.kind == Kind::Circle || s.kind == Kind::Segment;
    auto paint = [&](const std::string& colour) {
      return line ? "stroke=\"" + colour + "\"" : "fill=\"" + colour + "\"";
    };
    const std::string n = std::to_string(i);
    if (s.glowIntensity > 0) {
      const std::string halo =
          paint(Hex(s.glow)) + " opacity=\"" + Number(s.glowIntensity) + "\" filter=\"url(#glow" + n + ")\"";
      svg << "  " << Outline(s, halo, s.kind == Kind::Circle ? 2 * s.glowRadius : 0) << "\n";
    }
    const Color rim = s.kind == Kind::Disc ? art::Mix(s.edge, s.glow, 0.35f) : s.edge;
    if (s.rim > 0 && s.kind == Kind::Segment) {
      // A line cannot be outlined: the rim is a wider line under a narrower body.
      svg << "  " << Outline(s, paint(Hex(rim)), s.rim) << "\n";
      svg << "  " << Outline(s, paint(Hex(s.fill)), -s.rim) << "\n";
      continue;
    }
    const std::string body = s.kind == Kind::Disc ? "fill=\"url(#body" + n + ")\"" : paint(Hex(s.fill));
    svg << "  " << Outline(s, body) << "\n";
    if (s.rim > 0)
      svg << "  "
          << Outline(s, "fill=\"none\" stroke=\"" + Hex(rim) + "\" stroke-width=\"" + Number(L(s.rim)) + "\"")
          << "\n";
  }
  svg << "</svg>\n";
  return svg.str();
}

// --- files ---

bool MakeParent(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) {
    std::fprintf(stderr, "ringguard_icons: cannot create %s: %s\n", path.parent_path().string().c_str(),
                 error.message().c_str());
    return false;
  }
  return true;
}

bool WritePng(const std::filesystem::path& path, const engine::Image& image) {
  if (!MakeParent(path)) return false;
  if (stbi_write_png(path.string().c_str(), image.width, image.height, 4, image.rgba.data(),
                     image.width * 4) == 0) {
    std::fprintf(stderr, "ringguard_icons: cannot write %s\n", path.string().c_str());
    return false;
  }
  return true;
}

void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::string*>(context);
  out->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

/// An icon file whose entries are PNGs, as every current browser reads them.
std::string IcoOf(const std::vector<int>& sizes) {
  std::vector<std::string> pngs;
  for (int size : sizes) {
    const engine::Image image = PaintIcon(size);
    std::string png;
    stbi_write_png_to_func(AppendBytes, &png, size, size, 4, image.rgba.data(), size * 4);
    pngs.push_back(std::move(png));
  }
  std::string ico;
  const auto le16 = [&ico](unsigned v) {
    ico += static_cast<char>(v & 0xff);
    ico += static_cast<char>(v >> 8 & 0xff);
  };
  const auto le32 = [&](unsigned v) {
    le16(v & 0xffff);
    le16(v >> 16);
  };
  le16(0);
  le16(1);  // an icon
  le16(static_cast<unsigned>(sizes.size()));
  unsigned offset = 6 + 16 * static_cast<unsigned>(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    ico += static_cast<char>(sizes[i] >= 256 ? 0 : sizes[i]);
    ico += static_cast<char>(sizes[i] >= 256 ? 0 : sizes[i]);
    ico += '\0';  // no palette
    ico += '\0';
    le16(1);   // planes
    le16(32);  // bits per pixel
    le32(static_cast<unsigned>(pngs[i].size()));
    le32(offset);
    offset += static_cast<unsigned>(pngs[i].size());
  }
  for (const std::string& png : pngs) ico += png;
  return ico;
}

bool WriteText(const std::filesystem::path& path, const std::string& text) {
  if (!MakeParent(path)) return false;
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "ringguard_icons: cannot write %s\n", path.string().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--web") {
    const std::filesystem::path dir = argv[2];
    bool ok = WritePng(dir / "icon-192.png", PaintIcon(192));
    ok = WritePng(dir / "icon-512.png", PaintIcon(512)) && ok;
    // The mask keeps a circle of 80 % of the side: the disc fits inside it.
    ok = WritePng(dir / "icon-maskable-512.png", PaintOnPlate(512, 0.8f)) && ok;
    ok = WritePng(dir / "apple-touch-icon.png", PaintOnPlate(180, 0.9f)) && ok;
    ok = WriteText(dir / "favicon.ico", IcoOf({16, 32, 48})) && ok;
    return ok ? 0 : 1;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: ringguard_icons DIR | ringguard_icons --web DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const std::filesystem::path hicolor = dir / "icons" / "hicolor";
  const std::string file = std::string(kIconName) + ".png";
  bool ok = true;
  for (int size : kSizes) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    ok = WritePng(hicolor / folder / "apps" / file, PaintIcon(size)) && ok;
  }
  ok = WriteText(hicolor / "scalable" / "apps" / (std::string(kIconName) + ".svg"), IconSvg()) && ok;
  ok = WritePng(dir / "ringguard" / file, PaintIcon(kWindowIconSize)) && ok;
  return ok ? 0 : 1;
}
