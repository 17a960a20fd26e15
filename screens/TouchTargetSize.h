#pragma once
/// Keeps a corner button of the play screen as large on the screen as it is on the same screen held
/// upright. On a wide screen the portrait layout is fitted to the screen's height, so a button of the
/// reference layout shrinks with it (a turned phone's pause button would be about 30 CSS pixels, under
/// a thumb's width). With the safe area's short side S and long side L, the upright scale is
/// min(S / 1080, L / 1920) pixels per unit; the button and its distance from its corner grow by
/// k = upright scale / the canvas's scale, at least 1 (so an upright screen keeps the reference layout
/// exactly), and at most as far as keeps it beside the centre strip of `clearWidth` units (the room of
/// the texts at the top of the screen).
///
/// Put it on a button anchored at a corner or an edge of a panel that fills the canvas; the size and
/// the position it grows from are the ones the button has at its first frame. It checks every frame and
/// lays out only when the screen or the panel changed.
#include <cstdint>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine::ui {
class Canvas;
class RectTransform;
}  // namespace engine::ui

namespace rg {

class TouchTargetSize : public engine::Component {
 public:
  /// Units of the reference layout at the panel's centre that the button keeps clear of.
  float clearWidth = 720;

  void Start() override;
  void Update() override;

 private:
  void Apply();

  engine::Ref<engine::ui::RectTransform> rect;
  engine::Ref<engine::ui::RectTransform> parentRect;
  engine::Ref<engine::ui::Canvas> canvas;
  engine::Vector2 baseSize;
  engine::Vector2 basePosition;
  std::uint64_t screenVersion = 0;
  engine::Vector2 screenSize;
  float parentWidth = -1;
};

}  // namespace rg
