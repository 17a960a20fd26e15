// A picture turned by a quarter, a half and three quarters is drawn turned, on the offscreen backend's
// software renderer: its corners land where the turn takes them, both for a UI image (the rotary
// control's knob, turned by a stick pushed straight to a side) and for a sprite in the world.
#include <cstdint>

#include "support/OffscreenFixture.h"

namespace sdltest {
namespace {

// 8x8 pixels in four quadrants, top row first: red at the upper left, green at the upper right, blue
// at the lower left, white at the lower right.
engine::Image Quadrants() {
  engine::Image img{8, 8, {}};
  for (int row = 0; row < 8; ++row)
    for (int x = 0; x < 8; ++x) {
      const bool top = row < 4, left = x < 4;
      const Rgb c =
          top ? (left ? Rgb{255, 0, 0} : Rgb{0, 255, 0}) : (left ? Rgb{0, 0, 255} : Rgb{255, 255, 255});
      img.rgba.insert(img.rgba.end(), {static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                                       static_cast<std::uint8_t>(c.b), 255});
    }
  return img;
}

// The colours seen at the upper left, upper right, lower left and lower right of the drawn square
// after a turn of `degrees` counter-clockwise (the engine's positive z turn, y up).
struct Corners {
  int degrees;
  Rgb upperLeft, upperRight, lowerLeft, lowerRight;
};
constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};
const Corners kTurns[] = {
    {0, kRed, kGreen, kBlue, kWhite},   {90, kGreen, kWhite, kRed, kBlue},
    {180, kWhite, kBlue, kGreen, kRed}, {270, kBlue, kRed, kWhite, kGreen},
    {-90, kBlue, kRed, kWhite, kGreen},
};

class QuarterTurnTest : public OffscreenTest {
 protected:
  void SetUp() override {
    OffscreenTest::SetUp();
    engine::PictureLibrary::RegisterImage("test/quadrants", Quadrants());
  }

  // The four quadrants of a 60x60 square centred at `centre`, 15 pixels in from its edges.
  void ExpectCorners(const Corners& turn, Vector2 centre) {
    SCOPED_TRACE(turn.degrees);
    const int cx = static_cast<int>(centre.x), cy = static_cast<int>(centre.y);
    EXPECT_RGB(At(cx - 15, cy + 15), turn.upperLeft.r, turn.upperLeft.g, turn.upperLeft.b);
    EXPECT_RGB(At(cx + 15, cy + 15), turn.upperRight.r, turn.upperRight.g, turn.upperRight.b);
    EXPECT_RGB(At(cx - 15, cy - 15), turn.lowerLeft.r, turn.lowerLeft.g, turn.lowerLeft.b);
    EXPECT_RGB(At(cx + 15, cy - 15), turn.lowerRight.r, turn.lowerRight.g, turn.lowerRight.b);
  }
};

TEST_F(QuarterTurnTest, AUiImageTurnedByQuartersIsDrawnTurned) {
  MakeCamera({0, 0, 0, 1});
  ui::Canvas& canvas = MakeCanvas();
  GameObject& knob = MakeUi("knob", canvas, {100, 150}, {60, 60});
  knob.AddComponent<ui::Image>().sprite(engine::Sprite{.name = "test/quadrants", .width = 8, .height = 8});
  for (const Corners& turn : kTurns) {
    knob.transform().localEulerAngles({0, 0, static_cast<float>(turn.degrees)});
    Draw();
    ExpectCorners(turn, {100, 150});
  }
}

TEST_F(QuarterTurnTest, ASpriteTurnedByQuartersIsDrawnTurned) {
  MakeCamera({0, 0, 0, 1});  // 30 pixels a unit: a 2-unit sprite is 60 pixels across
  auto& sprite = MakeSprite("gun", "test/quadrants", {0, 0, 0});
  sprite.sprite = engine::Sprite{.name = "test/quadrants", .width = 8, .height = 8, .pixelsPerUnit = 4};
  for (const Corners& turn : kTurns) {
    sprite.transform().localEulerAngles({0, 0, static_cast<float>(turn.degrees)});
    Draw();
    ExpectCorners(turn, {100, 150});
  }
}

}  // namespace
}  // namespace sdltest
