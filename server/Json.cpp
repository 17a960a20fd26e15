// A recursive-descent reader with an explicit depth bound: nested values are checked for syntax and
// then kept as their kind alone, since no route takes them.
#include "server/Json.h"

#include <charconv>

namespace server {

namespace {

// A cursor over the body. Each reading method starts with i_ on the first character of its piece
// and leaves it just past the last one. Value, Array and Object call one another for nested
// values, and a false from any of them is passed straight up, so the first error ends the whole
// reading.
class Reader {
 public:
  Reader(std::string_view s, std::string& why) : s_(s), why_(why) {}

  // Keeps only the first reason, with the zero-based offset where the cursor stands. It returns
  // false so that a caller can write `return Fail(...)`.
  bool Fail(const char* what) {
    if (why_.empty()) why_ = std::string(what) + " at byte " + std::to_string(i_);
    return false;
  }
  // Only the four blanks that JSON allows; a form feed or a no-break space is left for the caller
  // to refuse.
  void Space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  bool AtEnd() const { return i_ >= s_.size(); }
  // At the end this gives '\0', which matches no character the grammar expects, so callers need no
  // end check of their own. A real NUL byte in the body looks the same and is refused the same
  // way.
  char Peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }

  bool Literal(std::string_view word) {
    // substr cuts at the end of the body, so "tru" compares unequal rather than being read past
    // its end. What follows the word is the caller's to check: in "[truex]" the array refuses the
    // x.
    if (s_.substr(i_, word.size()) != word) return Fail("not JSON");
    i_ += word.size();
    return true;
  }

  static void PutUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  bool Hex4(std::uint32_t& v) {
    if (i_ + 4 > s_.size()) return Fail("a cut \\u escape");
    v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[i_++];
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        v |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        v |= static_cast<std::uint32_t>(c - 'A' + 10);
      else
        return Fail("a bad \\u escape");
    }
    return true;
  }

  // One UTF-8 sequence, well-formed (no overlong form, no surrogate, at most U+10FFFF).
  bool Utf8(std::string& out) {
    const auto b0 = static_cast<unsigned char>(s_[i_]);
    int len = 0;
    std::uint32_t c = 0, min = 0;
    // The lead byte fixes the length and the smallest code point that needs it. C0 and C1 could
    // only start overlong forms, F5 and above lie beyond U+10FFFF, and 80 to BF cannot lead at
    // all.
    if (b0 >= 0xC2 && b0 <= 0xDF)
      len = 2, c = b0 & 0x1F, min = 0x80;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
      len = 3, c = b0 & 0x0F, min = 0x800;
    else if (b0 >= 0xF0 && b0 <= 0xF4)
      len = 4, c = b0 & 0x07, min = 0x10000;
    else
      return Fail("invalid UTF-8");
    if (i_ + static_cast<std::size_t>(len) > s_.size()) return Fail("invalid UTF-8");
    for (int k = 1; k < len; ++k) {
      const auto b = static_cast<unsigned char>(s_[i_ + static_cast<std::size_t>(k)]);
      if ((b & 0xC0) != 0x80) return Fail("invalid UTF-8");
      c = (c << 6) | (b & 0x3F);
    }
    // Catches what the lead byte alone lets through: E0 80 80 decodes to 0, below 0x800; ED A0 80
    // is the surrogate D800; F4 90 80 80 is 0x110000.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return Fail("invalid UTF-8");
    out.append(s_.substr(i_, static_cast<std::size_t>(len)));
    i_ += static_cast<std::size_t>(len);
    return true;
  }

