#pragma once
// Small builders of UI objects for the screens' scene parts: every object gets a RectTransform placed
// by a Box in its parent's 1080x1920 reference units.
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

namespace rg::layout {

/// Placement in the parent: anchors, the pivot's offset from the anchor reference, and the size.
struct Box {
  engine::Vector2 anchorMin{0.5f, 0.5f};
  engine::Vector2 anchorMax{0.5f, 0.5f};
  engine::Vector2 position{};
  engine::Vector2 size{100, 100};
};

/// Fills the whole parent.
inline Box Stretch() {
  return {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}};
}
/// Centred on the parent's centre, `position` away from it.
inline Box Centered(engine::Vector2 position, engine::Vector2 size) {
  return {.position = position, .size = size};
}

inline const engine::Color kPanelColor{0.05f, 0.06f, 0.12f, 0.96f};
inline const engine::Color kDimColor{0, 0, 0, 0.6f};
inline const engine::Color kButtonColor{0.16f, 0.55f, 0.95f, 1};
inline const engine::Color kTextColor{1, 1, 1, 1};

/// An object with a RectTransform at `box` under `parent`.
engine::GameObject& Node(const std::string& name, engine::Transform* parent, const Box& box);
/// A root object with a screen-space Canvas (1080x1920 reference, matching width and height halfway).
engine::GameObject& RootCanvas(const std::string& name, int sortingOrder);
engine::ui::Image& AddImage(engine::GameObject& go, const engine::Sprite& sprite, engine::Color color);
engine::ui::Text& AddText(engine::GameObject& go, const std::string& text, int fontSize);
/// A label that pointer events pass through.
engine::ui::Text& Label(const std::string& name, engine::Transform* parent, const Box& box,
                        const std::string& text, int fontSize);
/// A button: a picture that takes the pointer, a caption (may be empty), and one scene-wired action.
engine::ui::Button& MakeButton(const std::string& name, engine::Transform* parent, const Box& box,
                               const engine::Sprite& sprite, const std::string& caption,
                               std::function<void()> onClick);
/// The handle of one of the game's pictures (scenes/art/PictureNames.h), with its pixel size.
engine::Sprite Picture(const char* name);

}  // namespace rg::layout
