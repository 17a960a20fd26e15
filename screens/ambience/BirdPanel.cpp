/*
 * Runs an endless routine, registered by name in the constructor so that Start can launch it under
 * that same name.
 */
#include "screens/ambience/BirdPanel.h"

#include "engine/Random.h"

namespace rg {

BirdPanel::BirdPanel() {
  RegisterRoutine("ChangePos", &BirdPanel::ChangePos);
}

void BirdPanel::Start() {
  StartCoroutine("ChangePos");
}

engine::Routine BirdPanel::ChangePos() {
  while (true) {
    // The upper end is excluded, so k stays a valid index; at() throws on an empty list.
    const int k = engine::DecorativeRandom::Range(0, static_cast<int>(pos.size()));
    const engine::Ref<engine::Transform>& spot = pos.at(static_cast<std::size_t>(k));
    bird->position(spot->position());
    bird->rotation(spot->rotation());
    co_await engine::WaitForSeconds(
        static_cast<float>(engine::DecorativeRandom::Range(kMinWaitSeconds, kMaxWaitSeconds + 1)));
  }
}

}  // namespace rg
