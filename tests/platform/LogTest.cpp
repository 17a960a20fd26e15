/*
 * Follows a log line from the engine's Debug calls through the installed sink to its final form.
 * Colour tags are stripped or turned into terminal codes, unprintable bytes are escaped, and a
 * level prefix and the context object's name are added. Console and file sinks write that line, a
 * capture sink keeps entries for inspection, and a tee passes entries on. The installed sink and
 * the context namer outlive a single call, so the tests set them through scope objects, and some
 * rely on none being left over.
 */
#include "platform/Log.h"
#include "platform/Services.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/PrintableText.h"
#include "support/PlatformTestSupport.h"

namespace platform {
namespace {

using engine::LogLevel;

struct MarkupCase {
  const char* input;
  const char* stripped;
  const char* ansi;
};

// Colours nest, so a closer goes back to the colour around it: with b in blue inside red, the c
// after the first closer gets code 31 again, and only d gets 39, the default. A closer with
// nothing open is dropped. In #FF8000cc the pairs FF, 80 and 00 give 255;128;0 and the last pair
// changes nothing.
TEST(ColorMarkupTest, StripsAndRendersTags) {
  const MarkupCase cases[] = {
      {"plain text", "plain text", "plain text"},
      {"<color=red>hot</color> day", "hot day", "\x1b[31mhot\x1b[39m day"},
      {"<color=red>a<color=blue>b</color>c</color>d", "abcd", "\x1b[31ma\x1b[34mb\x1b[31mc\x1b[39md"},
      {"<color=green>never closed", "never closed", "\x1b[32mnever closed\x1b[39m"},
      {"stray</color> closer", "stray closer", "stray closer"},
      {"<color=red>a</color></color>b", "ab", "\x1b[31ma\x1b[39mb"},
      // A misspelt colour is still a tag: removed, and its text keeps the colour around it.
      {"<color=megenta>m</color>", "m", "m"},
      {"<color=red>a<color=megenta>b</color>c</color>", "abc", "\x1b[31mabc\x1b[39m"},
      {"<color=#ff8000>o</color>", "o", "\x1b[38;2;255;128;0mo\x1b[39m"},
      {"<color=#FF8000cc>o</color>", "o", "\x1b[38;2;255;128;0mo\x1b[39m"},
      {"<color=#ff80zz>o</color>", "o", "o"},
      {"<COLOR=Yellow>y</Color>", "y", "\x1b[33my\x1b[39m"},
      {"<color=\"cyan\">c</color>", "c", "\x1b[36mc\x1b[39m"},
      {"<color=orange>o</color><color=grey>g</color><color=gray>g</color>", "ogg",
       "\x1b[38;5;208mo\x1b[90mgg\x1b[39m"},
      {"<color=magenta>m</color><color=white>w</color><color=black>k</color>", "mwk",
       "\x1b[35mm\x1b[37mw\x1b[30mk\x1b[39m"},
      {"<color=red>a</color><color=red>b</color>", "ab", "\x1b[31mab\x1b[39m"},
      {"<color=red></color>", "", ""},
      // Not tags: left as text.
      {"a < b <= c", "a < b <= c", "a < b <= c"},
      {"<color=>x", "<color=>x", "<color=>x"},
      {"<color=red x", "<color=red x", "<color=red x"},
      {"<color=dark red>x", "<color=dark red>x", "<color=dark red>x"},
      {"<colour=red>x</colour>", "<colour=red>x</colour>", "<colour=red>x</colour>"},
      {"<b>bold</b>", "<b>bold</b>", "<b>bold</b>"},
      {"<<color=red>x</color>", "<x", "<\x1b[31mx\x1b[39m"},
  };
  for (const MarkupCase& c : cases) {
    EXPECT_EQ(StripColorMarkup(c.input), c.stripped) << c.input;
    // Codes appear only where the colour of visible text changes: two red runs side by side give
    // one 31 and one 39, and an empty pair gives nothing. Text still coloured at the end is closed
    // with 39, so its colour does not run into what follows.
    EXPECT_EQ(RenderColorMarkupAnsi(c.input), c.ansi) << c.input;
  }
}

/// Stand-ins for engine objects: only their addresses are used, as the namer's lookup key.
const auto* const kEnemy = reinterpret_cast<const engine::Object*>(0x1000);
const auto* const kGun = reinterpret_cast<const engine::Object*>(0x2000);

class NamerScope {
 public:
  NamerScope() {
    SetContextNamer([](const engine::Object* object) {
      static const std::map<const engine::Object*, std::string> names{{kEnemy, "Enemy"}, {kGun, "gun 1"}};
      // at throws for an object that is not in the map, so a wrong pointer shows up as a failure
      // and not as an empty name.
      return names.at(object);
    });
  }
  ~NamerScope() { SetContextNamer(nullptr); }
};

std::string ReadAll(std::FILE* stream) {
  std::fflush(stream);
  std::rewind(stream);
  std::string text;
  // c is an int so that EOF stays distinct from a 0xFF byte.
  for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) {
    text += static_cast<char>(c);
  }
  return text;
}

// Info has no prefix, and the context part appears only when an object is given. With ANSI on, the
// error prefix is bold red and is reset before the text starts.
TEST(LogLineTest, PrefixesLevelsAndNamesTheContext) {
  NamerScope namer;
  EXPECT_EQ(FormatLogLine(LogLevel::Info, "<color=red>Signed in</color>", nullptr, false), "Signed in");
  EXPECT_EQ(FormatLogLine(LogLevel::Warning, "slow", nullptr, false), "warning: slow");
  EXPECT_EQ(FormatLogLine(LogLevel::Error, "lost", kEnemy, false), "error: lost (context: Enemy)");
  EXPECT_EQ(FormatLogLine(LogLevel::Info, "<color=red>hit</color>", kGun, true),
            "\x1b[31mhit\x1b[39m (context: gun 1)");
  EXPECT_EQ(FormatLogLine(LogLevel::Error, "x", nullptr, true), "\x1b[1;31merror:\x1b[0m x");
}

TEST(LogLineTest, HostileBytesAreEscapedInEveryLineAndMarkupStillColours) {
  // What a script, a flag, a server or a damaged store may put into a message or an object's name.
  const std::string hostile[] = {
      std::string("nul\0byte", 8),
      "\x1b[2J\x1b]0;owned\x07",
      "two\nlines\r",
      "\xff\xfe bad UTF-8 \xc3",
      "\xc2\x9b"
      "31m C1",
      "\xed\xa0\x80 surrogate",
  };
  NamerScope namer;
  // Replaces the scope's namer with one that returns control bytes; the scope's destructor still
  // removes it at the end.
  SetContextNamer([](const engine::Object*) { return std::string("name\x1b[0m\n"); });
  for (const std::string& text : hostile) {
    SCOPED_TRACE(engine::PrintableText(text));
    for (const bool ansi : {false, true}) {
      const std::string line =
          FormatLogLine(LogLevel::Warning, "<color=red>" + text + "</color>", kEnemy, ansi);
      EXPECT_NE(line.find(engine::PrintableText(text)), std::string::npos) << line;
      EXPECT_NE(line.find("(context: name\\x1b[0m\\x0a)"), std::string::npos) << line;
      // Only the escapes the markup and the level make are left; the rest is printable UTF-8.
      std::string bare = line;
      // Takes out each code the formatter itself adds, however often it occurs. If what is left
      // changes under PrintableText, a raw byte from the message or the name got through.
      for (const char* made : {"\x1b[1;33m", "\x1b[0m", "\x1b[31m", "\x1b[39m"})
        for (std::size_t at; (at = bare.find(made)) != std::string::npos;) bare.erase(at, std::strlen(made));
      EXPECT_EQ(engine::PrintableText(bare), bare) << line;
      EXPECT_EQ(line.find('\n'), std::string::npos);
    }
  }
  // The file and the console sinks write the same escaped line.
  rgtest::TempDirectory dir;
  FileSink file;
  std::string error;
  ASSERT_TRUE(file.Open(dir.Path() / "run.log", error)) << error;
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  ConsoleSink console(stream, ConsoleSink::ColorMode::Never);
  file.Write(LogLevel::Error, hostile[0] + hostile[1], nullptr);
  console.Write(LogLevel::Error, hostile[0] + hostile[1], nullptr);
  // The NUL does not end the text, since the string was built with its length of 8 (3 + 1 + 4
  // bytes). The only raw newline is the one that ends the line.
  EXPECT_EQ(rgtest::ReadFile(dir.Path() / "run.log"), "error: nul\\x00byte\\x1b[2J\\x1b]0;owned\\x07\n");
  EXPECT_EQ(ReadAll(stream), "error: nul\\x00byte\\x1b[2J\\x1b]0;owned\\x07\n");
  std::fclose(stream);
}

TEST(LogLineTest, WithoutANamerTheContextIsItsAddress) {
  EXPECT_EQ(FormatLogLine(LogLevel::Info, "m", kEnemy, false), "m (context: 0x1000)");
}

TEST(ConsoleSinkTest, ColoursOnlyWhereAsked) {
  struct Case {
    ConsoleSink::ColorMode mode;
    bool color;
    const char* written;
  };
  const Case cases[] = {
      {ConsoleSink::ColorMode::Auto, false, "<\\x0a\\x1b>\nwarning: go now\n"},  // a file is no terminal
      {ConsoleSink::ColorMode::Never, false, "<\\x0a\\x1b>\nwarning: go now\n"},
      {ConsoleSink::ColorMode::Always, true,
       "<\\x0a\\x1b>\n\x1b[1;33mwarning:\x1b[0m go \x1b[32mnow\x1b[39m\n"},
  };
  for (const Case& c : cases) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ConsoleSink sink(file, c.mode);
    EXPECT_EQ(sink.UsesColor(), c.color);
    sink.Write(LogLevel::Info, "<\n\x1b>", nullptr);  // text is never interpreted: escaped, one line
    sink.Write(LogLevel::Warning, "go <color=green>now</color>", nullptr);
    EXPECT_EQ(ReadAll(file), c.written);
    std::fclose(file);
  }
}

