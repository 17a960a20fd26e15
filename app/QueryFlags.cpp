/*
 * Turns the query part of a page's address into arguments for ParseOptions, which judges the
 * values. ParseQuery cuts the query into pairs and decodes them; QueryToArguments then looks each
 * name up in Flags() and appends the flags, with their values where needed, in the order of the
 * query. Names that are no flag are set aside, while desktop-only flags and odd switch values end
 * the call with a message.
 */
#include "app/QueryFlags.h"

#include <algorithm>
#include <array>

#include "app/Options.h"

namespace app {

namespace {

// Flags that mean nothing in a page (no file system of the player's, no terminal, no other mode).
// --headless plays there too: a page that draws nothing and runs frames as fast as they go.
constexpr std::array<std::string_view, 11> kDesktopOnly = {
    "--offscreen", "--data-dir", "--log-file", "--script",  "--dump-state", "--fullscreen",
    "--windowed",  "--help",     "-h",         "--version", "--size"};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Stops at the first bad escape, leaving in `out` what was decoded before it. Both digits must lie
// inside `in`, so "%4" at the end is refused, while "%41" gives 4 * 16 + 1 = 65, an "A".
bool Decode(std::string_view in, std::string& out, std::string& error) {
  out.clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      const int hi = i + 2 < in.size() ? HexDigit(in[i + 1]) : -1;
      const int lo = i + 2 < in.size() ? HexDigit(in[i + 2]) : -1;
      if (hi < 0 || lo < 0) {
        error = "malformed escape in the address: '" + std::string(in) + "'";
        return false;
      }
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += c;
    }
  }
  return true;
}

bool IsFlag(std::string_view flag) {
  for (const FlagInfo& f : Flags())
    if (f.name == flag || (!f.alias.empty() && f.alias == flag)) return true;
  return false;
}

bool IsOn(const std::string& v) {
  return v.empty() || v == "1" || v == "true" || v == "yes" || v == "on";
}
bool IsOff(const std::string& v) {
  return v == "0" || v == "false" || v == "no" || v == "off";
}

}  // namespace

bool ParseQuery(std::string_view query, std::vector<std::pair<std::string, std::string>>& out,
                std::string& error) {
  out.clear();
  std::size_t start = 0;
  // After the last part `end` is query.size(), so `start` becomes size + 1 and the loop ends; an
  // empty query makes one pass and adds nothing.
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view part = query.substr(start, end - start);
    if (!part.empty()) {
      const std::size_t eq = part.find('=');
      std::string name, value;
      // Splitting comes before decoding, so an escaped "%26" or "%3D" ends up as a plain "&" or
      // "=" inside a name or value. Without a "=", eq is npos and substr takes the whole part as
      // the name.
      if (!Decode(part.substr(0, eq), name, error)) return false;
      if (eq != std::string_view::npos && !Decode(part.substr(eq + 1), value, error)) return false;
      out.emplace_back(std::move(name), std::move(value));
    }
    start = end + 1;
  }
  return true;
}

bool QueryToArguments(std::string_view query, std::vector<std::string>& args, std::string& error,
                      std::vector<std::string>* ignored) {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (!ParseQuery(query, pairs, error)) return false;
  args.clear();
  if (ignored) ignored->clear();
  for (const auto& [name, value] : pairs) {
    const std::string flag = (name.rfind('-', 0) == 0 ? "" : "--") + name;
    if (!IsFlag(flag)) {
      if (ignored) ignored->push_back(name);
      continue;
    }
    if (std::find(kDesktopOnly.begin(), kDesktopOnly.end(), flag) != kDesktopOnly.end()) {
      error = "option " + flag + " is not available in the browser";
      return false;
    }
    Options probe;
    std::string probeError;
    // A switch parses alone, while a flag that lacks its value fails; that failure only picks the
    // branch, so probeError is dropped.
    if (ParseOptions({flag}, probe, probeError)) {
      if (IsOff(value)) continue;
      if (!IsOn(value)) {
        error = "option ";
        error += flag;
        error += " takes no value (got '";
        error += value;
        error += "'); use ";
        error += name;
        error += "=1";
        return false;
      }
      args.push_back(flag);
    } else {
      // A flag that needs a value: the parser judges it.
      args.push_back(flag);
      args.push_back(value);
    }
  }
  return true;
}

}  // namespace app
