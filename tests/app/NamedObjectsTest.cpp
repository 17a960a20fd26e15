// The autoplayer's and the state object's lookup by name answers as the runtime's own FindObject at
// every step, while objects of the names it was asked for are deactivated, destroyed, made, renamed,
// and the scene is reloaded.
#include "app/NamedObjects.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Runtime.h"

namespace {

using engine::GameObject;
using engine::Runtime;

TEST(NamedObjects, AnswersAsFindObjectWhileObjectsChange) {
  Runtime rt;
  rt.SetSceneList({{"screens", [](Runtime& r) {
                      GameObject& panel = r.CreateObject("panel");
                      // Being a child, this button goes inactive in the hierarchy when the panel
                      // does, though its own switch is never touched.
                      r.CreateObject("btnStart", &panel.transform());
                      r.CreateObject("btnStart");  // a second of the same name, later made
                      r.CreateObject("overlay").SetActive(false);
                    }}});
  rt.LoadSceneImmediately(0);
  rg::NamedObjects named;
  const std::vector<std::string> names{"panel", "btnStart", "overlay", "late", "renamed"};
  // Compares pointers, so naming the right object is not enough: with two buttons called btnStart
  // both lookups must pick the same one. Names that nothing bears yet must give null on both
  // sides, which also shows that an earlier miss is not kept once "late" is made.
  auto expectSame = [&](const std::string& step) {
    for (const std::string& name : names)
      for (bool includeInactive : {false, true})
        EXPECT_EQ(named.Find(rt, name, includeInactive), rt.FindObject(name, includeInactive))
            << step << ": " << name << (includeInactive ? " (with inactive)" : "");
  };
  auto object = [&](const char* name) { return rt.FindObject(name, true); };

  // The steps share one runtime and one lookup and build on each other, so their order matters:
  // the overlay, for instance, is renamed only after it was found under its old name.
  const std::vector<std::pair<std::string, std::function<void()>>> steps{
      {"as built", [] {}},
      {"the first button's parent deactivated", [&] { object("panel")->SetActive(false); }},
      {"the overlay activated", [&] { object("overlay")->SetActive(true); }},
      {"the parent active again", [&] { object("panel")->SetActive(true); }},
      {"the first button destroyed, not yet removed", [&] { rt.Destroy(*object("btnStart")); }},
      {"its removal at the end of a frame", [&] { rt.Frame(0.02f); }},
      {"an object of a looked-for name made later", [&] { rt.CreateObject("late"); }},
      {"an object renamed to a looked-for name", [&] { rt.CreateObject("x").name("renamed"); }},
      {"the overlay renamed away", [&] { object("overlay")->name("gone"); }},
      {"the scene reloaded",
       [&] {
         // A frame is run after the request, so the comparison comes once the reload has had its
         // turn.
         rt.LoadScene(0);
         rt.Frame(0.02f);
       }},
  };
  // The lookup still holds what it learned in the step before when the next change comes.
  for (const auto& [step, change] : steps) {
    change();
    expectSame(step);
  }
}

TEST(NamedObjects, ANewRuntimeIsNeverAnsweredFromTheLastOnesObjects) {
  rg::NamedObjects named;
  {
    // The lookup outlives this runtime, and the next one may even be given the same address, so an
    // address alone cannot tell them apart.
    Runtime first;
    first.CreateObject("btnStart");
    ASSERT_NE(named.Find(first, "btnStart"), nullptr);
  }
  Runtime second;
  EXPECT_EQ(named.Find(second, "btnStart"), nullptr);
  GameObject& made = second.CreateObject("btnStart");
  EXPECT_EQ(named.Find(second, "btnStart"), &made);
}

}  // namespace
