/*
 * Tests timed input scripts from text to effect: lines are parsed into commands, and a runner
 * installed in a Runtime plays them as input, dumps and screenshots. The parsing tests look at the
 * commands or at the exact error text. The playing tests load a whole script or hand the runner
 * one line at a time, run frames of 1/60 s, and read what a probe component saw in each frame.
 * Frames count from 1, so a command at 0.5 s lands in frame 30. Output goes to a string stream and
 * log messages to a capture sink.
 */
#include "engine/automation/ScriptRunner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/Input.h"
#include "engine/MainLoop.h"
#include "engine/Runtime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "platform/Log.h"
#include "platform/Services.h"

namespace Input = engine::Input;
using engine::KeyCode;
using engine::Runtime;
using engine::TouchPhase;
using engine::Vector2;
using namespace engine::automation;

namespace {

// Fixes the step, so script times map to frame numbers: 0.1 s is frame 6 and 0.25 s lasts 15
// frames.
constexpr float kFrame = 1.0f / 60.0f;

// ---------------------------------------------------------------------------------------------
// Parsing

TEST(ScriptParse, ReadsEveryVerb) {
  // The text mixes the forms a line may take: a CRLF ending, extra blanks, a trailing comment, a
  // plus sign, an exponent, and a last line without a newline.
  const Script s = Parse(
      "# a comment line\n"
      "\n"
      "0.5 tap 540 960\r\n"
      "  1   down 10.5 -3   # trailing comment\n"
      "1 move +1 2e2\n"
      "1 up 1 2\n"
      "2 drag 100 200 300 400 0.5\n"
      "2 key lshift+c\n"
      "2 key 7\n"
      "2.25 key f11\n"
      "3 button btnStart\n"
      "3 screenshot out/shot.png\n"
      "4 dump\n"
      "4 quit");
  ASSERT_TRUE(s.ok()) << s.error->ToString();
  ASSERT_EQ(s.commands.size(), 12u);
  const auto& c = s.commands;
  EXPECT_EQ(c[0].verb, ScriptVerb::Tap);
  EXPECT_EQ(c[0].line, 3);
  EXPECT_EQ(c[0].time, 0.5);
  EXPECT_EQ(c[0].from, Vector2(540, 960));
  EXPECT_EQ(c[1].verb, ScriptVerb::Down);
  EXPECT_EQ(c[1].line, 4);
  EXPECT_EQ(c[1].from, Vector2(10.5f, -3));
  EXPECT_EQ(c[2].verb, ScriptVerb::Move);
  EXPECT_EQ(c[2].from, Vector2(1, 200));
  EXPECT_EQ(c[3].verb, ScriptVerb::Up);
  EXPECT_EQ(c[4].verb, ScriptVerb::Drag);
  EXPECT_EQ(c[4].from, Vector2(100, 200));
  EXPECT_EQ(c[4].to, Vector2(300, 400));
  EXPECT_EQ(c[4].seconds, 0.5f);
  EXPECT_EQ(c[5].keys, (std::vector<KeyCode>{KeyCode::LeftShift, KeyCode::C}));
  EXPECT_EQ(c[6].keys, (std::vector<KeyCode>{KeyCode::Alpha7}));
  EXPECT_EQ(c[7].keys, (std::vector<KeyCode>{KeyCode::F11}));
  EXPECT_EQ(c[7].time, 2.25);
  EXPECT_EQ(c[8].verb, ScriptVerb::Button);
  EXPECT_EQ(c[8].name, "btnStart");
  EXPECT_EQ(c[9].verb, ScriptVerb::Screenshot);
  EXPECT_EQ(c[9].name, "out/shot.png");
  EXPECT_EQ(c[10].verb, ScriptVerb::Dump);
  EXPECT_EQ(c[11].verb, ScriptVerb::Quit);
  EXPECT_EQ(c[11].line, 14);
}

TEST(ScriptParse, TextKeepsTheRestOfTheLineWithItsInnerBlanks) {
  // Blanks inside the text survive, while those around it and the comment go. The second line
  // holds UTF-8 bytes, which must come through unchanged.
  const Script s = Parse("1 text Ann  Lee   # a comment\n2 text \xc3\xa9t\xc3\xa9\n");
  ASSERT_TRUE(s.ok()) << s.error->ToString();
  ASSERT_EQ(s.commands.size(), 2u);
  EXPECT_EQ(s.commands[0].verb, ScriptVerb::Text);
  EXPECT_EQ(s.commands[0].name, "Ann  Lee");
  EXPECT_EQ(s.commands[1].name, "\xc3\xa9t\xc3\xa9");
}

TEST(ScriptParse, KeyNamesOfTheGame) {
  for (const char* name :
       {"escape", "space", "lshift+b", "a", "z", "0", "9", "return", "left", "right", "up", "down"}) {
    const Script s = Parse(std::string("0 key ") + name);
    // The message is evaluated only when the check fails, so error is read only when there is one.
    EXPECT_TRUE(s.ok()) << name << ": " << s.error->ToString();
  }
}

TEST(ScriptParse, KeyReachesControllerButtonsAndAxesAndMayHold) {
  using engine::GamepadAxis;
  using engine::GamepadButton;
  // A plus sign joins the parts of a chord, but right after '=' it is the sign of the value: in
  // 'pad_lx=-1+pad_ly=+0.5' the first plus separates and the second belongs to 0.5.
  const Script s = Parse(
      "0 key pad_a\n"
      "1 key left 0.5\n"
      "2 key pad_lx=-1+pad_ly=+0.5 0.25\n"
      "3 key lshift+pad_start+pad_rt=1\n");
  ASSERT_TRUE(s.ok()) << s.error->ToString();
  ASSERT_EQ(s.commands.size(), 4u);
  EXPECT_EQ(s.commands[0].padButtons, std::vector<GamepadButton>{GamepadButton::A});
  // No seconds leaves hold empty, which differs from a hold of zero. Playback depends on this: an
  // axis set without seconds stays where it was put.
  EXPECT_FALSE(s.commands[0].hold.has_value());
  EXPECT_EQ(s.commands[1].keys, std::vector<KeyCode>{KeyCode::LeftArrow});
  EXPECT_EQ(s.commands[1].hold, 0.5f);
  using Axes = std::vector<std::pair<GamepadAxis, float>>;
  EXPECT_EQ(s.commands[2].padAxes, (Axes{{GamepadAxis::LeftX, -1.0f}, {GamepadAxis::LeftY, 0.5f}}));
  EXPECT_EQ(s.commands[2].hold, 0.25f);
  // One chord may mix devices; its parts are sorted into three lists, for keys, controller buttons
  // and axes.
  EXPECT_EQ(s.commands[3].keys, std::vector<KeyCode>{KeyCode::LeftShift});
  EXPECT_EQ(s.commands[3].padButtons, std::vector<GamepadButton>{GamepadButton::Start});
  EXPECT_EQ(s.commands[3].padAxes, (Axes{{GamepadAxis::RightTrigger, 1.0f}}));

  const std::pair<const char*, const char*> bad[] = {
      {"1 key pad_zz", "key: unknown key 'pad_zz'"},
      {"1 key pad_q=1", "key: unknown controller axis 'pad_q'"},
      {"1 key pad_lx=2", "key: the value of 'pad_lx' must be a number from -1 to 1, got '2'"},
      {"1 key pad_lx=", "key: the value of 'pad_lx' must be a number from -1 to 1, got ''"},
      {"1 key left -1", "key: duration -1 is negative"},
      {"1 key left soon", "key: 'soon' is not a number of seconds"},
      {"1 key left 1 2", "key takes 1 argument (NAME [SECONDS]), got 3"},
  };
  for (const auto& [line, message] : bad) {
    const Script b = Parse(line);
    ASSERT_FALSE(b.ok()) << line;
    EXPECT_EQ(b.error->ToString(), std::string("script:1: ") + message);
  }
}

TEST(ScriptParse, MalformedLinesNameTheirLine) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"1 jump 1 2", "unknown verb 'jump'"},
      {"1 tap 5", "tap takes 2 arguments (X Y), got 1"},
      {"1 tap 5 6 7", "tap takes 2 arguments (X Y), got 3"},
      {"1 drag 1 2 3 4", "drag takes 5 arguments (X1 Y1 X2 Y2 SECONDS), got 4"},
      {"1 dump now", "dump takes no arguments, got 1"},
      {"1 button", "button takes 1 argument (NAME), got 0"},
      {"1 tap x 6", "tap: 'x' is not a number"},
      {"1 move 1 nan", "move: 'nan' is not a number"},
      {"1 down 1 inf", "down: 'inf' is not a number"},
      {"1 up 1 2px", "up: '2px' is not a number"},
      {"soon tap 1 2", "'soon' is not a time in seconds"},
      {"-1 tap 1 2", "time -1 is negative"},
      {"0.5 dump", "time 0.5 goes back (the line before is at 0.75)"},
      {"1 key hyper", "key: unknown key 'hyper'"},
      {"1 key lshift+", "key: unknown key ''"},
      {"1 drag 1 2 3 4 -1", "drag: duration -1 is negative"},
      {"1", "a verb must follow the time"},
      // Finite as a double, infinite as the float a point or a duration is kept in.
      {"1 key a 1e39", "key: '1e39' is out of range"},
      {"1 drag 1 2 3 4 1e39", "drag: '1e39' is out of range"},
      {"1 drag 1 2 -3.5e38 4 1", "drag: '-3.5e38' is out of range"},
      {"1 tap 1e300 6", "tap: '1e300' is out of range"},
      {"1 move 5 -1e39", "move: '-1e39' is out of range"},
      {"1 text", "text takes the text to type, got nothing"},
      {"1 text   # only a comment", "text takes the text to type, got nothing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const Script s = Parse(std::string("0.75 dump\n\n# fine so far\n") + c.line + "\n9 quit\n");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error->line, 4);
    EXPECT_EQ(s.error->ToString(), std::string("script:4: ") + c.message);
    EXPECT_EQ(s.commands.size(), 1u);  // the lines before the error, none after
  }
  // The largest float is a float; a number too small for one is its zero.
  const Script edge = Parse("1 tap 3.4028234e38 1e-50\n1 key space 3.4028234e38\n");
  ASSERT_TRUE(edge.ok()) << edge.error->ToString();
  EXPECT_EQ(edge.commands[0].from, Vector2(3.4028234e38f, 0));
  EXPECT_EQ(edge.commands[1].hold, 3.4028234e38f);
}

