/*
 * Exercises the recorder that turns each frame into a list of draw items. The fixture installs it
 * on a Runtime and adds a tagged main camera; a test then builds objects, runs a frame and reads
 * lastFrame(). Items of the world come first, sorted by their order, and added layers and the UI
 * follow them whatever their own order is. Without an active camera the world is left out while
 * the UI is still recorded. Each frame replaces the record, so tests read it again after running
 * another one.
 */
#include "engine/render/RenderRecorder.h"

#include <gtest/gtest.h>

#include "engine/Runtime.h"
#include "engine/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using engine::Color;
using engine::DrawKind;
using engine::GameObject;
using engine::Runtime;
using engine::Sprite;
using engine::SpriteRenderer;
using engine::Vector3;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class RenderRecorderTest : public ::testing::Test {
 protected:
  RenderRecorderTest() : recorder(engine::InstallRenderRecorder(rt)) {
    auto& cam = rt.CreateObject("Main Camera");
    cam.tag("MainCamera");
    cam.transform().position({0, 0, -10});
    camera = &cam.AddComponent<engine::Camera>();
    camera->backgroundColor = Color(0.1f, 0.1f, 0.2f, 1);
  }
  // The picture is 50 by 100 pixels, which makes 0.5 by 1 world units before the object's scale is
  // applied.
  SpriteRenderer& MakeSprite(const std::string& name, const std::string& picture, int order,
                             engine::Transform* parent = nullptr) {
    auto& go = rt.CreateObject(name, parent);
    auto& sr = go.AddComponent<SpriteRenderer>();
    sr.sprite = Sprite{.name = picture, .width = 50, .height = 100};
    sr.sortingOrder = order;
    return sr;
  }
  // Must stay declared before the recorder: members are built in declaration order, and the
  // recorder's initializer installs it into this runtime.
  Runtime rt;
  engine::RenderRecorder& recorder;
  engine::Camera* camera = nullptr;
};

TEST_F(RenderRecorderTest, RecordsVisibleSpritesInSortingOrderWithTheirWorldPlacement) {
  auto& ring = MakeSprite("ring", "ring", 0);
  ring.gameObject().transform().position({1, 2, 0});
  ring.gameObject().transform().localScale({2, 2, 1});
  // Made after the ring but with a lower order, so the expected list proves sorting and not mere
  // creation order.
  MakeSprite("background", "bg", -5);
  // As a child of the ring, the enemy lands at x = 1 + 2 * 1 = 3 and takes over the ring's scale
  // of 2.
  auto& enemy = MakeSprite("enemy", "enemyA", 3, &ring.transform());
  enemy.transform().localPosition({1, 0, 0});
  enemy.color = Color(1, 0, 0, 0.5f);
  enemy.flipX = true;
  enemy.additive = true;
  // Equal orders keep the order of creation, so this one must come after the ring.
  MakeSprite("sameOrderAsRing", "ring", 0);
  // An inactive object and a disabled renderer are two separate reasons to be left out, so each
  // has its own sprite.
  MakeSprite("hidden", "x", 0).gameObject().SetActive(false);
  MakeSprite("disabled", "x", 0).enabled(false);
  MakeSprite("noPicture", "", 0);

  rt.Frame(kFrame);
  const engine::DrawFrame& f = recorder.lastFrame();
  EXPECT_EQ(f.frame, 1);
  ASSERT_TRUE(f.camera);
  EXPECT_EQ(f.camera->object, "Main Camera");
  EXPECT_EQ(f.camera->backgroundColor, Color(0.1f, 0.1f, 0.2f, 1));

  std::vector<std::string> order;
  for (const auto& item : f.items) order.push_back(item.object);
  EXPECT_EQ(order, (std::vector<std::string>{"background", "ring", "sameOrderAsRing", "enemy"}));

  const engine::DrawItem* e = f.Find("enemy");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->kind, DrawKind::Sprite);
  EXPECT_EQ(e->sprite.name, "enemyA");
  EXPECT_EQ(e->position, Vector3(3, 2, 0));  // the parent's scale applies to the child's offset
  EXPECT_EQ(e->scale, Vector3(2, 2, 1));
  EXPECT_FLOAT_EQ(e->size.x, 1.0f);  // 50 px at 100 px per unit, scaled by 2
  EXPECT_FLOAT_EQ(e->size.y, 2.0f);
  EXPECT_EQ(e->color, Color(1, 0, 0, 0.5f));
  EXPECT_EQ(e->sortingOrder, 3);
  EXPECT_TRUE(e->flipX);
  EXPECT_TRUE(e->additive);

  // Each frame replaces the record.
  enemy.gameObject().SetActive(false);
  rt.Frame(kFrame);
  EXPECT_EQ(recorder.lastFrame().Find("enemy"), nullptr);
  EXPECT_EQ(recorder.framesDrawn(), 2);
}

