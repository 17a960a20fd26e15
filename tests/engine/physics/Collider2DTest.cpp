#include <gtest/gtest.h>

#include "engine/physics/Collider2D.h"

using engine::GameObject;
using engine::Runtime;
using engine::Vector3;

namespace {

struct Counter : engine::Component {
  std::vector<std::string>* log;
  explicit Counter(std::vector<std::string>& l) : log(&l) {}
  // Writes the receiver first, so "a<b" means a was told about b.
  void OnTriggerEnter2D(engine::Collider2D& other) override { log->push_back(name() + "<" + other.name()); }
};

struct Mover : engine::Component {
  Vector3 velocity;
  void FixedUpdate() override {
    transform().position(transform().position() + velocity * engine::Time::deltaTime());
  }
};

struct Field : ::testing::Test {
  // Declared before rt so that it is destroyed after it: counters keep a raw pointer to this
  // vector.
  std::vector<std::string> log;
  Runtime rt;
  GameObject& Circle(const char* name, Vector3 at, float radius) {
    auto& go = rt.CreateObject(name);
    go.transform().position(at);
    go.AddComponent<engine::CircleCollider2D>().radius = radius;
    go.AddComponent<Counter>(log);
    return go;
  }
  void Run(float seconds) {
    // Adding 0.5 rounds to the nearest frame count. Without it, a quotient just under 5 for 0.1 s
    // would be cut to 4.
    for (int i = 0; i < static_cast<int>(seconds / 0.02f + 0.5f); ++i) rt.Frame(0.02f);
  }
};

TEST_F(Field, EnterReachesBothSidesOncePerOverlapAndAgainAfterSeparating) {
  auto& a = Circle("a", {0, 0, 0}, 0.5f);
  auto& b = Circle("b", {3, 0, 0}, 0.5f);
  Run(0.1f);
  EXPECT_TRUE(log.empty());
  b.transform().position({0.5f, 0, 0});
  Run(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"a<b", "b<a"}));
  b.transform().position({3, 0, 0});
  Run(0.1f);
  b.transform().position({0.2f, 0, 0});
  Run(0.1f);
  // Two entries per overlap, one from each side, over two separate overlaps.
  EXPECT_EQ(log.size(), 4u);
  (void)a;
}

TEST_F(Field, InactiveObjectsNeverReport) {
  auto& a = Circle("a", {0, 0, 0}, 0.5f);
  auto& b = Circle("b", {3, 0, 0}, 0.5f);
  Run(0.1f);
  a.SetActive(false);
  b.transform().position({0, 0, 0});
  Run(0.2f);
  EXPECT_TRUE(log.empty());
  a.SetActive(true);  // comes back overlapping: a new overlap begins
  Run(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"a<b", "b<a"}));
}

TEST_F(Field, FastBulletDoesNotTunnelThroughAThinRing) {
  auto& ring = rt.CreateObject("End");
  ring.AddComponent<engine::EdgeLoopCollider2D>().MakeCircle(4.0f, 64);
  ring.AddComponent<Counter>(log);
  for (float speed : {7.5f, 1.5f, 40.0f}) {
    log.clear();
    // Starts just inside the radius 4 ring. At speed 7.5 a 0.02 s step covers 0.15, more than the
    // bullet's 0.04 diameter, so end positions alone can miss the edge.
    auto& bullet = Circle("bullet", {3.9f, 0, 0}, 0.02f);
    bullet.AddComponent<Mover>().velocity = {speed, 0, 0};
    Run(0.3f);
    EXPECT_EQ(std::count(log.begin(), log.end(), "End<bullet"), 1)
        << "speed " << speed << " log " << ::testing::PrintToString(log);
    engine::Destroy(bullet);
    rt.Frame(0.02f);
  }
}

TEST_F(Field, ATurnedColliderMeetsWhatItNowPointsAt) {
  // An arm 2 long and thin from its object's centre along the local x axis, turned in steps of its
  // object (its own rotation) and of its parent (the world rotation changes, the local one does not).
  auto& pivot = rt.CreateObject("pivot");
  auto& arm = rt.CreateObject("arm", &pivot.transform());
  auto& box = arm.AddComponent<engine::BoxCollider2D>();
  box.size = {2, 0.05f};
  // Shifting the box by half its length makes it span local x from 0 to 2, which reaches the
  // circles at distance 1.5.
  box.offset = {1, 0};
  arm.AddComponent<Counter>(log);
  Circle("up", {0, 1.5f, 0}, 0.05f);
  Circle("left", {-1.5f, 0, 0}, 0.05f);
  Run(0.1f);
  EXPECT_TRUE(log.empty());
  arm.transform().localRotation(engine::Quaternion::Euler(0, 0, 90));  // a jump: no sweep past anything
  Run(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"arm<up", "up<arm"}));
  log.clear();
  pivot.transform().localRotation(engine::Quaternion::Euler(0, 0, 90));  // the arm now points left
  Run(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"arm<left", "left<arm"}));
}

}  // namespace

// The module makes room for every collider of a loaded scene, pooled (inactive) ones too. Each entry
// goes with its collider on every way it can go: a scene load, a destroy before it ever came into
// play (no OnDestroy then), a destroy after it played.
TEST(Physics2DEntries, EveryWayACollidersObjectGoesTakesItsEntryWithIt) {
  Runtime rt;
  constexpr int kPooled = 5;
  rt.SetSceneList({{"pool", [](Runtime& r) {
                      r.CreateObject("live").AddComponent<engine::CircleCollider2D>();
                      for (int i = 0; i < kPooled; ++i) {
                        auto& go = r.CreateObject("pooled");
                        go.SetActive(false);
                        go.AddComponent<engine::CircleCollider2D>();
                      }
                    }}});
  for (int load = 0; load < 4; ++load) {
    rt.LoadSceneImmediately(0);
    rt.Frame(0.02f);
    ASSERT_NE(rt.GetModule<engine::Physics2D>(), nullptr);
    EXPECT_EQ(rt.GetModule<engine::Physics2D>()->EntryCount(), 1u + kPooled) << "load " << load;
  }
  const engine::Physics2D& physics = *rt.GetModule<engine::Physics2D>();
  std::vector<GameObject*> pooled;
  for (const auto& go : rt.Objects())
    if (go->name() == "pooled") pooled.push_back(go.get());
  ASSERT_EQ(pooled.size(), static_cast<std::size_t>(kPooled));
  rt.Destroy(*pooled[0]);  // never awoken
  rt.Frame(0.02f);
  EXPECT_EQ(physics.EntryCount(), static_cast<std::size_t>(kPooled));
  pooled[1]->SetActive(true);  // in play, then gone
  rt.Frame(0.02f);
  EXPECT_EQ(physics.BodyCount(), 2u);
  rt.Destroy(*pooled[1]);
  rt.Frame(0.02f);
  EXPECT_EQ(physics.EntryCount(), kPooled - 1u);
  EXPECT_EQ(physics.BodyCount(), 1u);
}
