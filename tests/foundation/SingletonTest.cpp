/*
 * Follows a singleton through its life: found in the scene or created on first use, stored, and
 * refused once its object has been destroyed. Each test starts with a fresh runtime holding two
 * empty scenes, and the captured log shows which path Instance took. The second half compares the
 * log methods of the singleton base with those of CustomDebug, which share colours and an on/off
 * switch but differ in their starting state.
 */
#include "foundation/Singleton.h"

#include <gtest/gtest.h>

#include "foundation/CustomDebug.h"
#include "foundation/NewScript.h"
#include "support/FoundationTestSupport.h"

namespace {

using testsupport::FoundationTest;

// Two separate types show that instance and destroyed state are kept per type.
class Probe : public rg::Singleton<Probe> {};
class Other : public rg::Singleton<Other> {};
/// Reads Instance while it is being created (inside the find-or-create lock).
class SelfReader : public rg::Singleton<SelfReader> {
 public:
  SelfReader* seenInAwake = nullptr;
  // AddComponent runs Awake before it returns, so this call comes while the outer Instance is
  // still creating the object.
  void Awake() override { seenInAwake = Instance(); }
};

class SingletonTest : public FoundationTest {
 protected:
  SingletonTest() {
    // Both scenes are empty, so the objects a test finds are its own. The second exists to be
    // loaded over the first.
    rt.SetSceneList({{"First", [](engine::Runtime&) {}}, {"Second", [](engine::Runtime&) {}}});
    rt.LoadSceneImmediately(0);
  }
};

TEST_F(SingletonTest, WithNoneInTheSceneItCreatesOneSurvivingObjectAndLogsOnce) {
  Probe* first = Probe::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->gameObject().name(), "(singleton) Probe");
  EXPECT_TRUE(first->gameObject().dontDestroyOnLoad());
  EXPECT_EQ(RawLines(),
            (std::vector<std::string>{
                "info: [Singleton] An instance of Probe is needed in the scene, so '(singleton) Probe' "
                "was created with DontDestroyOnLoad."}));

  EXPECT_EQ(Probe::Instance(), first);
  EXPECT_EQ(log.Entries().size(), 1u) << "a later call neither searches nor logs";

  // The load happens in the next frame, so the scene name and survival can be checked only after
  // it.
  rt.LoadScene("Second");
  rt.Frame(0.1f);
  EXPECT_EQ(rt.ActiveSceneName(), "Second");
  EXPECT_EQ(Probe::Instance(), first) << "the created object survives scene loads";
  EXPECT_EQ(rt.FindObject("(singleton) Probe"), &first->gameObject());
}

TEST_F(SingletonTest, WithOneInTheSceneItUsesThatOneAndNamesItsObject) {
  engine::GameObject& holder = engine::GameObject::Create("ProbeHolder");
  Probe& placed = holder.AddComponent<Probe>();
  EXPECT_EQ(Probe::Instance(), &placed);
  EXPECT_EQ(RawLines(),
            (std::vector<std::string>{"info: [Singleton] Using instance already created: ProbeHolder"}));
  EXPECT_FALSE(holder.dontDestroyOnLoad()) << "a found instance lives and dies with its scene";
  EXPECT_EQ(rt.FindObject("(singleton) Probe"), nullptr);
}

TEST_F(SingletonTest, AnInactiveComponentIsNotFoundSoOneIsCreated) {
  engine::GameObject& hidden = engine::GameObject::Create("Hidden");
  // The object is switched off before the component is added, so the component is at no time
  // active.
  hidden.SetActive(false);
  hidden.AddComponent<Probe>();
  Probe* instance = Probe::Instance();
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->gameObject().name(), "(singleton) Probe");
}

TEST_F(SingletonTest, WithTwoInTheSceneItReportsTheFaultReturnsOneAndCreatesNothing) {
  Probe& a = engine::GameObject::Create("A").AddComponent<Probe>();
  Probe& b = engine::GameObject::Create("B").AddComponent<Probe>();
  Probe* got = Probe::Instance();
  // Which of the two is returned is left open; the test requires only that later calls give the
  // same one.
  EXPECT_TRUE(got == &a || got == &b);
  EXPECT_EQ(RawLines(),
            (std::vector<std::string>{
                "error: [Singleton] Something went really wrong  - there should never be more than 1 "
                "singleton! Reopening the scene might fix it."}));
  EXPECT_EQ(rt.FindObject("(singleton) Probe"), nullptr);
  EXPECT_EQ(Probe::Instance(), got);
  EXPECT_EQ(log.Entries().size(), 1u) << "later calls return the stored one silently";
}

TEST_F(SingletonTest, AfterAnyInstanceIsDestroyedEveryCallWarnsAndReturnsNullOtherTypesStillWork) {
  Probe* probe = Probe::Instance();
  ASSERT_NE(probe, nullptr);
  // Destroying the object is enough to put the type in its quitting state; the application itself
  // need not end.
  engine::Destroy(probe->gameObject());
  rt.Frame(0.1f);
  // Drops the line written on creation, so that only the warnings remain to compare.
  log.Clear();

  const std::string warning =
      "warning: [Singleton] Instance 'Probe' already destroyed on application quit. Won't create again - "
      "returning null.";
  EXPECT_EQ(Probe::Instance(), nullptr);
  EXPECT_EQ(Probe::Instance(), nullptr);
  EXPECT_EQ(RawLines(), (std::vector<std::string>{warning, warning}));
  EXPECT_EQ(rt.FindObject("(singleton) Probe"), nullptr) << "nothing is created again";

  // Another type is unaffected by the end of Probe and can still be created.
  EXPECT_NE(Other::Instance(), nullptr);

  // A new run (a fresh runtime) starts without the last run's instance or quitting state.
  {
    // The new runtime becomes the current one while rt still exists. Finding the object through
    // next shows that it was created there.
    engine::Runtime next;
    Probe* fresh = Probe::Instance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(next.FindObject("(singleton) Probe"), nullptr);
  }
}