TEST(ScriptParse, ReadsFilesAndReportsAnUnreadableOne) {
  const auto path =
      std::filesystem::temp_directory_path() / ("script-test-" + std::to_string(getpid()) + ".txt");
  // The temporary stream closes at the end of the statement, so the text is on file before
  // ParseFile opens it.
  std::ofstream(path) << "0.1 tap 1 2\n0.2 quit\n";
  const Script s = ParseFile(path.string());
  // Removed ahead of the assertions, since a failing ASSERT leaves the test at once and would
  // leave the file behind.
  std::filesystem::remove(path);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s.commands.size(), 2u);

  const Script missing = ParseFile("/nonexistent/dir/script.txt");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error->ToString(),
            "script: cannot read the script file '/nonexistent/dir/script.txt': No such file or directory");
}

// A script is bounded: its whole text, each line, and what ParseFile agrees to open.
TEST(ScriptParse, RefusesAScriptOrALineOverItsLimit) {
  // With '0 dump' (6 bytes), 4089 blanks and one more, the line has 4096 bytes and passes. The
  // second blank added below makes 4097, which is refused even though the excess is only white
  // space.
  const std::string longest(kMaxScriptLineBytes - 7, ' ');  // "0 dump " + blanks: exactly the limit
  EXPECT_TRUE(Parse("0 dump" + longest + " \n1 quit\n").ok());
  const Script line = Parse("0 dump\n0 dump" + longest + "  \n1 quit\n");
  ASSERT_FALSE(line.ok());
  EXPECT_EQ(line.error->ToString(), "script:2: the line is longer than 4096 bytes");
  // The command before the overlong line is kept, as with other errors in a line.
  EXPECT_EQ(line.commands.size(), 1u);

  std::string big;
  while (big.size() <= kMaxScriptBytes) big += "# a comment line of the filler\n";
  const Script whole = Parse(big);
  ASSERT_FALSE(whole.ok());
  // The limit on the whole text belongs to no line, so the message has no line number, and no
  // command is kept.
  EXPECT_EQ(whole.error->ToString(), "script: the script is longer than 1048576 bytes");
  EXPECT_TRUE(whole.commands.empty());
  // The cut may fall inside a filler line, but what is left of it still begins with '#' and parses
  // as a comment.
  EXPECT_TRUE(Parse(big.substr(0, kMaxScriptBytes - 100) + "\n").ok());
}

