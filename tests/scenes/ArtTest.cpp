/*
 * Checks the generated pictures by looking them up in PictureLibrary and reading their raw bytes,
 * four per pixel with alpha last and the top row first. The fixture registers the art once for its
 * tests, which then share the cached images. They cover size, uniqueness, repeatability and
 * neutral colour, and they measure where the gun's muzzle and the end ring really lie against the
 * constants declared for them. The intro tests stand outside the fixture and call MakeIntroFrame
 * directly.
 */
#include "scenes/art/Art.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "engine/render/Pictures.h"
#include "scenes/art/Intro.h"
#include "scenes/art/PictureNames.h"

namespace rg {
namespace {

int OpaquePixels(const engine::Image& image) {
  int count = 0;
  // Starts at the first alpha byte and steps a whole pixel. Alpha from 250 up counts as opaque,
  // which allows for slight rounding.
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) count += image.rgba[i] >= 250 ? 1 : 0;
  return count;
}

/// Mean absolute difference of two same-sized pictures per channel value, 0..255.
double Difference(const engine::Image& a, const engine::Image& b) {
  // Alpha counts as a channel. Both pictures must be non-empty and equal in size, because b is
  // indexed by a's length and the sum is divided by it. A gap of 8 in one of the four channels
  // throughout gives 2.0.
  double sum = 0;
  for (std::size_t i = 0; i < a.rgba.size(); ++i) sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
  return sum / static_cast<double>(a.rgba.size());
}

class ArtTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterArt(); }
};

TEST_F(ArtTest, EveryListedPictureIsMadeAtItsSizeWithOpaquePixels) {
  for (const art::PictureInfo& info : art::kPictures) {
    SCOPED_TRACE(std::string(info.name));
    // Has is asked first so that an unregistered name fails separately from a picture that could
    // not be made.
    ASSERT_TRUE(engine::PictureLibrary::Has(info.name));
    const engine::Image* image = engine::PictureLibrary::Find(info.name);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, info.width);
    EXPECT_EQ(image->height, info.height);
    ASSERT_EQ(image->rgba.size(), static_cast<std::size_t>(info.width * info.height * 4));
    EXPECT_GT(OpaquePixels(*image), 0);
    EXPECT_GE(std::min(info.width, info.height), 8);
    EXPECT_LE(std::max(info.width, info.height), 512);
  }
}

TEST_F(ArtTest, NamesAreUnique) {
  std::set<std::string_view> names;
  for (const art::PictureInfo& info : art::kPictures)
    EXPECT_TRUE(names.insert(info.name).second) << info.name;
}

TEST_F(ArtTest, PicturesOfTheSameSizeDifferFromEachOther) {
  // Two makers drawing the same thing (a copied entry in the table) would show here; pairs that must
  // differ at a glance (enemy0/enemy1, on/off icons, next/prev) are among them.
  std::map<std::pair<int, int>, std::vector<std::string_view>> bySize;
  // Grouped by size because Difference compares byte by byte and needs equal lengths.
  for (const art::PictureInfo& info : art::kPictures) bySize[{info.width, info.height}].push_back(info.name);
  for (const auto& [size, names] : bySize) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      // Starting after i visits each pair once and never compares a picture with itself: three
      // names give 0-1, 0-2 and 1-2.
      for (std::size_t j = i + 1; j < names.size(); ++j) {
        const double d =
            Difference(*engine::PictureLibrary::Find(names[i]), *engine::PictureLibrary::Find(names[j]));
        EXPECT_GT(d, 2.0) << names[i] << " vs " << names[j];
      }
    }
  }
}

TEST_F(ArtTest, PicturesAreTheSameEveryTimeTheyAreMade) {
  for (const char* name : {art::kEnemyTheme0, art::kSlowEffect, art::kSlide1, art::kBackground}) {
    // MakeArt draws the picture afresh, so equal bytes show that drawing depends on the name alone
    // and not on earlier calls.
    const engine::Image* cached = engine::PictureLibrary::Find(name);
    EXPECT_EQ(MakeArt(name).rgba, cached->rgba) << name;
  }
  EXPECT_TRUE(MakeArt("no such picture").rgba.empty());
}

TEST_F(ArtTest, RegisteringAgainKeepsTheCachedPictures) {
  // Addresses are compared, not pixels: a pointer obtained from Find must still lead to the cached
  // picture after a second registration.
  const engine::Image* before = engine::PictureLibrary::Find(art::kBullet);
  RegisterArt();
  EXPECT_EQ(engine::PictureLibrary::Find(art::kBullet), before);
}

TEST_F(ArtTest, UiPicturesAreNeutralSoThatImageColoursTintThem) {
  // Buttons, panels, the bar and the icons are grey: red, green and blue agree on every visible pixel.
  for (const char* name :
       {art::kButton, art::kPanel, art::kFillBar, art::kIconSettings, art::kIconMusicOff}) {
    const engine::Image& image = *engine::PictureLibrary::Find(name);
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
      // Nearly invisible pixels are skipped, since their colour does not show.
      if (image.rgba[i + 3] < 8) continue;
      ASSERT_NEAR(image.rgba[i], image.rgba[i + 1], 1) << name;
      ASSERT_NEAR(image.rgba[i + 1], image.rgba[i + 2], 14) << name;  // the plates' grey is a cool grey
    }
  }
}

