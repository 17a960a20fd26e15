// Canvas scaling and layout rectangles: where UI objects land in screen pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "support/UiFixture.h"

namespace uitest {
namespace {

using engine::Rect;

class LayoutTest : public UiFixture {
 protected:
  ui::RectTransform& MakeRect(const std::string& name, engine::Transform& parent) {
    return *ui::CreateUiObject(name, &parent).GetComponent<ui::RectTransform>();
  }
};

void ExpectRect(const Rect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-2f);
  EXPECT_NEAR(r.y, y, 1e-2f);
  EXPECT_NEAR(r.width, w, 1e-2f);
  EXPECT_NEAR(r.height, h, 1e-2f);
}

TEST_F(LayoutTest, TheCanvasMapsReferencePointsToScreenPixels) {
  struct Case {
    int width, height;
    float match;
    float scale;
  };
  const Case cases[] = {
      {1080, 1920, 0, 1},           {720, 1280, 0, 2.0f / 3},
      {1440, 2560, 0, 4.0f / 3},    {1080, 2340, 1, 2340.0f / 1920},  // a tall phone following the height
      {2560, 1440, 0.5f, 4.0f / 3},  // landscape: sqrt(2560/1080 * 1440/1920)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    engine::Screen::SetSize(c.width, c.height);
    ui::Canvas& canvas = MakeCanvas("canvas");
    canvas.matchWidthOrHeight(c.match);
    ui::RectTransform& point = MakeRect("point", canvas.transform());
    point.anchorMin({0, 0});
    point.anchorMax({0, 0});
    point.anchoredPosition({270, 480});  // a quarter of the reference layout from the lower-left corner
    ui::RectTransform& centre = MakeRect("centre", canvas.transform());
    centre.anchoredPosition({100, -50});

    EXPECT_NEAR(canvas.scaleFactor(), c.scale, 1e-4f);
    const engine::Vector3 p = point.transform().position();
    EXPECT_NEAR(p.x, 270 * c.scale, 1e-2f);
    EXPECT_NEAR(p.y, 480 * c.scale, 1e-2f);
    const engine::Vector3 q = centre.transform().position();
    EXPECT_NEAR(q.x, c.width / 2.0f + 100 * c.scale, 1e-2f);
    EXPECT_NEAR(q.y, c.height / 2.0f - 50 * c.scale, 1e-2f);
    ExpectRect(centre.ScreenRect(), q.x - 50 * c.scale, q.y - 50 * c.scale, 100 * c.scale, 100 * c.scale);
    ExpectRect(canvas.rectTransform().ScreenRect(), 0, 0, static_cast<float>(c.width),
               static_cast<float>(c.height));
    engine::Destroy(canvas.gameObject());
    Frame();
  }
}

TEST_F(LayoutTest, AResizeMovesEveryObjectAtTheNextInputPhaseKeepingAnchoredPositions) {
  ui::Canvas& canvas = MakeCanvas("canvas");
  canvas.matchWidthOrHeight(0.5f);
  ui::RectTransform& bar = MakeRect("bar", canvas.transform());  // a top bar, full width
  bar.anchorMin({0, 1});
  bar.anchorMax({1, 1});
  bar.pivot({0.5f, 1});
  bar.sizeDelta({0, 200});
  bar.anchoredPosition({0, 0});
  ui::RectTransform& icon = MakeRect("icon", bar.transform());  // right end of the bar
  icon.anchorMin({1, 0.5f});
  icon.anchorMax({1, 0.5f});
  icon.anchoredPosition({-100, 0});
  Frame();
  EXPECT_NEAR(icon.transform().position().x, 980, 1e-3f);
  EXPECT_NEAR(icon.transform().position().y, 1820, 1e-3f);

  engine::Screen::SetSize(720, 1280);
  Frame();
  const float s = 2.0f / 3;
  EXPECT_NEAR(icon.transform().position().x, 720 - 100 * s, 1e-2f);
  EXPECT_NEAR(icon.transform().position().y, 1280 - 100 * s, 1e-2f);
  EXPECT_NEAR(icon.anchoredPosition().x, -100, 1e-3f);
  ExpectRect(bar.ScreenRect(), 0, 1280 - 200 * s, 720, 200 * s);

  engine::Screen::SetSize(1920, 1080);  // landscape: the canvas is 1920x1080 units at scale 1
  Frame();
  EXPECT_NEAR(icon.transform().position().x, 1820, 1e-2f);
  EXPECT_NEAR(icon.transform().position().y, 980, 1e-2f);

  // A parent's new size moves the children anchored to its edges at once.
  bar.sizeDelta({-400, 200});
  EXPECT_NEAR(icon.transform().position().x, 1620, 1e-2f);
}

TEST_F(LayoutTest, OffsetsAnchorsAndTheTransformDescribeOneRectangle) {
  ui::Canvas& canvas = MakeCanvas("canvas");
  ui::RectTransform& panel = MakeRect("panel", canvas.transform());
  panel.anchorMin({0, 0});
  panel.anchorMax({1, 1});
  panel.offsetMin({40, 0});  // inset 40 on the left, 20 on the right: a safe-area fit by offsets
  panel.offsetMax({-20, 0});
  ExpectRect(panel.ScreenRect(), 40, 0, 1020, 1920);
  EXPECT_NEAR(panel.sizeDelta().x, -60, 1e-3f);
  EXPECT_NEAR(panel.anchoredPosition().x, 10, 1e-3f);

  // Fit by anchors to a safe area below a notch.
  panel.anchorMin({0, 0});
  panel.anchorMax({1, 1780.0f / 1920});
  panel.offsetMin({0, 0});
  panel.offsetMax({0, 0});
  ExpectRect(panel.ScreenRect(), 0, 0, 1080, 1780);

  // Moving the Transform moves the rectangle; anchoredPosition follows.
  ui::RectTransform& knob = MakeRect("knob", panel.transform());
  knob.transform().position({300, 400, 0});
  const engine::Vector2 a = knob.anchoredPosition();
  EXPECT_NEAR(a.x, 300 - 540, 1e-3f);
  EXPECT_NEAR(a.y, 400 - 890, 1e-3f);
  ExpectRect(knob.ScreenRect(), 250, 350, 100, 100);

  // A new pivot keeps anchoredPosition: the rectangle moves around the fixed pivot point.
  knob.pivot({0, 0});
  ExpectRect(knob.ScreenRect(), 300, 400, 100, 100);
  EXPECT_EQ(knob.rect(), (Rect{0, 0, 100, 100}));
}

TEST_F(LayoutTest, ScreenPointsConvertToPointsRelativeToThePivot) {
  ui::Canvas& canvas = MakeCanvas("canvas");
  ui::RectTransform& box = MakeRect("jsContainer", canvas.transform());
  box.anchorMin({0, 0});
  box.anchorMax({0, 0});
  box.pivot({0, 0});  // a corner pivot, as a joystick base has
  box.anchoredPosition({100, 200});
  box.sizeDelta({300, 300});

  engine::Vector2 local{-1, -1};
  ASSERT_TRUE(ui::RectTransformUtility::ScreenPointToLocalPointInRectangle(box, {250, 260}, nullptr, local));
  EXPECT_NEAR(local.x, 150, 1e-3f);
  EXPECT_NEAR(local.y, 60, 1e-3f);
  ASSERT_TRUE(ui::RectTransformUtility::ScreenPointToLocalPointInRectangle(box, {0, 0}, nullptr, local));
  EXPECT_NEAR(local.x, -100, 1e-3f);  // outside the rectangle still converts
  EXPECT_TRUE(ui::RectTransformUtility::RectangleContainsScreenPoint(box, {399, 499}));
  EXPECT_FALSE(ui::RectTransformUtility::RectangleContainsScreenPoint(box, {401, 300}));

  // Turned a quarter about z: the local axes turn with it.
  box.transform().localRotation(engine::Quaternion::Euler(0, 0, 90));
  ASSERT_TRUE(ui::RectTransformUtility::ScreenPointToLocalPointInRectangle(box, {100, 300}, nullptr, local));
  EXPECT_NEAR(local.x, 100, 1e-3f);
  EXPECT_NEAR(local.y, 0, 1e-3f);

  // Edge-on to the screen: no point of the screen maps onto it.
  box.transform().localRotation(engine::Quaternion::Euler(0, 90, 0));
  local = {7, 7};
  EXPECT_FALSE(ui::RectTransformUtility::ScreenPointToLocalPointInRectangle(box, {100, 300}, nullptr, local));
  EXPECT_EQ(local, (engine::Vector2{7, 7}));
}

class SizeWatcher : public engine::Component, public ui::IRectTransformDimensionsChange {
 public:
  std::vector<engine::Vector2> sizes;
  void OnRectTransformDimensionsChange() override {
    sizes.push_back(GetComponent<ui::RectTransform>()->rect().size());
  }
};

TEST_F(LayoutTest, SizeChangesAreReportedInTheNextLayoutPass) {
  ui::Canvas& canvas = MakeCanvas("canvas");
  canvas.matchWidthOrHeight(0.5f);
  ui::RectTransform& panel = MakeRect("safeArea", canvas.transform());
  auto& watcher = panel.gameObject().AddComponent<SizeWatcher>();
  panel.anchorMin({0, 0});
  panel.anchorMax({1, 1});
  panel.sizeDelta({0, 0});
  Frame();
  ASSERT_EQ(watcher.sizes.size(), 1u) << "the builder's changes, as one piece of news";
  EXPECT_EQ(watcher.sizes[0], (engine::Vector2{1080, 1920}));

  Frame();
  engine::Screen::SetSize(720, 1280);  // same units: no news
  Frame();
  EXPECT_EQ(watcher.sizes.size(), 1u);

  engine::Screen::SetSize(1920, 1080);
  EXPECT_EQ(watcher.sizes.size(), 1u) << "not from inside the resize";
  Frame();
  ASSERT_EQ(watcher.sizes.size(), 2u);
  EXPECT_EQ(watcher.sizes[1], (engine::Vector2{1920, 1080}));
}

TEST_F(LayoutTest, ObjectsPlacedByTheirTransformBeforeTheirRectangleStayWhereTheyAre) {
  ui::Canvas& canvas = MakeCanvas("canvas");
  engine::Prefab popup("popup", [](GameObject& root) { root.AddComponent<ui::Image>(); });
  GameObject& copy = rt.Instantiate(popup, {300, 700, 0}, {}, &canvas.transform());
  const engine::Vector3 p = copy.transform().position();
  EXPECT_NEAR(p.x, 300, 1e-3f);
  EXPECT_NEAR(p.y, 700, 1e-3f);
  EXPECT_NEAR(copy.GetComponent<ui::RectTransform>()->anchoredPosition().x, 300 - 540, 1e-3f);
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// The layout pass of each frame lays out only what changed.
class LayoutPassTest : public UiFixture {
 protected:
  struct Field {
    ui::RectTransform* rect;
    int before;
  };
  LayoutPassTest() {
    ui::Canvas& canvas = MakeCanvas("canvas");
    panel = ui::CreateUiObject("panel", &canvas.transform()).GetComponent<ui::RectTransform>();
    panel->anchorMin({0, 0});
    panel->anchorMax({1, 1});
    panel->sizeDelta({-40, -40});
    score = &ui::CreateUiObject("score", &panel->transform()).AddComponent<ui::Text>();
    info = &ui::CreateUiObject("info", &panel->transform()).AddComponent<ui::Text>();
    popup = ui::CreateUiObject("popup", &canvas.transform()).GetComponent<ui::RectTransform>();
    button = ui::CreateUiObject("button", &popup->transform()).GetComponent<ui::RectTransform>();
    popup->gameObject().SetActive(false);
    all = {&canvas.rectTransform(), panel, &score->rectTransform(), &info->rectTransform(), popup, button};
    Frames(3);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.Frame(1.0f / 60);
  }
  /// Runs a frame and returns the names of the objects it laid out.
  std::vector<std::string> LaidOutByAFrame() {
    std::vector<int> before;
    for (ui::RectTransform* r : all) before.push_back(r->layoutCount());
    Frames(1);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i]->layoutCount() != before[i]) out.push_back(all[i]->gameObject().name());
    return out;
  }

