#pragma once
/// The canvas: the root of a UI layer, a screen-space overlay drawn over the world.
///
/// A Canvas with no Canvas above it is a root canvas. Its rectangle covers the whole screen, centred,
/// and is scaled so that a layout made for the reference resolution (1080x1920 portrait) fits the
/// screen: with w = log2(screen width / reference width) and h = log2(screen height / reference
/// height), scaleFactor = 2^(w + (h - w) * matchWidthOrHeight). matchWidthOrHeight 0 follows the
/// width, 1 the height, values between blend the two on a logarithmic scale. The canvas is then
/// screen size / scaleFactor units wide and high, and one unit is scaleFactor pixels.
/// ScaleMode::FitSafeArea instead takes the largest scale at which the whole reference fits inside the
/// platform's safe area, scaleFactor = min(safe width / reference width, safe height / reference
/// height): the canvas is never smaller than the reference there, and the room left over lies along the
/// longer side (beside a portrait layout on a landscape screen, above and below it on a tall one). On a
/// screen of the reference's shape both modes give the same scale.
/// A Canvas further down a hierarchy only groups: it lays out like any rectangle.
///
/// Root canvases are drawn in order of sortingOrder (then creation order); a later one is on top and
/// takes pointer events first. Inside a canvas, later objects in the hierarchy are drawn on top.
#include <cstdint>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine::ui {

class RectTransform;

class Canvas : public Component {
 public:
  enum class ScaleMode { MatchWidthOrHeight, FitSafeArea };

  int sortingOrder() const { return sortingOrder_; }
  void sortingOrder(int value);
  Vector2 referenceResolution() const { return referenceResolution_; }
  /// Components below 1 are refused (kept as they were).
  void referenceResolution(Vector2 value);
  float matchWidthOrHeight() const { return match_; }
  /// Clamped to 0..1.
  void matchWidthOrHeight(float value);
  ScaleMode scaleMode() const { return mode_; }
  void scaleMode(ScaleMode value);

  /// Screen pixels per canvas unit, for the current screen.
  float scaleFactor() const;
  /// The canvas size in its own units: the screen size / scaleFactor.
  Vector2 size() const;
  /// The area it covers in screen pixels: the whole screen.
  Rect pixelRect() const;
  bool isRootCanvas() const;
  /// The root canvas this canvas belongs to (itself when it is one).
  Canvas* rootCanvas();
  RectTransform& rectTransform();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Relayout();
  Vector2 ScreenSize() const;

  int sortingOrder_ = 0;
  Vector2 referenceResolution_{1080, 1920};
  float match_ = 0;
  ScaleMode mode_ = ScaleMode::MatchWidthOrHeight;
  RectTransform* rect_ = nullptr;
  mutable Vector2 cachedScreen_;             // the screen size cachedScale_ was computed for
  mutable std::uint64_t cachedVersion_ = 0;  // and the screen's version (its safe area)
  mutable float cachedScale_ = 1;
};

}  // namespace engine::ui
