/*
 * Tests conversions between text, pictures and Base64, the reading of picture headers, random
 * values, and answers that come from the system services. Pictures are encoded, decoded again and
 * compared by size and pixels, and hand-made headers cover input that is too short or holds no
 * picture. The random tests use the fixture's runtime as their seeded source. The last test
 * installs its own system services over a temporary routing table and takes them away before
 * deleting the files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include <unistd.h>

#include "foundation/Base64.h"
#include "foundation/Utility.h"
#include "platform/Services.h"
#include "platform/system/SystemServices.h"
#include "support/FoundationTestSupport.h"
#include "support/PictureFiles.h"

namespace rg {
/// Reaches Utility's private header reads.
struct UtilityTestAccess {
  // Both functions only forward, so the tests see the unchanged results and exceptions of the
  // private ones.
  static void GetImageSize(std::span<const std::uint8_t> data, int& w, int& h) {
    Utility::GetImageSize(data, w, h);
  }
  static int ReadInt(std::span<const std::uint8_t> data, int offset) {
    return Utility::ReadInt(data, offset);
  }
};
}  // namespace rg

namespace {

using rg::Utility;
using rg::UtilityTestAccess;

class UtilityEncodingTest : public testsupport::FoundationTest {
 protected:
  // The base fixture is constructed first, so the runtime already exists when the instance is
  // requested.
  UtilityEncodingTest() { utility = Utility::Instance(); }
  Utility* utility = nullptr;
};

/// The first 24 bytes of a PNG: signature, IHDR length and type, width and height (big-endian).
std::vector<std::uint8_t> PngHeader(std::uint32_t width, std::uint32_t height) {
  // The 8 signature bytes, 4 length bytes and 4 type bytes fill positions 0 to 15, which puts the
  // width at 16 to 19 and the height at 20 to 23.
  std::vector<std::uint8_t> h = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                 0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  // Highest byte first: 300 is 0x012C and becomes 0, 0, 1, 0x2C.
  for (std::uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) h.push_back(static_cast<std::uint8_t>(v >> shift));
  return h;
}

TEST_F(UtilityEncodingTest, Base64OfTextRoundTripsWithTheStandardAlphabet) {
  struct Case {
    std::string text, base64;
  };
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foobar", "Zm9vYmFy"},
      {"h\xC3\xA9llo \xE2\x9C\x93", "aMOpbGxvIOKckw=="},
      {"\xFF\xFE?>", "//4/Pg=="},  // the last two alphabet characters
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utility->Base64Encode(c.text), c.base64) << c.text;
    // Text starting with the byte FF is not UTF-8, so decoding cannot give it back; the
    // replacement characters are checked below.
    if (c.text.rfind('\xFF', 0) != 0) {
      EXPECT_EQ(utility->Base64Decode(c.base64), c.text) << c.base64;
    }
  }
  EXPECT_EQ(utility->Base64Decode("Zm9v\r\nYmFy"), "foobar") << "line breaks are skipped";
  // The two invalid bytes are replaced one by one, and the valid "?>" after them is kept.
  EXPECT_EQ(utility->Base64Decode("//4/Pg=="), "\xEF\xBF\xBD\xEF\xBF\xBD?>")
      << "bytes that are no UTF-8 become U+FFFD";
}

TEST_F(UtilityEncodingTest, TextThatIsNoBase64RaisesAFormatError) {
  // In order: a length that is no multiple of four, a character outside the alphabet, data after
  // padding, too much padding, padding at the start, and a further group after a padded one.
  for (const char* bad : {"Zm9", "Zm9v!", "Zg=a", "Z===", "=Zm9", "Zg==Zg=="})
    EXPECT_THROW(utility->Base64Decode(bad), std::invalid_argument) << bad;
  EXPECT_THROW(Utility::Base64ToTexture2D("not base64!"), std::invalid_argument);
}

TEST_F(UtilityEncodingTest, TexturesRoundTripThroughBase64AsPng) {
  rg::Texture2D original(5, 3, rg::TextureFormat::RGBA32);
  // Each pixel differs from the others, so a flipped or shifted picture would show. The largest x
  // gives red 160 and alpha 175, so no value overflows a byte.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      original.SetPixel(x, y,
                        {static_cast<std::uint8_t>(40 * x), static_cast<std::uint8_t>(80 * y), 9,
                         static_cast<std::uint8_t>(255 - 20 * x)});
  const std::string encoded = Utility::Texture2DToBase64(original);
  // The raw bytes are decoded separately to check that the size is readable from the PNG header
  // itself.
  const std::vector<std::uint8_t> png = rg::Base64DecodeBytes(encoded);
  int w = 0, h = 0;
  UtilityTestAccess::GetImageSize(png, w, h);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 3);

  const rg::Texture2D back = Utility::Base64ToTexture2D(encoded);
  EXPECT_EQ(back.width(), 5);
  EXPECT_EQ(back.height(), 3);
  // PNG is lossless, so the pixel data has to match byte for byte, alpha included.
  EXPECT_EQ(back.data(), original.data());
  EXPECT_EQ(back.filterMode, rg::FilterMode::Point);
  EXPECT_TRUE(back.hideAndDontSave);
}

TEST_F(UtilityEncodingTest, JpegDataDecodesToItsOwnSize) {
  rg::Texture2D picture(16, 8, rg::TextureFormat::RGB24);
  picture.Fill({200, 100, 50, 255});
  const std::vector<std::uint8_t> jpeg = testsupport::EncodeJpeg(16, 8, 3, picture.data(), false, 90);
  const rg::Texture2D decoded = Utility::Base64ToTexture2D(rg::Base64EncodeBytes(jpeg));
  EXPECT_EQ(decoded.width(), 16);
  EXPECT_EQ(decoded.height(), 8);
  // JPEG is lossy, so the red value may be off by up to 8 even in a picture of one colour.
  EXPECT_NEAR(decoded.GetPixel(8, 4).r, 200, 8);
}

TEST_F(UtilityEncodingTest, HeaderReadsGiveThe16BitSizesAndRefuseShortData) {
  int w = 0, h = 0;
  UtilityTestAccess::GetImageSize(PngHeader(300, 200), w, h);
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 200);
  // 65836 is 0x1012C. Only the low two bytes are read, and 0x012C is 300.
  UtilityTestAccess::GetImageSize(PngHeader(65536 + 300, 65535), w, h);
  EXPECT_EQ(w, 300) << "sizes above 16 bits come out modulo 65536";
  EXPECT_EQ(h, 65535);

  const std::vector<std::uint8_t> bytes = {0x12, 0xAB, 0xFF};
  EXPECT_EQ(UtilityTestAccess::ReadInt(bytes, 0), 0x12AB);
  EXPECT_EQ(UtilityTestAccess::ReadInt(bytes, 1), 0xABFF);
  // Two bytes are needed from the offset on, and at offset 2 only one is left.
  EXPECT_THROW(UtilityTestAccess::ReadInt(bytes, 2), std::out_of_range);
  EXPECT_THROW(UtilityTestAccess::ReadInt(bytes, -1), std::out_of_range);

  std::vector<std::uint8_t> header = PngHeader(4, 4);
  header.pop_back();  // 23 bytes: one short of the height
  EXPECT_THROW(UtilityTestAccess::GetImageSize(header, w, h), std::out_of_range);
  // The Base64 text itself is valid here, so the error comes from reading the header and has a
  // different type from the format error.
  EXPECT_THROW(Utility::Base64ToTexture2D(rg::Base64EncodeBytes(header)), std::out_of_range);
}

TEST_F(UtilityEncodingTest, DataThatDoesNotDecodeKeepsTheHeaderSize) {
  // A PNG header of 7x5 with no picture data after it.
  const rg::Texture2D t = Utility::Base64ToTexture2D(rg::Base64EncodeBytes(PngHeader(7, 5)));
  EXPECT_EQ(t.width(), 7);
  EXPECT_EQ(t.height(), 5);
  // Without decoded pixels the picture stays transparent black at the size the header gave.
  EXPECT_EQ(t.GetPixel(3, 3), (rg::Color32{0, 0, 0, 0}));
}

TEST_F(UtilityEncodingTest, RandomStringsAndNumbers) {
  EXPECT_EQ(utility->GetRandomStringOfSize(0), "");
  EXPECT_EQ(utility->GetRandomStringOfSize(-3), "");
  for (int i = 0; i < 50; ++i) {
    const std::string s = utility->GetRandomStringOfSize(8);
    ASSERT_EQ(s.size(), 8u);
    for (char c : s) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << s;
    const int n = utility->GetRandomNumberOfSize(3);
    // Leading zeros are allowed, so three digits may give any value from 0 to 999.
    EXPECT_GE(n, 0);
    EXPECT_LE(n, 999);
  }
  // Unlike the random string, a number without digits is an error and not an empty result.
  EXPECT_THROW(utility->GetRandomNumberOfSize(0), std::invalid_argument);
  int overflowed = 0;
  // With even digits about 79 of 100 ten-digit draws exceed the int range, so 50 draws without a
  // single overflow are practically impossible.
  for (int i = 0; i < 50; ++i) {
    try {
      EXPECT_GE(utility->GetRandomNumberOfSize(10), 0);
    } catch (const std::out_of_range&) {
      ++overflowed;
    }
  }
  EXPECT_GT(overflowed, 0) << "ten digits above 2147483647 do not fit";

  rt.random().Seed(7);
  const int a = utility->GetRandomInt(3, 6);
  const float f = utility->GetRandomFloat(1.5f, 2.5f);
  // Seeding again restarts the sequence, so the calls have to be repeated in the same order to
  // give equal values.
  rt.random().Seed(7);
  EXPECT_EQ(utility->GetRandomInt(3, 6), a) << "the draws come from the run's seeded source";
  EXPECT_EQ(utility->GetRandomFloat(1.5f, 2.5f), f);
  EXPECT_GE(a, 3);
  // The lower bound can be drawn but the upper cannot, so 3, 4 and 5 are possible.
  EXPECT_LT(a, 6);
}

TEST_F(UtilityEncodingTest, ReachabilityAndIdentifierComeFromTheSystemServices) {
  EXPECT_FALSE(utility->HasInternetConnection()) << "no services: not reachable";
  EXPECT_EQ(utility->UniqueIdentifier(), "");

  // The process id in the name keeps test runs at the same time out of each other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("rg-foundation-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Writes a table in the layout of Linux's /proc/net/route, where a destination and mask of zero
  // mark the default route; an empty name leaves just the heading. The stream closes when the
  // lambda returns, so the text is on disk before the next check.
  const auto writeRoutes = [&](const std::string& defaultInterface) {
    std::ofstream out(dir / "route");
    out << "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n";
    if (!defaultInterface.empty())
      out << defaultInterface << "\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
  };
  // No file named none6 is created, so the IPv4 table alone decides.
  platform::SystemServices system(
      {.dataDir = dir, .routeTable = dir / "route", .ipv6RouteTable = dir / "none6"});
  platform::Services withSystem = platform::CurrentServices();  // keeps the fixture's log
  withSystem.system = &system;
  // Held by pointer so that the services can be taken away before the end of the test.
  auto scope = std::make_unique<platform::ScopedServices>(withSystem);
  writeRoutes("");
  EXPECT_FALSE(utility->HasInternetConnection());
  writeRoutes("rmnet0");
  EXPECT_TRUE(utility->HasInternetConnection()) << "carrier data counts";
  // Each rewrite is seen by the next call, so the answer is read afresh.
  writeRoutes("wlan0");
  EXPECT_TRUE(utility->HasInternetConnection());
  const std::string id = utility->UniqueIdentifier();
  EXPECT_EQ(id.size(), 32u);
  // A second call has to give the same identifier, not a new random one.
  EXPECT_EQ(utility->UniqueIdentifier(), id);
  utility->GCCollect();
  // The earlier services come back first, so nothing current still points at the folder when it is
  // deleted.
  scope.reset();
  std::filesystem::remove_all(dir);
}

}  // namespace
