/*
 * Holds the rules and wording that do not depend on how a transfer is carried out: checking a
 * request before it starts, reading the wait a server asks for, and putting a failure into one
 * line. The functions keep no state, so a worker thread may call them. The two checks answer with
 * the reason for a refusal, and an empty string means allowed; the request check begins with the
 * address check.
 */
#include "platform/net/Downloader.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {
constexpr std::size_t kMaxUrlLength = 8192;
constexpr std::size_t kMaxHeaders = 32;
}  // namespace

std::string CheckDownloadUrl(std::string_view url) {
  if (url.empty()) return "the address is empty";
  if (url.size() > kMaxUrlLength)
    return "the address is longer than " + std::to_string(kMaxUrlLength) + " characters";
  std::string scheme(url.substr(0, 8));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  if (scheme.rfind("http://", 0) != 0 && scheme.rfind("https://", 0) != 0)
    return "only http and https addresses are downloaded";
  for (unsigned char c : url)
    if (c <= ' ' || c >= 0x7F) return "the address holds a blank or a character outside printable ASCII";
  return {};
}

std::string CheckHttpRequest(const HttpRequest& request, const DownloadLimits& limits) {
  if (std::string why = CheckDownloadUrl(request.url); !why.empty()) return why;
  if (request.method != "GET" && request.method != "POST" && request.method != "PUT" &&
      request.method != "DELETE")
    return "the method '" + request.method.substr(0, 16) + "' is not GET, POST, PUT or DELETE";
  if (request.headers.size() > kMaxHeaders)
    return "more than " + std::to_string(kMaxHeaders) + " request headers";
  for (const auto& [name, value] : request.headers) {
    const bool token = !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
      return std::isalnum(c) || c == '-' || c == '_';
    });
    if (!token) return "a request header's name is not a plain token";
    // A line break in a value would end the header line early and start another one. Tab is
    // refused too; bytes from 0x80 up pass.
    for (unsigned char c : value)
      if (c < ' ' || c == 0x7F) return "the request header " + name + " holds a control character";
  }
  if (request.body.size() > limits.maxBytes)
    return "the request body is larger than " + std::to_string(limits.maxBytes) + " bytes";
  return {};
}

double ParseRetryAfter(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() &&
         (value.back() == ' ' || value.back() == '\t' || value.back() == '\r' || value.back() == '\n'))
    value.remove_suffix(1);
  // Nine digits at most, so the largest result, 999999999, is exact in a double. A sign or a
  // decimal point gives -1, while "0" is a valid wait of no seconds.
  if (value.empty() || value.size() > 9) return -1;
  double seconds = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return -1;
    // For " 120\r\n" the trimmed "120" builds up as 1, 12, 120.
    seconds = seconds * 10 + (c - '0');
  }
  return seconds;
}

std::string DownloadFailureText(std::string_view url, DownloadError error, const DownloadLimits& limits,
                                std::string_view detail) {
  std::string text = "Cannot download '" + std::string(url) + "': ";
  // `limits` must be those the transfer ran under, since their numbers go into the text.
  // BadAddress without a detail runs the address check again to find its reason, so a refusal for
  // the method, a header or the body has to bring its own.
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