  ui::RectTransform* panel;
  ui::Text* score;
  ui::Text* info;
  ui::RectTransform* popup;
  ui::RectTransform* button;
  std::vector<ui::RectTransform*> all;
};

using Names = std::vector<std::string>;

TEST_F(LayoutPassTest, ANewLabelTextReLaysThatLabelAloneAndNothingChangedReLaysNothing) {
  EXPECT_EQ(LaidOutByAFrame(), Names{});
  score->text("15");
  EXPECT_EQ(LaidOutByAFrame(), Names{"score"});
  score->text("15");  // the same text: no change
  EXPECT_EQ(LaidOutByAFrame(), Names{});
  score->text("20");
  info->text("Slow enemies!");
  EXPECT_EQ(LaidOutByAFrame(), (Names{"score", "info"}));
}

TEST_F(LayoutPassTest, SizesAnchorsAndActivationReLayTheirSubtreeAndAResizeReLaysEverything) {
  panel->sizeDelta({-60, -60});  // laid out at once, and its children's size news in the pass
  EXPECT_EQ(LaidOutByAFrame(), (Names{"panel", "score", "info"}));
  info->rectTransform().anchorMin({0.2f, 0.2f});
  EXPECT_EQ(LaidOutByAFrame(), Names{"info"});
  button->anchorMin({0.2f, 0.2f});  // inactive: laid out by the setter, not by the pass
  EXPECT_EQ(LaidOutByAFrame(), Names{});
  popup->gameObject().SetActive(true);
  EXPECT_EQ(LaidOutByAFrame(), (Names{"popup", "button"}));
  engine::Screen::SetSize(720, 1280);
  EXPECT_EQ(LaidOutByAFrame(), (Names{"canvas", "panel", "score", "info", "popup", "button"}));
  // And the rectangles follow the new screen.
  const engine::Rect r = panel->ScreenRect();
  EXPECT_NEAR(r.width, 720 - 60 * (720.0f / 1080), 0.5f);
  EXPECT_EQ(LaidOutByAFrame(), Names{});
  score->transform().SetParent(&popup->transform(), false);  // a re-parenting re-lays everything
  EXPECT_EQ(LaidOutByAFrame().size(), all.size());
}

}  // namespace
}  // namespace uitest
