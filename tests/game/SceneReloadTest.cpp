// Many scene loads in one run, played by the built-in player through the real input path: its games end
// in continues, restarts and trips home, and each of those loads a scene again. What a load keeps must
// not add up: the physics module's entries (made for every collider of a scene, in play or pooled) and
// the runtime's objects are the same at every load of the same scene.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/AutoPlayer.h"
#include "engine/physics/Collider2D.h"
#include "support/GameHarness.h"

namespace {

TEST(SceneReload, EveryLoadOfASceneKeepsAsManyPhysicsEntriesAndObjectsAsTheFirst) {
  testsupport::GameHarness h({.seed = 11, .scene = "Intro", .afterInstall = [](engine::Runtime& rt) {
                                rt.AddModule<rg::AutoPlayer>();
                              }});
  struct Counts {
    std::size_t entries, objects;
  };
  std::map<std::string, Counts> first;
  int loadsSeen = h.rt().SceneLoadCount(), checked = 0;
  constexpr int kLoads = 12;
  for (int frame = 0; frame < 60 * 60 * 60 * 4 && checked < kLoads; ++frame) {
    h.RunFrames(1);
    if (h.rt().SceneLoadCount() == loadsSeen) continue;
    loadsSeen = h.rt().SceneLoadCount();
    const std::string scene = h.rt().ActiveSceneName();
    const auto* physics = h.rt().GetModule<engine::Physics2D>();
    ASSERT_NE(physics, nullptr);
    const Counts now{physics->EntryCount(), h.rt().Objects().size()};
    SCOPED_TRACE(testing::Message() << "load " << loadsSeen << " of " << scene);
    const auto [it, isFirst] = first.try_emplace(scene, now);
    if (isFirst) continue;
    EXPECT_EQ(now.entries, it->second.entries);
    EXPECT_EQ(now.objects, it->second.objects);
    ++checked;
  }
  EXPECT_EQ(checked, kLoads) << "the player loaded too few scenes";
  EXPECT_GT(first["Game"].entries, 100u) << "the pools' colliders are made room for";
}

}  // namespace
