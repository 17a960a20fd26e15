// Deflate and inflate: whole buffers round-trip; a stream that would inflate past its bound, a cut
// one, one with bytes after its end and one that is no zlib stream are refused as such.
#include <gtest/gtest.h>

#include <string>

#include "platform/Deflate.h"

namespace {

TEST(Deflate, RoundTripsAndRefusesWhatIsNoWholeStream) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "frame " + std::to_string(i % 7) + ";";
  const std::string packed = platform::Deflate(text);
  ASSERT_LT(packed.size(), text.size() / 10);
  struct Case {
    const char* name;
    std::string in;
    std::size_t maxBytes;
    platform::InflateResult result;
  };
  const Case cases[] = {
      {"whole", packed, text.size(), platform::InflateResult::Ok},
      {"one byte more than allowed", packed, text.size() - 1, platform::InflateResult::TooLong},
      {"cut", packed.substr(0, packed.size() / 2), text.size(), platform::InflateResult::Damaged},
      {"bytes after its end", packed + "x", text.size(), platform::InflateResult::Damaged},
      {"no zlib stream", "not deflated at all", text.size(), platform::InflateResult::Damaged},
      {"empty", "", text.size(), platform::InflateResult::Damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    EXPECT_EQ(platform::Inflate(c.in, c.maxBytes, out), c.result);
    if (c.result == platform::InflateResult::Ok) {
      EXPECT_EQ(out, text);
    }
  }
  // A small stream of 64 MiB of zeros stops at its bound.
  std::string out;
  EXPECT_EQ(platform::Inflate(platform::Deflate(std::string(64 << 20, '\0')), 1 << 20, out),
            platform::InflateResult::TooLong);
  EXPECT_LE(out.size(), 1u << 20);
}

}  // namespace
