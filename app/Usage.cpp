// `--help` and the man page are two renderings of one document: the flag table of Options.cpp and
// the sections below. UsageText wraps it for a terminal; ManPageText writes it in man macros.
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/Options.h"
#include "app/Version.h"
#include "engine/automation/Script.h"

namespace app {

namespace {

// One entry of a list. Neither renderer wraps the term: it goes out on a line of its own, so it
// has to be short enough for the terminal and hold no line break, while the text may be of any
// length.
struct Item {
  std::string term;  // "0 tap X Y"; empty for a paragraph of its own
  std::string text;
};

// One heading with its content, in plain text without any markup, because the same strings go to
// the terminal and, escaped by Roff, to the manual page. Both renderers leave out an empty intro.
struct Section {
  std::string title;  // as a heading: "Exit status"
  std::string intro;  // a paragraph before the items, or empty
  std::vector<Item> items;
};

// A phrase without a capital or a full stop: UsageText puts it after the version and a colon and
// adds the full stop, and the manual page puts it after the dash of its NAME line.
constexpr std::string_view kSummary = "an arcade ring shooter";

// One paragraph without line breaks, since Wrap would count a newline as an ordinary character of
// a word and get its columns wrong.
std::string Description() {
  return "Enemies appear at the centre of a ring and fly outward, growing as they come, a little faster as "
         "the score rises. The guns around the centre fire inward on their own; turn them by dragging around "
         "the centre (or with the mouse) and shoot every enemy before one reaches the edge. Each hit scores "
         "5 "
         "points. Three levels keep separate best scores; pickups slow the enemies or the bullets, or arm "
         "extra guns for a few seconds; a lost game can go on with its score after a rewarded advert. The "
         "same game runs in a window, headless or offscreen, and can be driven by a script for tests.";
}

// Whole units only, as the division drops the remainder: 1572864 bytes would read "1 MiB". A limit
// has to be a multiple of the unit to be printed exactly.
std::string Mib(std::size_t bytes) {
  return std::to_string(bytes / (std::size_t{1024} * 1024)) + " MiB";
}
// Rounds down like Mib: 4096 bytes give "4 KiB", and anything under 1024 gives "0 KiB".
std::string Kib(std::size_t bytes) {
  return std::to_string(bytes / 1024) + " KiB";
}

// Builds the sections that follow the flags, in the order both renderers print them. The list is
// made anew on each call, so a section added here appears in the help and in the manual page
// without a change to either renderer.
std::vector<Section> Sections() {
  using engine::automation::kMaxScriptBytes;
  using engine::automation::kMaxScriptLineBytes;
  std::vector<Section> s;
  s.push_back(
      {"Controls",
       "Touch or click and drag around the centre to turn the guns. The whole game also plays from the "
       "keyboard or a game controller, plugged in at any time (the keys, then after ';' the controller's "
       "buttons):",
       {{"Arrow keys, Tab, Shift+Tab; d-pad, left stick", "Move the focus on menus and panels."},
        {"Return, Space; A", "Press the focused button; start a game, or resume a paused one."},
        {"Left, Right, A, D; d-pad, a stick", "Turn the guns (a stick aims where it points)."},
        {"P; Start", "Pause and resume."},
        {"M; Y", "Sound and music off together, and on again."},
        {"Escape; B",
         "Back: to the menu from a game; closes an advert or a games-service screen; quits "
         "from the menu."},
        {"F11", "Fullscreen on and off."}}});
  // The two sizes come from the script engine's own constants, so the text follows when a limit
  // changes there.
  s.push_back(
      {"Scripts",
       "A script (--script) is text, one event a line: TIME VERB ARGUMENTS, TIME in seconds of game time; "
       "times never go back, and '#' starts a comment. Points are screen pixels from the lower-left "
       "corner. A malformed line stops the run with its line number and status 2. Only a regular file or "
       "'-' is read; a script file is at most " +
           Mib(kMaxScriptBytes) + " and a line at most " + Kib(kMaxScriptLineBytes) +
           ", and the same limits hold for standard input. With '-' the lines are read as they are "
           "written, and the run waits for the next line before it passes the time of the last one, so a "
           "program can drive the game step by step.",
       {{"T down X Y, T move X Y, T up X Y", "The mouse (and touch 0) goes down, moves or goes up at X Y."},
        {"T tap X Y", "Down at X Y, and up in the next frame."},
        {"T drag X1 Y1 X2 Y2 SECONDS", "Down at the start, a move every frame, up at the end."},
        {"T key NAME [SECONDS]",
         "Presses keys together, joined by '+' (escape, space, lshift+c, left), or a controller's buttons "
         "and "
         "axes (pad_a, pad_start, pad_lx=-1); held SECONDS when given, else released in the next frame."},
        {"T button NAME", "A tap at the centre of the UI object of that name."},
        {"T dump", "Prints the state object as one JSON line on standard output."},
        {"T screenshot FILE", "Saves a PNG of the screen (a window or --offscreen)."},
        {"T quit", "Ends the run with status 0."}}});
  s.push_back({"Files",
               "",
               {{"$XDG_DATA_HOME/ringguard/",
                 "The data directory (~/.local/share/ringguard/ when XDG_DATA_HOME is unset); --data-dir "
                 "names another."},
                {"DATA/prefs.sqlite", "Settings, the best score of each level and the prompt counters."},
                {"DATA/games.sqlite", "The local games service: its player, leaderboards and achievements."},
                {"DATA/replay-best-easy.rgr, DATA/replay-best-medium.rgr, DATA/replay-best-hard.rgr",
                 "The replay of the best game of each level (docs/replay-format.md), for --replay."},
                {"DATA/music.pcm",
                 "The music as the sound card plays it, made on the first start with sound and read from "
                 "then on; it may be deleted, and is made again when missing or damaged."},
                {"DATA/game.lock",
                 "Held by the running game, so that a second game on the same directory is refused; "
                 "a killed game leaves no stale lock."}}});
  s.push_back({"Environment",
               "",
               {{"XDG_DATA_HOME, HOME", "Where the data directory is, unless --data-dir is given."},
                {"DISPLAY, WAYLAND_DISPLAY",
                 "The display a window opens on; --headless and --offscreen need none."}}});
  // Scripts that start the game depend on these numbers, so a change to an exit status in the
  // program needs the same change here.
  s.push_back({"Exit status",
               "",
               {{"0",
                 "The game ended: quit from the game, the window closed, --seconds ran out or a script "
                 "said quit."},
                {"1",
                 "The game could not start: the display, the data directory or the log file cannot be "
                 "used."},
                {"2",
                 "Refused: a bad flag or value, a bad script (not a regular file or '-', too long, or a "
                 "malformed line), an unknown scene, or another game uses the data directory; a replay "
                 "that cannot be played (damaged, truncated, another version, out of range, too long)."},
                {"3", "A replay played to its end ended otherwise than the recorded game."}}});
  // The doubled backslashes in the printf example put a backslash and an n into the text, not a
  // line break. The terminal shows them as they are, and Roff turns each backslash into its escape
  // for the manual page.
  s.push_back(
      {"Examples",
       "",
       {{"ringguard", "Play in a window."},
        {"ringguard --fullscreen --data-dir=/tmp/rg", "Play fullscreen, keeping scores in /tmp/rg."},
        {"ringguard --headless --autoplay --seed 11 --seconds 120 --dump-state",
         "Let the built-in player play two minutes as fast as it can, and print the state at the end."},
        {"ringguard --offscreen --size 1080x2340 --safe-area 0,80,1080,2180 --script shots.txt",
         "Play a script on a tall phone screen with a notch, taking its screenshots."},
        {"ringguard --headless --replay ~/.local/share/ringguard/replay-best-easy.rgr --dump-state",
         "Play the kept best game of the easy level again and print the state it ends in."},
        {"printf '1 tap 540 960\\n2 dump\\n3 quit\\n' | ringguard --headless --script -",
         "Drive the game from standard input."}}});
  return s;
}

// Adds the colon that headings have in the terminal only; the manual page writes its headings
// without one.
std::string Titled(std::string_view title) {
  std::string out(title);
  return out + ":";
}

// Wraps words to `width` columns, every line after the first indented by `indent` spaces.
std::string Wrap(std::string_view text, std::size_t indent, std::size_t width, std::size_t firstColumn) {
  // The caller has already written what stands before the first word, and firstColumn says how
  // wide that is. With width 5, indent 2 and firstColumn 0, "aa bb cc" puts "aa bb" in exactly 5
  // columns; "cc" would need 8, so it goes to the next line after two spaces.
  std::string out;
  std::size_t column = firstColumn;
  std::size_t i = 0;
  // True while no word stands on the current line: the next word then gets no space before it and
  // is never moved down, so a word wider than the line is written whole instead of breaking
  // forever.
  bool lineStart = true;
  while (i < text.size()) {
    std::size_t end = text.find(' ', i);
    // The last word has no space after it and runs to the end of the text.
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(i, end - i);
    // The 1 is the space that would go before the word; a line may fill the width exactly.
    if (!lineStart && column + 1 + word.size() > width) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
      lineStart = true;
    }
    if (!lineStart) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    lineStart = false;
    // Steps over the one space found. After the last word this passes the end of the text, which
    // ends the loop.
    i = end + 1;
  }
  return out;
}

// The flag as the terminal shows it: an alias "-x", a name "--example" and a value "N" give "-x,
// --example N". ManPageText builds the same term itself, because it sets the parts in different
// fonts.
std::string FlagTerm(const FlagInfo& f) {
  std::string term =
      f.alias.empty() ? std::string(f.name) : std::string(f.alias) + ", " + std::string(f.name);
  if (!f.value.empty()) term += " " + std::string(f.value);
  return term;
}

// Joins the help with its optional default and bounds, for both renderers. The full stops after
// those two are added here, so the table's help must end with its own and the other two must not.
std::string FlagDetails(const FlagInfo& f) {
  std::string text(f.help);
  if (!f.fallback.empty()) text += " Default: " + std::string(f.fallback) + ".";
  if (!f.bounds.empty()) text += " Takes " + std::string(f.bounds) + ".";
  return text;
}

// Roff text: backslashes and minus signs escaped, no line starting with a control character.
std::string Roff(std::string_view text) {
  // Works character by character, so ".a-b" becomes "\&.a\-b". Only plain text may be passed in:
  // macros or font changes would have their backslashes escaped and be printed as text.
  std::string out;
  // Starts true because a text may be written at the start of an output line. Where it follows a
  // font change instead, the extra escape prints nothing.
  bool lineStart = true;
  for (char c : text) {
    // Roff reads a line that starts with a dot or an apostrophe as a request and would not print
    // it; the zero-width \& in front makes it text.
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      // A bare minus may be set as a hyphen, and an option copied from the page would then not
      // work.
      out += "\\-";
    } else {
      out += c;
    }
    lineStart = c == '\n';
  }
  return out;
}

