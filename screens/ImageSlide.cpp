/*
 * Steps through the sprites with two buttons that share one index and wrap at both ends.
 */
#include "screens/ImageSlide.h"

#include "engine/ui/Image.h"

namespace rg {

void ImageSlide::OnNextButtonTap() {
  const int n = static_cast<int>(spriteAll.size());
  i = i + 1 < n ? i + 1 : 0;
  imgDemo->sprite(spriteAll.at(static_cast<std::size_t>(i)));
}

void ImageSlide::OnPrevButtonTap() {
  const int n = static_cast<int>(spriteAll.size());
  // With three sprites, 0 goes to 2.
  i = i < 1 ? n - 1 : i - 1;
  imgDemo->sprite(spriteAll.at(static_cast<std::size_t>(i)));
}

}  // namespace rg
