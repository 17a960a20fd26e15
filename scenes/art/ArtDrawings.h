#pragma once
// The drawings behind the game's pictures, shared by the picture makers, the instruction slides and the
// intro. Every Draw… function paints in local units where 1 is the half size of the drawing's own
// picture, so a caller places it anywhere with Raster::Push(Frame{...}).
#include "engine/render/Pictures.h"
#include "scenes/art/Raster.h"

namespace rg::art {

namespace palette {
inline constexpr Color kCyan{0.25f, 0.92f, 1.0f, 1};
inline constexpr Color kMagenta{1.0f, 0.25f, 0.78f, 1};
inline constexpr Color kLime{0.45f, 1.0f, 0.35f, 1};
inline constexpr Color kBlue{0.3f, 0.62f, 1.0f, 1};
inline constexpr Color kPurple{0.72f, 0.4f, 1.0f, 1};
inline constexpr Color kOrange{1.0f, 0.58f, 0.12f, 1};
inline constexpr Color kYellow{1.0f, 0.9f, 0.35f, 1};
inline constexpr Color kRed{1.0f, 0.28f, 0.3f, 1};
inline constexpr Color kWhite{1, 1, 1, 1};
inline constexpr Color kBlack{0, 0, 0, 1};
inline constexpr Color kNight{0.03f, 0.04f, 0.1f, 1};
inline constexpr Color kSteel{0.13f, 0.16f, 0.24f, 1};
}  // namespace palette

// --- world drawings ---
void DrawEndRing(Raster& r, Color color);
void DrawCenter(Raster& r);
void DrawGun(Raster& r, Color trim);
void DrawBullet(Raster& r);
void DrawEnemySpiky(Raster& r);
void DrawEnemyBug(Raster& r);
void DrawPickupSlow(Raster& r);
void DrawPickupSlowBullet(Raster& r);
void DrawPickupTriple(Raster& r);
void DrawSpark(Raster& r, Color color);

// --- icon glyphs (white shapes within radius 0.5 of an icon's centre) ---
Field GlyphPause();
Field GlyphHome();
Field GlyphRestart();
Field GlyphFilm();

// --- picture makers (sizes as in PictureNames.h) ---
engine::Image MakeBackground();
engine::Image MakeEndRing();
engine::Image MakeCenter();
engine::Image MakeGun();
engine::Image MakeGunExtra();
engine::Image MakeBullet();
engine::Image MakeEnemy0();
engine::Image MakeEnemy1();
engine::Image MakePickupSlow();
engine::Image MakePickupSlowBullet();
engine::Image MakePickupTriple();
engine::Image MakeSlowEffect();
engine::Image MakeTripleEffect();
engine::Image MakeParticle();
engine::Image MakeSpark();
engine::Image MakeBird();
engine::Image MakeBalloon();
engine::Image MakeCloud();

engine::Image MakeWhite();
engine::Image MakeButton();
engine::Image MakeButtonRound();
engine::Image MakePanel();
engine::Image MakePanelWide();
engine::Image MakeFillBar();
engine::Image MakeIconPause();
engine::Image MakeIconPlay();
engine::Image MakeIconSoundOn();
engine::Image MakeIconSoundOff();
engine::Image MakeIconMusicOn();
engine::Image MakeIconMusicOff();
engine::Image MakeIconHome();
engine::Image MakeIconRestart();
engine::Image MakeIconAdvert();
engine::Image MakeIconNext();
engine::Image MakeIconPrev();
engine::Image MakeIconSettings();
engine::Image MakeIconClose();
engine::Image MakeIconAchievements();
engine::Image MakeIconLeaderboard();
engine::Image MakeIconAbout();
engine::Image MakeIconOtherGame();
engine::Image MakeIconStar();
engine::Image MakeIconImage();

engine::Image MakeBtnPause();
engine::Image MakeBtnMenu();
engine::Image MakeBtnShowVideo();
engine::Image MakeBtnRestart();
engine::Image MakeBtnHome();
engine::Image MakeControlKnob();

engine::Image MakeSlide0();
engine::Image MakeSlide1();
engine::Image MakeSlide2();

}  // namespace rg::art
