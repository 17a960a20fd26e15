/*
 * Blends the background picture from one listed colour to the next, for as long as the object
 * lives. Start shows the stored colour and schedules ColorNo, which moves the shared position in
 * UIManager and restarts LerpColor to do the blending. UIManager::Instance must be set before
 * Start runs.
 */
#include "screens/LerpedColor.h"

#include "engine/Runtime.h"
#include "engine/render/SpriteRenderer.h"
#include "screens/UIManager.h"

namespace rg {

LerpedColor::LerpedColor() {
  RegisterCall("ColorNo", &LerpedColor::ColorNo);
  RegisterRoutine("LerpColor", &LerpedColor::LerpColor);
}

void LerpedColor::Start() {
  no = UIManager::Instance->colorNo;
  bgImg->color = color.at(static_cast<std::size_t>(no));
  InvokeRepeating("ColorNo", kChangeSeconds, kChangeSeconds);
}

void LerpedColor::ColorNo() {
  const int n = static_cast<int>(color.size());
  no += 1;
  if (no >= n) no = 0;
  // With 4 colours and no just moved to 3, no2 wraps to 0.
  no2 = no + 1 >= n ? 0 : no + 1;
  UIManager::Instance->colorNo = no;
  StopCoroutine("LerpColor");
  StartCoroutine("LerpColor");
}

engine::Routine LerpedColor::LerpColor() {
  float progress = 0;
  // 0.02 / 10 gives 0.002 per step, so progress needs about 500 steps to reach 1.
  const float increment = smoothness / duration;
  while (progress < 1) {
    // Each step starts from the colour the previous one left, not from the colour the change began at.
    bgImg->color = engine::Color::Lerp(bgImg->color, color.at(static_cast<std::size_t>(no2)), progress);
    progress += increment;
    co_await engine::WaitForSeconds(smoothness);
  }
}

}  // namespace rg
