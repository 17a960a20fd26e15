// ICU: UTF-8 is decoded strictly (an ill-formed sequence is refused, not replaced), normalised with the
// NFC instance, checked character by character on its general category, and case-folded for the key.
#include "server/DisplayName.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

namespace server {

std::optional<CheckedName> CheckName(std::string_view utf8, std::string& why) {
  if (utf8.size() > 1024) {
    why = "the name is longer than 24 characters";
    return std::nullopt;
  }
  // Strict decoding: U8_NEXT yields a negative code point for every ill-formed sequence.
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(utf8.size());) {
    UChar32 c = 0;
    U8_NEXT(utf8.data(), i, static_cast<std::int32_t>(utf8.size()), c);
    if (c < 0) {
      why = "the name is not valid UTF-8";
      return std::nullopt;
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) {
    why = "names cannot be checked here (no Unicode data)";
    return std::nullopt;
  }
  const icu::UnicodeString source =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
  const icu::UnicodeString normal = nfc->normalize(source, status);
  if (U_FAILURE(status)) {
    why = "the name cannot be normalised";
    return std::nullopt;
  }
  const std::int32_t chars = normal.countChar32();
  if (chars < 1 || chars > kMaxNameChars) {
    why = "the name must be 1 to 24 characters";
    return std::nullopt;
  }
  for (std::int32_t i = 0; i < normal.length();) {
    const UChar32 c = normal.char32At(i);
    i += U16_LENGTH(c);
    const std::int32_t mask = U_GET_GC_MASK(c);
    // Some letters draw nothing (the Hangul fillers): Unicode marks them default-ignorable, as it does
    // the format characters.
    const bool allowed = ((mask & (U_GC_L_MASK | U_GC_ND_MASK)) != 0 &&
                          !u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) ||
                         c == ' ' || c == '.' || c == '_' || c == '-';
    if (!allowed) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      why = std::string("the name holds a character that names may not have (") + code +
            "): letters, digits, space and . _ - only";
      return std::nullopt;
    }
  }
  if (normal.char32At(0) == ' ' || normal.char32At(normal.length() - 1) == ' ') {
    why = "the name may not start or end with a space";
    return std::nullopt;
  }
  CheckedName out;
  normal.toUTF8String(out.name);
  icu::UnicodeString folded = normal;
  folded.foldCase();
  folded.toUTF8String(out.key);
  return out;
}

}  // namespace server
