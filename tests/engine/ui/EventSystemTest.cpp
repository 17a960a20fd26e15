// Pointer events: which object a press, drag, release and click reach.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "support/UiFixture.h"

namespace uitest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ui::EventTriggerType;
using ui::PointerEventData;

// The tests read the journal, to which buttons from MakeButton add their name with ".click" and
// other handlers add entries of their own. An empty journal therefore means that no logging
// handler was reached.
class EventSystemTest : public UiFixture {};

// Positions are centres, so along x "under" covers 200 to 400, "over" 300 to 500 and "top" 400 to
// 600. The taps pick points in one or two of these ranges, and a click must reach just one button.
TEST_F(EventSystemTest, AClickLandsOnlyOnTheTopmostActiveTarget) {
  ui::Canvas& overlay = MakeCanvas("overlay", 5);  // created first, sorted above
  ui::Canvas& main = MakeCanvas("main", 0);
  MakeButton("under", main.transform(), {300, 300}, {200, 200});
  ui::Button& over = MakeButton("over", main.transform(), {400, 300}, {200, 200});  // later sibling: on top
  MakeButton("top", overlay.transform(), {500, 300}, {200, 200});
  GameObject& glass = MakeImage("glass", main.transform(), {300, 300}, {400, 400});  // topmost, not a target
  // As the last sibling the glass lies over both buttons of its canvas. If it counted as a target,
  // the taps at 220 and 350 would hit it and click nothing.
  glass.GetComponent<ui::Image>()->raycastTarget(false);

  struct Case {
    Vector2 at;
    const char* expected;
  };
  const Case cases[] = {
      {{220, 300}, "under.click"},  // only under
      {{350, 300}, "over.click"},   // under and over: the later sibling
      {{450, 300}, "top.click"},    // over and top: the higher canvas
      {{590, 300}, "top.click"},
  };
  for (const Case& c : cases) {
    journal.clear();
    Tap(c.at);
    EXPECT_THAT(journal, ElementsAre(c.expected)) << "at " << c.at.x << "," << c.at.y;
  }

  journal.clear();
  Tap({800, 800});  // nothing there
  EXPECT_THAT(journal, IsEmpty());

  // With the upper button gone, the same point must fall through to the one it covered.
  over.gameObject().SetActive(false);
  journal.clear();
  Tap({350, 300});
  EXPECT_THAT(journal, ElementsAre("under.click"));
}

TEST_F(EventSystemTest, ADisabledButtonTakesNoClickAndBlocksWhatIsUnderIt) {
  ui::Canvas& canvas = MakeCanvas("canvas");
  // The area fills the screen behind both buttons and logs a press that reaches it, so a silent
  // journal shows that the press went no further than the button on top.
  GameObject& area = MakeImage("playArea", canvas.transform(), {540, 960}, {1080, 1920});
  auto& trigger = area.AddComponent<ui::EventTrigger>();
  trigger.Add(EventTriggerType::PointerDown, [this] { journal.push_back("area.down"); });
  ui::Button& under = MakeButton("under", canvas.transform(), {300, 300}, {200, 200});
  // Same place and size as "under" but a later sibling, so it hides that button completely.
  ui::Button& pause = MakeButton("btnPause", canvas.transform(), {300, 300}, {200, 200});
  pause.interactable(false);

  Tap({300, 300});
  EXPECT_THAT(journal, IsEmpty());

  pause.interactable(true);
  Tap({300, 300});
  EXPECT_THAT(journal, ElementsAre("btnPause.click"));

  // Switched off between press and release: the press is taken, the click is not.
  journal.clear();
  // Whether the button is interactable matters at the release too, so a press that began while it
  // was enabled still gives no click.
  Down({300, 300});
  pause.interactable(false);
  Up({300, 300});
  EXPECT_THAT(journal, IsEmpty());

  // A disabled Button component no longer handles the pointer: it passes to the objects above.
  pause.enabled(false);
  // The hit is still the image of btnPause. The search for a handler goes from there up through
  // its parents, never sideways to "under" or the play area, which are siblings.
  Tap({300, 300});
  EXPECT_THAT(journal, IsEmpty()) << "the image still covers 'under'; its object has no handler left";
  // Both buttons have to go before the play area becomes the topmost target at this point.
  under.gameObject().SetActive(false);
  pause.gameObject().SetActive(false);
  Tap({300, 300});
  EXPECT_THAT(journal, ElementsAre("area.down"));
}

