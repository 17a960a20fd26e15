// The UI's keyboard and controller focus on a small screen: which buttons take it (on top, interactable,
// navigable), where it goes when its button stops taking it, the press that moves it, and a modal
// panel's hold on the back key, including one covered by another.
#include "engine/ui/Navigation.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace uitest
