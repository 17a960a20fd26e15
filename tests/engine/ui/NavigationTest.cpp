// The UI's keyboard and controller focus on a small screen: which buttons take it (on top, interactable,
// navigable), where it goes when its button stops taking it, the press that moves it, and a modal
// panel's hold on the back key, including one covered by another.
#include "engine/ui/Navigation.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/ui/ModalPanel.h"
#include "support/UiFixture.h"

namespace uitest {
namespace {

using engine::KeyCode;

class NavigationTest : public UiFixture {
 protected:
  NavigationTest() {
    canvas = &MakeCanvas("canvas");
    canvas->referenceResolution({1080, 1920});
    // Two rows: a, b on top; c below.
    a = &MakeButton("a", canvas->transform(), {300, 1200}, {200, 100});
    b = &MakeButton("b", canvas->transform(), {700, 1200}, {200, 100});
    c = &MakeButton("c", canvas->transform(), {500, 800}, {200, 100});
    Frame();
  }
  ui::Navigation& nav() { return *ui::Navigation::current(); }
  std::string Focus() { return nav().focusedName(); }
  void Key(KeyCode key) {
    input.Enqueue({.type = InputEventType::KeyDown, .key = key});
    Frame();
    input.Enqueue({.type = InputEventType::KeyUp, .key = key});
    Frame();
  }
  /// A full-screen panel with a picture over everything built so far, holding one button.
  ui::Button& Panel(const std::string& name) {
    GameObject& panel = MakeImage(name, canvas->transform(), {540, 960}, {1080, 1920});
    return MakeButton(name + "Close", panel.transform(), {540, 400}, {200, 100});
  }