TEST(ConsoleSinkTest, AutoColoursATerminalUnlessNoColorOrDumb) {
  // Makes a pseudo-terminal, so that Auto meets a real terminal even when the tests run without
  // one. O_NOCTTY keeps it from becoming the controlling terminal of the test process.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    GTEST_SKIP() << "no pseudo-terminal here";
  }
  // The other end can be opened only after grantpt and unlockpt, and the master stays open until
  // this stream is closed.
  std::FILE* terminal = std::fopen(ptsname(master), "w");
  ASSERT_NE(terminal, nullptr);
  {
    rgtest::ScopedEnv noColor("NO_COLOR", nullptr);
    rgtest::ScopedEnv term("TERM", "xterm");
    EXPECT_TRUE(ConsoleSink(terminal).UsesColor());
    {
      rgtest::ScopedEnv dumb("TERM", "dumb");
      EXPECT_FALSE(ConsoleSink(terminal).UsesColor());
    }
    // TERM is xterm again here, as the inner scope has ended, so NO_COLOR alone turns colour off.
    // Scopes end in reverse order: this one unsets the variable, then noColor restores what the
    // test began with.
    rgtest::ScopedEnv set("NO_COLOR", "1");
    EXPECT_FALSE(ConsoleSink(terminal).UsesColor());
  }
  std::fclose(terminal);
  close(master);
}

