#pragma once
/// Text that goes out as a line of its own (a log line, an error on standard error): whatever bytes it
/// carries from outside (a script, a flag, a damaged file, a server), it stays one line of printable
/// UTF-8 that cannot move a terminal's cursor or change its colours.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

/// The length (1 to 4) of the UTF-8 sequence that starts at text[at], or 0 where none does: a stray
/// continuation byte, a cut or overlong sequence, a surrogate, a value beyond U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

/// The text with every control byte (below 0x20, and 0x7F: line breaks, tabs, NUL, escapes), every C1
/// control character (U+0080 to U+009F) and every byte that is not part of valid UTF-8 written as
/// "\xhh" (lower-case hex), one escape a byte; everything else is kept as it is.
std::string PrintableText(std::string_view text);

}  // namespace engine