  // Appends the decoded text to `out`, for keys and values alike. The cursor must be on the
  // opening quote; after a failure `out` may hold part of the text.
  bool String(std::string& out) {
    ++i_;  // the opening quote
    while (true) {
      if (AtEnd()) return Fail("an unterminated string");
      const auto c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c < 0x20) return Fail("a control character in a string");
      if (c >= 0x80) {
        if (!Utf8(out)) return false;
        continue;
      }
      if (c != '\\') {
        out += static_cast<char>(c);
        ++i_;
        continue;
      }
      // Steps over the backslash and makes sure that a character follows before it is read.
      if (++i_ >= s_.size()) return Fail("an unterminated string");
      const char e = s_[i_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          std::uint32_t v = 0;
          if (!Hex4(v)) return false;
          // A low half may only come after a high one, and that case is consumed below, so one met
          // here stands alone.
          if (v >= 0xDC00 && v <= 0xDFFF) return Fail("a lone surrogate");
          if (v >= 0xD800 && v <= 0xDBFF) {
            std::uint32_t lo = 0;
            if (s_.substr(i_, 2) != "\\u") return Fail("a lone surrogate");
            i_ += 2;
            if (!Hex4(lo)) return false;
            if (lo < 0xDC00 || lo > 0xDFFF) return Fail("a lone surrogate");
            v = 0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00);
          }
          PutUtf8(out, v);
          break;
        }
        default:
          return Fail("a bad escape");
      }
    }
  }

  // Value sends every character that starts no other kind here, so a stray letter is also reported
  // as a bad number.
  bool Number(JsonValue& v) {
    const std::size_t start = i_;
    if (Peek() == '-') ++i_;
    // A leading zero stands alone: in "01" the reading stops after the 0, and the caller then
    // refuses the 1.
    if (Peek() == '0') {
      ++i_;
    } else if (Peek() >= '1' && Peek() <= '9') {
      while (Peek() >= '0' && Peek() <= '9') ++i_;
    } else {
      return Fail("a bad number");
    }
    bool whole = true;
    if (Peek() == '.') {
      whole = false;
      ++i_;
      if (!(Peek() >= '0' && Peek() <= '9')) return Fail("a bad number");
      while (Peek() >= '0' && Peek() <= '9') ++i_;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      whole = false;
      ++i_;
      if (Peek() == '+' || Peek() == '-') ++i_;
      if (!(Peek() >= '0' && Peek() <= '9')) return Fail("a bad number");
      while (Peek() >= '0' && Peek() <= '9') ++i_;
    }
    // The form decides the kind, not the value: 1.0 and 1e3 are Number, and their value is not
    // kept.
    if (!whole) {
      v.kind = JsonValue::Kind::Number;
      return true;
    }
    v.kind = JsonValue::Kind::Whole;
    // The digits are already checked, so only the range can fail here: 9223372036854775808 sets
    // wholeTooBig, while the body stays readable.
    const auto [p, ec] = std::from_chars(s_.data() + start, s_.data() + i_, v.whole);
    v.wholeTooBig = ec != std::errc() || p != s_.data() + i_;
    return true;
  }

  // Any value; `keep` receives what a field keeps of it.
  bool Value(JsonValue& v, int depth) {
    Space();
    switch (Peek()) {
      case '"':
        v.kind = JsonValue::Kind::String;
        return String(v.text);
      case '{':
        v.kind = JsonValue::Kind::Object;
        return Object(nullptr, depth + 1);
      case '[':
        v.kind = JsonValue::Kind::Array;
        return Array(depth + 1);
      case 't':
        v.kind = JsonValue::Kind::Bool;
        v.text = "true";
        return Literal("true");
      case 'f':
        v.kind = JsonValue::Kind::Bool;
        v.text = "false";
        return Literal("false");
      case 'n':
        v.kind = JsonValue::Kind::Null;
        return Literal("null");
      default:
        return Number(v);
    }
  }

  bool Array(int depth) {
    // Bounds the recursion, and so the stack, before going deeper. The outermost object is depth
    // 1, so 32 levels pass and the 33rd is refused.
    if (depth > kMaxDepth) return Fail("nesting too deep");
    ++i_;
    Space();
    if (Peek() == ']') {
      ++i_;
      return true;
    }
    while (true) {
      JsonValue item;
      if (!Value(item, depth)) return false;
      Space();
      // After a comma the loop demands another value, so "[1,]" fails on the bracket.
      if (Peek() == ',') {
        ++i_;
        continue;
      }
      if (Peek() == ']') {
        ++i_;
        return true;
      }
      return Fail("expected ',' or ']'");
    }
  }

  // An object; its fields go to `fields` when given (the top level), else they are only checked.
  bool Object(std::vector<JsonField>* fields, int depth) {
    if (depth > kMaxDepth) return Fail("nesting too deep");
    ++i_;
    Space();
    if (Peek() == '}') {
      ++i_;
      return true;
    }
    std::vector<std::string> keys;
    while (true) {
      Space();
      if (Peek() != '"') return Fail("expected a key");
      std::string key;
      if (!String(key)) return false;
      for (const auto& k : keys)
        if (k == key) return Fail("a key given twice");
      keys.push_back(key);
      Space();
      if (Peek() != ':') return Fail("expected ':'");
      ++i_;
      JsonValue value;
      if (!Value(value, depth)) return false;
      if (fields) fields->push_back({std::move(key), std::move(value)});
      Space();
      if (Peek() == ',') {
        ++i_;
        continue;
      }
      if (Peek() == '}') {
        ++i_;
        return true;
      }
      return Fail("expected ',' or '}'");
    }
  }

  // Stays at or below s_.size(); substr would throw beyond it.
  std::size_t i_ = 0;

 private:
  std::string_view s_;
  std::string& why_;
};

}  // namespace

std::optional<std::vector<JsonField>> ParseJsonObject(std::string_view body, std::string& why,
                                                      bool emptyIsObject) {
  // Fail keeps a reason that is already there, so one left from an earlier call must go first.
  why.clear();
  Reader r(body, why);
  r.Space();
  // A body of white space alone counts as empty too.
  if (r.AtEnd()) {
    if (emptyIsObject) return std::vector<JsonField>{};
    r.Fail("an empty body");
    return std::nullopt;
  }
  if (r.Peek() != '{') {
    r.Fail("the body is not a JSON object");
    return std::nullopt;
  }
  std::vector<JsonField> fields;
  if (!r.Object(&fields, 1)) return std::nullopt;
  r.Space();
  if (!r.AtEnd()) {
    r.Fail("text after the object");
    return std::nullopt;
  }
  return fields;
}

void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char ch : text) {
    // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for control characters and pass
    // through unchanged; a signed char would also index kHex wrongly.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  out += '"';
}

}  // namespace server
