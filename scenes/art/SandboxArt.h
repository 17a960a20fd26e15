#pragma once
/// The sandbox scene's own pictures, drawn in code like the rest of the game's art (scenes/art/Art.h):
/// a grid tile for the ground, and the virtual joystick's base and knob. RegisterSandboxArt() registers
/// them with engine::PictureLibrary once per process; ArtSprite() (Art.h) gives their sprite handles too.
#include <string_view>

#include "engine/render/Pictures.h"
#include "scenes/art/PictureNames.h"

namespace rg::art {

inline constexpr const char* kGridTile = "gridTile";          ///< 128x128 white grid cell lines (tinted)
inline constexpr const char* kJoystickBase = "joystickBase";  ///< 256x256 the stick's ring and pad
inline constexpr const char* kJoystickKnob = "joystickKnob";  ///< 128x128 the stick's knob

}  // namespace rg::art

namespace rg {

/// Registers the sandbox's pictures, once per process (later calls do nothing).
void RegisterSandboxArt();

/// The declared size of one of the sandbox's pictures; nullptr for another name.
const art::PictureInfo* FindSandboxPictureInfo(std::string_view name);

/// Draws a fresh copy of one of the sandbox's pictures; an empty Image for another name.
engine::Image MakeSandboxArt(std::string_view name);

}  // namespace rg
