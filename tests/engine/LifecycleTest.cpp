#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/Runtime.h"
#include "support/Recorder.h"

using engine::GameObject;
using engine::Runtime;
using testsupport::Only;
using testsupport::Recorder;
using Journal = std::vector<std::string>;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

TEST(Lifecycle, SceneLoadAwakesInCreationOrderAndDefersAwakeOfInactiveObjects) {
  Journal j;  // outlives the runtime, which writes to it while tearing down
  Runtime rt;
  GameObject* hidden = nullptr;
  rt.SetSceneList({{"main", [&](Runtime& r) {
                      auto& a = r.CreateObject("a");
                      a.AddComponent<Recorder>(j, "a1");
                      a.AddComponent<Recorder>(j, "a2");
                      hidden = &r.CreateObject("hidden");
                      hidden->SetActive(false);
                      hidden->AddComponent<Recorder>(j, "h");
                      j.push_back("built");
                    }}});
  rt.LoadSceneImmediately(0);
  EXPECT_EQ(j, (Journal{"built", "a1.Awake", "a1.OnEnable", "a2.Awake", "a2.OnEnable"}));

  j.clear();
  rt.Frame(kFrame);
  EXPECT_EQ(j, (Journal{"a1.Start", "a2.Start", "a1.Update", "a2.Update"}));

  j.clear();
  hidden->SetActive(true);
  EXPECT_EQ(j, (Journal{"h.Awake", "h.OnEnable"}));
  rt.Frame(kFrame);
  EXPECT_EQ(Only(j, "Start"), (Journal{"h.Start"}));
}

TEST(Lifecycle, DeactivationReachesChildrenAndReactivationDoesNotRepeatAwakeOrStart) {
  Journal j;  // outlives the runtime, which writes to it while tearing down
  Runtime rt;
  auto& parent = rt.CreateObject("parent");
  parent.AddComponent<Recorder>(j, "p");
  auto& child = rt.CreateObject("child", &parent.transform());
  child.AddComponent<Recorder>(j, "c");
  rt.Frame(kFrame);

  j.clear();
  parent.SetActive(false);
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_TRUE(child.activeSelf());
  EXPECT_EQ(j, (Journal{"p.OnDisable", "c.OnDisable"}));
  rt.Frame(kFrame);
  EXPECT_TRUE(Only(j, "Update").empty());

  j.clear();
  parent.SetActive(true);
  rt.Frame(kFrame);
  EXPECT_EQ(j, (Journal{"p.OnEnable", "c.OnEnable", "p.Update", "c.Update"}));
}

TEST(Lifecycle, DisabledComponentGetsAwakeButNoStartUntilEnabled) {
  Journal j;  // outlives the runtime, which writes to it while tearing down
  Runtime rt;
  auto& go = rt.CreateObject("go");
  {
    engine::ConstructionScope scope(rt);
    go.AddComponent<Recorder>(j, "r").enabled(false);
  }
  rt.Frame(kFrame);
  EXPECT_EQ(j, (Journal{"r.Awake"}));
  go.GetComponent<Recorder>()->enabled(true);
  rt.Frame(kFrame);
  EXPECT_EQ(j, (Journal{"r.Awake", "r.OnEnable", "r.Start", "r.Update"}));
}

class SelfDestroyer : public engine::Component {
 public:
  void Update() override { engine::Destroy(gameObject()); }
};

TEST(Lifecycle, DestroyIsDeferredToTheEndOfTheFrameAndEmptiesRefs) {
  Journal j;  // outlives the runtime, which writes to it while tearing down
  Runtime rt;
  auto& go = rt.CreateObject("doomed");
  auto& child = rt.CreateObject("child", &go.transform());
  go.AddComponent<SelfDestroyer>();
  child.AddComponent<Recorder>(j, "c");
  engine::Ref<GameObject> ref(go);
  engine::Ref<Recorder> childRef(child.GetComponent<Recorder>());

  rt.Frame(kFrame);  // Update asks for destruction: the child, later in the list, is not updated again
  EXPECT_FALSE(ref);
  EXPECT_FALSE(childRef);
  EXPECT_TRUE(Only(j, "Update").empty());
  EXPECT_EQ(j.back(), "c.OnDestroy");
  EXPECT_EQ(j[j.size() - 2], "c.OnDisable");
  EXPECT_EQ(rt.FindObject("doomed"), nullptr);
}

