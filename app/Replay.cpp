// The replay's bytes (docs/replay-format.md): a header of fixed fields and varints, the outcome, the
// frames as runs of operations (deflated), a CRC-32 at the end. Floating-point values travel as their exact
// bits; pointer positions as the difference of their bits from the previous pointer position's, which is
// small while a finger moves a little.
#include "app/Replay.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "platform/Deflate.h"

namespace rg {

namespace {

constexpr char kMagic[4] = {'R', 'G', 'R', 'P'};
// The limits from here to kMaxWheel are enforced in decoding only. EncodeReplay writes what it is
// given, so a value beyond them makes a replay that DecodeReplay refuses.
constexpr std::size_t kMaxPrefs = 256, kMaxPrefKey = 64;
constexpr int kMaxScreenSide = 16384;
constexpr int kMaxFingers = 32;
constexpr int kLevels = 3;
constexpr float kMaxWheel = 100;

// An operation's first byte: a run of frames with no input at the current time step, or one frame
// with what changed in it.
enum Op : std::uint8_t { kRun = 0, kFrame = 1 };
// These bits share the operation's byte with Op, which has the low four. A frame with input at an
// unchanged time step is 0x01 | 0x40 = 0x41; bit 0x80 stays clear, and DecodeReplay refuses a byte
// that has it set.
enum FrameFlag : std::uint8_t { kNewFrameTime = 0x10, kInterrupted = 0x20, kHasInput = 0x40 };
enum Flag : std::uint8_t { kRestart = 1, kTouchScreen = 2, kAdFill = 4 };

// Appends values to a growing string. Whole numbers go out low byte first by shifting, so the
// bytes do not depend on the machine's own byte order. Reader mirrors each method, and a change to
// one needs the same change in the other.
class Writer {
 public:
  void Byte(std::uint8_t b) { out_.push_back(static_cast<char>(b)); }
  void Raw(const void* p, std::size_t n) { out_.append(static_cast<const char*>(p), n); }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) Byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void U64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) Byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }
  void F64(double v) { U64(std::bit_cast<std::uint64_t>(v)); }
  // Seven bits a byte, lowest group first, with the top bit set on each byte that has a successor.
  // 300 becomes 0xAC 0x02: the low seven bits 0x2C with the mark, then 300 >> 7 = 2.
  void Var(std::uint64_t v) {
    while (v >= 0x80) {
      Byte(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    Byte(static_cast<std::uint8_t>(v));
  }
  // Folds the sign into the lowest bit so that small negative numbers stay short as varints: 0,
  // -1, 1, -2 become 0, 1, 2, 3. Without it -1 would take ten bytes.
  void ZigZag(std::int64_t v) {
    Var((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
  }
  std::string& bytes() { return out_; }

 private:
  std::string out_;
};

// Reads what Writer wrote. Errors stick: after the first read past the end each further read gives
// zero or an empty view and AtEnd() is true. Callers can therefore read a group of fields and ask
// ok() once, but must ask before relying on the values.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  bool ok() const { return ok_; }
  bool AtEnd() const { return pos_ >= in_.size(); }
  std::uint8_t Byte() {
    if (pos_ >= in_.size()) return Fail();
    return static_cast<std::uint8_t>(in_[pos_++]);
  }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return v;
  }
  std::uint64_t U64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(Byte()) << (8 * i);
    return v;
  }
  float F32() { return std::bit_cast<float>(U32()); }
  double F64() { return std::bit_cast<double>(U64()); }
  std::uint64_t Var() {
    std::uint64_t v = 0;
    // Ten groups of seven bits cover 64 bits. A tenth byte that still announces a successor is a
    // failure, so a long row of marked bytes cannot keep the loop going.
    for (int shift = 0; shift < 64; shift += 7) {
      const std::uint8_t b = Byte();
      v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    return Fail();
  }
  // Undoes Writer::ZigZag: the lowest bit chooses between flipping no bits and flipping all of
  // them. 3 gives 1 ^ -1 = -2, and 2 gives 1 ^ 0 = 1.
  std::int64_t ZigZag() {
    const std::uint64_t v = Var();
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
  }
  std::string_view Bytes(std::size_t n) {
    // pos_ never passes the size, so the subtraction cannot wrap; testing pos_ + n instead could
    // overflow for a huge n. The view returned points into the input and lives no longer than it.
    if (n > in_.size() - pos_) {
      Fail();
      return {};
    }
    std::string_view s = in_.substr(pos_, n);
    pos_ += n;
    return s;
  }

 private:
  // Jumping to the end is what makes the failure stick, and it also ends loops that run until
  // AtEnd(). The zero returned has no continuation bit, so a Var() cut short stops at once.
  std::uint8_t Fail() {
    ok_ = false;
    pos_ = in_.size();
    return 0;
  }
  std::string_view in_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Asked by both PutEvent and GetEvent, so they agree on which events carry a position. If they
// differed, the reader would lose its place in the bytes.
bool IsPointer(engine::InputEventType t) {
  using T = engine::InputEventType;
  return t == T::MouseDown || t == T::MouseMove || t == T::MouseUp || t == T::TouchDown ||
         t == T::TouchMove || t == T::TouchUp || t == T::TouchCancel;
}

// Pointer positions: the difference of each coordinate's bits from the previous position's.
struct PointerCoder {
  // The bits of the last position, zero before the first. Writer and reader each start with a
  // fresh coder and pass the same events in the same order; one position left out would shift all
  // that follow.
  std::uint32_t x = 0, y = 0;
  void Put(Writer& w, engine::Vector2 p) {
    const std::uint32_t bx = std::bit_cast<std::uint32_t>(p.x), by = std::bit_cast<std::uint32_t>(p.y);
    // The subtraction wraps at 32 bits and the cast makes it signed, so steps either way stay
    // short. From 100 to 101 the bits go from 0x42C80000 to 0x42CA0000, a difference of 131072,
    // which takes three bytes instead of four.
    w.ZigZag(static_cast<std::int32_t>(bx - x));
    w.ZigZag(static_cast<std::int32_t>(by - y));
    x = bx;
    y = by;
  }
  engine::Vector2 Get(Reader& r) {
    // Adds modulo 2^32, matching the wrapped subtraction in Put, so the exact bits come back
    // whichever way the coordinate moved.
    x += static_cast<std::uint32_t>(r.ZigZag());
    y += static_cast<std::uint32_t>(r.ZigZag());
    return {std::bit_cast<float>(x), std::bit_cast<float>(y)};
  }
};

// Writes the type, then only the fields which that type uses, then the position for pointer
// events. GetEvent reads in this same order, and nothing in the bytes marks where an event ends,
// so the two switches must change together.
void PutEvent(Writer& w, PointerCoder& pointer, const engine::InputEvent& e) {
  using T = engine::InputEventType;
  w.Byte(static_cast<std::uint8_t>(e.type));
  switch (e.type) {
    case T::MouseDown:
    case T::MouseUp:
      w.ZigZag(e.button);
      break;
    case T::TouchDown:
    case T::TouchMove:
    case T::TouchUp:
    case T::TouchCancel:
      w.ZigZag(e.fingerId);
      break;
    case T::KeyDown:
    case T::KeyUp:
      w.Byte(static_cast<std::uint8_t>(e.key));
      break;
    case T::Wheel:
      w.F32(e.wheel);
      break;
    case T::GamepadButtonDown:
    case T::GamepadButtonUp:
      w.Byte(static_cast<std::uint8_t>(e.padButton));
      break;
    case T::GamepadAxisMotion:
      w.Byte(static_cast<std::uint8_t>(e.axis));
      w.F32(e.axisValue);
      break;
    case T::Text: {
      // The text must end in a zero byte, which is not written; the length goes before it in one
      // byte. An empty text would be written as length 0, which GetEvent refuses.
      const std::size_t n = std::strlen(e.text.data());
      w.Byte(static_cast<std::uint8_t>(n));
      for (std::size_t i = 0; i < n; ++i) w.Byte(static_cast<std::uint8_t>(e.text[i]));
      break;
    }
    case T::MouseMove:
      break;
  }
  if (IsPointer(e.type)) pointer.Put(w, e.position);
}

// One event, checked against what a device can produce on that screen; false when out of range.
bool GetEvent(Reader& r, PointerCoder& pointer, const Replay& replay, engine::InputEvent& e) {
  using T = engine::InputEventType;
  const std::uint8_t type = r.Byte();
  if (type > static_cast<std::uint8_t>(T::Text)) return false;
  // Starts from a fresh event, so fields that this type does not carry hold their defaults and not
  // leftovers.
  e = {.type = static_cast<T>(type)};
  switch (e.type) {
    case T::MouseDown:
    case T::MouseUp:
      e.button = static_cast<int>(r.ZigZag());
      if (e.button < 0 || e.button >= engine::InputModule::kMouseButtons) return false;
      break;
    case T::TouchDown:
    case T::TouchMove:
    case T::TouchUp:
    case T::TouchCancel:
      e.fingerId = static_cast<int>(r.ZigZag());
      if (e.fingerId < 0 || e.fingerId >= kMaxFingers) return false;
      break;
    case T::KeyDown:
    case T::KeyUp:
      e.key = static_cast<engine::KeyCode>(r.Byte());
      if (e.key == engine::KeyCode::None || e.key >= engine::KeyCode::Count) return false;
      break;
    case T::Wheel:
      e.wheel = r.F32();
      // Written as a negated "<=" because any comparison with NaN is false: a NaN fails here,
      // where "> kMaxWheel" would let it through. The axis and position checks below work the same
      // way.
      if (!(std::fabs(e.wheel) <= kMaxWheel)) return false;
      break;
    case T::GamepadButtonDown:
    case T::GamepadButtonUp:
      e.padButton = static_cast<engine::GamepadButton>(r.Byte());
      if (e.padButton >= engine::GamepadButton::Count) return false;
      break;
    case T::GamepadAxisMotion:
      e.axis = static_cast<engine::GamepadAxis>(r.Byte());
      e.axisValue = r.F32();
      if (e.axis >= engine::GamepadAxis::Count || !(std::fabs(e.axisValue) <= 1)) return false;
      break;
    case T::Text: {
      const std::size_t n = r.Byte();
      if (n == 0 || n > engine::kTextEventBytes) return false;
      for (std::size_t i = 0; i < n; ++i) {
        e.text[i] = static_cast<char>(r.Byte());
        // PutEvent measures text up to its first zero byte, so a zero inside would give a text
        // that could not be written back the same.
        if (e.text[i] == '\0') return false;
      }
      break;
    }
    case T::MouseMove:
      break;
  }
  if (IsPointer(e.type)) {
    e.position = pointer.Get(r);
    // A pointer dragged out of the window still reports, a little beyond its edges; never further
    // than the screen's own size.
    const float w = static_cast<float>(replay.width), h = static_cast<float>(replay.height);
    // On a screen 1080 wide, x may run from -1080 to 2160.
    if (!(e.position.x >= -w && e.position.x <= 2 * w && e.position.y >= -h && e.position.y <= 2 * h))
      return false;
  }
  // A read past the end yields zeros, which can pass the range checks above, so the reader has the
  // last word.
  return r.ok();
}

// For messages: std::to_string gives six decimals, and the trailing zeros go, then a bare point.
// 2.5 goes from "2.500000" to "2.5", and 60 from "60.000000" through "60." to "60".
std::string Num(double v) {
  std::string s = std::to_string(v);
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

// Gives each result a fixed word, separate from the longer `reason` that DecodeReplay writes. The
// switch has no default label, so compilers can warn about an enumerator left without a case; the
// return after it serves values outside the enumeration.
std::string_view ReplayErrorCode(ReplayError error) {
  switch (error) {
    case ReplayError::None:
      return "accepted";
    case ReplayError::Damaged:
      return "damaged";
    case ReplayError::Truncated:
      return "truncated";
    case ReplayError::UnknownFormat:
      return "unknown-version";
    case ReplayError::OtherSimulation:
      return "other-simulation";
    case ReplayError::FrameTime:
      return "frame-time";
    case ReplayError::InputOutOfRange:
      return "input-range";
    case ReplayError::TooLong:
      return "too-long";
    case ReplayError::ScoreDiffers:
      return "score-differs";
    case ReplayError::OutcomeDiffers:
      return "outcome-differs";
  }
  return "damaged";
}

// The common reflected CRC-32, as zlib computes it: "123456789" gives 0xCBF43926 and empty input
// gives 0. EncodeReplay and DecodeReplay both use it, so any change here makes existing replays
// fail their checksum.
std::uint32_t Crc32(std::string_view bytes) {
  // Built on the first call and kept. Entry i is the effect of shifting the eight bits of i
  // through the polynomial, which lets the loop below take a whole byte at a time.
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char ch : bytes) crc = table[(crc ^ static_cast<std::uint8_t>(ch)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// Adds one frame to a recording, lengthening the last step when neither that step nor this frame
// has input or an interruption and the time steps match. Three quiet frames of equal dt make one
// step with count 3; a frame with input always gets its own step, and the quiet frame after it
// starts another.
void AppendFrame(std::vector<ReplayStep>& steps, float dt, bool interrupted,
                 std::vector<engine::InputEvent> events) {
  if (!interrupted && events.empty() && !steps.empty()) {
    ReplayStep& last = steps.back();
    if (!last.interrupted && last.events.empty() &&
        std::bit_cast<std::uint32_t>(last.dt) == std::bit_cast<std::uint32_t>(dt)) {
      ++last.count;
      return;
    }
  }
  steps.push_back({.dt = dt, .count = 1, .interrupted = interrupted, .events = std::move(events)});
}

// Writes header, outcome, packed frames and checksum in the order DecodeReplay reads them. Fields
// carry no tags, so adding, removing or moving one changes the format, and both functions must
// follow.
std::string EncodeReplay(const Replay& r) {
  Writer w;
  w.Raw(kMagic, sizeof kMagic);
  w.Var(r.formatVersion);
  w.Var(r.simulationVersion);
  // Remembered, not fixed, because the two versions before it are varints whose size depends on
  // their values.
  const std::size_t lengthAt = w.bytes().size();
  w.U32(0);  // the whole length, written at the end
  w.F64(r.clock.time);
  w.ZigZag(r.clock.frameCount);
  w.F64(r.clock.fixedAccumulator);
  for (std::uint64_t s : r.random) w.U64(s);
  for (std::uint64_t s : r.decorativeRandom) w.U64(s);
  w.Var(static_cast<std::uint64_t>(r.level));
  w.Byte(static_cast<std::uint8_t>((r.restart ? kRestart : 0) | (r.touchScreen ? kTouchScreen : 0) |
                                   (r.adFill ? kAdFill : 0)));
  w.ZigZag(r.restoredScore);
  w.ZigZag(r.continueCount);
  w.ZigZag(r.colorNo);
  w.Var(static_cast<std::uint64_t>(r.width));
  w.Var(static_cast<std::uint64_t>(r.height));
  for (float f : r.safeArea) w.F32(f);
  w.F64(r.adLoadSeconds);
  w.F64(r.adWatchSeconds);
  w.Byte(static_cast<std::uint8_t>(r.advert));
  w.F64(r.advertAnswersAt);
  w.F64(r.readyCheckDue);
  w.Var(r.prefs.size());
  for (const auto& [key, value] : r.prefs) {
    w.Var(key.size());
    w.Raw(key.data(), key.size());
    w.ZigZag(value);
  }
  w.Var(static_cast<std::uint64_t>(r.playedLevel));
  w.ZigZag(r.finalScore);
  w.ZigZag(r.continues);
  w.F64(r.playSeconds);
  w.Var(r.frames);

  // The frames' operations, deflated: their bytes repeat much (runs, time steps, pointer moves).
  Writer ops;
  PointerCoder pointer;
  // Bits of the time step now in force, zero at the start, as in DecodeReplay. The first step with
  // a nonzero dt therefore always writes its time step in full, as a difference from zero.
  std::uint32_t dtBits = 0;
  for (const ReplayStep& s : r.steps) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(s.dt);
    // Nothing differs from the state the decoder already holds, so a count is enough. Comparing
    // bits and not floats keeps this in line with the difference written below.
    if (bits == dtBits && !s.interrupted && s.events.empty()) {
      ops.Byte(kRun);
      ops.Var(s.count);
      continue;
    }
    ops.Byte(static_cast<std::uint8_t>(kFrame | (bits != dtBits ? kNewFrameTime : 0) |
                                       (s.interrupted ? kInterrupted : 0) |
                                       (s.events.empty() ? 0 : kHasInput)));
    // This order, time step first and events after, is the one in which DecodeReplay takes the
    // flagged parts.
    if (bits != dtBits) ops.ZigZag(static_cast<std::int32_t>(bits - dtBits));
    dtBits = bits;
    if (!s.events.empty()) {
      ops.Var(s.events.size());
      for (const engine::InputEvent& e : s.events) PutEvent(ops, pointer, e);
    }
    // Five quiet frames at a new time step become one kFrame operation, 0x11 with the difference,
    // and a run of 4. The decoder joins the two into a single step of 5.
    if (s.count > 1) {  // the run's further frames carry nothing new
      ops.Byte(kRun);
      ops.Var(s.count - 1);
    }
  }
  const std::string packed = platform::Deflate(ops.bytes());
  w.Var(packed.size());
  w.Raw(packed.data(), packed.size());
  std::string& out = w.bytes();
  // The 4 counts the checksum still to come: after 1000 bytes the stored length is 1004, and the
  // decoder splits that into a body of 1000 and a tail of 4.
  const auto length = static_cast<std::uint32_t>(out.size() + 4);
  for (int i = 0; i < 4; ++i)
    out[lengthAt + static_cast<std::size_t>(i)] = static_cast<char>(length >> (8 * i));
  // Must come after the length is patched in, since the checksum covers that field too. It is
  // computed over `out` before its own four bytes are appended.
  w.U32(Crc32(out));
  return out;
}

// Checks from the outside in: mark, versions, length, checksum, header ranges, then the frames. On
// failure `reason` is filled and `out` keeps whatever was read by then, so it is of use only when
// the result is None.
ReplayError DecodeReplay(std::string_view bytes, Replay& out, std::string& reason) {
  out = {};
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    reason = "not a replay (no RGRP mark at its start)";
    return ReplayError::Damaged;
  }
  Reader r(bytes.substr(sizeof kMagic));
  out.formatVersion = static_cast<std::uint32_t>(r.Var());
  out.simulationVersion = static_cast<std::uint32_t>(r.Var());
  const std::uint32_t length = r.U32();
  if (!r.ok()) {
    reason = "replay truncated: " + std::to_string(bytes.size()) + " bytes end inside its header";
    return ReplayError::Truncated;
  }
  // The versions are judged before length and checksum, so a replay of another version is reported
  // as such and not as damaged.
  if (out.formatVersion != kReplayFormatVersion) {
    reason = "unknown replay format version " + std::to_string(out.formatVersion) +
             " (this game reads version " + std::to_string(kReplayFormatVersion) + ")";
    return ReplayError::UnknownFormat;
  }
  if (out.simulationVersion != kSimulationVersion) {
    reason = "replay recorded by simulation version " + std::to_string(out.simulationVersion) +
             "; this game plays simulation version " + std::to_string(kSimulationVersion);
    return ReplayError::OtherSimulation;
  }
  if (length > kMaxReplayBytes || bytes.size() > kMaxReplayBytes) {
    reason = "replay too long: " + std::to_string(std::max<std::size_t>(length, bytes.size())) +
             " bytes (at most " + std::to_string(kMaxReplayBytes) + ")";
    return ReplayError::TooLong;
  }
  if (bytes.size() < length) {
    reason =
        "replay truncated: " + std::to_string(bytes.size()) + " of its " + std::to_string(length) + " bytes";
    return ReplayError::Truncated;
  }
  // From here on the size equals `length`, and `length` is at least 4, so the subtractions below
  // cannot wrap.
  if (bytes.size() > length || length < 4) {
    reason =
        "replay damaged: " + std::to_string(bytes.size()) + " bytes where it says " + std::to_string(length);
    return ReplayError::Damaged;
  }
  const std::string_view body = bytes.substr(0, length - 4);
  Reader tail(bytes.substr(length - 4));
  if (Crc32(body) != tail.U32()) {
    reason = "replay damaged: its checksum does not match";
    return ReplayError::Damaged;
  }

  // The checked body, read again from its start.
  Reader in(body.substr(sizeof kMagic));
  // Both versions and the length were read above; these reads only move past them.
  in.Var();
  in.Var();
  in.U32();
  out.clock.time = in.F64();
  out.clock.frameCount = in.ZigZag();
  out.clock.fixedAccumulator = in.F64();
  for (std::uint64_t& s : out.random) s = in.U64();
  for (std::uint64_t& s : out.decorativeRandom) s = in.U64();
  const std::uint64_t level = in.Var();
  const std::uint8_t flags = in.Byte();
  out.restart = flags & kRestart;
  out.touchScreen = flags & kTouchScreen;
  out.adFill = flags & kAdFill;
  out.restoredScore = static_cast<int>(in.ZigZag());
  out.continueCount = static_cast<int>(in.ZigZag());
  out.colorNo = static_cast<int>(in.ZigZag());
  const std::uint64_t width = in.Var(), height = in.Var();
  for (float& f : out.safeArea) f = in.F32();
  out.adLoadSeconds = in.F64();
  out.adWatchSeconds = in.F64();
  const std::uint8_t advert = in.Byte();
  out.advertAnswersAt = in.F64();
  out.readyCheckDue = in.F64();
  const std::uint64_t prefs = in.Var();
  // Also used for the event count in the frame loop, so its result, InputOutOfRange, covers more
  // than the header.
  const auto badHeader = [&](const std::string& what) {
    reason = "replay out of range: " + what;
    return ReplayError::InputOutOfRange;
  };
  // Compared while still 64 bits wide: 4294967296 cast to int first would become 0 and pass.
  // Width, height and the played level are handled the same way.
  if (level >= kLevels) return badHeader("level " + std::to_string(level));
  out.level = static_cast<int>(level);
  if (width < 1 || width > kMaxScreenSide || height < 1 || height > kMaxScreenSide)
    return badHeader("screen " + std::to_string(width) + "x" + std::to_string(height));
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  if (!std::isfinite(out.clock.time) || out.clock.time < 0 || out.clock.frameCount < 0 ||
      !(out.clock.fixedAccumulator >= 0 && out.clock.fixedAccumulator < 1))
    return badHeader("clock");
  for (float f : out.safeArea)
    if (!std::isfinite(f)) return badHeader("safe area");
  if (!(out.adLoadSeconds >= 0 && out.adLoadSeconds <= 3600 && out.adWatchSeconds >= 0 &&
        out.adWatchSeconds <= 3600))
    return badHeader("advert timing");
  // The advert's times lie near the clock; a negative one says there is none.
  const auto nearClock = [&](double t) {
    // With the clock at 100, a time of 3700 passes and 3701 does not, while -1 passes as "none".
    // Infinities and NaN are refused before the sign is looked at.
    return std::isfinite(t) && (t < 0 || std::fabs(t - out.clock.time) <= 3600);
  };
  if (advert > static_cast<std::uint8_t>(Replay::Advert::Other) || !nearClock(out.advertAnswersAt) ||
      !nearClock(out.readyCheckDue))
    return badHeader("advert state");
  out.advert = static_cast<Replay::Advert>(advert);
  if (out.restoredScore < 0 || out.continueCount < 0 || out.colorNo < 0)
    return badHeader("carried-over state");
  // Together with the check above, zero is the only restored score accepted; the field is still
  // part of the format and has to be read.
  if (out.restoredScore != 0) return badHeader("a game that starts from a continue's score");
  if (prefs > kMaxPrefs) return badHeader(std::to_string(prefs) + " stored settings");
  // Testing in.ok() stops the loop at the first short read instead of adding empty entries up to
  // the count. The key is copied out of the view and read before its value, as they were written.
  for (std::uint64_t i = 0; i < prefs && in.ok(); ++i) {
    const std::uint64_t n = in.Var();
    if (n > kMaxPrefKey) return badHeader("a stored setting's key of " + std::to_string(n) + " bytes");
    std::string key(in.Bytes(static_cast<std::size_t>(n)));
    out.prefs.emplace_back(std::move(key), static_cast<int>(in.ZigZag()));
  }
  const std::uint64_t playedLevel = in.Var();
  out.finalScore = static_cast<int>(in.ZigZag());
  out.continues = static_cast<int>(in.ZigZag());
  out.playSeconds = in.F64();
  out.frames = in.Var();
  // The fields above may be zeros from a failed read, so this has to come before the outcome is
  // accepted.
  if (!in.ok()) {
    reason = "replay damaged: its header ends early";
    return ReplayError::Damaged;
  }
  if (playedLevel >= kLevels) return badHeader("played level " + std::to_string(playedLevel));
  out.playedLevel = static_cast<int>(playedLevel);
  if (out.finalScore < 0 || out.continues < 0) return badHeader("outcome");
  if (!(out.playSeconds >= 0 && out.playSeconds <= kMaxPlaySeconds)) {
    reason =
        "replay too long: " + Num(out.playSeconds) + " s of play (at most " + Num(kMaxPlaySeconds) + " s)";
    return ReplayError::TooLong;
  }

  const std::uint64_t packedSize = in.Var();
  // Clamping comes before the cast, so a 64-bit size cannot shrink into a plausible one where
  // size_t is narrower. A clamped size still exceeds what is left to read, so Bytes() fails. The
  // AtEnd() test below then refuses bytes after the packed frames.
  const std::string_view packed =
      in.Bytes(static_cast<std::size_t>(std::min<std::uint64_t>(packedSize, body.size())));
  if (!in.ok() || !in.AtEnd()) {
    reason = "replay damaged: its frames do not end where it does";
    return ReplayError::Damaged;
  }
  std::string opBytes;
  // The limit is on the inflated size, which the file's own length says little about: a short
  // packed stream can expand a great deal.
  switch (platform::Inflate(packed, kMaxReplayBytes, opBytes)) {
    case platform::InflateResult::Ok:
      break;
    case platform::InflateResult::Damaged:
      reason = "replay damaged: its frames do not inflate";
      return ReplayError::Damaged;
    case platform::InflateResult::TooLong:
      reason =
          "replay too long: its frames inflate to more than " + std::to_string(kMaxReplayBytes) + " bytes";
      return ReplayError::TooLong;
  }
  Reader ops(opBytes);
  PointerCoder pointer;
  // dtBits and dt hold the same time step and change together. Both outlast an operation, so a run
  // takes the step set by an earlier frame.
  std::uint32_t dtBits = 0;
  float dt = 0;
  std::uint64_t frames = 0;
  double seconds = 0;
  // Adds `count` frames of the current time step.
  const auto addFrames = [&](std::uint64_t count, bool interrupted,
                             std::vector<engine::InputEvent> events) -> ReplayError {
    // Tested for each operation and not only when the step changes, so a stream that opens with a
    // run is judged too, with dt still 0. The negated form also refuses NaN.
    if (!(dt >= kMinFrameTime && dt <= kMaxFrameTime)) {
      reason = "replay frame time " + Num(dt) + " s in frame " + std::to_string(frames + 1) +
               " lies outside " + Num(kMinFrameTime) + ".." + Num(kMaxFrameTime) + " s";
      return ReplayError::FrameTime;
    }
    frames += count;
    seconds += static_cast<double>(dt) * static_cast<double>(count);
    // This sums the frames' own time, while playSeconds above is only what the header states. The
    // frames get 60 seconds more than that limit before they are refused.
    if (seconds > kMaxPlaySeconds + 60) {
      reason = "replay too long: more than " + Num(kMaxPlaySeconds) + " s of frames";
      return ReplayError::TooLong;
    }
    if (frames > out.frames) {
      reason = "replay damaged: more frames than the " + std::to_string(out.frames) + " it says";
      return ReplayError::Damaged;
    }
    // Follows the joining rule of AppendFrame: quiet frames of equal time step extend the last
    // step, and a frame with input or an interruption stands alone. A step that the encoder split
    // into a frame and a run thus comes back whole.
    if (interrupted || !events.empty())
      out.steps.push_back({.dt = dt, .count = 1, .interrupted = interrupted, .events = std::move(events)});
    else if (!out.steps.empty() && !out.steps.back().interrupted && out.steps.back().events.empty() &&
             std::bit_cast<std::uint32_t>(out.steps.back().dt) == dtBits)
      out.steps.back().count += static_cast<std::uint32_t>(count);
    else
      out.steps.push_back({.dt = dt, .count = static_cast<std::uint32_t>(count)});
    return ReplayError::None;
  };
  while (!ops.AtEnd()) {
    const std::uint8_t op = ops.Byte();
    ReplayError e = ReplayError::None;
    if (op == kRun) {
      const std::uint64_t n = ops.Var();
      // A run of 0 would add nothing and is never a valid way to write a step; one longer than the
      // stated total is refused before it is added.
      if (n < 1 || n > out.frames) {
        reason = "replay damaged: a run of " + std::to_string(n) + " frames";
        return ReplayError::Damaged;
      }
      e = addFrames(n, false, {});
    } else if ((op & 0x0f) == kFrame && (op & 0x80) == 0) {
      // The parts follow in the order of EncodeReplay: time step, then events. The difference is
      // added modulo 2^32, so a shorter time step works as well as a longer one.
      if (op & kNewFrameTime) {
        dtBits += static_cast<std::uint32_t>(ops.ZigZag());
        dt = std::bit_cast<float>(dtBits);
      }
      std::vector<engine::InputEvent> events;
      if (op & kHasInput) {
        const std::uint64_t n = ops.Var();
        // Bounded before the resize below, so a count taken from the file cannot ask for a huge
        // allocation.
        if (n < 1 || n > kMaxEventsPerFrame)
          return badHeader(std::to_string(n) + " input events in one frame");
        events.resize(static_cast<std::size_t>(n));
        // GetEvent returns false both for a bad value and for bytes that ran out. Only the first
        // is reported here, with ops still ok; the second falls through to the check after the
        // operation.
        for (engine::InputEvent& ev : events)
          if (!GetEvent(ops, pointer, out, ev) && ops.ok()) {
            reason = "replay input out of range in frame " + std::to_string(frames + 1);
            return ReplayError::InputOutOfRange;
          }
      }
      // Skipped after a short read, so a frame built from filler zeros never reaches the steps.
      if (ops.ok()) e = addFrames(1, op & kInterrupted, std::move(events));
    } else {
      reason = "replay damaged: unknown operation " + std::to_string(op);
      return ReplayError::Damaged;
    }
    if (e != ReplayError::None) return e;
    if (!ops.ok()) {
      reason = "replay damaged: its frames end inside an operation";
      return ReplayError::Damaged;
    }
  }
  // addFrames refuses too many frames as they come; too few can only be seen once the operations
  // have ended.
  if (frames != out.frames) {
    reason =
        "replay damaged: " + std::to_string(frames) + " frames where it says " + std::to_string(out.frames);
    return ReplayError::Damaged;
  }
  // None means the bytes are well formed and in range. The score, continues and play time are
  // still only what the file states; ScoreDiffers and OutcomeDiffers are never returned from here.
  return ReplayError::None;
}

}  // namespace rg