TEST_F(EventSystemTest, PressDragAndReleaseReachEventTriggerHandlersInOrder) {
  ui::Canvas& canvas = MakeCanvas("canvas");
  // Centred at 540,960 with a side of 600, the area spans 240 to 840 across and 660 to 1260 up, so
  // 1000,1500 is well outside.
  GameObject& area = MakeImage("playArea", canvas.transform(), {540, 960}, {600, 600});
  auto& trigger = area.AddComponent<ui::EventTrigger>();
  std::vector<Vector2> dragAt;
  trigger.Add(EventTriggerType::PointerDown, [this] { journal.push_back("down"); });
  trigger.Add(EventTriggerType::Drag, [&](PointerEventData& e) {
    journal.push_back("drag");
    dragAt.push_back(e.position);
    // The event names the object that took the press, even when the pointer has left it.
    EXPECT_EQ(e.pointerPress, &area);
  });
  trigger.Add(EventTriggerType::PointerUp, [this] { journal.push_back("up"); });

  Down({540, 960});
  Move({545, 960});  // below the drag threshold
  EXPECT_THAT(journal, ElementsAre("down"));
  // Now 60 pixels from the press, which is enough to start the drag; the earlier 5 pixels were
  // not.
  Move({600, 960});
  Frame();             // held still: no drag event
  Move({1000, 1500});  // off the area: the drag still goes to the pressed object
  Up({1000, 1500});
  // Two drag entries, one for each move past the threshold; neither the small move nor the still
  // frame adds one.
  EXPECT_THAT(journal, ElementsAre("down", "drag", "drag", "up"));
  EXPECT_THAT(dragAt, ElementsAre(Vector2{600, 960}, Vector2{1000, 1500}));
}

// A handler on a component: the interfaces a game component implements.
class Pad : public engine::Component,
            public ui::IPointerDownHandler,
            public ui::IDragHandler,
            public ui::IPointerUpHandler,
            public ui::IBeginDragHandler,
            public ui::IEndDragHandler {
 public:
  // Must be set before the first event arrives, because Note writes through it without a check.
  std::vector<std::string>* log = nullptr;
  void OnPointerDown(PointerEventData& e) override { Note("down", e); }
  void OnBeginDrag(PointerEventData& e) override { Note("begin", e); }
  void OnDrag(PointerEventData& e) override { Note("drag", e); }
  void OnEndDrag(PointerEventData& e) override { Note("end", e); }
  void OnPointerUp(PointerEventData& e) override { Note("up", e); }
  // Writes the event's name, x position and x delta, as in "drag@350,30". The y values are left
  // out since the test moves only sideways, and the casts drop the decimals that to_string would
  // print for floats.
  void Note(const char* what, const PointerEventData& e) {
    log->push_back(std::string(what) + "@" + std::to_string(static_cast<int>(e.position.x)) + "," +
                   std::to_string(static_cast<int>(e.delta.x)));
  }
};

TEST_F(EventSystemTest, PressesBubbleToTheFirstHandlerAboveTheHitAndDragsCarryDeltas) {
  ui::Canvas& canvas = MakeCanvas("canvas");
  GameObject& container = MakeImage("jsContainer", canvas.transform(), {300, 300}, {300, 300});
  container.AddComponent<Pad>().log = &journal;
  // The position counts from the container's lower-left corner at 150,150, so the knob is centred
  // at 300,300, right under the press. It has no handler, and the event climbs to the Pad on its
  // parent.
  MakeImage("knob", container.transform(), {150, 150}, {100, 100});  // a plain image child: the hit

  Down({300, 300});
  Move({320, 300});
  Move({350, 300});
  Up({350, 300});
  // The first move both begins the drag and counts as a drag, with the same delta of 20. The next
  // delta is 350 - 320 = 30, measured from the previous position and not from the press. The
  // release adds no movement, hence 0, and "up" comes before "end".
  EXPECT_THAT(journal, ElementsAre("down@300,0", "begin@320,20", "drag@320,20", "drag@350,30", "up@350,0",
                                   "end@350,0"));
}

