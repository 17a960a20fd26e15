// The game scene's canvases, laid out on the 1080x1920 portrait reference.
//
// Main canvas, back to front: panelGame (the play area's touch surface, then the play panel with score,
// messages, pause and menu buttons, the resume countdown and the hint, then the game-over panel), then the
// menu side built by BuildScreens, whose popups must lie over the game-over panel. The rotary control has
// its own canvas below the main one; nothing on it takes pointers, so every touch reaches the play area.
// The control's centre sits at the middle of the screen, where the camera shows the field's centre, so
// the main gun turns toward the finger.
#include <string>
#include <utility>

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ControlTwo.h"
#include "game/Data.h"
#include "game/GameManager.h"
#include "scenes/GameSceneParts.h"
#include "scenes/SafeAreaFitting.h"
#include "scenes/ScreensBuilder.h"

namespace rg {

namespace {

using engine::GameObject;
using engine::Vector2;
namespace ui = engine::ui;

constexpr Vector2 kTop{0.5f, 1};
constexpr Vector2 kMiddle{0.5f, 0.5f};
constexpr Vector2 kBottom{0.5f, 0};
constexpr Vector2 kTopLeft{0, 1};
constexpr Vector2 kTopRight{1, 1};

ui::RectTransform& Rect(GameObject& go) {
  return *go.GetComponent<ui::RectTransform>();
}

/// A UI object anchored at one point of its parent, at `pos` from it, of `size` units.
GameObject& Place(const std::string& name, engine::Transform& parent, Vector2 anchor, Vector2 pos,
                  Vector2 size) {
  GameObject& go = ui::CreateUiObject(name, &parent);
  ui::RectTransform& r = Rect(go);
  r.anchorMin(anchor);
  r.anchorMax(anchor);
  r.sizeDelta(size);
  r.anchoredPosition(pos);
  return go;
}

/// A UI object covering its parent.
GameObject& Fill(const std::string& name, engine::Transform& parent) {
  GameObject& go = ui::CreateUiObject(name, &parent);
  ui::RectTransform& r = Rect(go);
  r.anchorMin({0, 0});
  r.anchorMax({1, 1});
  r.sizeDelta({0, 0});
  r.anchoredPosition({0, 0});
  return go;
}

ui::Text& Label(const std::string& name, engine::Transform& parent, Vector2 anchor, Vector2 pos, Vector2 size,
                std::string text, int fontSize) {
  auto& t = Place(name, parent, anchor, pos, size).AddComponent<ui::Text>();
  t.text(std::move(text));
  t.fontSize(fontSize);
  t.alignment(ui::TextAnchor::MiddleCenter);
  t.raycastTarget(false);
  return t;
}

engine::Sprite Pic(std::string name, int width, int height) {
  return engine::Sprite{.name = std::move(name), .width = width, .height = height};
}

/// A button with a picture and, if given, a caption; `onTap` is its scene-wired action.
ui::Button& MakeButton(const std::string& name, engine::Transform& parent, Vector2 anchor, Vector2 pos,
                       Vector2 size, const std::string& picture, const std::string& caption,
                       std::function<void()> onTap) {
  GameObject& go = Place(name, parent, anchor, pos, size);
  go.AddComponent<ui::Image>().sprite(Pic(picture, static_cast<int>(size.x), static_cast<int>(size.y)));
  auto& button = go.AddComponent<ui::Button>();
  button.onClick().AddPersistentListener(std::move(onTap));
  // The pill pictures carry their icon at the left end: the caption takes the rest.
  const float icon = size.y * 0.8f;
  if (!caption.empty())
    Label(name + "Label", go.transform(), kMiddle, {icon / 2, 0}, {size.x - icon, size.y}, caption, 56);
  return button;
}

}  // namespace

void BuildCanvases(engine::Ref<GameManager> gmRef) {
  GameManager& gm = *gmRef;
  GameObject& canvasObject = ui::CreateUiObject("Canvas");
  canvasObject.AddComponent<ui::Canvas>().matchWidthOrHeight(0.5f);
  engine::Transform& canvas = canvasObject.transform();

  // The play field panel: hidden while the menu shows.
  GameObject& panelGame = Fill("panelGame", canvas);
  // btnMain is the field's touch surface; the game-over sequence hides it with the finished field.
  GameObject& btnMain = Fill("btnMain", panelGame.transform());
  gm.btnMain = btnMain;
  GameObject& playArea = Fill("playArea", btnMain.transform());
  playArea.AddComponent<ui::Image>().color(engine::Color::clear());
  auto& trigger = playArea.AddComponent<ui::EventTrigger>();
  trigger.Add(ui::EventTriggerType::PointerDown, [gmRef] { gmRef->OnPointerDown(); });
  trigger.Add(ui::EventTriggerType::Drag, [gmRef] { gmRef->InputIsHeld(); });
  trigger.Add(ui::EventTriggerType::PointerUp, [gmRef] { gmRef->OnPointerUp(); });

  GameObject& panelGamePlay = Fill("panelGamePlay", panelGame.transform());
  gm.panelGamePlay = panelGamePlay;
  engine::Transform& play = panelGamePlay.transform();
  gm.txtScore = Label("txtScore", play, kTop, {0, -170}, {700, 170}, "0", 120);
  gm.txtInfo = Label("txtInfo", play, kTop, {0, -170}, {1000, 170}, "", 80);
  gm.txtInfo->gameObject().SetActive(false);
  ui::Text& txtLevelGamePlay = Label("txtLevelGamePlay", play, kTop, {0, -290}, {700, 70}, "", 44);
  ui::Button& pause = MakeButton("btnPause", play, kTopRight, {-110, -110}, {140, 140}, "btnPause", "",
                                 [gmRef] { gmRef->OnGamePauseButtonTap(); });
  gm.btnPause = pause.gameObject().GetComponent<ui::Image>();
  pause.gameObject().SetActive(false);
  ui::Button& menu = MakeButton("btnMenu", play, kTopLeft, {110, -110}, {140, 140}, "btnMenu", "",
                                [gmRef] { gmRef->OnHomeButtonTap(); });
  menu.gameObject().SetActive(false);  // shown when a game is armed
  // P and the back key do what these two do; the focus stays off them, so the arrows turn the guns.
  pause.navigable(false);
  menu.navigable(false);
  gm.txtTimer = Label("txtTimer", play, kMiddle, {0, 0}, {400, 300}, "3", 220);
  gm.txtTimer->gameObject().SetActive(false);
  gm.txtControls = Label("txtControls", play, kBottom, {0, 260}, {1000, 120}, "Touch to start", 64);

  GameObject& panelGameOver = Fill("panelGameOver", panelGame.transform());
  panelGameOver.AddComponent<ui::Image>().color({0.02f, 0.03f, 0.08f, 0.85f});
  gm.panelGameOver = panelGameOver;
  engine::Transform& over = panelGameOver.transform();
  Label("txtGameOverTitle", over, kMiddle, {0, 620}, {1000, 160}, "GAME OVER", 110);
  Label("txtScoreCaption", over, kMiddle, {0, 420}, {600, 80}, "SCORE", 56);
  gm.txtScoreGameOver = Label("txtScoreGameOver", over, kMiddle, {0, 320}, {600, 130}, "0", 110);
  Label("txtHighScoreCaption", over, kMiddle, {0, 170}, {600, 80}, "BEST", 56);
  gm.txtHighScoreGameOver = Label("txtHighScoreGameOver", over, kMiddle, {0, 70}, {600, 130}, "0", 110);
  ui::Button& video = MakeButton("btnShowVideo", over, kMiddle, {0, -160}, {640, 150}, "btnShowVideo",
                                 "Continue", [gmRef] { gmRef->OnContinueGameButtonTap(); });
  video.interactable(false);  // the advert component enables it while an advert is ready
  video.focusFirst(true);     // the focus of a game over: Continue when it is offered, else Restart
  gm.btnShowVideo = video;
  MakeButton("btnRestart", over, kMiddle, {-190, -380}, {350, 150}, "btnRestart", "Restart", [gmRef] {
    gmRef->OnRestartGameButtonTap();
  }).focusFirst(true);
  MakeButton("btnHome", over, kMiddle, {190, -380}, {350, 150}, "btnHome", "Home",
             [gmRef] { gmRef->OnHomeButtonTap(); });
  panelGameOver.SetActive(false);
  panelGame.SetActive(false);

  // The menu side, over the play panels (its rate popups show on the game-over panel).
  ScreensParts parts = BuildScreens({.canvas = &canvas, .gameManager = gmRef}, txtLevelGamePlay);
  gm.rateUs = parts.rateUs;
  gm.levelsType = parts.levelsType;
  gm.menuPartcleEffect =
      parts.menuPartcleEffect
          ? parts.menuPartcleEffect
          : engine::Ref<GameObject>(BuildBackdrop("menuPartcleEffect", {1, 1, 1, 0.5f}, true));
  // Panels and buttons keep clear of a notch; the rotary control's centre stays at the field's centre.
  FitCanvasToSafeArea(canvasObject);

  // The rotary control's layer: shown on the controller's first frame.
  GameObject& controlCanvas = ui::CreateUiObject("CanvasControl2");
  controlCanvas.AddComponent<ui::Canvas>().sortingOrder(-1);
  GameObject& objectNew = Place("objectNew", controlCanvas.transform(), kMiddle, {0, 0}, {10, 10});
  GameObject& control = Place("controlTwo", controlCanvas.transform(), kMiddle, {0, 0}, {240, 240});
  auto& knob = control.AddComponent<ui::Image>();
  knob.sprite(Pic("controlTwo", 240, 240));
  knob.raycastTarget(false);
  auto& controlTwo = control.AddComponent<ControlTwo>();
  controlTwo.objectNew = &objectNew.transform();
  controlTwo.enabled(false);  // the first touch of a game enables it
  gm.controlTwo = &control.transform();
  gm.controlTwoS = controlTwo;
  gm.CanvasControl2 = controlCanvas;
  controlCanvas.SetActive(false);

  // The panel registry comes last: at its creation it may re-arm a game, which needs everything above.
  GameObject& dataObject = GameObject::Create("Data");
  auto& data = dataObject.AddComponent<Data>();
  data.panelMenu = parts.panelMenu;
  data.panelGame = panelGame;
  data.gameManager = gmRef;
  data.btnMenu = menu.gameObject();
}

}  // namespace rg
