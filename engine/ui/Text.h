#pragma once
/// A text label. The renderer draws `text` with the UI font at `fontSize` (canvas units), placed in
/// the rectangle by `alignment`.
#include <string>
#include <utility>

#include "engine/ui/Graphic.h"

namespace engine::ui {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

class Text : public Graphic {
 public:
  const std::string& text() const { return text_; }
  /// A new text marks the label for the next layout pass.
  void text(std::string value);
  int fontSize() const { return fontSize_; }
  /// Sizes below 1 become 1.
  void fontSize(int value) { fontSize_ = value < 1 ? 1 : value; }
  TextAnchor alignment() const { return alignment_; }
  void alignment(TextAnchor value) { alignment_ = value; }

 private:
  std::string text_;
  int fontSize_ = 14;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
};

}  // namespace engine::ui
