// Colour markup of log lines. One walker splits a message into text runs and colour changes, keeping
// a stack of open tags; stripping keeps the runs, ANSI rendering also emits an escape whenever the
// effective colour changes. An open tag whose value is no colour pushes the colour already in effect,
// so its closing tag still pops exactly one level.
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Log.h"

namespace platform {
namespace {

constexpr std::string_view kOpenPrefix = "<color=";
constexpr std::string_view kClose = "</color>";

struct NamedColor {
  std::string_view name;
  std::string_view ansi;  // SGR parameters of the foreground colour
};

constexpr std::array<NamedColor, 11> kNamedColors{{
    {"red", "31"},
    {"green", "32"},
    {"yellow", "33"},
    {"blue", "34"},
    {"magenta", "35"},
    {"cyan", "36"},
    {"white", "37"},
    {"black", "30"},
    {"grey", "90"},
    {"gray", "90"},
    {"orange", "38;5;208"},
}};

bool StartsWithNoCase(std::string_view text, size_t pos, std::string_view prefix) {
  if (text.size() - pos < prefix.size()) {
    return false;
  }
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[pos + i])) != prefix[i]) {
      return false;
    }
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

/// The SGR parameters for a tag value, or "" when the value names no colour.
std::string AnsiForValue(std::string_view value) {
  std::string lower(value);
  for (char& c : lower) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (lower.size() >= 2 && (lower.front() == '"' || lower.front() == '\'') && lower.back() == lower.front()) {
    lower = lower.substr(1, lower.size() - 2);
  }
  for (const NamedColor& named : kNamedColors) {
    if (lower == named.name) {
      return std::string(named.ansi);
    }
  }
  if ((lower.size() == 7 || lower.size() == 9) && lower[0] == '#') {
    std::array<int, 3> rgb{};
    for (size_t i = 0; i + 1 < lower.size(); ++i) {
      if (HexDigit(lower[i + 1]) < 0) {
        return {};
      }
    }
    for (size_t channel = 0; channel < 3; ++channel) {
      rgb[channel] = HexDigit(lower[1 + 2 * channel]) * 16 + HexDigit(lower[2 + 2 * channel]);
    }
    return "38;2;" + std::to_string(rgb[0]) + ";" + std::to_string(rgb[1]) + ";" + std::to_string(rgb[2]);
  }
  return {};
}

struct Tag {
  bool open;
  size_t length;
  std::string ansi;  // open tags only; "" keeps the colour in effect
};

std::optional<Tag> ParseTag(std::string_view text, size_t pos) {
  if (StartsWithNoCase(text, pos, kClose)) {
    return Tag{false, kClose.size(), {}};
  }
  if (!StartsWithNoCase(text, pos, kOpenPrefix)) {
    return std::nullopt;
  }
  const size_t valueStart = pos + kOpenPrefix.size();
  const size_t end = text.find('>', valueStart);
  if (end == std::string_view::npos || end == valueStart) {
    return std::nullopt;
  }
  const std::string_view value = text.substr(valueStart, end - valueStart);
  for (char c : value) {
    if (c == '<' || std::isspace(static_cast<unsigned char>(c))) {
      return std::nullopt;
    }
  }
  return Tag{true, end + 1 - pos, AnsiForValue(value)};
}

/// Calls onText(run) for text and onColor(ansi) whenever the effective colour may change ("" is the
/// default colour).
template <class OnText, class OnColor>
void Walk(std::string_view text, OnText onText, OnColor onColor) {
  std::vector<std::string> open;
  size_t runStart = 0;
  size_t pos = text.find('<');
  while (pos != std::string_view::npos) {
    std::optional<Tag> tag = ParseTag(text, pos);
    if (!tag) {
      pos = text.find('<', pos + 1);
      continue;
    }
    if (pos > runStart) {
      onText(text.substr(runStart, pos - runStart));
    }
    if (tag->open) {
      open.push_back(!tag->ansi.empty() ? tag->ansi : (open.empty() ? std::string() : open.back()));
      onColor(open.back());
    } else if (!open.empty()) {
      open.pop_back();
      onColor(open.empty() ? std::string() : open.back());
    }
    runStart = pos + tag->length;
    pos = text.find('<', runStart);
  }
  if (runStart < text.size()) {
    onText(text.substr(runStart));
  }
}

}  // namespace

std::string StripColorMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  Walk(
      text, [&](std::string_view run) { out += run; }, [](const std::string&) {});
  return out;
}

std::string RenderColorMarkupAnsi(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  std::string current;  // the colour last emitted; "" is the terminal's default
  std::string wanted;   // the colour in effect; emitted lazily before the next text
  Walk(
      text,
      [&](std::string_view run) {
        if (wanted != current) {
          out += "\x1b[";
          out += wanted.empty() ? std::string_view("39") : std::string_view(wanted);
          out += 'm';
          current = wanted;
        }
        out += run;
      },
      [&](const std::string& ansi) { wanted = ansi; });
  if (!current.empty()) {
    out += "\x1b[39m";
  }
  return out;
}

}  // namespace platform
