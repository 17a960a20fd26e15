// Lines the game writes: control bytes and what is not UTF-8 become "\xhh", the rest stays.
#include "engine/PrintableText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(PrintableText, EscapesEveryHostileByteAndKeepsEveryCharacter) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain ASCII ~!@#$%^&*()<color=red>", "plain ASCII ~!@#$%^&*()<color=red>"},
      {"a\0b"s, "a\\x00b"},                            // NUL
      {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},  // a terminal's colour
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},      // a window title and a bell
      {"one\ntwo\rthree\ttab\bback\x7f", "one\\x0atwo\\x0dthree\\x09tab\\x08back\\x7f"},
      {"\xc2\x9b"
       "2J \xc2\x85",
       "\\xc2\\x9b2J \\xc2\\x85"},                              // C1 controls: CSI, NEL
      {"\xff\xfe", "\\xff\\xfe"},                               // never UTF-8
      {"\xc0\x80 \xe0\x80\xaf", "\\xc0\\x80 \\xe0\\x80\\xaf"},  // overlong forms
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                      // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},             // beyond U+10FFFF
      {"cut \xe2\x82", "cut \\xe2\\x82"},                       // a sequence cut at the end
      {"\x80 stray", "\\x80 stray"},                            // a lone continuation byte
      {"\xe2\x82"
       "A",
       "\\xe2\\x82A"},                                                       // a sequence broken off
      {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xc2\xa0 \xf0\x9f\x98\x80 \xc3\x97",  // kept: é € nbsp 😀 ×
       "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xc2\xa0 \xf0\x9f\x98\x80 \xc3\x97"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::PrintableText(c.in), c.out) << c.out;
}

TEST(PrintableText, SequenceLengthsOfUtf8) {
  const std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\x80\xc3";
  EXPECT_EQ(engine::Utf8SequenceLength(text, 0), 1u);
  EXPECT_EQ(engine::Utf8SequenceLength(text, 1), 2u);
  EXPECT_EQ(engine::Utf8SequenceLength(text, 3), 3u);
  EXPECT_EQ(engine::Utf8SequenceLength(text, 6), 4u);
  EXPECT_EQ(engine::Utf8SequenceLength(text, 10), 0u);  // a continuation byte
  EXPECT_EQ(engine::Utf8SequenceLength(text, 11), 0u);  // cut at the end
  EXPECT_EQ(engine::Utf8SequenceLength(text, 12), 0u);  // past the end
}

}  // namespace