// A handler that finds what it works on in Start, as a game component does on its first frame.
class StartedPad : public Pad {
 public:
  bool hideAtStart = false;
  void Start() override {
    log->push_back("start");
    if (hideAtStart) gameObject().SetActive(false);
  }
  void Update() override { log->push_back("update"); }
};

TEST_F(EventSystemTest, AHandlerPressedInItsFirstFrameIsStartedBeforeTheEvent) {
  ui::Canvas& canvas = MakeCanvas("canvas");
  GameObject& stick = MakeImage("stick", canvas.transform(), {300, 300}, {300, 300});
  stick.AddComponent<StartedPad>().log = &journal;
  GameObject& hidden = MakeImage("hidden", canvas.transform(), {800, 300}, {300, 300});
  auto& hiding = hidden.AddComponent<StartedPad>();
  hiding.log = &journal;
  hiding.hideAtStart = true;

  // Both were made after the last frame: the press comes in the input phase of their first frame.
  Down({300, 300});
  // The pressed one starts right before its press, once; the other starts in the update phase.
  EXPECT_THAT(journal, ElementsAre("start", "down@300,0", "start", "update"));
  journal.clear();
  Up({300, 300});
  EXPECT_THAT(journal, ElementsAre("up@300,0", "update"));

  // A handler whose Start lets its object go takes no event.
  GameObject& late = MakeImage("late", canvas.transform(), {300, 800}, {200, 200});
  auto& lateStick = late.AddComponent<StartedPad>();
  lateStick.log = &journal;
  lateStick.hideAtStart = true;
  journal.clear();
  Down({300, 800});
  EXPECT_THAT(journal, ElementsAre("start", "update"));
}

TEST_F(EventSystemTest, AClickNeedsTheReleaseOverThePressedButton) {
  ui::Canvas& canvas = MakeCanvas("canvas");
  MakeButton("a", canvas.transform(), {200, 200}, {200, 200});
  MakeButton("b", canvas.transform(), {600, 200}, {200, 200});

  // Pressing one button and releasing over another clicks neither, so the journal gets nothing
  // from this pair.
  Down({200, 200});
  Up({600, 200});  // released over another button
  Down({600, 200});
  // Neither the button nor its canvas handles drags, so a move of 100 pixels does not cancel the
  // click; only the place of the release counts.
  Move({700, 200});  // moved but still over it: a click
  Up({650, 250});
  EXPECT_THAT(journal, ElementsAre("b.click"));

  // Both events wait for the same Frame call and must be handled in the order sent, or a quick
  // click would be lost.
  Send(InputEventType::MouseDown, {200, 200});  // pressed and released within one frame
  Send(InputEventType::MouseUp, {200, 200});
  Frame();
  EXPECT_THAT(journal, ElementsAre("b.click", "a.click"));
}

TEST_F(EventSystemTest, ADragThatStartsOnAButtonInsideADraggedPanelCancelsTheClick) {
  ui::Canvas& canvas = MakeCanvas("canvas");
  GameObject& list = MakeImage("list", canvas.transform(), {540, 960}, {800, 800});
  list.AddComponent<ui::EventTrigger>().Add(EventTriggerType::Drag,
                                            [this] { journal.push_back("list.drag"); });
  // The list's lower-left corner is at 140,560, so the button is centred at 540,960 and reaches up
  // to y = 1060. The release at y = 1000 is still over it, which leaves the drag on the list as
  // the only reason for the missing click.
  MakeButton("item", list.transform(), {400, 400}, {200, 200});

  Down({540, 960});
  Move({540, 1000});
  Up({540, 1000});
  EXPECT_THAT(journal, ElementsAre("list.drag"));

  journal.clear();
  // The same button clicks when the pointer stays still, so the cancellation ended with the
  // earlier press.
  Tap({540, 960});
  EXPECT_THAT(journal, ElementsAre("item.click"));
}