// Changes the letters a to z only, whatever the locale, and leaves all other bytes alone: "Exit
// status" becomes "EXIT STATUS".
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The groups in the order in which the flag table first names them, each once. The flags of a
// group need not stand together in the table, as the renderers go through the whole table for each
// group. The result holds views, so the group names must outlive the call to Flags().
std::vector<std::string_view> Groups() {
  std::vector<std::string_view> groups;
  for (const auto& f : Flags()) {
    bool seen = false;
    for (auto g : groups) seen = seen || g == f.group;
    if (!seen) groups.push_back(f.group);
  }
  return groups;
}

}  // namespace

// One line without a line break at its end, unlike UsageText and ManPageText, which end with one.
std::string VersionText() {
  return "ringguard " + std::string(kVersion);
}

std::string UsageText() {
  // The width counts the indent: a line of details has at most 100 columns, 6 of them spaces,
  // unless a single word is longer.
  constexpr std::size_t kWidth = 100, kIndent = 6;
  std::ostringstream out;
  out << "RingGuard " << kVersion << ": " << kSummary << ".\n\n"
      << Wrap(Description(), 0, kWidth, 0) << "\n\n"
      << "Usage: ringguard [OPTION]...\n"
      << "Every option takes its value as --option VALUE or --option=VALUE; numbers are decimal.\n";
  for (auto group : Groups()) {
    out << "\n" << Titled(group) << "\n";
    for (const auto& f : Flags()) {
      if (f.group != group) continue;
      // The indent of the first line is written here, so Wrap gets it as the first column too;
      // without that the first line would run 6 columns too far.
      out << "  " << FlagTerm(f) << "\n"
          << std::string(kIndent, ' ') << Wrap(FlagDetails(f), kIndent, kWidth, kIndent) << "\n";
    }
  }
  for (const auto& section : Sections()) {
    out << "\n" << Titled(section.title) << "\n";
    if (!section.intro.empty()) out << "  " << Wrap(section.intro, 2, kWidth, 2) << "\n";
    for (const auto& item : section.items) {
      out << "  " << item.term << "\n"
          << std::string(kIndent, ' ') << Wrap(item.text, kIndent, kWidth, kIndent) << "\n";
    }
  }
  out << "\nThe manual page, ringguard(6), says the same.\n";
  return out.str();
}