TEST(ScriptParse, ReadsOnlyARegularFileWithinTheLimit) {
  const auto dir = std::filesystem::temp_directory_path() / ("script-files-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto huge = dir / "huge.txt";
  std::ofstream(huge) << "0 quit\n";
  std::filesystem::resize_file(huge, kMaxScriptBytes + 1);  // sparse: nothing is written
  const auto fifo = dir / "fifo";
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here. If ParseFile
  // simply opened the path, the test would hang instead of failing.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {dir.string(), "script: the script '" + dir.string() + "' is a directory, not a file"},
      {"/dev/zero", "script: the script '/dev/zero' is not a regular file"},
      {"/dev/null", "script: the script '/dev/null' is not a regular file"},
      {fifo.string(), "script: the script '" + fifo.string() + "' is not a regular file"},
      {huge.string(), "script: the script file '" + huge.string() + "' is longer than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const Script s = ParseFile(c.path);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error->ToString(), c.message);
  }
  // A file whose size the system does not report is read no further than the limit.
  const Script proc = ParseFile("/proc/self/status");
  ASSERT_FALSE(proc.ok());
  EXPECT_EQ(proc.error->line, 1);  // read, and refused as a script
  std::filesystem::remove_all(dir);
}

// ---------------------------------------------------------------------------------------------
// Playing

/// What the game saw of the input in each frame.
struct Seen {
  // Update fills these fields by position, so their order must match the list there. Many are
  // bools, and a swapped pair would compile without complaint.
  std::int64_t frame;
  double time;
  int touchCount;
  engine::Touch touch0;
  bool mouseDown, mouseHeld, mouseUp;
  Vector2 mouse;
  bool shiftDown, shiftHeld, shiftUp, cDown, cUp;
};

// Sampling inside Update shows the input as game code sees it during the frame, including presses
// and releases that last a single frame.
class InputProbe : public engine::Component {
 public:
  void Update() override {
    const auto& t = gameObject().runtime().time();
    // GetTouch(0) is asked only when a touch exists; otherwise a default Touch fills the slot, so
    // touch0 means something only when touchCount is above zero.
    seen.push_back({t.frameCount, t.time, Input::touchCount(),
                    Input::touchCount() > 0 ? Input::GetTouch(0) : engine::Touch{},
                    Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0),
                    Input::mousePosition(), Input::GetKeyDown(KeyCode::LeftShift),
                    Input::GetKey(KeyCode::LeftShift), Input::GetKeyUp(KeyCode::LeftShift),
                    Input::GetKeyDown(KeyCode::C), Input::GetKeyUp(KeyCode::C)});
  }
  // A missing frame is recorded as a failure, and the first entry is returned so that the caller
  // can go on; at least one frame must have run. The reference lasts only until the next Update,
  // since push_back may move the entries.
  const Seen& At(std::int64_t frame) const {
    for (const auto& s : seen)
      if (s.frame == frame) return s;
    ADD_FAILURE() << "no frame " << frame;
    return seen.front();
  }
  // Gives 0 before the first frame, which the streaming test relies on for its first read.
  double LastTime() const { return seen.empty() ? 0.0 : seen.back().time; }
  std::vector<Seen> seen;
};