TEST_F(ArtTest, TheGunsMuzzleIsAtTheTopOfItsPicture) {
  const engine::Image& gun = *engine::PictureLibrary::Find(art::kGun);
  auto rowAlpha = [&](int y) {
    int sum = 0;
    for (int x = 0; x < gun.width; ++x)
      sum += gun.rgba[static_cast<std::size_t>((y * gun.width + x) * 4 + 3)];
    return sum;
  };
  // The barrel is narrow, the base is wide: the top quarter holds far less than the bottom quarter.
  int top = 0, bottom = 0;
  for (int y = 0; y < gun.height / 4; ++y) top += rowAlpha(y);
  for (int y = gun.height * 3 / 4; y < gun.height; ++y) bottom += rowAlpha(y);
  // Less than half as much alpha at the top as at the bottom, which also fails if the picture is
  // upside down.
  EXPECT_LT(top * 2, bottom);
  // The brightest spot of the upper half is the muzzle light near kGunMuzzleFraction.
  int brightestRow = 0, brightest = -1;
  for (int y = 0; y < gun.height / 2; ++y) {
    const auto* p = &gun.rgba[static_cast<std::size_t>((y * gun.width + gun.width / 2) * 4)];
    // Weighting by alpha keeps a bright but transparent pixel from winning. The largest value, 765
    // * 255 = 195075, fits an int.
    const int light = (p[0] + p[1] + p[2]) * p[3];
    // Starting from -1 accepts even a black first row, and the strict comparison keeps the topmost
    // of equal rows.
    if (light > brightest) brightest = light, brightestRow = y;
  }
  // The fraction runs from the centre to the top edge while rows count from the top: height 100
  // and fraction 0.8 would give row 10.
  const float expectedRow = gun.height / 2.0f * (1 - art::kGunMuzzleFraction);
  EXPECT_NEAR(brightestRow, expectedRow, gun.height * 0.05);
}

TEST_F(ArtTest, TheEndRingsLineSitsAtItsDeclaredFraction) {
  const engine::Image& ring = *engine::PictureLibrary::Find(art::kEndRing);
  const int y = ring.height / 2;
  int brightest = -1, at = 0;
  // Scans the middle row from the centre to the right edge, so the distance found is the ring's
  // radius.
  for (int x = ring.width / 2; x < ring.width; ++x) {
    const auto* p = &ring.rgba[static_cast<std::size_t>((y * ring.width + x) * 4)];
    const int light = (p[0] + p[1] + p[2]) * p[3];
    if (light > brightest) brightest = light, at = x;
  }
  // The fraction is of half the width: at width 200 and fraction 0.8 the line would be expected 80
  // pixels out, give or take 2.
  EXPECT_NEAR(at - ring.width / 2, ring.width / 2 * art::kEndRingFraction, 2);
}

TEST(IntroTest, SparksGatherIntoTheRing) {
  const engine::Image first = MakeIntroFrame(0, 90, 160);
  const engine::Image last = MakeIntroFrame(kIntroFrameCount - 1, 90, 160);
  ASSERT_EQ(last.width, 90);
  ASSERT_EQ(last.height, 160);
  ASSERT_EQ(last.rgba.size(), 90u * 160u * 4u);
  EXPECT_GT(Difference(first, last), 1.0);
  EXPECT_EQ(OpaquePixels(last), 90 * 160) << "frames are opaque video frames";
  // At the end the ring is lit: a point on it is much brighter than the centre of the frame.
  auto light = [&](const engine::Image& image, int x, int y) {
    const auto* p = &image.rgba[static_cast<std::size_t>((y * image.width + x) * 4)];
    return p[0] + p[1] + p[2];
  };
  // 45 * 0.72 is 32.4, cut to 32, so the sample is at x = 77 on the middle row, y = 80.
  const int ringX = 45 + static_cast<int>(45 * 0.72f);
  // The sums reach 765, so a margin of 150 means about 50 per channel.
  EXPECT_GT(light(last, ringX, 80), light(last, 45, 80) + 150);
  EXPECT_LT(light(first, ringX, 80), light(last, ringX, 80));
}

TEST(IntroTest, FramesAreDeterministicAndClamped) {
  EXPECT_EQ(MakeIntroFrame(30, 45, 80).rgba, MakeIntroFrame(30, 45, 80).rgba);
  // Frame numbers outside the clip take the nearest end, and sizes below one pixel become one.
  EXPECT_EQ(MakeIntroFrame(-5, 45, 80).rgba, MakeIntroFrame(0, 45, 80).rgba);
  EXPECT_EQ(MakeIntroFrame(1000, 45, 80).rgba, MakeIntroFrame(kIntroFrameCount - 1, 45, 80).rgba);
  const engine::Image tiny = MakeIntroFrame(10, 0, -3);
  EXPECT_EQ(tiny.width, 1);
  EXPECT_EQ(tiny.height, 1);
  // Guards the equalities above, which a generator that ignored its frame number would also pass.
  EXPECT_NE(MakeIntroFrame(20, 45, 80).rgba, MakeIntroFrame(40, 45, 80).rgba);
}

}  // namespace
}  // namespace rg
