#pragma once
/// The names of every picture the game draws, made in code by rg::RegisterArt() (scenes/art/Art.h).
/// Scene builders name sprites only through these constants; rg::ArtSprite(name) gives the sprite handle
/// with the picture's pixel size.
///
/// How the pictures are meant to be used:
/// - World pictures (field, enemies, guns, bullets, pickups, effects, play-screen buttons) carry their own
///   neon colours; draw them with a white colour (a tint multiplies them). Round bodies fill kBodyFraction
///   of the picture's half width (the rest is glow), so a builder can pick pixelsPerUnit to match a
///   collider: ppu = (picture width / 2) * fraction / radius. The end ring's line is at kEndRingFraction.
/// - UI pictures (buttons, panels, icons, the fill bar) are white with grey shading and alpha, so an Image's
///   colour tints them. Icons are white glyphs on transparency, meant to sit on a button.
/// - The gun's muzzle points to the top of its picture; guns below the centre with rotation 0 aim up.
#include <string_view>

namespace rg::art {

// --- the field (world) ---
inline constexpr const char* kBackground =
    "background";                                   ///< 288x512 portrait, light centre to darker rim (tinted)
inline constexpr const char* kEndRing = "endRing";  ///< 512x512 neon ring, its line at kEndRingFraction
inline constexpr const char* kCenter = "center";    ///< 128x128 glowing core, body at kBodyFraction
inline constexpr const char* kGun = "gun";          ///< 96x144 gun turret, muzzle up
inline constexpr const char* kGunExtra = "gunExtra";   ///< 96x144 the extra guns (orange trim)
inline constexpr const char* kBullet = "bullet";       ///< 32x32 bright glowing dot, body at kBodyFraction
inline constexpr const char* kEnemyTheme0 = "enemy0";  ///< 128x128 spiky star (magenta)
inline constexpr const char* kEnemyTheme1 = "enemy1";  ///< 128x128 hexagonal bug (green)
inline constexpr const char* kPowerupSlow = "powerupSlow";              ///< 128x128 blue snail token
inline constexpr const char* kPowerupSlowBullet = "powerupSlowBullet";  ///< 128x128 purple hourglass token
inline constexpr const char* kPowerupTriple = "powerupTriple";          ///< 128x128 orange triple-arrow token
/// 288x512 full-screen overlays, drawn for a picture spanning the field's visible width (2 x kViewHalfWidth):
inline constexpr const char* kSlowEffect = "slowEffect";      ///< blue frost creeping in from the edges
inline constexpr const char* kTripleEffect = "tripleEffect";  ///< an orange fire ring on the guns' circle
inline constexpr const char* kParticle = "particle";          ///< 32x32 white soft dot (tinted by particles)
inline constexpr const char* kSpark = "spark";                ///< 64x64 white four-point sparkle
inline constexpr const char* kBird = "bird";                  ///< 128x64 ambient bird, facing right
inline constexpr const char* kBalloon = "balloon";            ///< 64x128 ambient balloon
inline constexpr const char* kCloud = "cloud";                ///< 256x128 ambient cloud

// --- UI ---
inline constexpr const char* kWhite = "white";              ///< 8x8 plain white (dims, flat fills)
inline constexpr const char* kButton = "button";            ///< 384x128 rounded button
inline constexpr const char* kButtonRound = "buttonRound";  ///< 128x128 round icon button
inline constexpr const char* kPanel = "panel";              ///< 320x480 rounded panel background
inline constexpr const char* kPanelWide = "panelWide";      ///< 512x256 rounded panel for popups
inline constexpr const char* kFillBar = "fillBar";          ///< 512x64 rounded bar (Filled images)
inline constexpr const char* kIconPause = "iconPause";
inline constexpr const char* kIconPlay = "iconPlay";
inline constexpr const char* kIconSoundOn = "iconSoundOn";
inline constexpr const char* kIconSoundOff = "iconSoundOff";
inline constexpr const char* kIconMusicOn = "iconMusicOn";
inline constexpr const char* kIconMusicOff = "iconMusicOff";
inline constexpr const char* kIconHome = "iconHome";
inline constexpr const char* kIconRestart = "iconRestart";
inline constexpr const char* kIconAdvert = "iconAdvert";  ///< a film frame: "watch a video"
inline constexpr const char* kIconNext = "iconNext";
inline constexpr const char* kIconPrev = "iconPrev";
inline constexpr const char* kIconSettings = "iconSettings";  ///< a gear
inline constexpr const char* kIconClose = "iconClose";
inline constexpr const char* kIconAchievements = "iconAchievements";  ///< a trophy
inline constexpr const char* kIconLeaderboard = "iconLeaderboard";    ///< podium bars
inline constexpr const char* kIconAbout = "iconAbout";                ///< an "i" in a circle
inline constexpr const char* kIconOtherGame = "iconOtherGame";        ///< a game pad
inline constexpr const char* kIconStar = "iconStar";                  ///< rate prompt
inline constexpr const char* kIconImage = "iconImage";                ///< placeholder for a failed download
inline constexpr const char* kControlKnob = "controlTwo";             ///< 256x256 the rotary control's dial
// Finished (not tinted) neon buttons of the play and game-over screens; wide ones leave their middle free
// for the caption.
inline constexpr const char* kBtnPause = "btnPause";          ///< 128x128 round, pause glyph
inline constexpr const char* kBtnMenu = "btnMenu";            ///< 128x128 round, home glyph
inline constexpr const char* kBtnShowVideo = "btnShowVideo";  ///< 512x120 pill, film glyph at the left
inline constexpr const char* kBtnRestart = "btnRestart";      ///< 320x128 pill, restart glyph at the left
inline constexpr const char* kBtnHome = "btnHome";            ///< 320x128 pill, home glyph at the left
inline constexpr const char* kSlide0 = "slide0";              ///< 512x512 instructions: drag to turn the guns
inline constexpr const char* kSlide1 = "slide1";  ///< 512x512 instructions: shoot enemies before the ring
inline constexpr const char* kSlide2 = "slide2";  ///< 512x512 instructions: shoot pickups for powers

/// Icons are 128x128.
inline constexpr int kIconSize = 128;

/// The fraction of a round world picture's half width that its solid body fills (the rest is glow).
inline constexpr float kBodyFraction = 0.62f;
/// The radius of the end ring's bright line as a fraction of the picture's half width: a picture
/// 2 x radius / kEndRingFraction across puts the line exactly on a ring of that radius.
inline constexpr float kEndRingFraction = 0.96f;
/// The gun's muzzle tip above the picture's centre, as a fraction of its half height.
inline constexpr float kGunMuzzleFraction = 0.9f;

struct PictureInfo {
  std::string_view name;
  int width;
  int height;
};

/// Every picture with its size in pixels; Art.cpp registers exactly these.
inline constexpr PictureInfo kPictures[] = {
    {kBackground, 288, 512},
    {kEndRing, 512, 512},
    {kCenter, 128, 128},
    {kGun, 96, 144},
    {kGunExtra, 96, 144},
    {kBullet, 32, 32},
    {kEnemyTheme0, 128, 128},
    {kEnemyTheme1, 128, 128},
    {kPowerupSlow, 128, 128},
    {kPowerupSlowBullet, 128, 128},
    {kPowerupTriple, 128, 128},
    {kSlowEffect, 288, 512},
    {kTripleEffect, 288, 512},
    {kParticle, 32, 32},
    {kSpark, 64, 64},
    {kBird, 128, 64},
    {kBalloon, 64, 128},
    {kCloud, 256, 128},
    {kWhite, 8, 8},
    {kButton, 384, 128},
    {kButtonRound, 128, 128},
    {kPanel, 320, 480},
    {kPanelWide, 512, 256},
    {kFillBar, 512, 64},
    {kIconPause, 128, 128},
    {kIconPlay, 128, 128},
    {kIconSoundOn, 128, 128},
    {kIconSoundOff, 128, 128},
    {kIconMusicOn, 128, 128},
    {kIconMusicOff, 128, 128},
    {kIconHome, 128, 128},
    {kIconRestart, 128, 128},
    {kIconAdvert, 128, 128},
    {kIconNext, 128, 128},
    {kIconPrev, 128, 128},
    {kIconSettings, 128, 128},
    {kIconClose, 128, 128},
    {kIconAchievements, 128, 128},
    {kIconLeaderboard, 128, 128},
    {kIconAbout, 128, 128},
    {kIconOtherGame, 128, 128},
    {kIconStar, 128, 128},
    {kIconImage, 128, 128},
    {kControlKnob, 256, 256},
    {kBtnPause, 128, 128},
    {kBtnMenu, 128, 128},
    {kBtnShowVideo, 512, 120},
    {kBtnRestart, 320, 128},
    {kBtnHome, 320, 128},
    {kSlide0, 512, 512},
    {kSlide1, 512, 512},
    {kSlide2, 512, 512},
};

/// The declared size of a picture; nullptr when the name is not one of the game's pictures.
constexpr const PictureInfo* FindPictureInfo(std::string_view name) {
  for (const PictureInfo& info : kPictures) {
    if (info.name == name) return &info;
  }
  return nullptr;
}

}  // namespace rg::art