class ScriptRunnerTest : public ::testing::Test {
 protected:
  // runner is bound from rt, so rt must be declared before it. The constructor body runs after all
  // members exist, so the address of out is valid there although out is declared later.
  ScriptRunnerTest() : runner(InstallScriptRunner(rt)) {
    runner.SetOutput(&out);
    probe = &rt.CreateObject("probe").AddComponent<InputProbe>();
  }
  void Load(const std::string& text) {
    Script s = Parse(text);
    // A failing ASSERT leaves only this helper: nothing is loaded, and the calling test goes on to
    // its own checks.
    ASSERT_TRUE(s.ok()) << s.error->ToString();
    runner.Load(std::move(s.commands));
  }
  void RunFrames(int n) {
    for (int i = 0; i < n; ++i) rt.Frame(kFrame);
  }
  std::vector<std::string> OutputLines() const {
    std::vector<std::string> lines;
    // Splits a copy of everything written so far, so it may be called repeatedly and in the middle
    // of a run without consuming the output.
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }

  // Declared first so that it exists when logScope takes its address and outlives both logScope
  // and rt, as members are destroyed in reverse order.
  platform::CaptureSink log;
  platform::ScopedServices logScope{{.log = &log}};
  Runtime rt;
  ScriptRunner& runner;
  std::ostringstream out;
  InputProbe* probe = nullptr;
};

