// Utility's moves, scales and label timers: routines stepped once a frame (or once a second of game
// time) by the engine's scheduler. Each routine keeps its own copy of its arguments, with weak handles
// to its target, so a destroyed target ends the routine instead of being written after its end.
#include "foundation/Utility.h"

#include "engine/Runtime.h"
#include "engine/Transform.h"
#include "engine/ui/Text.h"
#include "foundation/NumberText.h"

namespace rg {

Utility::Utility() = default;

void Utility::MoveObject(engine::Transform& obj, engine::Vector3 fromPos, engine::Vector3 toPos, float time) {
  StartCoroutine("MoveObjectSmoothly", MoveObjectSmoothly(obj, fromPos, toPos, time));
}

void Utility::MoveObject(engine::Transform& obj, engine::Vector3 toPos, float time) {
  StartCoroutine("MoveObjectSmoothly", MoveObjectSmoothly(obj, obj.position(), toPos, time));
}

void Utility::ScaleObject(engine::GameObject& obj, float time, engine::Vector3 destinationScale) {
  // The starting scale is sampled once, here, so later writes by others do not shift the
  // interpolation.
  StartCoroutine("ScaleOverTime", ScaleOverTime(obj, time, obj.transform().localScale(), destinationScale));
}

void Utility::StartCountdownTimer(engine::ui::Text& timer, int time) {
  StartCoroutine("StartCountdown", StartCountdown(timer, static_cast<float>(time)));
}

void Utility::StartTimer(engine::ui::Text& timer, int time) {
  StartCoroutine("StartTimeTimer", StartTimeTimer(timer, static_cast<float>(time)));
}

// Advances before writing: with time 1 and frames of 0.25 s, the writes are at 0.25, 0.5, 0.75 and
// 1. The end test follows the wait, so the routine finishes one frame after its last write.
engine::Routine Utility::MoveObjectSmoothly(engine::Ref<engine::Transform> obj, engine::Vector3 fromPos,
                                            engine::Vector3 toPos, float time) {
  // Also keeps the division by time below from seeing zero.
  if (time <= 0) {
    if (obj) obj->position(toPos);
    co_return;
  }
  float i = 0;
  do {
    if (!obj) co_return;
    i += engine::Time::deltaTime() * (1.0f / time);
    obj->position(engine::Vector3::Lerp(fromPos, toPos, i));
    co_await engine::NextFrame{};
  } while (i < 1);
}

// Writes before advancing, unlike MoveObjectSmoothly, so the first step writes the original scale.
// With time 1 and frames of 0.4 s, the writes are at 0, 0.4 and 0.8; elapsed 1.2 then ends it at
// 80% of the way.
engine::Routine Utility::ScaleOverTime(engine::Ref<engine::GameObject> obj, float time,
                                       engine::Vector3 originalScale, engine::Vector3 destinationScale) {
  if (time <= 0) {
    if (obj) obj->transform().localScale(destinationScale);
    co_return;
  }
  float currentTime = 0;
  do {
    if (!obj) co_return;
    obj->transform().localScale(engine::Vector3::Lerp(originalScale, destinationScale, currentTime / time));
    currentTime += engine::Time::deltaTime();
    co_await engine::NextFrame{};
  } while (currentTime <= time);
}

// The value is tested before each write, so a start of 2.5 gives 2.5, 1.5 and 0.5. After the last
// one it still waits a second before ending, and writes no zero.
engine::Routine Utility::StartCountdown(engine::Ref<engine::ui::Text> txtTimer, float countdownValue) {
  while (countdownValue > 0) {
    if (!txtTimer) co_return;
    txtTimer->text(FloatText(countdownValue));
    co_await engine::WaitForSeconds(1.0f);
    countdownValue -= 1;
  }
}

// Counts in whole steps from 1 up to the limit: 2.5 writes 1 and 2, and a limit below 1 writes
// nothing.
engine::Routine Utility::StartTimeTimer(engine::Ref<engine::ui::Text> txtTimer, float countdownValue) {
  for (float temp = 1; temp <= countdownValue; temp += 1) {
    if (!txtTimer) co_return;
    txtTimer->text(FloatText(temp));
    co_await engine::WaitForSeconds(1.0f);
  }
}

}  // namespace rg
