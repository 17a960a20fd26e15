// The runner keeps three queues: the parsed lines in time order (commands_, with next_ the first not
// yet run), follow-up events bound to a later frame (later_: the up of a tap, key releases) and the
// drags in progress (one move per frame). Each frame's input phase first sends the follow-ups that
// earlier lines left for it, then the lines that have come due, then, when streaming, reads on.
#include "engine/automation/ScriptRunner.h"

#include <algorithm>
#include <iostream>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/automation/StateDump.h"
#include "engine/ui/EventSystem.h"

namespace engine::automation {

namespace {
// The slack serves two units: seconds when times are compared, and a fraction of the whole when a
// drag's progress is tested. A line at 0.5 therefore runs in a frame whose time came out as
// 0.4999995.
constexpr double kTimeEpsilon = 1e-6;  // frame times add up in float steps
}

ScriptRunner::ScriptRunner(Runtime& runtime) : runtime_(runtime), out_(&std::cout) {
  if (runtime.GetModule<InputModule>())
    Debug::LogWarning(
        "ScriptRunner was installed after the input module: scripted input lands one frame after "
        "its time. Install the runner first.");
}

// Appends without sorting. Commands must arrive in time order, as the parser ensures within one
// script, because RunDueCommands looks only at the front of the queue.
void ScriptRunner::Load(std::vector<ScriptCommand> commands) {
  for (auto& c : commands) commands_.push_back(std::move(c));
}

// An empty source counts as input that has already ended, so ReadLine never calls an empty
// function.
void ScriptRunner::Stream(LineSource source) {
  source_ = std::move(source);
  inputEnded_ = !source_;
}

// The returned function holds a reference to the stream, so the stream must outlive it.
ScriptRunner::LineSource ScriptRunner::Lines(std::istream& in) {
  return [&in]() -> std::optional<std::string> {
    std::string line;
    // The true argument keeps leading blanks and empty lines; skipping them would upset the
    // parser's line numbers.
    std::istream::sentry ok(in, true);
    if (!ok) return std::nullopt;
    std::streambuf* buf = in.rdbuf();
    bool any = false;
    // An overlong line is read only to 4097 bytes, one past the limit: enough for the parser to
    // refuse it without storing an endless line.
    while (line.size() <= kMaxScriptLineBytes) {
      const int c = buf->sbumpc();
      if (c == std::char_traits<char>::eof()) {
        in.setstate(std::ios::eofbit);
        // End of input right after a line break yields no line, while a last line without a break
        // is still returned.
        if (!any) return std::nullopt;
        break;
      }
      any = true;
      if (c == '\n') break;
      line.push_back(static_cast<char>(c));
    }
    return line;  // a '\r' before the break stays: the parser drops it and the count of bytes holds
  };
}

ScriptRunner::LineSource ScriptRunner::StandardInput() {
  return Lines(std::cin);
}

void ScriptRunner::SetOutput(std::ostream* out) {
  out_ = out ? out : &std::cout;
}

// Requests waiting for the end of the frame count as work, so a dump on the last line is written
// before this turns true.
bool ScriptRunner::finished() const {
  return next_ >= commands_.size() && later_.empty() && drags_.empty() && endOfFrame_.empty() &&
         (inputEnded_ || stopped_);
}

double ScriptRunner::Now() const {
  return runtime_.time().time;
}

bool ScriptRunner::Due(const ScriptCommand& c) const {
  return c.time <= Now() + kTimeEpsilon;
}

void ScriptRunner::OnInput() {
  // Follow-ups go first so that a release precedes a new press. With taps in two successive
  // frames, the first tap's up is sent before the second tap's down.
  RunFollowUps();
  RunDueCommands();
  // Streaming: never run past the last line read without knowing the next one.
  while (!stopped_ && !inputEnded_ && parser_.lastTime() + kTimeEpsilon < Now()) {
    FlushEndOfFrame();  // the driving program may be waiting for a dump before it writes on
    // Blank and comment lines leave lastTime unchanged, so reading goes on past them. At time 2.0,
    // after a line at 1.5, a line at 2.5 is queued and ends the loop; it runs once it is due.
    if (!ReadLine()) break;
    RunDueCommands();
  }
}

void ScriptRunner::OnEndOfFrame() {
  FlushEndOfFrame();
}

bool ScriptRunner::ReadLine() {
  std::optional<std::string> line = source_();
  if (!line) {
    inputEnded_ = true;
    return false;
  }
  // The extra byte stands for the line break, so even a stream of empty lines reaches the limit.
  bytesRead_ += line->size() + 1;
  if (bytesRead_ > kMaxScriptBytes) {
    Debug::LogError(
        ScriptError{0, "the input is longer than " + std::to_string(kMaxScriptBytes) + " bytes"}.ToString());
    runtime_.RequestQuit(2);
    // Stopping keeps queued commands from running as well; follow-ups already in later_ are still
    // sent.
    stopped_ = true;
    return false;
  }
  ScriptParser::Result r = parser_.ParseLine(*line);
  if (r.error) {
    Debug::LogError(r.error->ToString());
    runtime_.RequestQuit(2);
    stopped_ = true;
    return false;
  }
  if (r.command) commands_.push_back(std::move(*r.command));
  return true;
}

void ScriptRunner::RunDueCommands() {
  while (!stopped_ && next_ < commands_.size() && Due(commands_[next_])) {
    const ScriptCommand c = commands_[next_++];  // a copy: Run may not append, but stay safe
    Run(c);
  }
}

void ScriptRunner::Run(const ScriptCommand& c) {
  ++commandsRun_;
  switch (c.verb) {
    case ScriptVerb::Down:
      Pointer(InputEventType::MouseDown, InputEventType::TouchDown, c.from);
      break;
    case ScriptVerb::Move:
      Pointer(InputEventType::MouseMove, InputEventType::TouchMove, c.from);
      break;
    case ScriptVerb::Up:
      Pointer(InputEventType::MouseUp, InputEventType::TouchUp, c.from);
      break;
    case ScriptVerb::Tap:
      Tap(c.from);
      break;
    case ScriptVerb::Drag:
      Pointer(InputEventType::MouseDown, InputEventType::TouchDown, c.from);
      // The drag is timed from the frame that starts it, not from the line's time, so a late start
      // doesn't shorten it. Its first move or up comes in the next frame's RunFollowUps.
      drags_.push_back({Now(), c.seconds, c.from, c.to});
      break;
    case ScriptVerb::Key:
      RunKey(c);
      break;
    case ScriptVerb::Button: {
      // The object is looked up when the command runs, so it may have been created after the
      // script was loaded.
      GameObject* go = ui::FindUiObject(c.name);
      if (!go) {
        Debug::LogWarning("script:" + std::to_string(c.line) + ": button '" + c.name +
                          "' is missing or inactive; the line is skipped");
        break;
      }
      Tap(ui::ScreenCenterOf(*go));
      break;
    }
    case ScriptVerb::Dump:
    case ScriptVerb::Screenshot:
      endOfFrame_.push_back(c);
      break;
    case ScriptVerb::Text:
      for (const InputEvent& e : TextEvents(c.name)) Send(e);
      break;
    case ScriptVerb::Quit:
      runtime_.RequestQuit(0);
      // Later lines due in this same frame are not run, but a dump queued just before the quit
      // stays in endOfFrame_ for the next flush.
      stopped_ = true;
      break;
  }
}

void ScriptRunner::RunFollowUps() {
  const std::int64_t frame = runtime_.time().frameCount;
  std::vector<Timed> waiting;
  for (const Timed& t : later_) {
    // Both conditions must hold: the frame number keeps a press and its release in separate
    // frames, and the time keeps a held key down. Events not yet due keep their order.
    if (t.frame <= frame && t.time <= Now() + kTimeEpsilon)
      Send(t.event);
    else
      waiting.push_back(t);
  }
  later_.swap(waiting);

  for (auto it = drags_.begin(); it != drags_.end();) {
    // A drag from (540, 300) to (900, 900) over 0.5 s that began at 1.2 has progress 0.5 at 1.45,
    // which puts the pointer at (720, 600). A zero duration counts as complete, avoiding a
    // division by zero.
    double progress = it->seconds > 0 ? (Now() - it->start) / it->seconds : 1.0;
    if (progress + kTimeEpsilon >= 1.0) {
      // The up is sent at the exact end point, so a frame that lands past the end doesn't
      // overshoot.
      Pointer(InputEventType::MouseUp, InputEventType::TouchUp, it->to);
      it = drags_.erase(it);
    } else {
      float t = static_cast<float>(progress);
      Pointer(InputEventType::MouseMove, InputEventType::TouchMove, it->from + (it->to - it->from) * t);
      ++it;
    }
  }
}

void ScriptRunner::Pointer(InputEventType mouse, InputEventType touch, Vector2 at) {
  InputModule* input = runtime_.GetModule<InputModule>();
  const bool touchScreen = input && input->touchSupported();
  Send({.type = touchScreen ? touch : mouse, .fingerId = 0, .position = at});
}

void ScriptRunner::Tap(Vector2 at) {
  Pointer(InputEventType::MouseDown, InputEventType::TouchDown, at);
  InputModule* input = runtime_.GetModule<InputModule>();
  const bool touchScreen = input && input->touchSupported();
  // The kind of up event is fixed now, so it matches the down just sent.
  Later({.type = touchScreen ? InputEventType::TouchUp : InputEventType::MouseUp,
         .fingerId = 0,
         .position = at});
}

void ScriptRunner::Send(const InputEvent& e) {
  // Without an input module the event is dropped.
  if (InputModule* input = runtime_.GetModule<InputModule>()) input->Enqueue(e);
}

void ScriptRunner::Later(InputEvent e) {
  later_.push_back({runtime_.time().frameCount + 1, e});
}

void ScriptRunner::LaterAt(InputEvent e, double time) {
  later_.push_back({runtime_.time().frameCount + 1, e, time});
}

void ScriptRunner::RunKey(const ScriptCommand& c) {
  // Presses now; releases in the next frame, or once the held time has passed. An axis without a
  // held time stays where it was set.
  const double release = Now() + (c.hold ? *c.hold : 0.0);
  for (KeyCode k : c.keys) Send({.type = InputEventType::KeyDown, .key = k});
  for (GamepadButton b : c.padButtons) Send({.type = InputEventType::GamepadButtonDown, .padButton = b});
  for (const auto& [axis, value] : c.padAxes)
    Send({.type = InputEventType::GamepadAxisMotion, .axis = axis, .axisValue = value});
  // Without a hold the release time is already reached, so the next-frame rule alone delays it. A
  // hold of 0.5 begun at 2.0 releases in the first later frame at about 2.5.
  for (KeyCode k : c.keys) LaterAt({.type = InputEventType::KeyUp, .key = k}, release);
  for (GamepadButton b : c.padButtons)
    LaterAt({.type = InputEventType::GamepadButtonUp, .padButton = b}, release);
  if (c.hold)
    for (const auto& [axis, value] : c.padAxes)
      LaterAt({.type = InputEventType::GamepadAxisMotion, .axis = axis, .axisValue = 0}, release);
}

void ScriptRunner::FlushEndOfFrame() {
  std::vector<ScriptCommand> due;
  // Emptying the list before running it ensures that no request runs twice, since both OnInput and
  // OnEndOfFrame flush.
  due.swap(endOfFrame_);
  for (const ScriptCommand& c : due) RunEndOfFrame(c);
}

void ScriptRunner::RunEndOfFrame(const ScriptCommand& c) {
  if (c.verb == ScriptVerb::Screenshot) {
    if (screenshot_)
      screenshot_(c.name);
    else
      Debug::LogWarning("screenshot needs --offscreen or a window");
    return;
  }
  std::string line;
  try {
    line = stateProvider_ ? stateProvider_() : BaseStateLine(runtime_);
  } catch (const std::exception& e) {
    Debug::LogError("script:" + std::to_string(c.line) + ": the state dump failed: " + e.what());
    return;
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // Inner line breaks become blanks so that each dump stays one line for a program reading the
  // output; the flush lets that program see it at once.
  std::replace(line.begin(), line.end(), '\n', ' ');
  *out_ << line << '\n' << std::flush;
}

ScriptRunner& InstallScriptRunner(Runtime& runtime) {
  if (auto* r = runtime.GetModule<ScriptRunner>()) return *r;
  // The runner is added before the input module, the order its constructor checks for. If the
  // caller has already installed input, that warning is logged.
  ScriptRunner& runner = runtime.AddModule<ScriptRunner>(runtime);
  InstallInput(runtime);
  return runner;
}

}  // namespace engine::automation