TEST_F(ScriptRunnerTest, TapLandsAsDownThenUpInTheFrameThatReachesItsTime) {
  Load("0.5 tap 300 400");
  RunFrames(32);
  EXPECT_FALSE(probe->At(29).mouseDown);
  const Seen& down = probe->At(30);  // 30 frames of 1/60 s: 0.5 s
  EXPECT_TRUE(down.mouseDown);
  EXPECT_EQ(down.mouse, Vector2(300, 400));
  ASSERT_EQ(down.touchCount, 1);  // the mouse stands in for touch 0
  EXPECT_EQ(down.touch0.fingerId, 0);
  EXPECT_EQ(down.touch0.phase, TouchPhase::Began);
  // A tap holds for one frame only: pressed in 30, released in 31, and by 32 the touch is gone.
  const Seen& up = probe->At(31);
  EXPECT_TRUE(up.mouseUp);
  EXPECT_FALSE(up.mouseHeld);
  ASSERT_EQ(up.touchCount, 1);
  EXPECT_EQ(up.touch0.phase, TouchPhase::Ended);
  EXPECT_EQ(probe->At(32).touchCount, 0);
  EXPECT_TRUE(runner.finished());
}

TEST_F(ScriptRunnerTest, DragArrivesAsTouchZeroBeganMovedEnded) {
  Load("0.1 drag 100 100 400 700 0.25");
  RunFrames(30);
  std::vector<Seen> touched;
  for (const auto& s : probe->seen)
    if (s.touchCount > 0) touched.push_back(s);
  // The checks below need a first, a last and at least one frame between them.
  ASSERT_GE(touched.size(), 3u);
  EXPECT_EQ(touched.front().frame, 6);
  EXPECT_EQ(touched.front().touch0.phase, TouchPhase::Began);
  EXPECT_EQ(touched.front().touch0.position, Vector2(100, 100));
  // The first and last entries are left out because their phases are Began and Ended. Writing i +
  // 1 < size avoids subtracting from an unsigned size.
  for (std::size_t i = 1; i + 1 < touched.size(); ++i) {
    const Seen& s = touched[i];
    SCOPED_TRACE(testing::Message() << "frame " << s.frame);
    EXPECT_EQ(s.touch0.fingerId, 0);
    EXPECT_EQ(s.touch0.phase, TouchPhase::Moved);
    // The share of the drag done at this frame's time. Frame 12, at 0.2 s, gives 0.4 and so the
    // point (220, 340).
    float t = static_cast<float>((s.time - 0.1) / 0.25);
    EXPECT_NEAR(s.touch0.position.x, 100 + 300 * t, 0.01f);
    EXPECT_NEAR(s.touch0.position.y, 100 + 600 * t, 0.01f);
    EXPECT_GT(s.touch0.deltaPosition.x, 0);
  }
  const Seen& end = touched.back();
  EXPECT_EQ(end.touch0.phase, TouchPhase::Ended);
  EXPECT_EQ(end.touch0.position, Vector2(400, 700));
  EXPECT_EQ(end.frame, 21);  // 0.1 s + 0.25 s
  // Frames 6 to 21 with both ends counted: the 15 steps of 0.25 s and the frame of the press.
  EXPECT_EQ(touched.size(), 16u);
}

