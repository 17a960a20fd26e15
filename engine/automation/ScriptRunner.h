#pragma once
/// ScriptRunner: plays a script (Script.h) into the runtime's input, in game time.
///
/// A line at game time T runs in the input phase of the first frame whose time reaches T. Its input
/// events go into the InputModule; install the runner before the input module (InstallScriptRunner
/// does) so that they are applied in that same frame. Follow-ups run in later frames: the up of a
/// tap, the release of keys and every step of a drag. `dump` and `screenshot` run at the end of
/// that frame, after it was drawn, so a dump shows the frame's outcome.
///
/// Streaming (`--script -`): lines are read as they come, with a blocking reader. Before a frame
/// whose time passes the last line read, the runner waits for the next line; at the end of the input
/// it runs on freely. So a driving program can write a line, read the dump it asked for, and decide
/// the next one. If the runner must wait while a dump of this frame is still due, that dump is
/// printed before waiting (it then shows the end of the previous frame).
///
/// A malformed streamed line is logged as "script:LINE: message" and quits with exit code 2; a file
/// is parsed whole before the run (Parse), so a bad file never starts. A stream holds the bounds of a
/// file: a line longer than kMaxScriptLineBytes is malformed, and once more than kMaxScriptBytes were
/// read the run quits the same way ("script: the input is longer than ... bytes").
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "engine/Input.h"
#include "engine/Runtime.h"
#include "engine/automation/Script.h"

namespace engine::automation {

class ScriptRunner final : public Module {
 public:
  /// Reads the next line, blocking; nullopt at the end of the input.
  using LineSource = std::function<std::optional<std::string>()>;

  explicit ScriptRunner(Runtime& runtime);

  /// Plays parsed commands (appended after those already given).
  void Load(std::vector<ScriptCommand> commands);
  /// Plays lines read from `source` as the run reaches them.
  void Stream(LineSource source);
  /// Lines of `in` (not owned; it must outlive the run). A line is cut one byte past
  /// kMaxScriptLineBytes, so that an endless line (/dev/zero) is never held whole: the parser then
  /// refuses it.
  static LineSource Lines(std::istream& in);
  /// Lines of standard input.
  static LineSource StandardInput();

  /// What `dump` prints; by default the base state (StateDump.h). The result is printed as one line.
  void SetStateProvider(std::function<std::string()> provider) { stateProvider_ = std::move(provider); }
  /// Saves a screenshot to a file; without one (headless) `screenshot` logs and goes on.
  void SetScreenshotHook(std::function<void(const std::string& file)> hook) { screenshot_ = std::move(hook); }
  /// Where dumps go (not owned); standard output by default.
  void SetOutput(std::ostream* out);

  /// Every line ran, nothing is pending and the input (if streamed) has ended.
  bool finished() const;
  int commandsRun() const { return commandsRun_; }

  void OnInput() override;
  void OnEndOfFrame() override;

 private:
  struct Timed {
    std::int64_t frame;  // the first frame to enqueue it in
    InputEvent event;
    double time = 0;  // and not before this game time (held keys)
  };
  struct Drag {
    double start;
    float seconds;
    Vector2 from, to;
  };

  double Now() const;
  bool Due(const ScriptCommand& c) const;
  void RunDueCommands();
  void Run(const ScriptCommand& c);
  void RunEndOfFrame(const ScriptCommand& c);
  void RunFollowUps();
  void Pointer(InputEventType mouse, InputEventType touch, Vector2 at);
  void Tap(Vector2 at);
  void Send(const InputEvent& e);
  void Later(InputEvent e);
  /// At the first frame after this one whose time reaches `time`.
  void LaterAt(InputEvent e, double time);
  void RunKey(const ScriptCommand& c);
  bool ReadLine();
  void FlushEndOfFrame();

  Runtime& runtime_;
  std::vector<ScriptCommand> commands_;
  std::size_t next_ = 0;
  std::vector<ScriptCommand> endOfFrame_;  // dumps and screenshots of this frame
  std::vector<Timed> later_;
  std::vector<Drag> drags_;
  LineSource source_;
  ScriptParser parser_;
  std::size_t bytesRead_ = 0;  // of the stream, line breaks counted
  bool inputEnded_ = true;
  bool stopped_ = false;  // quit or a malformed line: nothing more runs
  std::function<std::string()> stateProvider_;
  std::function<void(const std::string&)> screenshot_;
  std::ostream* out_;
  int commandsRun_ = 0;
};

/// Adds a runner to the runtime (or returns the one it has), with the input module after it.
ScriptRunner& InstallScriptRunner(Runtime& runtime);

}  // namespace engine::automation