  ui::Canvas* canvas = nullptr;
  ui::Button *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(NavigationTest, TheFocusSkipsWhatCannotTakeItAndMovesOnWhenItsButtonStops) {
  EXPECT_EQ(Focus(), "a") << "the first in reading order";
  b->interactable(false);
  Key(KeyCode::Tab);
  EXPECT_EQ(Focus(), "c") << "a disabled button is passed over";
  b->interactable(true);
  c->navigable(false);
  Frame();
  EXPECT_EQ(Focus(), "a") << "a button left out of the keys gives the focus up";
  c->navigable(true);
  c->focusFirst(true);
  a->gameObject().SetActive(false);
  Frame();
  EXPECT_EQ(Focus(), "c") << "the one marked first is preferred";

  // Covered by a panel: the panel's button takes the focus, and gives it back when the panel goes.
  ui::Button& close = Panel("panel");
  Frame();
  EXPECT_EQ(Focus(), "panelClose");
  Key(KeyCode::Tab);
  EXPECT_EQ(Focus(), "panelClose") << "Tab stays on the panel";
  close.gameObject().transform().parent()->gameObject().SetActive(false);
  Frame();
  EXPECT_EQ(Focus(), "c");

  // Destroyed: nothing dangles, and the next button takes over.
  rt.Destroy(c->gameObject());
  Frame();
  EXPECT_EQ(Focus(), "b");
}

TEST_F(NavigationTest, SubmitClicksTheFocusedButtonOnceAndAPressMovesTheFocus) {
  Tap({700, 1200});
  EXPECT_EQ(Focus(), "b");
  journal.clear();
  Key(KeyCode::Return);
  EXPECT_EQ(journal, std::vector<std::string>{"b.click"});
  b->interactable(false);
  Frame();
  EXPECT_EQ(Focus(), "a") << "the focus leaves a disabled button at once";
  journal.clear();
  Key(KeyCode::Space);
  EXPECT_EQ(journal, std::vector<std::string>{"a.click"});
  // A press on something that is not a button leaves the focus where it is.
  Tap({540, 300});
  EXPECT_EQ(Focus(), "a");
}

TEST_F(NavigationTest, TheTopModalPanelTakesTheBackKeyForItsCloseButton) {
  ui::Button& lower = Panel("lower");
  lower.gameObject().transform().parent()->gameObject().AddComponent<ui::ModalPanel>().closeButton = lower;
  ui::Button& upper = Panel("upper");
  upper.gameObject().transform().parent()->gameObject().AddComponent<ui::ModalPanel>().closeButton = upper;
  Frame();
  journal.clear();
  input.Enqueue({.type = InputEventType::KeyDown, .key = KeyCode::Escape});
  Frame();
  EXPECT_EQ(journal, std::vector<std::string>{"upperClose.click"}) << "only the panel on top";
  EXPECT_FALSE(engine::Input::GetKeyDown(KeyCode::Escape)) << "the press is used up";
  input.Enqueue({.type = InputEventType::KeyUp, .key = KeyCode::Escape});
  Frame();

  // With no modal panel on top the back key passes through to the game.
  upper.gameObject().transform().parent()->gameObject().SetActive(false);
  lower.gameObject().transform().parent()->gameObject().SetActive(false);
  journal.clear();
  input.Enqueue({.type = InputEventType::KeyDown, .key = KeyCode::Escape});
  Frame();
  EXPECT_TRUE(journal.empty());
  EXPECT_TRUE(engine::Input::GetKeyDown(KeyCode::Escape));
}

TEST_F(NavigationTest, HeldArrowsDPadAndSticksMoveTheFocusAgainAfterADelayThenSteadily) {
  struct Device {
    const char* name;
    engine::InputEvent press, release;
  };
  const Device devices[] = {
      {"arrow key",
       {.type = InputEventType::KeyDown, .key = KeyCode::RightArrow},
       {.type = InputEventType::KeyUp, .key = KeyCode::RightArrow}},
      {"d-pad",
       {.type = InputEventType::GamepadButtonDown, .padButton = engine::GamepadButton::DpadRight},
       {.type = InputEventType::GamepadButtonUp, .padButton = engine::GamepadButton::DpadRight}},
      {"left stick",
       {.type = InputEventType::GamepadAxisMotion, .axis = engine::GamepadAxis::LeftX, .axisValue = 0.9f},
       {.type = InputEventType::GamepadAxisMotion, .axis = engine::GamepadAxis::LeftX, .axisValue = 0}},
  };
  // A row of twelve buttons in place of the three.
  for (ui::Button* old : {a, b, c}) old->gameObject().SetActive(false);
  for (int i = 0; i < 12; ++i)
    MakeButton("row" + std::to_string(i), canvas->transform(), {45.0f + 90.0f * static_cast<float>(i), 400},
               {80, 80});
  for (const Device& d : devices) {
    SCOPED_TRACE(d.name);
    Tap({45, 400});
    ASSERT_EQ(Focus(), "row0");
    input.Enqueue(d.press);
    Frame();
    EXPECT_EQ(Focus(), "row1") << "the press moves it at once";
    // Held at 60 frames a second: again at 0.4 s, then every 0.1 s.
    const struct {
      int frames;
      const char* focus;
    } held[] = {{23, "row1"}, {1, "row2"}, {5, "row2"}, {1, "row3"}, {6, "row4"}, {6, "row5"}};
    for (const auto& step : held) {
      for (int i = 0; i < step.frames; ++i) Frame();
      EXPECT_EQ(Focus(), step.focus);
    }
    input.Enqueue(d.release);
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_EQ(Focus(), "row5") << "released, it stays";
  }
  // Pressed again, the delay starts over.
  input.Enqueue({.type = InputEventType::KeyDown, .key = KeyCode::LeftArrow});
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(Focus(), "row4");
  input.Enqueue({.type = InputEventType::KeyUp, .key = KeyCode::LeftArrow});
  Frame();
}

TEST_F(NavigationTest, TheFocusFrameShowsAfterAKeyOrAControllerAndHidesOnATouchOrAClick) {
  ui::FocusRing ring;
  EXPECT_EQ(Focus(), "a");
  EXPECT_FALSE(nav().Ring(ring)) << "nothing pressed yet: a phone's player sees no frame";
  Key(KeyCode::Tab);
  ASSERT_TRUE(nav().Ring(ring));
  EXPECT_EQ(ring.object, "b");
  Tap({540, 300});  // on no button: the focus stays, its frame goes
  EXPECT_EQ(Focus(), "b");
  EXPECT_FALSE(nav().Ring(ring));
  input.Enqueue({.type = InputEventType::GamepadButtonDown, .padButton = engine::GamepadButton::X});
  Frame();
  EXPECT_TRUE(nav().Ring(ring)) << "any controller button";
  input.Enqueue({.type = InputEventType::GamepadButtonUp, .padButton = engine::GamepadButton::X});
  Frame();
  input.Enqueue({.type = InputEventType::TouchDown, .position = {540, 300}});
  Frame();
  EXPECT_FALSE(nav().Ring(ring)) << "a touch";
  input.Enqueue(
      {.type = InputEventType::GamepadAxisMotion, .axis = engine::GamepadAxis::LeftY, .axisValue = 0.2f});
  Frame();
  EXPECT_FALSE(nav().Ring(ring)) << "a stick's drift is no press";
  input.Enqueue(
      {.type = InputEventType::GamepadAxisMotion, .axis = engine::GamepadAxis::LeftY, .axisValue = -1});
  Frame();
  EXPECT_TRUE(nav().Ring(ring)) << "a stick pushed";
  EXPECT_EQ(ring.object, "c") << "and it moved the focus";
}

}  // namespace
}  // namespace uitest