TEST_F(ScriptRunnerTest, KeyChordPressesBothKeysTogetherAndReleasesThemNextFrame) {
  Load("0.1 key lshift+c");
  RunFrames(8);
  const Seen& down = probe->At(6);
  EXPECT_TRUE(down.shiftDown);
  EXPECT_TRUE(down.shiftHeld);  // a game testing "shift held and C down" sees the chord
  EXPECT_TRUE(down.cDown);
  const Seen& up = probe->At(7);
  EXPECT_TRUE(up.shiftUp);
  EXPECT_TRUE(up.cUp);
  EXPECT_FALSE(up.shiftHeld);
  // A release is reported for one frame only.
  EXPECT_FALSE(probe->At(8).shiftUp);
}

TEST_F(ScriptRunnerTest, AHeldKeyAndAControllerAxisLastTheirSeconds) {
  using engine::GamepadAxis;
  using engine::GamepadButton;
  // The first line holds a key, a button and an axis for the same 0.5 s. The second gives no
  // seconds, so its axis is never put back.
  Load("0.1 key c+pad_a+pad_lx=0.75 0.5\n0.2 key pad_ry=-1\n");
  std::vector<bool> c, a;
  std::vector<float> lx, ry;
  for (int f = 0; f < 60; ++f) {
    RunFrames(1);
    // The input is read after the frame has run, and frame f lands at index f - 1 because frames
    // count from 1.
    c.push_back(Input::GetKey(KeyCode::C));
    a.push_back(Input::GetGamepadButton(GamepadButton::A));
    lx.push_back(Input::GetGamepadAxis(GamepadAxis::LeftX));
    ry.push_back(Input::GetGamepadAxis(GamepadAxis::RightY));
  }
  // Pressed in frame 6 (0.1 s), released in frame 36 (0.6 s).
  for (int f : {5, 36, 50}) {
    EXPECT_FALSE(c[f - 1]) << f;
    EXPECT_FALSE(a[f - 1]) << f;
    EXPECT_EQ(lx[f - 1], 0.0f) << f;
  }
  for (int f : {6, 20, 35}) {
    // Frames 6 and 35 are the first and the last held; with 5 and 36 above they pin both edges to
    // the exact frame.
    EXPECT_TRUE(c[f - 1]) << f;
    EXPECT_TRUE(a[f - 1]) << f;
    EXPECT_EQ(lx[f - 1], 0.75f) << f;
  }
  EXPECT_EQ(ry[59], -1.0f) << "an axis set without seconds stays where it was put";
  EXPECT_TRUE(runner.finished());
}

TEST_F(ScriptRunnerTest, ButtonTapsTheCentreOfItsObjectAndAMissingOneIsSkipped) {
  auto& canvas = engine::ui::CreateUiObject("Canvas");
  canvas.AddComponent<engine::ui::Canvas>();
  auto& button = engine::ui::CreateUiObject("btnStart", &canvas.transform());
  auto* rect = button.GetComponent<engine::ui::RectTransform>();
  // With the pivot at a corner, the position of the button lies half its width and half its height
  // away from its centre. A runner that tapped the position would miss the centre.
  rect->pivot({0, 0});
  rect->sizeDelta({200, 100});
  rect->anchoredPosition({-300, 100});
  // The missing button comes first and at the same time as the real one, so the test also shows
  // that skipping a command does not hold up the next.
  Load("0.1 button btnNope\n0.1 button btnStart\n0.2 tap 1 1");
  RunFrames(13);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "script:1: button 'btnNope' is missing or inactive"));
  const Vector2 centre = engine::ui::ScreenCenterOf(button);
  // Guards the test itself: if centre and position were equal, the mouse check below could not
  // tell which one was tapped.
  EXPECT_NE(centre, Vector2(button.transform().position()));  // the pivot sits at a corner
  EXPECT_TRUE(probe->At(6).mouseDown);
  EXPECT_EQ(probe->At(6).mouse, centre);
  EXPECT_TRUE(probe->At(12).mouseDown);  // the script went on
}

