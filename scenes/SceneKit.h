#pragma once
/// The scene kit: the one set of builders every scene of the game is made with (the game scene's world
/// and canvases, the menu side, the services' overlays, the message panel, the intro and the sandbox).
///
/// Each builder takes the object's name and parent, then a small definition struct whose members carry
/// the defaults; a call site fills only what differs, with designated initialisers:
///
///   kit::Label("txtScore", play, kit::Anchored(kit::kTop, {0, -170}, {700, 170}), "0", 120);
///   kit::MakeButton("btnPause", play, kit::Anchored(kit::kTopRight, {-110, -110}, {140, 140}),
///                   ArtSprite(art::kBtnPause), "", onTap, {.color = engine::Color::white()});
///   kit::SpriteObject("gun", &carrier, {.sprite = ArtSprite(art::kGun).Across(0.6f), .sortingOrder = 5});
///
/// UI objects are placed by a Box in their parent's units: the canvases scale a 1080x1920 portrait
/// reference to the screen. World objects are placed in world units by their transform. Pictures are
/// the game's own (ArtSprite, scenes/art/Art.h); engine/Sprite.h says how a sprite's size is read.
#include <functional>
#include <string>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Sprite.h"
#include "engine/Transform.h"

namespace engine::ui {
class Image;
class Text;
class Button;
}  // namespace engine::ui

namespace rg::kit {

/// Placement in the parent: anchors, the pivot and its offset from the anchor reference, and the size.
struct Box {
  engine::Vector2 anchorMin{0.5f, 0.5f};
  engine::Vector2 anchorMax{0.5f, 0.5f};
  engine::Vector2 position{};
  engine::Vector2 size{100, 100};
  engine::Vector2 pivot{0.5f, 0.5f};
};

// Anchor points of a parent.
inline constexpr engine::Vector2 kMiddle{0.5f, 0.5f};
inline constexpr engine::Vector2 kTop{0.5f, 1};
inline constexpr engine::Vector2 kBottom{0.5f, 0};
inline constexpr engine::Vector2 kTopLeft{0, 1};
inline constexpr engine::Vector2 kTopRight{1, 1};
inline constexpr engine::Vector2 kBottomLeft{0, 0};

/// Fills the whole parent.
inline Box Stretch() {
  return {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}};
}
/// Centred on the parent's centre, `position` away from it.
inline Box Centered(engine::Vector2 position, engine::Vector2 size) {
  return {.position = position, .size = size};
}
/// Anchored at one point of the parent, `position` away from it.
inline Box Anchored(engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size) {
  return {.anchorMin = anchor, .anchorMax = anchor, .position = position, .size = size};
}

inline const engine::Color kPanelColor{0.05f, 0.06f, 0.12f, 0.96f};
inline const engine::Color kDimColor{0, 0, 0, 0.6f};
inline const engine::Color kButtonColor{0.16f, 0.55f, 0.95f, 1};
inline const engine::Color kTextColor{1, 1, 1, 1};
inline constexpr int kCaptionSize = 56;

/// An object with a RectTransform at `box` under `parent`.
engine::GameObject& Node(const std::string& name, engine::Transform* parent, const Box& box);

struct CanvasDef {
  int sortingOrder = 0;
  engine::Transform* parent = nullptr;  ///< a canvas that lives on another object (the message panel's)
};
/// A screen-space Canvas scaling the 1080x1920 reference to fit whole inside the safe area, as the game
/// camera keeps the field's 10.8x19.2 units in view (engine/ui/Canvas.h, ScaleMode::FitSafeArea).
engine::GameObject& RootCanvas(const std::string& name, const CanvasDef& def = {});

engine::ui::Image& AddImage(engine::GameObject& go, const engine::Sprite& sprite, engine::Color color);
engine::ui::Text& AddText(engine::GameObject& go, const std::string& text, int fontSize);
/// A centred label that pointer events pass through.
engine::ui::Text& Label(const std::string& name, engine::Transform* parent, const Box& box,
                        const std::string& text, int fontSize);

struct ButtonLook {
  engine::Color color = kButtonColor;  ///< the picture's tint; white for the finished neon pictures
  /// The picture carries an icon this wide at its left end: the caption takes the rest.
  float iconWidth = 0;
  /// With an icon: how far the caption keeps from the right end (the icon's own inset, for balance).
  float endMargin = 0;
};
/// A button: a picture that takes the pointer, a caption "<name>Caption" (none when empty), and one
/// scene-wired action.
engine::ui::Button& MakeButton(const std::string& name, engine::Transform* parent, const Box& box,
                               const engine::Sprite& sprite, const std::string& caption,
                               std::function<void()> onClick, const ButtonLook& look = {});

/// A picture in the world.
struct SpriteDef {
  engine::Sprite sprite;  ///< sized in the world by its pixelsPerUnit (Sprite::Across)
  int sortingOrder = 0;
  engine::Color color = engine::Color::white();
  bool additive = false;
};
/// An object under `parent` (none: a root object) with a SpriteRenderer drawing `def`.
engine::GameObject& SpriteObject(const std::string& name, engine::Transform* parent, const SpriteDef& def);

}  // namespace rg::kit