TEST(Lifecycle, ObjectAskedToBeDestroyedAtCreationNeverStarts) {
  Journal j;  // outlives the runtime, which writes to it while tearing down
  Runtime rt;
  auto& go = rt.CreateObject("dup");
  go.AddComponent<Recorder>(j, "d");
  engine::Destroy(go);
  engine::Ref<GameObject> ref(go);
  EXPECT_TRUE(ref);  // still exists until the frame ends
  rt.Frame(kFrame);
  EXPECT_FALSE(ref);
  EXPECT_TRUE(Only(j, "Start").empty());
  EXPECT_TRUE(Only(j, "Update").empty());
}

struct Wired : engine::Component {
  engine::Ref<GameObject> target;
  bool sawTargetAtAwake = false;
  void Awake() override { sawTargetAtAwake = static_cast<bool>(target); }
};

TEST(Lifecycle, PrefabCopiesAreWiredBeforeAwake) {
  Runtime rt;
  engine::Prefab prefab("thing", [](GameObject& root) {
    auto& w = root.AddComponent<Wired>();
    auto& part = GameObject::Create("part", &root.transform());
    w.target = part;
  });
  auto& copy = rt.Instantiate(prefab, {1, 2, 0}, engine::Quaternion::identity());
  EXPECT_EQ(copy.name(), "thing(Clone)");
  EXPECT_TRUE(copy.GetComponent<Wired>()->sawTargetAtAwake);
  EXPECT_FLOAT_EQ(copy.transform().position().x, 1.0f);
  EXPECT_EQ(copy.transform().GetChild(0)->gameObject().name(), "part");
}

/// In its Update, switches other objects on or off.
struct Switcher : Recorder {
  using Recorder::Recorder;
  std::vector<std::pair<GameObject*, bool>> switches;
  void Update() override {
    Recorder::Update();
    for (auto [go, on] : switches) go->SetActive(on);
  }
};

TEST(Lifecycle, AnUpdateThatSwitchesObjectsTakesEffectForTheObjectsAfterItInTheSameFrame) {
  // Components whose Update is the default sit between, so that the slots lie in different words of
  // the update walk's bit list: 0, 62 and 63 in the first, 64 and 130 further on.
  Journal j;
  Runtime rt;
  std::vector<GameObject*> at;
  std::vector<Switcher*> switchers;
  for (int i = 0; i < 131; ++i) {
    auto& go = rt.CreateObject("o" + std::to_string(i));
    if (i == 0 || i == 62 || i == 63 || i == 64 || i == 130)
      switchers.push_back(&go.AddComponent<Switcher>(j, std::to_string(i)));
    else
      go.AddComponent<engine::Component>();
    at.push_back(&go);
  }
  rt.Frame(kFrame);
  at[63]->SetActive(false);
  rt.Frame(kFrame);  // 63 stopped: its Start ran, so its slot is passed over by bit alone from now on
  at[130]->SetActive(false);

  j.clear();
  switchers[0]->switches = {{at[64], false}, {at[63], true}};  // a later slot off, a later slot on
  switchers[2]->switches = {{at[0], false}, {at[130], true}};  // 63: an earlier slot off, a later one on
  rt.Frame(kFrame);
  EXPECT_EQ(Only(j, "Update"), (Journal{"0.Update", "62.Update", "63.Update", "130.Update"}));

  j.clear();
  switchers[0]->switches.clear();
  switchers[2]->switches = {{at[0], true}, {at[64], true}};
  rt.Frame(kFrame);
  EXPECT_EQ(Only(j, "Update"), (Journal{"62.Update", "63.Update", "64.Update", "130.Update"}));
}

}  // namespace

namespace {

TEST(Lifecycle, AnInterruptionReachesEveryStartedEnabledComponentInCreationOrder) {
  Journal j;
  Runtime rt;
  rt.CreateObject("a").AddComponent<Recorder>(j, "a");
  auto& off = rt.CreateObject("off");
  off.AddComponent<Recorder>(j, "off");
  auto& disabled = rt.CreateObject("disabled").AddComponent<Recorder>(j, "disabled");
  rt.Frame(kFrame);
  off.SetActive(false);
  disabled.enabled(false);
  rt.CreateObject("late").AddComponent<Recorder>(j, "late");  // not started yet

  j.clear();
  rt.Interrupt();
  EXPECT_EQ(Only(j, "OnInterrupted"), (Journal{"a.OnInterrupted"}));
  rt.Frame(kFrame);
  j.clear();
  rt.Interrupt();
  EXPECT_EQ(Only(j, "OnInterrupted"), (Journal{"a.OnInterrupted", "late.OnInterrupted"}));
}

}  // namespace
