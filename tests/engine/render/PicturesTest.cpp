/*
 * Checks a registry, reached through static calls, that maps names to pictures given either as a
 * maker function or as a ready image. Counters inside the makers show when pixels are really
 * drawn, and the fill value of each picture shows which registration answered. Each test registers
 * under names of its own, so the tests do not replace one another's pictures.
 */
#include "engine/render/Pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace engine {
namespace {

// Every byte, alpha included, gets the same value, so checking rgba[0] is enough to tell one
// picture from another.
Image Solid(int w, int h, std::uint8_t value) {
  return Image{
      .width = w, .height = h, .rgba = std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 4), value)};
}

TEST(PictureLibraryTest, MakesOnFirstUseOnlyAndCaches) {
  int made = 0;
  PictureLibrary::Register("test.lazy", [&made] {
    ++made;
    return Solid(2, 3, 7);
  });
  EXPECT_TRUE(PictureLibrary::Has("test.lazy"));
  EXPECT_EQ(made, 0) << "registering must not draw";
  const Image* first = PictureLibrary::Find("test.lazy");
  const Image* second = PictureLibrary::Find(std::string("test.lazy"));
  ASSERT_NE(first, nullptr);
  // Compares addresses, not pixels: the second lookup has to return the cached object itself.
  EXPECT_EQ(first, second);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(first->width, 2);
  EXPECT_EQ(first->height, 3);
  // 2 * 3 pixels at 4 bytes each.
  EXPECT_EQ(first->rgba.size(), 24u);
}

TEST(PictureLibraryTest, StampsNameEachRegistrationAndLetsGoOfPixelsMadeOnlyToBeCopied) {
  int made = 0;
  PictureLibrary::Register("test.stamped", [&made] {
    ++made;
    return Solid(2, 2, 9);
  });
  const std::uint64_t first = PictureLibrary::Stamp("test.stamped");
  // Zero is what an unregistered name gives, so a registered one must differ from it.
  EXPECT_NE(first, 0u);
  EXPECT_EQ(made, 0) << "a stamp makes nothing";
  int copied = 0;
  // Adds up the first byte of each picture it is shown, so the total also tells how often the
  // callback ran.
  auto copy = [&copied](const Image& image) { copied += image.rgba[0]; };
  ASSERT_TRUE(PictureLibrary::CopyPixels("test.stamped", copy));
  EXPECT_EQ(copied, 9);
  EXPECT_EQ(PictureLibrary::Stamp("test.stamped"), first) << "letting go is no new registration";
  ASSERT_TRUE(PictureLibrary::CopyPixels("test.stamped", copy));
  EXPECT_EQ(made, 2) << "made for a copy, let go, and made again for the next";
  const Image* found = PictureLibrary::Find("test.stamped");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(made, 3);
  ASSERT_TRUE(PictureLibrary::CopyPixels("test.stamped", copy));
  EXPECT_EQ(made, 3) << "pixels Find handed out stay";
  // CopyPixels must not free or move an image whose address Find has already given out.
  EXPECT_EQ(PictureLibrary::Find("test.stamped"), found);
  EXPECT_EQ(found->rgba[0], 9);

  PictureLibrary::RegisterImage("test.stamped", Solid(1, 1, 4));
  // Stamps grow with a new registration, so comparing them tells whether an earlier copy is out of
  // date.
  EXPECT_GT(PictureLibrary::Stamp("test.stamped"), first);
  ASSERT_TRUE(PictureLibrary::CopyPixels("test.stamped", copy));  // a ready picture has no maker: it stays
  ASSERT_NE(PictureLibrary::Find("test.stamped"), nullptr);
  EXPECT_EQ(PictureLibrary::Find("test.stamped")->rgba[0], 4);
  // The keeper has to stay in scope across both copies below, since the picture's pixels are tied
  // to its life. Two copies of value 6 give the 12.
  const std::shared_ptr<const void> keeper =
      PictureLibrary::RegisterTransient("test.transient", Solid(1, 1, 6));
  copied = 0;
  ASSERT_TRUE(PictureLibrary::CopyPixels("test.transient", copy));
  ASSERT_TRUE(PictureLibrary::CopyPixels("test.transient", copy));
  EXPECT_EQ(copied, 12) << "a transient picture keeps its pixels while its keeper lives";
  EXPECT_EQ(PictureLibrary::Stamp("test.never-registered"), 0u);
  EXPECT_FALSE(PictureLibrary::CopyPixels("test.never-registered", copy));
}

TEST(PictureLibraryTest, UnknownNamesFindNothing) {
  EXPECT_EQ(PictureLibrary::Find("test.never-registered"), nullptr);
  EXPECT_FALSE(PictureLibrary::Has("test.never-registered"));
  EXPECT_EQ(PictureLibrary::Find(""), nullptr);
}

TEST(PictureLibraryTest, ALaterRegistrationReplacesMakerAndCachedPicture) {
  PictureLibrary::Register("test.replaced", [] { return Solid(1, 1, 1); });
  ASSERT_EQ(PictureLibrary::Find("test.replaced")->rgba[0], 1);
  PictureLibrary::Register("test.replaced", [] { return Solid(1, 1, 2); });
  EXPECT_EQ(PictureLibrary::Find("test.replaced")->rgba[0], 2) << "the old cached picture must be dropped";
  // Differs from the earlier pictures in both size and value, so a stale cached one would fail
  // either check.
  PictureLibrary::RegisterImage("test.replaced", Solid(4, 4, 3));
  const Image* ready = PictureLibrary::Find("test.replaced");
  ASSERT_NE(ready, nullptr);
  EXPECT_EQ(ready->width, 4);
  EXPECT_EQ(ready->rgba[0], 3);
  PictureLibrary::Register("test.replaced", [] { return Solid(1, 1, 5); });
  EXPECT_EQ(PictureLibrary::Find("test.replaced")->rgba[0], 5) << "a maker replaces a ready picture too";
}

TEST(PictureLibraryTest, FoundPicturesStayPutWhileOtherNamesAreRegistered) {
  PictureLibrary::RegisterImage("test.stable", Solid(1, 1, 9));
  const Image* stable = PictureLibrary::Find("test.stable");
  // Enough registrations to make a growing container rearrange its storage, which would show if
  // pictures moved along with it.
  for (int i = 0; i < 200; ++i)
    PictureLibrary::RegisterImage("test.filler" + std::to_string(i), Solid(1, 1, 0));
  EXPECT_EQ(PictureLibrary::Find("test.stable"), stable);
  EXPECT_EQ(stable->rgba[0], 9);
}

TEST(PictureLibraryTest, NamesAreSortedAndListEveryRegistration) {
  // Registered in reverse order, so a list kept in order of registration would fail the sorted
  // check. The registry may also hold names from other tests, which is why the test looks for its
  // two names and does not compare the whole list.
  PictureLibrary::RegisterImage("test.b", Solid(1, 1, 0));
  PictureLibrary::Register("test.a", [] { return Solid(1, 1, 0); });
  const std::vector<std::string> names = PictureLibrary::Names();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_NE(std::find(names.begin(), names.end(), "test.a"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "test.b"), names.end());
}

}  // namespace
}  // namespace engine