TEST_F(ScriptRunnerTest, DumpScreenshotAndQuit) {
  // The scene does nothing when loaded; it is there so that the dump has a scene name to report.
  rt.SetSceneList({{"Boot", [](Runtime&) {}}});
  rt.LoadSceneImmediately(0);
  Load("0.1 dump\n0.1 screenshot a.png\n0.2 quit\n0.3 dump");
  engine::HeadlessBackend backend(60);
  // The limit of 2 s is far beyond the quit at 0.2 s, so the time checked next shows that the
  // script ended the run, with exit code 0.
  EXPECT_EQ(engine::RunMainLoop(rt, backend, {.seconds = 2}), 0);
  EXPECT_NEAR(rt.time().time, 0.2, 1e-3);

  const auto lines = OutputLines();
  ASSERT_EQ(lines.size(), 1u);  // the dump after the quit never ran
  const auto state = nlohmann::json::parse(lines[0]);
  EXPECT_NEAR(state["time"].get<double>(), 0.1, 1e-6);
  EXPECT_EQ(state["frame"], 6);
  EXPECT_EQ(state["scene"], "Boot");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "screenshot needs --offscreen or a window"));
}

TEST_F(ScriptRunnerTest, DumpAndScreenshotRunAtTheEndOfTheirFrame) {
  std::vector<std::string> shots;
  // Dumping the number of updates turns the order of work into a number: 6 means that the update
  // of frame 6 had already run, while 5 would mean the dump came before it.
  runner.SetStateProvider([this] { return "{\"updates\":" + std::to_string(probe->seen.size()) + "}\n"; });
  runner.SetScreenshotHook(
      [&](const std::string& file) { shots.push_back(file + "@" + std::to_string(probe->seen.size())); });
  Load("0.1 dump\n0.1 screenshot shots/a.png");
  RunFrames(10);
  EXPECT_EQ(OutputLines(), (std::vector<std::string>{"{\"updates\":6}"}));  // frame 6's update ran first
  EXPECT_EQ(shots, (std::vector<std::string>{"shots/a.png@6"}));
}

// ---------------------------------------------------------------------------------------------
// Streaming

struct Driver {
  // Plays the part of a program that writes script lines while it reads the dumps; next is the
  // index of the line to hand out.
  std::vector<std::string> lines;
  std::size_t next = 0;
  struct Read {
    double lastUpdate;         // the time of the latest frame the game ran
    std::size_t dumpsPrinted;  // what the driver could read before it wrote this line
  };
  std::vector<Read> reads;
};

TEST_F(ScriptRunnerTest, StreamedLinesAreAwaitedBeforeTheRunPassesTheLastOne) {
  Driver d;
  d.lines = {"0.1 dump", "0.1 dump", "# thinking", "0.3 tap 5 5", "0.3 dump"};
  // Runs each time the runner asks for a line. It first records how far the game has come and how
  // many dumps are out, then gives a line, or nullopt for the end of input.
  runner.Stream([&]() -> std::optional<std::string> {
    d.reads.push_back({probe->LastTime(), OutputLines().size()});
    if (d.next == d.lines.size()) return std::nullopt;
    return d.lines[d.next++];
  });
  engine::HeadlessBackend backend(60);
  EXPECT_EQ(engine::RunMainLoop(rt, backend, {.seconds = 1}), 0);
  EXPECT_NEAR(rt.time().time, 1.0, 1e-6);  // after the end of the input the run goes on freely

  // Five lines and the final read that finds the end.
  ASSERT_EQ(d.reads.size(), 6u);
  // The comment line has no time of its own, so 0.1 stands for the reads on either side of it.
  const double lastLineTime[] = {0, 0.1, 0.1, 0.1, 0.3, 0.3};  // before each read
  for (std::size_t i = 0; i < d.reads.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LE(d.reads[i].lastUpdate, lastLineTime[i] + 1e-6);  // no frame ran past the last line read
    // The two bounds together leave a window of one frame: the runner asks only when the last
    // line's time is due, and it holds the run until the answer comes.
    EXPECT_GE(d.reads[i].lastUpdate, lastLineTime[i] - kFrame - 1e-6);  // nor was a line asked for early
  }
  EXPECT_EQ(d.reads[0].dumpsPrinted, 0u);
  // The second "0.1 dump" came late (the run was at 0.117 s): it is printed before the runner waits again.
  EXPECT_EQ(d.reads[2].dumpsPrinted, 2u);
  EXPECT_EQ(d.reads[5].dumpsPrinted, 3u);
  EXPECT_TRUE(probe->At(18).mouseDown);
  EXPECT_EQ(OutputLines().size(), 3u);
  EXPECT_TRUE(runner.finished());
}

