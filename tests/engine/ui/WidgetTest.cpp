// Widgets: click actions of buttons, image fill, and graphics under canvases.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "support/UiFixture.h"

namespace uitest {
namespace {

using ::testing::ElementsAre;

// Taps buttons, invokes click events directly, writes fill fractions and collects graphics,
// comparing each result with an exact value or order. Button actions append to the fixture's
// journal, which keeps growing across taps, so a test clears it before a tap it wants to check
// alone.
class WidgetTest : public UiFixture {};

TEST_F(WidgetTest, ClearingCodeAddedClickActionsKeepsSceneWiredOnes) {
  ui::Canvas& canvas = MakeCanvas("canvas");
  ui::Button& ok = MakeButton("btnOK", canvas.transform(), {540, 960}, {300, 100});  // wired: "btnOK.click"
  ok.onClick().AddListener([this] { journal.push_back("first"); });
  // Added after "first" yet expected before it: the order goes by kind of listener first, then by
  // order of adding.
  ok.onClick().AddPersistentListener([this] { journal.push_back("wired2"); });
  Tap({540, 960});
  EXPECT_THAT(journal, ElementsAre("btnOK.click", "wired2", "first")) << "scene-wired actions run first";

  ok.onClick().RemoveAllListeners();
  ok.onClick().AddListener([this] { journal.push_back("second"); });
  journal.clear();
  Tap({540, 960});
  EXPECT_THAT(journal, ElementsAre("btnOK.click", "wired2", "second"));

  ok.onClick().RemoveAllListeners();
  EXPECT_EQ(ok.onClick().listenerCount(), 0);
  // The two left are the click action wired by MakeButton and "wired2".
  EXPECT_EQ(ok.onClick().persistentCount(), 2);
  journal.clear();
  Tap({540, 960});
  EXPECT_THAT(journal, ElementsAre("btnOK.click", "wired2"));
}

// The first Invoke logs "a" and "b", although "a" has already removed both, and it doesn't run the
// "c" added meanwhile. The second Invoke logs only "c".
TEST_F(WidgetTest, AnActionThatReplacesTheActionsLetsTheRunningClickFinish) {
  ui::ClickEvent click;
  std::vector<std::string> log;
  int id = click.AddListener([&] {
    log.push_back("a");
    click.RemoveAllListeners();
    click.AddListener([&] { log.push_back("c"); });
  });
  click.AddListener([&] { log.push_back("b"); });
  EXPECT_NE(id, 0);
  click.Invoke();
  click.Invoke();
  EXPECT_THAT(log, ElementsAre("a", "b", "c"));
  EXPECT_FALSE(click.RemoveListener(id)) << "already removed";
  // A null action isn't added and gets 0, which is why a real listener's id must differ from 0.
  EXPECT_EQ(click.AddListener(nullptr), 0);
}

TEST_F(WidgetTest, FillFractionIsClampedToZeroToOne) {
  ui::Canvas& canvas = MakeCanvas("canvas");
  auto& image =
      *MakeImage("imgFillSetting", canvas.transform(), {540, 960}, {100, 100}).GetComponent<ui::Image>();
  EXPECT_EQ(image.fillAmount(), 1.0f);
  struct Case {
    float in, out;
  };
  // NaN fails every ordered comparison, so a clamp built on comparisons alone could let it
  // through; here it must become 0.
  const Case cases[] = {{0.25f, 0.25f},
                        {-0.1f, 0},
                        {1.0f + 10 * 0.016f, 1},
                        {0, 0},
                        {1, 1},
                        {std::numeric_limits<float>::quiet_NaN(), 0},
                        {-std::numeric_limits<float>::infinity(), 0}};
  for (const Case& c : cases) {
    image.fillAmount(c.in);
    EXPECT_EQ(image.fillAmount(), c.out) << "written " << c.in;
  }
  // Fill steps as a settings panel opens: the last one stops at 1.
  image.fillAmount(0.95f);
  // 0.95 + 10/60 is about 1.117, which is stored as 1.
  image.fillAmount(image.fillAmount() + 10 * (1.0f / 60));
  EXPECT_EQ(image.fillAmount(), 1.0f);
}

// The canvas with the lower number is drawn first, even though it's created second. Within a
// canvas a child follows its parent and comes before the parent's next sibling, so "b" precedes
// "c", and the inactive image is left out.
TEST_F(WidgetTest, GraphicsAreListedInDrawingOrder) {
  ui::Canvas& high = MakeCanvas("high", 2);
  ui::Canvas& low = MakeCanvas("low", 1);
  GameObject& a = MakeImage("a", low.transform(), {100, 100}, {10, 10});
  MakeImage("b", a.transform(), {5, 5}, {10, 10});
  MakeImage("c", low.transform(), {100, 100}, {10, 10});
  MakeImage("d", high.transform(), {100, 100}, {10, 10});
  MakeImage("hidden", low.transform(), {100, 100}, {10, 10}).SetActive(false);
  std::vector<ui::Graphic*> order;
  ui::CollectGraphicsInDrawOrder(rt, order);
  std::vector<std::string> names;
  for (ui::Graphic* g : order) names.push_back(g->name());
  EXPECT_THAT(names, ElementsAre("a", "b", "c", "d"));
  // The raycast runs against drawing order: the graphic drawn last, "d", is the one hit.
  EXPECT_EQ(events.Raycast({100, 100}), order.back());
  EXPECT_EQ(order.front()->canvas(), &low);
}

}  // namespace
}  // namespace uitest
