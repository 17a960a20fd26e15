// The game scene's canvases, laid out on the 1080x1920 portrait reference.
//
// Main canvas, back to front: panelGame (the play area's touch surface, then the play panel with score,
// messages, pause and menu buttons, the resume countdown and the hint, then the game-over panel), then the
// menu side built by BuildScreens, whose popups must lie over the game-over panel. The rotary control has
// its own canvas below the main one; nothing on it takes pointers, so every touch reaches the play area.
// The control's centre sits at the middle of the screen, where the camera shows the field's centre, so
// the main gun turns toward the finger.
//
// Every shape of screen: each canvas scales the portrait reference to fit whole inside the safe area
// (kit::RootCanvas), as the camera keeps the whole field in view. A wide screen thus shows the portrait
// layout in a column at its centre, its corner buttons in the screen's corners, and the field's
// background on both sides; a tall one has the room above and below. The play area alone is not fitted
// to the safe area: it fills the screen, so a touch beside the column or in a notch's strip reaches the
// game. A column rather than a landscape arrangement of its own: the field is round and sits at the
// screen's centre in every shape, so the panels around it keep the one layout players learn on a phone,
// and nothing needs laying out twice. Only the play screen's corner buttons grow on a wide screen to
// the size they have upright (screens/TouchTargetSize.h): the column would shrink them under a thumb.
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
#include "scenes/SceneKit.h"
#include "scenes/ScreensBuilder.h"
#include "scenes/art/Art.h"
#include "screens/ControlsPrompt.h"
#include "screens/TouchTargetSize.h"

