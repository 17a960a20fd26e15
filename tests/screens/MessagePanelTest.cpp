// The message panel: the sandbox's two buttons through real clicks, and the UI manager's display
// operations as a caller uses them (questions and messages in a row, captions, code-added actions).
#include <gtest/gtest.h>

#include <string>

#include "engine/GameObject.h"
#include "engine/ui/Text.h"
#include "scenes/SandboxScene.h"
#include "screens/UIManager.h"
#include "support/GameHarness.h"

namespace {

using testsupport::GameHarness;

// Each test gets a fresh sandbox scene that has already run two frames when its body starts. The
// helpers look objects up by name on every call and keep no pointers, so they still work after a
// scene reload.
class MessagePanel : public ::testing::Test {
 protected:
  MessagePanel() { h.RunFrames(2); }

  // A missing object fails the test here. Returning false alone would let the checks that
  // something is hidden pass on a misspelt name.
  bool Active(const std::string& name) {
    engine::GameObject* go = h.rt().FindObject(name, true);
    EXPECT_NE(go, nullptr) << name;
    return go && go->activeInHierarchy();
  }
  // For a missing object the returned text carries its name, so the comparison that fails also
  // prints what was not found.
  std::string Text(const std::string& name) {
    engine::GameObject* go = h.rt().FindObject(name, true);
    return go ? go->GetComponent<engine::ui::Text>()->text() : "<missing " + name + ">";
  }
  // Only whole lines that match exactly are counted, over all the lines the harness returns, so
  // counts add up across the clicks of a test.
  int LogCount(const std::string& line) {
    int n = 0;
    for (const std::string& l : h.LogLines()) n += l == line ? 1 : 0;
    return n;
  }
  // The two forms share one panel, so each check also makes sure that the other form's buttons are
  // hidden.
  void ExpectMessageForm() {
    EXPECT_TRUE(Active("messagePanel"));
    EXPECT_TRUE(Active("btnOK"));
    EXPECT_TRUE(Active("btnClose"));
    EXPECT_FALSE(Active("btnAffirmativeAction"));
    EXPECT_FALSE(Active("btnNegativeAction"));
  }
  void ExpectQuestionForm(const std::string& yes, const std::string& no) {
    EXPECT_TRUE(Active("messagePanel"));
    EXPECT_FALSE(Active("btnOK"));
    EXPECT_FALSE(Active("btnClose"));
    EXPECT_TRUE(Active("btnAffirmativeAction"));
    EXPECT_TRUE(Active("btnNegativeAction"));
    EXPECT_EQ(Text("txtAffirmativeButton"), yes);
    EXPECT_EQ(Text("txtNegativeButton"), no);
  }
  rg::UIManager& ui() { return *rg::UIManager::Instance; }

  GameHarness h{{.scene = "sandbox"}};
};

TEST_F(MessagePanel, TheSandboxButtonsShowAMessageAndAQuestionWhoseAnswersLog) {
  EXPECT_FALSE(Active("messagePanel"));
  h.Click("btnShowMessage");
  ExpectMessageForm();
  EXPECT_EQ(Text("txtTitle"), rg::sandbox::kMessageText);
  EXPECT_EQ(Text("txtOKButton"), "OK");
  h.Click("btnOK");
  EXPECT_FALSE(Active("messagePanel"));
  EXPECT_EQ(LogCount(rg::sandbox::kLogMessageOk), 1);

  h.Click("btnShowQuestion");
  ExpectQuestionForm("Yes", "No");
  EXPECT_EQ(Text("txtTitle"), rg::sandbox::kQuestionText);
  h.Click("btnNegativeAction");
  EXPECT_FALSE(Active("messagePanel"));
  h.Click("btnShowQuestion");
  h.Click("btnAffirmativeAction");
  // Each answer has logged once over the two showings, and the OK line still stands at one, so
  // neither answer ran the message's action.
  EXPECT_EQ(LogCount(rg::sandbox::kLogQuestionNo), 1);
  EXPECT_EQ(LogCount(rg::sandbox::kLogQuestionYes), 1);
  EXPECT_EQ(LogCount(rg::sandbox::kLogMessageOk), 1);
}

TEST_F(MessagePanel, EachShowingRunsOnlyItsOwnActionsAndCaptions) {
  int message = 0, yes1 = 0, no1 = 0, yes2 = 0, no2 = 0, yes3 = 0, no3 = 0;
  // Every action has its own counter, so an action left over from an earlier showing gives itself
  // away in the sums below.
  ui().DisplayMessagePanel("first", "Got it", [&] { ++message; });
  EXPECT_EQ(Text("txtOKButton"), "Got it");
  ui().DisplayConfirmationPanel(
      "q1", [&] { ++yes1; }, [&] { ++no1; });  // replaces the shown message
  ExpectQuestionForm("Yes", "No");
  // This question replaces q1 while it is still open. The click that follows may run yes2 only, so
  // the other four counters must stay at zero.
  ui().DisplayConfirmationPanel(
      "q2", "Sure", "Never", [&] { ++yes2; }, [&] { ++no2; });
  ExpectQuestionForm("Sure", "Never");
  EXPECT_EQ(Text("txtTitle"), "q2");
  h.Click("btnAffirmativeAction");
  EXPECT_EQ(yes2, 1);
  EXPECT_EQ(yes1 + no1 + no2 + message, 0);
  EXPECT_FALSE(Active("messagePanel"));  // the scene's wiring closes it

  ui().DisplayConfirmationPanel(
      "q3", [&] { ++yes3; }, [&] { ++no3; });
  ExpectQuestionForm("Yes", "No");  // the given captions were for that showing only
  h.Click("btnNegativeAction");
  EXPECT_EQ(no3, 1);
  // The 1 is yes2 from the previous showing. no3 is checked on its own, so any further action
  // would raise this sum to 2 or more.
  EXPECT_EQ(yes1 + no1 + yes2 + no2 + yes3 + message, 1);

  // The first message had an action on the same OK button. The counter staying at 0 after the
  // click shows that showing a message without an action drops the old one.
  ui().DisplayMessagePanel("second");  // no action: OK keeps only the scene's closing
  ExpectMessageForm();
  EXPECT_EQ(Text("txtOKButton"), "OK");
  h.Click("btnOK");
  EXPECT_FALSE(Active("messagePanel"));
  EXPECT_EQ(message, 0);

  ui().DisplayMessagePanel("third", [&] { ++message; });
  h.Click("btnClose");  // closes without acknowledging
  EXPECT_FALSE(Active("messagePanel"));
  EXPECT_EQ(message, 0);
}

TEST_F(MessagePanel, ThePanelSurvivesASceneReloadWithTheUIManager) {
  h.rt().LoadScene("sandbox");
  h.RunFrames(2);
  int panels = 0;
  // Objects already marked for destruction can still be in the list, so they are left out of the
  // count.
  for (const auto& go : h.rt().Objects())
    panels += go->name() == "messagePanel" && !go->destroyPending() ? 1 : 0;
  EXPECT_EQ(panels, 1);  // the reload's copy went with the copy of the manager
  // The button belongs to the reloaded scene while the panel is the one that survived. A single
  // log line after OK shows that the two still work together and that the action was not attached
  // twice.
  h.Click("btnShowMessage");
  ExpectMessageForm();
  h.Click("btnOK");
  EXPECT_EQ(LogCount(rg::sandbox::kLogMessageOk), 1);
}

}  // namespace
