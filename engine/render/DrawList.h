#pragma once
/// The drawing of one frame as data: what a renderer would put on the screen, in order. The headless
/// RenderRecorder keeps it for tests; a real renderer walks the same list and paints it.
///
/// Order: the main camera's background, then the world's sprites and particles sorted by
/// sortingOrder (stable: creation order among equals), then the UI's graphics over the world, canvas
/// by canvas in the event system's drawing order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "engine/Sprite.h"

namespace engine {

class Runtime;

/// Focus: the keyboard and controller focus frame (object "focusRing", text the focused object's
/// name, size the frame's outer size), drawn last.
enum class DrawKind { Sprite, Particle, Graphic, Focus };

struct DrawItem {
  DrawKind kind = DrawKind::Sprite;
  std::string object;    ///< the drawing object's name
  Sprite sprite;         ///< the picture; empty for particles and plain UI rectangles
  std::string text;      ///< UI text labels: the text
  float fillAmount = 1;  ///< filled UI images: the fraction drawn
  Vector3 position;      ///< world units (sprites, particles) or screen pixels (UI graphics)
  Vector3 scale{1, 1, 1};
  float rotation = 0;  ///< degrees about z
  Vector2 size;        ///< the drawn size: world units, or pixels for UI graphics
  Color color;
  int sortingOrder = 0;
  bool flipX = false;
  bool flipY = false;
  bool additive = false;
};

/// The view of the camera that draws the world.
struct CameraView {
  std::string object;
  Vector3 position;
  float rotation = 0;  ///< degrees about z
  bool orthographic = true;
  float orthographicSize = 5;
  float fieldOfView = 60;
  Color backgroundColor;
  Rect pixelRect;
};

struct DrawFrame {
  std::int64_t frame = 0;            ///< the runtime's frame count
  double time = 0;                   ///< game seconds
  std::optional<CameraView> camera;  ///< none: nothing of the world is drawn
  std::vector<DrawItem> items;

  /// The first item drawn for that object, or nullptr.
  const DrawItem* Find(std::string_view object) const;
  /// How many items that object drew (a particle system draws one per particle).
  int Count(std::string_view object) const;
};

class SpriteRenderer;
class ParticleSystem;
struct Particle;

/// One thing the world draws, by reference: a sprite, or one particle of a system. Valid during the
/// draw phase it was gathered in (the components it points to may be gone after the frame).
struct WorldDraw {
  const SpriteRenderer* sprite = nullptr;  ///< a sprite, or nullptr for a particle
  const ParticleSystem* system = nullptr;  ///< the particle's system
  const Particle* particle = nullptr;
  int sortingOrder = 0;
  std::uint32_t sequence = 0;  ///< gathering order, which breaks ties of sortingOrder
};

/// Where a sprite draws: its world position, lossy scale, rotation about z and drawn size.
struct SpritePlacement {
  Vector3 position;
  Vector3 scale{1, 1, 1};
  float rotation = 0;
  Vector2 size;
};
SpritePlacement PlaceSprite(const SpriteRenderer& sprite);

/// What CollectWorld lists, without copying anything: sprites with a picture and live particles of
/// active, enabled components, in drawing order, into `out` (cleared first; its capacity is reused, so a
/// renderer that keeps the vector gathers without allocating). False, with nothing gathered, when there
/// is no main camera.
bool GatherWorld(const Runtime& runtime, std::vector<WorldDraw>& out);

/// The world as the main camera shows it now (GatherWorld, as owned items). Without a main camera: no
/// camera and no items.
DrawFrame CollectWorld(const Runtime& runtime);
/// Appends the UI's active, enabled graphics in drawing order: position is the centre of the
/// rectangle and size its size, both in screen pixels; sortingOrder is the root canvas's. Then the
/// focus frame, when a button has the focus.
void CollectUi(Runtime& runtime, std::vector<DrawItem>& items);

}  // namespace engine
