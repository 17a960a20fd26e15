#pragma once
/// What the picture loader shows besides the picture: the fallback picture of a failed download and
/// the loading indicator copied under an image while it downloads. The toolbox lies below the screens,
/// so the screens' UI manager hands them down by implementing this interface; the loader finds the
/// run's one (UtilityPictures.cpp), and shows nothing extra while there is none.
#include "engine/Object.h"
#include "engine/Sprite.h"

namespace rg {

class PictureLoaderStyle {
 public:
  virtual ~PictureLoaderStyle() = default;
  /// Given to an image whose download failed.
  virtual const engine::Sprite& FallbackPicture() const = 0;
  /// Copied under an image while it downloads.
  virtual const engine::Prefab& LoaderTemplate() const = 0;
};

}  // namespace rg