namespace rg {

namespace {

using engine::GameObject;
using engine::Vector2;
using kit::Anchored;
using kit::kBottom;
using kit::kMiddle;
using kit::kTop;
using kit::kTopLeft;
using kit::kTopRight;
using kit::Label;
using kit::Node;
using kit::Stretch;
namespace ui = engine::ui;

/// The play and game-over screens' buttons: finished neon pictures, drawn untinted; the pill pictures
/// carry their icon at the left end, so their caption takes the rest, kept as far from the right end
/// as the icon is from the left one.
ui::Button& PlayButton(const std::string& name, engine::Transform& parent, const kit::Box& box,
                       const char* picture, const std::string& caption, std::function<void()> onTap) {
  return kit::MakeButton(name, &parent, box, ArtSprite(picture), caption, std::move(onTap),
                         {.color = engine::Color::white(),
                          .iconWidth = caption.empty() ? 0 : box.size.y * 0.8f,
                          .endMargin = caption.empty() ? 0 : box.size.y * 0.2f});
}

}  // namespace

void BuildCanvases(const engine::Ref<GameManager>& gmRef) {
  GameManager& gm = *gmRef;
  GameObject& canvasObject = kit::RootCanvas("Canvas");
  engine::Transform& canvas = canvasObject.transform();

  // The play field panel: hidden while the menu shows.
  GameObject& panelGame = Node("panelGame", &canvas, Stretch());
  // btnMain is the field's touch surface; the game-over sequence hides it with the finished field.
  GameObject& btnMain = Node("btnMain", &panelGame.transform(), Stretch());
  gm.btnMain = btnMain;
  GameObject& playArea = Node("playArea", &btnMain.transform(), Stretch());
  kit::AddImage(playArea, {}, engine::Color::clear());
  auto& trigger = playArea.AddComponent<ui::EventTrigger>();
  trigger.Add(ui::EventTriggerType::PointerDown, [gmRef] { gmRef->OnPointerDown(); });
  trigger.Add(ui::EventTriggerType::Drag, [gmRef] { gmRef->InputIsHeld(); });
  trigger.Add(ui::EventTriggerType::PointerUp, [gmRef] { gmRef->OnPointerUp(); });

  GameObject& panelGamePlay = Node("panelGamePlay", &panelGame.transform(), Stretch());
  gm.panelGamePlay = panelGamePlay;
  engine::Transform* play = &panelGamePlay.transform();
  gm.txtScore = Label("txtScore", play, Anchored(kTop, {0, -170}, {700, 170}), "0", 120);
  // The play messages take the room between the menu and pause buttons.
  gm.txtInfo = Label("txtInfo", play, Anchored(kTop, {0, -170}, {720, 170}), "", 80);
  gm.txtInfo->gameObject().SetActive(false);
  ui::Text& txtLevelGamePlay = Label("txtLevelGamePlay", play, Anchored(kTop, {0, -290}, {700, 70}), "", 44);
  ui::Button& pause = PlayButton("btnPause", *play, Anchored(kTopRight, {-110, -110}, {140, 140}),
                                 art::kBtnPause, "", [gmRef] { gmRef->OnGamePauseButtonTap(); });
  gm.btnPause = pause.gameObject().GetComponent<ui::Image>();
  pause.gameObject().SetActive(false);
  ui::Button& menu = PlayButton("btnMenu", *play, Anchored(kTopLeft, {110, -110}, {140, 140}), art::kBtnMenu,
                                "", [gmRef] { gmRef->OnHomeButtonTap(); });
  menu.gameObject().SetActive(false);  // shown when a game is armed
  // P and the back key do what these two do; the focus stays off them, so the arrows turn the guns.
  pause.navigable(false);
  menu.navigable(false);
  // On a turned phone they keep the size a thumb hits upright.
  pause.gameObject().AddComponent<TouchTargetSize>();
  menu.gameObject().AddComponent<TouchTargetSize>();
  gm.txtTimer = Label("txtTimer", play, Anchored(kMiddle, {0, 0}, {400, 300}), "3", 220);
  gm.txtTimer->gameObject().SetActive(false);
  gm.txtControls = Label("txtControls", play, Anchored(kBottom, {0, 260}, {1000, 120}), "Touch to start", 64);
  auto& prompt = gm.txtControls->gameObject().AddComponent<ControlsPrompt>();
  prompt.label = gm.txtControls;
  prompt.wordings = {{"Touch to start", "Press Space to start", "Press A to start"},
                     {"Drag to resume", "Press Space to resume", "Press A to resume"}};

  GameObject& panelGameOver = Node("panelGameOver", &panelGame.transform(), Stretch());
  // The plain picture, as every full-screen panel has: the renderer keeps it as a layer, where a bare
  // rectangle is blended by SDL at every frame.
  kit::AddImage(panelGameOver, ArtSprite(art::kWhite), {0.02f, 0.03f, 0.08f, 0.85f});
  gm.panelGameOver = panelGameOver;
  engine::Transform* over = &panelGameOver.transform();
  Label("txtGameOverTitle", over, Anchored(kMiddle, {0, 620}, {1000, 160}), "GAME OVER", 110);
  Label("txtScoreCaption", over, Anchored(kMiddle, {0, 420}, {600, 80}), "SCORE", 56);
  gm.txtScoreGameOver = Label("txtScoreGameOver", over, Anchored(kMiddle, {0, 320}, {600, 120}), "0", 110);
  Label("txtHighScoreCaption", over, Anchored(kMiddle, {0, 170}, {600, 80}), "BEST", 56);
  gm.txtHighScoreGameOver =
      Label("txtHighScoreGameOver", over, Anchored(kMiddle, {0, 70}, {600, 120}), "0", 110);
  ui::Button& video =
      PlayButton("btnShowVideo", *over, Anchored(kMiddle, {0, -160}, {640, 150}), art::kBtnShowVideo,
                 "Continue", [gmRef] { gmRef->OnContinueGameButtonTap(); });
  video.interactable(false);  // the advert component enables it while an advert is ready
  video.focusFirst(true);     // the focus of a game over: Continue when it is offered, else Restart
  gm.btnShowVideo = video;
  // Restart and Home are wide enough for their captions with that margin ("Restart" is the longer), and
  // their pictures have the buttons' shape, so the icon is not stretched into the caption's room.
  PlayButton("btnRestart", *over, Anchored(kMiddle, {-200, -380}, {380, 150}), art::kBtnRestart, "Restart",
             [gmRef] { gmRef->OnRestartGameButtonTap(); })
      .focusFirst(true);
  PlayButton("btnHome", *over, Anchored(kMiddle, {200, -380}, {380, 150}), art::kBtnHome, "Home",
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
  // Panels and buttons keep clear of a notch, each panel fitted by itself, so that the play area behind
  // them takes a touch anywhere on the screen; the rotary control's centre stays at the field's centre.
  for (engine::Transform* panel : canvas.children())
    if (panel != &panelGame.transform()) FitCanvasToSafeArea(panel->gameObject());
  FitCanvasToSafeArea(panelGamePlay);
  FitCanvasToSafeArea(panelGameOver);

  // The rotary control's layer: shown on the controller's first frame.
  GameObject& controlCanvas = kit::RootCanvas("CanvasControl2", {.sortingOrder = -1});
  GameObject& objectNew = Node("objectNew", &controlCanvas.transform(), kit::Centered({0, 0}, {10, 10}));
  GameObject& control = Node("controlTwo", &controlCanvas.transform(), kit::Centered({0, 0}, {240, 240}));
  kit::AddImage(control, ArtSprite(art::kControlKnob), engine::Color::white()).raycastTarget(false);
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