TEST(FileSinkTest, AppendsPlainLinesFlushedOneByOne) {
  rgtest::TempDirectory dir;
  const auto path = dir.Path() / "run.log";
  rgtest::WriteFile(path, "earlier run\n");
  NamerScope namer;
  FileSink sink;
  std::string error;
  ASSERT_TRUE(sink.Open(path, error)) << error;
  sink.Write(LogLevel::Info, "<color=yellow>Score 5</color>", nullptr);
  EXPECT_EQ(rgtest::ReadFile(path), "earlier run\nScore 5\n");  // read while the sink is open
  sink.Write(LogLevel::Warning, "w", nullptr);
  sink.Write(LogLevel::Error, "e", kEnemy);
  EXPECT_EQ(rgtest::ReadFile(path), "earlier run\nScore 5\nwarning: w\nerror: e (context: Enemy)\n");
}

TEST(FileSinkTest, OpenFailureIsReportedAndLinesAreDropped) {
  rgtest::TempDirectory dir;
  rgtest::WriteFile(dir.Path() / "file", "");
  // A path below a regular file cannot be opened, not even by root.
  const auto path = dir.Path() / "file" / "run.log";
  FileSink sink;
  std::string error;
  EXPECT_FALSE(sink.Open(path, error));
  EXPECT_NE(error.find(path.string()), std::string::npos) << error;
  EXPECT_FALSE(sink.IsOpen());
  sink.Write(LogLevel::Error, "nowhere to go", nullptr);
}

