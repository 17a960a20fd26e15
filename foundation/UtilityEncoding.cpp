// Utility's random values, Base64 over text and textures, the PNG size header and the system queries.
#include <charconv>
#include <stdexcept>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/Debug.h"
#include "engine/Random.h"
#include "foundation/Base64.h"
#include "foundation/Utility.h"
#include "platform/Services.h"
#include "platform/pictures/PictureCodec.h"
#include "platform/system/SystemServices.h"

namespace rg {

namespace {
// Draws random values from engine::Random, carries text and PNG textures through Base64, and
// answers questions about the device. Random numbers go through text: digits are drawn first and
// then parsed. A texture coming back from Base64 has its size read from the raw header before the
// codec runs, which gives a fallback size when loading fails. The system queries look up the
// services at the time of the call and answer with a default when none are installed.
constexpr std::string_view kStringAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view kDigitAlphabet = "0123456789";

std::string RandomText(std::string_view alphabet, int size) {
  std::string text;
  // A size of zero or less gives an empty text. The index relies on Range leaving out its upper
  // end: with 36 characters the last valid index is 35.
  for (int i = 0; i < size; ++i)
    text += alphabet[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(alphabet.size())))];
  return text;
}
}  // namespace

std::string Utility::GetRandomStringOfSize(int size) {
  return RandomText(kStringAlphabet, size);
}

// Leading zeros are drawn like other digits, so size 3 may draw "007" and return 7.
int Utility::GetRandomNumberOfSize(int size) {
  const std::string digits = RandomText(kDigitAlphabet, size);
  int value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || ec == std::errc::invalid_argument)
    throw std::invalid_argument("GetRandomNumberOfSize(" + std::to_string(size) +
                                "): an empty text is no number; the size must be 1 to 9");
  // Nine digits reach at most 999999999, which fits. Ten depend on the draw: 0123456789 parses,
  // 9999999999 ends here.
  if (ec == std::errc::result_out_of_range)
    throw std::out_of_range("GetRandomNumberOfSize(" + std::to_string(size) + "): " + digits +
                            " does not fit in a 32-bit int; the size must be 1 to 9");
  return value;
}

int Utility::GetRandomInt(int start, int end) {
  return engine::Random::Range(start, end);
}

float Utility::GetRandomFloat(float start, float end) {
  return engine::Random::Range(start, end);
}

std::string Utility::Base64Encode(std::string_view str) {
  return Base64EncodeBytes({reinterpret_cast<const std::uint8_t*>(str.data()), str.size()});
}

// The clean-up may change bytes that are not valid UTF-8, so binary data goes through
// Base64DecodeBytes instead, as in Base64ToTexture2D.
std::string Utility::Base64Decode(std::string_view str) {
  return Utf8Sanitize(Base64DecodeBytes(str));
}

std::string Utility::Texture2DToBase64(const Texture2D& texture) {
  return Base64EncodeBytes(texture.EncodeToPNG());
}

Texture2D Utility::Base64ToTexture2D(std::string_view encodedData) {
  const std::vector<std::uint8_t> bytes = Base64DecodeBytes(encodedData);
  int width = 0, height = 0;
  GetImageSize(bytes, width, height);
  Texture2D texture;
  std::string why;
  if (!texture.LoadImage(bytes, &why)) {
    // The header's size, transparent, as long as the codec would take a picture that large; a header
    // that claims more (a few bytes asking for hundreds of megabytes) gets an empty texture.
    const bool allowed = platform::PictureSizeAllowed(width, height);
    engine::Debug::LogWarning("Utility: Base64ToTexture2D: " + why + "; the texture is left " +
                              (allowed ? "transparent at the header's size" : "empty"));
    if (allowed) texture = Texture2D(width, height, TextureFormat::RGBA32);
  }
  // Set last because the assignment above replaces the whole texture and would drop flags set
  // earlier.
  texture.hideAndDontSave = true;
  texture.filterMode = FilterMode::Point;
  return texture;
}

void Utility::GetImageSize(std::span<const std::uint8_t> imageData, int& width, int& height) {
  // A PNG header keeps the width at bytes 16 to 19 and the height at 20 to 23, high byte first.
  // These offsets take the lower two bytes, which cover sizes up to 65535.
  width = ReadInt(imageData, 18);
  height = ReadInt(imageData, 22);
}

int Utility::ReadInt(std::span<const std::uint8_t> imageData, int offset) {
  // The sign is tested before the cast: -1 would become the largest size_t, wrap to 0 when 1 is
  // added and pass the bounds test.
  if (offset < 0 || static_cast<std::size_t>(offset) + 1 >= imageData.size())
    throw std::out_of_range("ReadInt: offset " + std::to_string(offset) +
                            " needs 2 bytes, but the data holds " + std::to_string(imageData.size()));
  const auto at = static_cast<std::size_t>(offset);
  // High byte first: 1 and 44 give 1 * 256 + 44 = 300.
  return imageData[at] * 256 + imageData[at + 1];
}

bool Utility::HasInternetConnection() {
  platform::SystemServices* system = platform::CurrentServices().system;
  if (!system) {
    engine::Debug::LogWarning(
        "Utility: no system services are installed; the network counts as not reachable");
    return false;
  }
  return system->InternetReachability() != platform::NetworkReachability::None;
}

std::string Utility::UniqueIdentifier() {
  platform::SystemServices* system = platform::CurrentServices().system;
  if (!system) {
    engine::Debug::LogWarning("Utility: no system services are installed; the device has no identifier");
    return {};
  }
  return system->DeviceUniqueIdentifier();
}

void Utility::GCCollect() {
#if defined(__GLIBC__)
  // Hands free heap memory back to the system; with other C libraries the method does nothing.
  malloc_trim(0);
#endif
}

}  // namespace rg
