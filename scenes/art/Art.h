#pragma once
/// The game's pictures, all drawn by our own code (no picture files). RegisterArt() registers a maker for
/// every name of scenes/art/PictureNames.h with engine::PictureLibrary; a picture is drawn the first time
/// the renderer asks for it. ArtSprite() makes the sprite handle that scene builders give to renderers and
/// images. Main thread only, like the picture library.
#include <string>
#include <string_view>
#include <vector>

#include "engine/Sprite.h"
#include "engine/render/Pictures.h"
#include "scenes/art/PictureNames.h"

namespace rg {

/// Registers every picture of the game, once per process: later calls do nothing, so pictures already
/// made stay cached and pointers from PictureLibrary::Find stay valid.
void RegisterArt();

/// Hands the pictures of the menu, play and game over to a worker (platform/Worker.h) to be made
/// behind the intro, in the order the screens first draw them, so that no frame of them makes one; not at
/// a first launch, whose instructions over the menu leave no room to hold them. For runs that draw: a
/// headless run makes no picture. Where no worker can start, each picture is made at its first draw as
/// before.
void MakeArtAhead();
/// The pictures MakeArtAhead hands over, in order: what the menu, play and game over draw.
std::vector<std::string> ArtAheadNames();

/// Draws a fresh copy of one of the game's pictures (not cached); an empty Image for an unknown name.
engine::Image MakeArt(std::string_view name);

/// The sprite of one of the game's pictures (PictureNames.h, or the sandbox's, SandboxArt.h), with its
/// size in pixels: the one way the scenes make a sprite of a named picture. Asserts in debug builds that
/// the name is known; an unknown name gives a sprite of size 0 (drawn as nothing).
engine::Sprite ArtSprite(std::string_view name, float pixelsPerUnit = 100);

}  // namespace rg