TEST(CaptureSinkTest, KeepsLevelPlainAndRawTextAndContext) {
  CaptureSink capture;
  ScopedServices installed{{.log = &capture}};
  engine::Debug::Log("<color=green>ready</color>");
  engine::Debug::LogWarning("careful", kGun);
  engine::Debug::LogError("broken");

  const auto entries = capture.Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].level, LogLevel::Info);
  EXPECT_EQ(entries[0].text, "ready");
  EXPECT_EQ(entries[0].raw, "<color=green>ready</color>");
  EXPECT_EQ(entries[1].level, LogLevel::Warning);
  EXPECT_EQ(entries[1].context, kGun);
  EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"ready", "careful", "broken"}));
  // The search covers the text without tags: green stands only in the raw form of the first entry.
  // With a level given, level and text must match in the same entry.
  EXPECT_TRUE(capture.Contains("eady"));
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "broken"));
  EXPECT_FALSE(capture.Contains(LogLevel::Info, "broken"));
  EXPECT_FALSE(capture.Contains("green"));
  capture.Clear();
  EXPECT_TRUE(capture.Lines().empty());
}

TEST(CaptureSinkTest, ScopedSinksNestAndRestore) {
  CaptureSink outer;
  CaptureSink inner;
  {
    ScopedServices a{{.log = &outer}};
    {
      ScopedServices b{{.log = &inner}};
      engine::Debug::Log("to inner");
    }
    engine::Debug::Log("to outer");
  }
  // Each scope put back the sink it had replaced, and before the outer one there was none.
  EXPECT_EQ(engine::Debug::Sink(), nullptr);
  EXPECT_EQ(inner.Lines(), std::vector<std::string>{"to inner"});
  EXPECT_EQ(outer.Lines(), std::vector<std::string>{"to outer"});
}

TEST(TeeSinkTest, ForwardsEveryLineToEverySink) {
  CaptureSink first;
  CaptureSink second;
  // One sink comes through the constructor and one through Add. The tee must hand on the message
  // with its tags and the context pointer, or the captured raw text and context would differ.
  TeeSink tee{&first};
  tee.Add(&second);
  ScopedServices installed{{.log = &tee}};
  engine::Debug::LogError("<color=red>both</color>", kEnemy);
  for (const CaptureSink* sink : {&first, &second}) {
    const auto entries = sink->Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::Error);
    EXPECT_EQ(entries[0].raw, "<color=red>both</color>");
    EXPECT_EQ(entries[0].context, kEnemy);
  }
}

TEST(DebugFallbackTest, WithoutASinkLinesGoToStandardErrorAsGiven) {
  // Checked first, because an installed sink would take the lines instead.
  ASSERT_EQ(engine::Debug::Sink(), nullptr);
  testing::internal::CaptureStderr();
  engine::Debug::Log("<color=red>info</color>");
  engine::Debug::LogWarning("warn");
  engine::Debug::LogError("err", kEnemy);
  // The length 7 is given because the text holds a NUL: five bytes of escape code, the NUL and
  // 0xff.
  engine::Debug::LogError(std::string("\x1b[31m\0\xff", 7));
  // This path keeps the colour tags and leaves out the context, unlike the console and file sinks,
  // but still adds prefixes and escapes unprintable bytes.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "<color=red>info</color>\nwarning: warn\nerror: err\nerror: \\x1b[31m\\x00\\xff\n");
}

}  // namespace
}  // namespace platform

namespace {

TEST(CaptureSinkTest, KeepsTheLatestLinesOnlySoALongRunStaysBounded) {
  platform::CaptureSink sink;
  const std::size_t n = platform::CaptureSink::kCapacity;
  for (std::size_t i = 0; i < n + 5; ++i)
    sink.Write(engine::LogLevel::Info, "line " + std::to_string(i), nullptr);
  const std::vector<std::string> lines = sink.Lines();
  ASSERT_EQ(lines.size(), n);
  EXPECT_EQ(lines.front(), "line 5");
  EXPECT_EQ(lines.back(), "line " + std::to_string(n + 4));
  EXPECT_TRUE(sink.Contains("line 5"));
}

}  // namespace