TEST_F(EventSystemTest, TouchesAreSeparatePointersWithTheirFingerIds) {
  input.SetTouchSupported(true);
  ui::Canvas& canvas = MakeCanvas("canvas");
  MakeButton("left", canvas.transform(), {200, 200}, {200, 200});
  MakeButton("right", canvas.transform(), {800, 200}, {200, 200});
  GameObject& area = MakeImage("area", canvas.transform(), {540, 1500}, {400, 400});
  std::vector<int> ids;
  area.AddComponent<ui::EventTrigger>().Add(EventTriggerType::PointerDown,
                                            [&](PointerEventData& e) { ids.push_back(e.pointerId); });

  // Two fingers are down at once on different buttons. Each keeps its own pressed object, so
  // lifting one neither ends nor clicks the other.
  Send(InputEventType::TouchDown, {200, 200}, 0);
  Send(InputEventType::TouchDown, {800, 200}, 1);
  Frame();
  Send(InputEventType::TouchUp, {800, 200}, 1);
  Frame();
  Send(InputEventType::TouchUp, {200, 200}, 0);
  // Finger 3 goes down in the very frame in which finger 0 lifts. Its handler must see the id 3 as
  // sent, not a number counted from the fingers in use.
  Send(InputEventType::TouchDown, {540, 1500}, 3);  // down and up within one frame
  Send(InputEventType::TouchUp, {540, 1500}, 3);
  Frame();
  // Clicks follow the order of the releases, not of the presses: the right finger lifts first.
  EXPECT_THAT(journal, ElementsAre("right.click", "left.click"));
  EXPECT_THAT(ids, ElementsAre(3));

  // A canceled touch clicks nothing.
  journal.clear();
  Send(InputEventType::TouchDown, {200, 200}, 0);
  Frame();
  // Canceled right where it was pressed, a spot where an ordinary release would have clicked the
  // button.
  Send(InputEventType::TouchCancel, {200, 200}, 0);
  Frame();
  EXPECT_THAT(journal, IsEmpty());
}

TEST_F(EventSystemTest, TheTopmostTargetFollowsEveryChangeThatReordersOrHidesWhatIsUnderThePointer) {
  // The list of targets is kept from frame to frame: each change below must reach the next tap,
  // after frames in which nothing changed.
  ui::Canvas& low = MakeCanvas("low", 0);
  ui::Canvas& high = MakeCanvas("high", 1);
  MakeButton("a", low.transform(), {300, 300}, {200, 200});
  ui::Button& b = MakeButton("b", low.transform(), {300, 300}, {200, 200});  // later sibling: on top
  // An empty parent on the higher canvas, ready to receive "a" in a later step.
  GameObject& holder = ui::CreateUiObject("holder", &high.transform());
  GameObject* made = nullptr;
  struct Step {
    const char* change;
    std::function<void()> apply;
    const char* expected;
  };
  // The steps build on each other and must run in this order. For example, "a" stays on the higher
  // canvas once moved there, which is why it is the one left when the lower canvas is deactivated
  // at the end.
  const Step steps[] = {
      {"as built", [] {}, "b.click"},
      {"b moved first among its siblings", [&] { b.transform().SetAsFirstSibling(); }, "a.click"},
      {"b moved last again", [&] { b.transform().SetAsLastSibling(); }, "b.click"},
      {"b deactivated", [&] { b.gameObject().SetActive(false); }, "a.click"},
      {"b active again", [&] { b.gameObject().SetActive(true); }, "b.click"},
      {"b's button and image disabled",
       [&] {
         // Both parts are needed: with only the button disabled, its image would still cover "a"
         // and swallow the tap.
         b.enabled(false);
         b.GetComponent<ui::Image>()->enabled(false);
       },
       "a.click"},
      {"both enabled again",
       [&] {
         b.enabled(true);
         b.GetComponent<ui::Image>()->enabled(true);
       },
       "b.click"},
      {"a moved onto the higher canvas",
       [&] { rt.FindObject("a")->transform().SetParent(&holder.transform(), false); }, "a.click"},
      {"the higher canvas sorted below", [&] { high.sortingOrder(-1); }, "b.click"},
      {"a button made later on the lower canvas",
       [&] {
         // Kept so that the next step can destroy this very button.
         made = &MakeButton("late", low.transform(), {300, 300}, {200, 200}).gameObject();
       },
       "late.click"},
      {"that button destroyed", [&] { engine::Destroy(*made); }, "b.click"},
      {"the lower canvas deactivated", [&] { low.gameObject().SetActive(false); }, "a.click"},
  };
  for (const Step& step : steps) {
    step.apply();
    // Idle frames give a kept list time to settle, so a change that failed to refresh it would
    // show in the tap. The journal is cleared afterwards so that it holds only the result of that
    // tap.
    for (int i = 0; i < 3; ++i) Frame();
    journal.clear();
    Tap({300, 300});
    EXPECT_THAT(journal, ElementsAre(step.expected)) << step.change;
  }
}