TEST_F(RenderRecorderTest, ParticlesAreItemsAndLayersDrawOnTop) {
  auto& fx = rt.CreateObject("gameEndEffect");
  fx.transform().position({0, -1, 0});
  auto& ps = fx.AddComponent<engine::ParticleSystem>();
  ps.sortingOrder = 10;
  ps.Play();
  MakeSprite("top", "t", 20);
  // A layer appends to the finished list. Were its item sorted with the world, -100 would put it
  // first instead of last.
  recorder.AddLayer([](Runtime&, std::vector<engine::DrawItem>& items) {
    items.push_back({.kind = DrawKind::Graphic, .object = "txtScore", .sortingOrder = -100});
  });

  rt.Frame(kFrame);
  const auto& items = recorder.lastFrame().items;
  // Each live particle is an item of its own under the effect's object name. Comparing with the
  // system's own count keeps the test independent of how many are emitted.
  EXPECT_EQ(recorder.lastFrame().Count("gameEndEffect"), ps.particleCount());
  // The two extra items are the sprite "top" and the graphic appended by the layer.
  ASSERT_EQ(static_cast<int>(items.size()), ps.particleCount() + 2);
  EXPECT_EQ(items.front().kind, DrawKind::Particle);
  EXPECT_EQ(items[items.size() - 2].object, "top");
  EXPECT_EQ(items.back().object, "txtScore");  // a layer comes after the world, whatever its order
}

TEST_F(RenderRecorderTest, TheUiIsDrawnOverTheWorldEvenWithoutACamera) {
  MakeSprite("ring", "ring", 50);
  auto& canvas = engine::ui::CreateUiObject("Canvas");
  // The canvas order of 2 is far below the ring's 50, yet the ring must be recorded first: orders
  // are not compared between world and UI.
  canvas.AddComponent<engine::ui::Canvas>().sortingOrder(2);
  auto& fillObject = engine::ui::CreateUiObject("imgFillSetting", &canvas.transform());
  auto& fill = fillObject.AddComponent<engine::ui::Image>();
  fill.sprite(Sprite{.name = "bar", .width = 10, .height = 10});
  fill.type(engine::ui::Image::Type::Filled);
  fill.fillAmount(0.25f);
  fill.color(Color(0, 1, 0, 1));
  auto* rect = fillObject.GetComponent<engine::ui::RectTransform>();
  rect->sizeDelta({200, 40});
  rect->anchoredPosition({100, -200});
  auto& label = engine::ui::CreateUiObject("txtScore", &canvas.transform());
  label.AddComponent<engine::ui::Text>().text("25");
  // A disabled Text gives no item, and neither does the canvas object itself, which leaves the
  // ring, the bar and the score.
  engine::ui::CreateUiObject("hiddenLabel", &canvas.transform())
      .AddComponent<engine::ui::Text>()
      .enabled(false);

  rt.Frame(kFrame);
  const auto& items = recorder.lastFrame().items;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].object, "ring");
  const engine::DrawItem& bar = items[1];
  EXPECT_EQ(bar.kind, DrawKind::Graphic);
  EXPECT_EQ(bar.object, "imgFillSetting");
  EXPECT_EQ(bar.sprite.name, "bar");
  EXPECT_FLOAT_EQ(bar.fillAmount, 0.25f);
  EXPECT_EQ(bar.color, Color(0, 1, 0, 1));
  // The image sets no order itself; its item carries that of its canvas.
  EXPECT_EQ(bar.sortingOrder, 2);
  const engine::Rect screenRect = rect->ScreenRect();
  // For UI items the position is the centre of the rectangle on the screen and the size is in
  // pixels, whereas sprites use world units.
  EXPECT_EQ(engine::Vector2(bar.position), screenRect.center());
  EXPECT_EQ(bar.size, screenRect.size());
  EXPECT_EQ(items[2].object, "txtScore");
  EXPECT_EQ(items[2].text, "25");

  // Nothing else in the scene changes, so the ring can only drop out because no camera is active.
  camera->gameObject().SetActive(false);
  rt.Frame(kFrame);
  EXPECT_FALSE(recorder.lastFrame().camera);
  ASSERT_EQ(recorder.lastFrame().items.size(), 2u);  // nothing of the world, all of the UI
  EXPECT_EQ(recorder.lastFrame().items[0].object, "imgFillSetting");
}

}  // namespace
