/*
 * Checks what a scene load keeps and removes, and how objects are found by name and by type. The
 * fixture lists two scenes, each with a function that builds its objects; LoadSceneImmediately
 * runs it at once, while LoadScene waits for the end of the next frame. The survivor is a
 * component that keeps itself in a static reference and asks to outlive loads.
 */
#include <gtest/gtest.h>

#include "engine/Runtime.h"

using engine::GameObject;
using engine::Ref;
using engine::Runtime;

namespace {

// A manager that survives scene loads; the copy that each reload brings removes itself at creation.
class Manager : public engine::Component {
 public:
  static Ref<Manager> Instance;
  int value = 0;
  void Awake() override {
    // The reference turns false once its object is destroyed, so a later manager can take the
    // place.
    if (Instance && Instance.Get() != this) {
      engine::Destroy(gameObject());
      // Destroy is deferred, so without this return the duplicate would go on to take Instance
      // from the survivor.
      return;
    }
    Instance = this;
    engine::DontDestroyOnLoad(gameObject());
  }
};
Ref<Manager> Manager::Instance;

struct Marker : engine::Component {};

struct Scenes : ::testing::Test {
  Runtime rt;
  int builds = 0;
  void SetUp() override {
    // The static outlives each test's runtime, so every test starts by emptying it.
    Manager::Instance = nullptr;
    rt.SetSceneList({{"intro", [](Runtime& r) { r.CreateObject("introObject"); }},
                     {"game", [this](Runtime& r) {
                        ++builds;
                        r.CreateObject("manager").AddComponent<Manager>();
                        r.CreateObject("field").AddComponent<Marker>();
                      }}});
  }
};

TEST_F(Scenes, ReloadKeepsTheSurvivorAndRemovesTheDuplicateAtCreation) {
  rt.LoadSceneImmediately(1);
  Ref<Manager> first = Manager::Instance;
  first->value = 42;
  Ref<Marker> field(engine::FindObjectOfType<Marker>());
  ASSERT_TRUE(field);

  rt.LoadScene("game");  // deferred to the end of the frame
  EXPECT_EQ(rt.SceneLoadCount(), 1);
  rt.Frame(0.02f);
  EXPECT_EQ(rt.SceneLoadCount(), 2);
  EXPECT_EQ(builds, 2);
  EXPECT_TRUE(first);
  EXPECT_EQ(Manager::Instance.Get(), first.Get());
  EXPECT_EQ(Manager::Instance->value, 42);
  EXPECT_FALSE(field);                                         // the old scene's objects are gone
  EXPECT_EQ(engine::FindObjectsOfType<Manager>().size(), 1u);  // the duplicate is gone
  EXPECT_EQ(engine::FindObjectsOfType<Marker>().size(), 1u);   // the new scene's own objects exist
  EXPECT_EQ(rt.ActiveSceneName(), "game");
}

TEST_F(Scenes, LoadByPositionReplacesTheSceneAndBadRequestsAreIgnored) {
  rt.LoadSceneImmediately(0);
  ASSERT_NE(rt.FindObject("introObject"), nullptr);
  // Position 7 is past the two listed scenes and no scene is called "nowhere"; both leave scene 0
  // active.
  rt.LoadScene(7);
  rt.LoadScene("nowhere");
  rt.Frame(0.02f);
  EXPECT_EQ(rt.ActiveSceneIndex(), 0);
  rt.LoadScene(1);
  rt.Frame(0.02f);
  EXPECT_EQ(rt.FindObject("introObject"), nullptr);
  EXPECT_NE(rt.FindObject("field"), nullptr);
}

TEST(Find, FirstAndAllAmongActiveObjects) {
  Runtime rt;
  auto& a = rt.CreateObject("a");
  a.AddComponent<Marker>();
  auto& b = rt.CreateObject("b");
  b.AddComponent<Marker>();
  b.SetActive(false);
  EXPECT_EQ(engine::FindObjectsOfType<Marker>().size(), 1u);
  // The argument true counts components on inactive objects as well, here the one on b.
  EXPECT_EQ(engine::FindObjectsOfType<Marker>(true).size(), 2u);
  EXPECT_EQ(engine::FindObjectOfType<Marker>()->name(), "a");
  EXPECT_EQ(GameObject::Find("b"), nullptr);
  EXPECT_EQ(a.GetComponent<Marker>()->ToString(), "a (Marker)");
}

}  // namespace