std::string ManPageText() {
  // Nothing is wrapped here, since the formatter fills the lines itself. What matters is that each
  // macro starts a line of its own, so every piece written has to end with a line break.
  std::ostringstream out;
  // The fixed strings are roff already, with their escapes written by hand; the texts shared with
  // UsageText go through Roff.
  out << ".\\\" The manual page of ringguard, made from its --help text at build time.\n"
      << ".TH RINGGUARD 6 \"\" \"RingGuard " << kVersion << "\" \"Games\"\n"
      << ".SH NAME\n"
      << "ringguard \\- " << Roff(kSummary) << "\n"
      << ".SH SYNOPSIS\n"
      << ".B ringguard\n"
      << "[\\fIOPTION\\fR]...\n"
      << ".SH DESCRIPTION\n"
      << Roff(Description()) << "\n"
      << ".SH OPTIONS\n"
      << "Every option takes its value as \\fB\\-\\-option\\fR \\fIVALUE\\fR or "
         "\\fB\\-\\-option\\fR=\\fIVALUE\\fR; numbers are decimal.\n";
  for (auto group : Groups()) {
    // The groups are subsections under OPTIONS, while the sections further down become headings of
    // their own.
    out << ".SS " << Roff(group) << "\n";
    for (const auto& f : Flags()) {
      if (f.group != group) continue;
      // The macro takes the next line as the tag and what follows as its indented text. The tag is
      // put together by several writes, so none of them may break the line before the details
      // begin.
      out << ".TP\n";
      if (!f.alias.empty()) out << "\\fB" << Roff(f.alias) << "\\fR, ";
      out << "\\fB" << Roff(f.name) << "\\fR";
      if (!f.value.empty()) out << " \\fI" << Roff(f.value) << "\\fR";
      out << "\n" << Roff(FlagDetails(f)) << "\n";
    }
  }
  for (const auto& section : Sections()) {
    // The title is written without Roff, so it should stay plain words.
    out << ".SH " << Upper(section.title) << "\n";
    if (!section.intro.empty()) out << Roff(section.intro) << "\n";
    for (const auto& item : section.items) {
      out << ".TP\n"
          << "\\fB" << Roff(item.term) << "\\fR\n"
          << Roff(item.text) << "\n";
    }
  }
  return out.str();
}

}  // namespace app
