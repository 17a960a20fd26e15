// What a text field keeps of the bytes typed into it: whole UTF-8 characters only, no control
// characters, at most its length.
#include "engine/ui/TextField.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds a table of raw byte strings to CleanText and checks both the string it returns and the
// character count it writes through its last argument.
TEST(TextFieldClean, KeepsWholeCharactersAndDropsWhatIsNotText) {
  // Some literals are split after a hex escape because the escape takes in every hex digit that
  // follows: \x80b would be read as one value.
  struct Case {
    const char* what;
    std::string in;
    // Counted in characters, not bytes: with a limit of 2, two two-byte characters stay, four
    // bytes in all.
    std::size_t max;
    std::string out;
    std::size_t characters;
  } cases[] = {
      {"plain", "Ann Lee", 24, "Ann Lee", 7},
      {"two-, three- and four-byte characters", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x99\x82", 24,
       "\xc3\xa9\xe2\x82\xac\xf0\x9f\x99\x82", 3},
      {"cut at the limit, between characters", "\xc3\xa9\xc3\xa9\xc3\xa9", 2, "\xc3\xa9\xc3\xa9", 2},
      {"control characters: tab, newline, DEL, C1",
       "a\tb\nc\x7f\xc2\x85"
       "d",
       24, "abcd", 4},
      {"a lone continuation byte and a cut lead byte",
       "a\x80"
       "b\xc3",
       24, "ab", 2},
      {"an overlong slash", "\xc0\xaf", 24, "", 0},
      {"a surrogate", "\xed\xa0\x80", 24, "", 0},
      {"past U+10FFFF", "\xf4\x90\x80\x80", 24, "", 0},
      {"a lead byte without its continuation", "\xe2\x82x", 24, "x", 1},
      {"nothing allowed", "abc", 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No row expects 99, so a call that left the count unwritten would fail even where 0 is
    // expected.
    std::size_t n = 99;
    EXPECT_EQ(engine::ui::CleanText(c.in, c.max, &n), c.out);
    EXPECT_EQ(n, c.characters);
  }
}

}  // namespace