TEST_F(SingletonTest, AFoundInstanceDestroyedWithItsSceneEndsTheInstance) {
  // This instance was placed in the first scene and not marked to survive, so loading the second
  // one destroys it. Instance then returns null and does not create a replacement.
  engine::GameObject::Create("ProbeHolder").AddComponent<Probe>();
  ASSERT_NE(Probe::Instance(), nullptr);
  rt.LoadScene("Second");
  rt.Frame(0.1f);
  EXPECT_EQ(Probe::Instance(), nullptr);
}

TEST_F(SingletonTest, CreationMayReadInstanceFromInsideTheLock) {
  // A lock that the same thread could not take twice would hang here, as Awake calls Instance
  // again during creation.
  SelfReader* created = SelfReader::Instance();
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->seenInAwake, created) << "the nested call finds the component being added";
  EXPECT_EQ(SelfReader::Instance(), created);
  // A count of one proves that the nested call did not create a second object.
  EXPECT_EQ(rt.FindObjectsOfType<SelfReader>().size(), 1u);
}

// --- the switchable, coloured log of both bases ---

TEST_F(SingletonTest, SingletonLogsAtOnceWithItsLevelsAndContext) {
  Probe* p = Probe::Instance();
  log.Clear();
  p->Log("plain");
  p->Log(42);
  p->Log(2.5f);
  p->Log(true);
  p->Log("with context", p);
  p->LogWarning("careful");
  p->LogError("broken", p);
  EXPECT_EQ(RawLines(),
            (std::vector<std::string>{"info: plain", "info: 42", "info: 2.5", "info: True",
                                      "info: with context", "warning: careful", "error: broken"}));
  // Entries 4 and 6 are the two calls that passed a context object.
  EXPECT_EQ(log.Entries()[4].context, p);
  EXPECT_EQ(log.Entries()[6].context, p);

  log.Clear();
  // The switch belongs to the object and silences plain, coloured, warning and error calls alike.
  p->EnableDebuging = false;
  p->Log("x");
  p->Log("x", Probe::LogColor::Red);
  p->LogWarning("x");
  p->LogError("x");
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(SingletonTest, ColouredLogFormatsOfBothBases) {
  Probe* p = Probe::Instance();
  rg::CustomDebug& c = engine::GameObject::Create("Debugger").AddComponent<rg::CustomDebug>();
  // CustomDebug starts switched off, while the singleton base starts switched on.
  c.EnableDebuging = true;
  struct Case {
    int value;
    std::string singleton, custom;
  };
  // Value 0 is the default colour. As long as no editor colour is set, it writes the text without
  // tags.
  const Case cases[] = {
      {0, "m", "m"},
      {1, "<color=red>m</color>", "<color=red>m</color>"},
      {2, "<color=green>m</color>", "<color=green>m</color>"},
      {3, "<color=yellow>m</color>", "<color=yellow>m</color>"},
      {4, "<color=white>m</color>", "<color=white>m</color>"},
      {5, "<color=megenta>m</color>", "<color=magenta>m</color>"},
  };
  for (const Case& k : cases) {
    log.Clear();
    p->Log("m", static_cast<Probe::LogColor>(k.value));
    c.Log("m", static_cast<rg::LogColor>(k.value));
    EXPECT_EQ(RawLines(), (std::vector<std::string>{"info: " + k.singleton, "info: " + k.custom})) << k.value;
  }

  log.Clear();
  // 6 lies just above the range and -1 just below it, so each base is tested at one end.
  p->Log("m", static_cast<Probe::LogColor>(6));
  c.Log("m", static_cast<rg::LogColor>(-1));
  EXPECT_TRUE(log.Entries().empty()) << "values outside 0..5 write nothing";

  log.Clear();
  // The default colour is replaced by the editor colour, while a colour given in the call wins:
  // Yellow is written although the editor colour is Red.
  p->editorLogColor = Probe::LogColor::Red;
  c.editorLogColor = rg::LogColor::Green;
  p->Log("m", Probe::LogColor::Default);
  c.Log("m");
  p->Log("m");  // the plain form ignores the editor colour
  p->Log("m", Probe::LogColor::Yellow);
  EXPECT_EQ(RawLines(),
            (std::vector<std::string>{"info: <color=red>m</color>", "info: <color=green>m</color>", "info: m",
                                      "info: <color=yellow>m</color>"}));
}

TEST_F(SingletonTest, CustomDebugAndNewScriptWriteNothingUntilSwitchedOn) {
  rg::CustomDebug& c = engine::GameObject::Create("Debugger").AddComponent<rg::CustomDebug>();
  rg::NewScript& n = engine::GameObject::Create("Script").AddComponent<rg::NewScript>();
  // NewScript derives from CustomDebug, so one loop through base pointers covers both.
  for (rg::CustomDebug* d : {&c, static_cast<rg::CustomDebug*>(&n)}) {
    d->Log("x");
    d->Log("x", d);
    d->LogWarning("x");
    d->LogError("x", d);
  }
  EXPECT_TRUE(log.Entries().empty());

  // Only this object is switched on.
  n.EnableDebuging = true;
  n.Log("hello");
  n.Log("there", &n);
  n.LogWarning("w");
  n.LogError("e");
  EXPECT_EQ(RawLines(), (std::vector<std::string>{"info: hello", "info: there", "warning: w", "error: e"}));
  EXPECT_EQ(log.Entries()[1].context, &n);
}

}  // namespace
