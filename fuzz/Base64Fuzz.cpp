// Base64 and the UTF-8 clean-up on any bytes: decoding refuses with std::invalid_argument only,
// encoding round-trips, and the clean-up always gives valid UTF-8 that keeps valid input as it was.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Base64.h"
#include "fuzz/FuzzCheck.h"

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool ValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80             ? 1
                    : (b & 0xE0) == 0xC0 ? 2
                    : (b & 0xF0) == 0xE0 ? 3
                    : (b & 0xF8) == 0xF0 ? 4
                                         : 0;
    if (n == 0 || i + n > s.size()) return false;
    std::uint32_t cp = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (std::size_t k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::string encoded = rg::Base64EncodeBytes(bytes);
  RG_FUZZ_CHECK(encoded.size() == (size + 2) / 3 * 4, "encoded length");
  RG_FUZZ_CHECK(rg::Base64DecodeBytes(encoded) == std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                "decode(encode(x)) == x");

  try {
    const std::vector<std::uint8_t> decoded = rg::Base64DecodeBytes(text);
    RG_FUZZ_CHECK(decoded.size() <= size, "decoding never grows");
    RG_FUZZ_CHECK(rg::Base64DecodeBytes(rg::Base64EncodeBytes(decoded)) == decoded,
                  "what decodes round-trips");
  } catch (const std::invalid_argument&) {
    // refused: the documented outcome for text that is no Base64
  }

  const std::string clean = rg::Utf8Sanitize(bytes);
  RG_FUZZ_CHECK(ValidUtf8(clean), "the clean-up gives valid UTF-8");
  if (ValidUtf8(text)) RG_FUZZ_CHECK(clean == text, "valid UTF-8 is kept as it is");
  return 0;
}
