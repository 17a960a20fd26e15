#pragma once
/// A slide show of pictures with next and previous buttons, wrapping in both directions. Until the
/// first tap the image shows the picture the scene gives it. The list must not be empty.
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Sprite.h"

namespace engine::ui {
class Image;
}

namespace rg {

class ImageSlide : public engine::Component {
 public:
  std::vector<engine::Sprite> spriteAll;   ///< the slides
  engine::Ref<engine::ui::Image> imgDemo;  ///< where the current slide is shown

  void OnNextButtonTap();
  void OnPrevButtonTap();

 private:
  int i = 0;  ///< index of the current slide
};

}  // namespace rg