TEST_F(EventSystemTest, HandlersThatDestroyOrHideTheirObjectsEndThePressSafely) {
  ui::Canvas& canvas = MakeCanvas("canvas");
  GameObject& panel = MakeImage("panel", canvas.transform(), {540, 960}, {400, 400});
  auto& trigger = panel.AddComponent<ui::EventTrigger>();
  // The panel is destroyed by its own press handler, so the move and the release that follow have
  // no object left to go to. The handler for the release would log "panel.up" if it were still
  // reached.
  trigger.Add(EventTriggerType::PointerDown, [&] { engine::Destroy(panel); });
  trigger.Add(EventTriggerType::PointerUp, [this] { journal.push_back("panel.up"); });
  ui::Button& close = MakeButton("close", canvas.transform(), {200, 200}, {100, 100});
  // The button hides itself in the middle of its own click, which must neither disturb that click
  // nor let the second tap produce another.
  close.onClick().AddListener([&] { close.gameObject().SetActive(false); });

  Down({540, 960});
  Move({700, 960});
  Up({700, 960});
  EXPECT_THAT(journal, IsEmpty());
  Tap({200, 200});
  Tap({200, 200});  // hidden after the first click
  EXPECT_THAT(journal, ElementsAre("close.click"));
}

TEST_F(EventSystemTest, TheScriptVerbTapsTheCentreOfANamedObject) {
  ui::Canvas& canvas = MakeCanvas("canvas");
  GameObject& panel = ui::CreateUiObject("panelMenu", &canvas.transform());
  auto& rect = *panel.GetComponent<ui::RectTransform>();
  rect.anchorMin({0, 0});
  // With no extra size the panel fills its anchors exactly, 1080 by 960 pixels from the screen's
  // lower-left corner. Positions inside it are therefore the same as on the screen.
  rect.anchorMax({1, 0.5f});  // the lower half
  rect.sizeDelta({0, 0});
  MakeButton("btnStart", panel.transform(), {540, 480}, {300, 120})
      .GetComponent<ui::RectTransform>()
      ->pivot({0, 1});

  GameObject* found = ui::FindUiObject("btnStart");
  ASSERT_NE(found, nullptr);
  // The centre comes from the rectangle, not from the object's position, which here is a corner:
  // the button covers 540 to 840 across and 360 to 480 up, so the tap goes to 690,420.
  const Vector2 c = ui::ScreenCenterOf(*found);
  EXPECT_FLOAT_EQ(c.x, 540 + 150);  // the pivot (upper-left corner) sits at 540,480
  EXPECT_FLOAT_EQ(c.y, 480 - 60);
  Tap(c);
  EXPECT_THAT(journal, ElementsAre("btnStart.click"));

  // The button itself stays active, but its inactive parent hides it from the plain search.
  // Passing true includes such objects, while an unknown name still gives null.
  panel.SetActive(false);
  EXPECT_EQ(ui::FindUiObject("btnStart"), nullptr);
  EXPECT_EQ(ui::FindUiObject("btnStart", true), found);
  EXPECT_EQ(ui::FindUiObject("nothing", true), nullptr);
}

}  // namespace
}  // namespace uitest
