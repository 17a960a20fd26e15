/*
 * Checks a download address before use and words the one-line message for each kind of failure.
 * Both functions depend only on their arguments, and the message for a bad address reuses the
 * check's own reason.
 */
#include "platform/net/Downloader.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {
constexpr std::size_t kMaxUrlLength = 8192;
}

std::string CheckDownloadUrl(std::string_view url) {
  if (url.empty()) return "the address is empty";
  if (url.size() > kMaxUrlLength)
    return "the address is longer than " + std::to_string(kMaxUrlLength) + " characters";
  std::string scheme(url.substr(0, 8));
  // Taking unsigned char matters: std::tolower is undefined for negative values other than EOF.
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  // rfind from position 0 can match only at the start, so it is a prefix test.
  if (scheme.rfind("http://", 0) != 0 && scheme.rfind("https://", 0) != 0)
    return "only http and https addresses are downloaded";
  for (unsigned char c : url)
    if (c <= ' ' || c >= 0x7F) return "the address holds a blank or a character outside printable ASCII";
  return {};
}

std::string DownloadFailureText(std::string_view url, DownloadError error, const DownloadLimits& limits,
                                std::string_view detail) {
  std::string text = "Cannot download '" + std::string(url) + "': ";
  // No default label; a value outside the enum falls through to the plain "failed".
  switch (error) {
    case DownloadError::None:
      return {};
    case DownloadError::BadAddress:
      return text + (detail.empty() ? CheckDownloadUrl(url) : std::string(detail));
    case DownloadError::Unreachable:
      return text + (detail.empty() ? std::string("the server cannot be reached") : std::string(detail));
    case DownloadError::TimedOut:
      return text + "timed out" + (detail.empty() ? std::string() : " (" + std::string(detail) + ")");
    case DownloadError::TooLarge:
      return text + "the body is larger than " + std::to_string(limits.maxBytes) + " bytes";
    case DownloadError::TooManyRedirects:
      return text + "more than " + std::to_string(limits.maxRedirects) + " redirects";
    case DownloadError::HttpStatus:
      return text + "the server answered HTTP " + std::string(detail);
  }
  return text + "failed";
}

}  // namespace platform