TEST_F(ScriptRunnerTest, AMalformedStreamedLineStopsTheRunWithExitCodeTwo) {
  std::vector<std::string> lines = {"0.1 dump", "0.2 jump 1 2", "0.3 dump"};
  std::size_t next = 0;
  runner.Stream([&]() -> std::optional<std::string> {
    if (next == lines.size()) return std::nullopt;
    return lines[next++];
  });
  engine::HeadlessBackend backend(60);
  EXPECT_EQ(engine::RunMainLoop(rt, backend, {.seconds = 1}), 2);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "script:2: unknown verb 'jump'"));
  // The callback hands out two lines and is not asked for the third.
  EXPECT_EQ(next, 2u);  // nothing was read after the bad line
  EXPECT_EQ(OutputLines().size(), 1u);
  // The run halts around frame 6, at 0.1 s, where the runner asks for the second line.
  EXPECT_LT(rt.time().time, 0.15);
}

// Standard input as a stream of bytes that never ends, like /dev/zero.
class EndlessBuf : public std::streambuf {
 public:
  explicit EndlessBuf(char c) : c_(c) {}
  std::size_t taken = 0;

 protected:
  // Only peeks at the character, so it is not counted. With no buffer set, each peek comes here
  // and each character taken goes to uflow.
  int_type underflow() override { return traits_type::to_int_type(c_); }
  // Overridden because the default uflow advances a pointer into a buffer, and there is none here.
  // This makes taken the exact number of characters consumed.
  int_type uflow() override {
    ++taken;
    return traits_type::to_int_type(c_);
  }

 private:
  char c_;
};

TEST_F(ScriptRunnerTest, AStreamedLineOrInputOverItsLimitStopsTheRunWithExitCodeTwo) {
  {  // an endless line is cut one byte past the limit and refused
    EndlessBuf zeros('\0');
    std::istream in(&zeros);
    runner.Stream(ScriptRunner::Lines(in));
    engine::HeadlessBackend backend(60);
    EXPECT_EQ(engine::RunMainLoop(rt, backend, {.seconds = 1}), 2);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "script:1: the line is longer than 4096 bytes"));
    // One byte past the limit is enough to know that the line is too long. Reading on to find its
    // end would never finish.
    EXPECT_EQ(zeros.taken, kMaxScriptLineBytes + 1);
  }
}

TEST_F(ScriptRunnerTest, AStreamLongerThanAScriptMayBeStopsTheRun) {
  std::string text;
  while (text.size() <= kMaxScriptBytes + 100) text += "# filler\r\n";
  // Lies beyond the limit, so the run must stop with an error before this quit is read.
  text += "0 quit\n";
  std::istringstream in(text);
  runner.Stream(ScriptRunner::Lines(in));
  engine::HeadlessBackend backend(60);
  EXPECT_EQ(engine::RunMainLoop(rt, backend, {.seconds = 1}), 2);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "script: the input is longer than 1048576 bytes"));
  // Shows that reading stopped near the limit, with room for about one 10-byte filler line. If
  // tellg failed, its -1 would become a huge number here and the check would fail.
  EXPECT_LE(static_cast<std::size_t>(in.tellg()), kMaxScriptBytes + 16);
}

TEST(ScriptLines, SplitsLinesAndEndsAtTheEndOfInput) {
  std::istringstream in("0 tap 1 2\r\n\n1 quit");
  auto next = ScriptRunner::Lines(in);
  EXPECT_EQ(next(), "0 tap 1 2\r");  // the parser drops the '\r'
  // An empty line is an empty string, not nullopt, which would end the script at the first blank
  // line.
  EXPECT_EQ(next(), "");
  // The last line counts even without a newline after it.
  EXPECT_EQ(next(), "1 quit");
  EXPECT_EQ(next(), std::nullopt);
  // Asking again after the end gives the end again.
  EXPECT_EQ(next(), std::nullopt);
}

}  // namespace
