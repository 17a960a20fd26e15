// The scene parts of the services and the menu side. Layout: a portrait 1080x1920 reference; boxes are
// offsets from the parent's centre unless anchored otherwise. Panels that cover the screen carry a
// full-size picture that takes the pointer, so nothing under an open panel receives a press.
#include "scenes/ScreensBuilder.h"

#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/ModalPanel.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/GameManager.h"
#include "scenes/Ambience.h"
#include "scenes/MessagePanelBuilder.h"
#include "scenes/SafeAreaFitting.h"
#include "scenes/SceneKit.h"
#include "scenes/ServiceScreensBuilder.h"
#include "scenes/SoundBank.h"
#include "scenes/art/Art.h"
#include "screens/ImageSlide.h"
#include "screens/LevelsType.h"
#include "screens/MenuPanel.h"
#include "screens/RateUs.h"
#include "screens/ServiceOverlays.h"
#include "screens/SettingPanel.h"
#include "screens/ThemeChange.h"
#include "screens/UIManager.h"
#include "screens/ambience/Rotator.h"
#include "services/GPGSIds.h"
#include "services/GPGSManager.h"
#include "services/RewardAds.h"
#include "services/SoundManager.h"

namespace rg {

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Transform;
using engine::Vector2;
using kit::Box;
using kit::Centered;
using kit::Label;
using kit::MakeButton;
using kit::Node;
using kit::Stretch;

constexpr int kOverlaySortingOrder = 100;  // the services' screens cover everything
constexpr int kPopUpSortingOrder = 10;     // the rate popups cover the game-over panel

/// The store package id of the maker's other app, opened from the settings.
constexpr const char* kOtherGamePackageId = "com.ringguard.orbit";

// A full-screen panel with a background picture that takes the pointer.
GameObject& Panel(const std::string& name, Transform* parent, engine::Color color) {
  GameObject& go = Node(name, parent, Stretch());
  kit::AddImage(go, ArtSprite(art::kWhite), color);
  return go;
}

// A popup: a dimmed full screen with a box holding a question and two answers.
GameObject& PopUp(const std::string& name, Transform* parent, const std::string& question,
                  const std::string& yesName, const std::string& yesCaption, std::function<void()> onYes,
                  const std::string& noName, const std::string& noCaption, std::function<void()> onNo) {
  GameObject& go = Panel(name, parent, kit::kDimColor);
  GameObject& box = Node(name + "Box", &go.transform(), Centered({0, 0}, {900, 700}));
  kit::AddImage(box, ArtSprite(art::kPanelWide), kit::kPanelColor);
  Label(name + "Text", &box.transform(), Centered({0, 140}, {820, 300}), question, 64);
  MakeButton(yesName, &box.transform(), Centered({-210, -220}, {360, 150}), ArtSprite(art::kButton),
             yesCaption, std::move(onYes));
  // The back key gives the second answer (No, Later), as a phone's back key dismisses a question.
  go.AddComponent<engine::ui::ModalPanel>().closeButton =
      MakeButton(noName, &box.transform(), Centered({210, -220}, {360, 150}), ArtSprite(art::kButton),
                 noCaption, std::move(onNo));
  go.SetActive(false);
  return go;
}

void BuildSoundManager() {
  const SoundBank& sounds = GameSounds();
  GameObject& go = GameObject::Create("SoundManager");
  SoundManager& manager = go.AddComponent<SoundManager>();
  // The music player lives on a child, so it survives scene loads with the manager.
  GameObject& music = GameObject::Create("BGMusic", &go.transform());
  engine::AudioSource& source = music.AddComponent<engine::AudioSource>();
  source.clip = sounds.music;
  source.loop = true;
  source.volume = 0.6f;
  source.playOnAwake = false;  // the UI manager starts it by the music switch
  manager.m_MyAudioSource = source;
  manager.powerUp = sounds.powerUp;
  manager.shot = sounds.shot;
  manager.gameOver = sounds.gameOver;
  manager.slow = sounds.slow;
  manager.triple = sounds.triple;
  manager.powerUpFull = sounds.powerUpFull;
}

void BuildServiceOverlays() {
  GameObject& canvas = kit::RootCanvas("ServicesCanvas", {.sortingOrder = kOverlaySortingOrder});
  ServiceOverlays& overlays = canvas.AddComponent<ServiceOverlays>();
  Ref<ServiceOverlays> self(overlays);

  GameObject& ad = Panel("adOverlay", &canvas.transform(), {0, 0, 0, 1});
  Label("txtAdTitle", &ad.transform(), Centered({0, 300}, {1000, 200}), "Advert", 96);
  overlays.txtAdCountdown = Label("txtAdCountdown", &ad.transform(), Centered({0, 0}, {1000, 200}), "", 72);
  // Each overlay holds the back key: it closes the overlay as its close button does, and goes no further.
  ad.AddComponent<engine::ui::ModalPanel>().closeButton =
      MakeButton("btnCloseAd", &ad.transform(),
                 {.anchorMin = {1, 1}, .anchorMax = {1, 1}, .position = {-110, -110}, .size = {150, 150}},
                 ArtSprite(art::kIconClose), "", [self] { self->OnCloseAdButtonTap(); });
  ad.SetActive(false);
  overlays.adOverlay = ad;

  GameObject& games = Panel("servicesOverlay", &canvas.transform(), kit::kPanelColor);
  overlays.txtServicesTitle = Label(
      "txtServicesTitle", &games.transform(),
      {.anchorMin = {0.5f, 1}, .anchorMax = {0.5f, 1}, .position = {0, -200}, .size = {1000, 160}}, "", 80);
  engine::ui::Text& lines =
      Label("txtServicesLines", &games.transform(), Centered({0, -10}, {960, 1300}), "", 44);
  lines.alignment(engine::ui::TextAnchor::UpperLeft);
  overlays.txtServicesLines = lines;
  games.AddComponent<engine::ui::ModalPanel>().closeButton =
      MakeButton("btnCloseServices", &games.transform(),
                 {.anchorMin = {0.5f, 0}, .anchorMax = {0.5f, 0}, .position = {0, 160}, .size = {420, 150}},
                 ArtSprite(art::kButton), "Close", [self] { self->OnCloseServicesButtonTap(); });
  games.SetActive(false);
  overlays.servicesOverlay = games;
  FitCanvasToSafeArea(canvas);
}

// The menu: title, level selector, start, theme buttons with a themed preview, settings button.
GameObject& BuildMenu(Transform* parent, const Ref<GameManager>& gm,
                      const Ref<engine::ui::Text>& txtLevelGamePlay, ScreensParts& parts) {
  GameObject& menu = Node("panelMenu", parent, Stretch());
  MenuPanel& menuPanel = menu.AddComponent<MenuPanel>();
  Label("txtTitle", &menu.transform(),
        {.anchorMin = {0.5f, 1}, .anchorMax = {0.5f, 1}, .position = {0, -320}, .size = {1000, 220}},
        "RING GUARD", 120);

  GameObject& selector = Node("levelSelector", &menu.transform(), Centered({0, 260}, {1000, 180}));
  LevelsType& levels = selector.AddComponent<LevelsType>();
  levels.stringLevel = {"EASY", "MEDIUM", "HARD"};
  levels.txtLevel = Label("txtLevel", &selector.transform(), Centered({0, 0}, {560, 180}), "EASY", 80);
  levels.txtLevelGamePlay = txtLevelGamePlay;
  Ref<LevelsType> levelsRef(levels);
  MakeButton("btnPrev", &selector.transform(), Centered({-400, 0}, {160, 160}), ArtSprite(art::kIconPrev), "",
             [levelsRef] { levelsRef->OnPrevButtonTap(); });
  MakeButton("btnNext", &selector.transform(), Centered({400, 0}, {160, 160}), ArtSprite(art::kIconNext), "",
             [levelsRef] { levelsRef->OnNextButtonTap(); });

  MakeButton("btnStart", &menu.transform(), Centered({0, -40}, {560, 200}), ArtSprite(art::kButton), "PLAY",
             [gm] { gm->OnStartGameButtonTap(); })
      .focusFirst(true);  // the menu opens with PLAY focused

  // The preview shows the stored theme's enemy; it follows a theme tap at the menu's next showing.
  GameObject& preview = Node("themePreview", &menu.transform(), Centered({0, -330}, {200, 200}));
  ThemeChange& theme = preview.AddComponent<ThemeChange>();
  GameObject& enemy0 = Node("themePreview0", &preview.transform(), Stretch());
  kit::AddImage(enemy0, ArtSprite(art::kEnemyTheme0), engine::Color::white()).raycastTarget(false);
  GameObject& enemy1 = Node("themePreview1", &preview.transform(), Stretch());
  kit::AddImage(enemy1, ArtSprite(art::kEnemyTheme1), engine::Color::white()).raycastTarget(false);
  enemy1.SetActive(false);
  theme.imgEnemy0 = enemy0;
  theme.imgEnemy1 = enemy1;

  Ref<MenuPanel> menuRef(menuPanel);
  MakeButton("btnTheme0", &menu.transform(), Centered({-200, -560}, {280, 160}), ArtSprite(art::kButton),
             "THEME 1", [menuRef] { menuRef->OnThemeButtonTap(0); });
  MakeButton("btnTheme1", &menu.transform(), Centered({200, -560}, {280, 160}), ArtSprite(art::kButton),
             "THEME 2", [menuRef] { menuRef->OnThemeButtonTap(1); });

  parts.levelsType = levels;
  return menu;
}

// The settings panel, hidden; the component sits on the panel and is reached through a Ref.
Ref<SettingPanel> BuildSettings(Transform* parent) {
  GameObject& panel = Node("panelSetting", parent, Stretch());
  SettingPanel& setting = panel.AddComponent<SettingPanel>();
  Ref<SettingPanel> sp(setting);

  GameObject& fill = Node("imgFillSetting", &panel.transform(), Stretch());
  engine::ui::Image& fillImage = kit::AddImage(fill, ArtSprite(art::kPanel), kit::kPanelColor);
  fillImage.type(engine::ui::Image::Type::Filled);
  fillImage.fillMethod(engine::ui::Image::FillMethod::Vertical);
  fillImage.fillOrigin(1);  // fills from the top down
  fillImage.fillAmount(0);
  setting.imgFillSetting = fillImage;

  Label("txtSettingTitle", &panel.transform(),
        {.anchorMin = {0.5f, 1}, .anchorMax = {0.5f, 1}, .position = {0, -260}, .size = {700, 180}},
        "SETTINGS", 96);
  setting.imgSoundOn = ArtSprite(art::kIconSoundOn);
  setting.imgSoundOff = ArtSprite(art::kIconSoundOff);
  setting.imgMusicOn = ArtSprite(art::kIconMusicOn);
  setting.imgMusicOff = ArtSprite(art::kIconMusicOff);
  engine::ui::Button& sound = MakeButton("btnSound", &panel.transform(), Centered({-180, 420}, {200, 200}),
                                         setting.imgSoundOn, "", [sp] { sp->OnChangeSoundButtonTap(); });
  sound.focusFirst(true);
  setting.imgSound = sound.gameObject().GetComponent<engine::ui::Image>();
  Label("txtSound", &panel.transform(), Centered({-180, 270}, {300, 80}), "Sound", 48);
  engine::ui::Button& music = MakeButton("btnMusic", &panel.transform(), Centered({180, 420}, {200, 200}),
                                         setting.imgMusicOn, "", [sp] { sp->OnChangeMusicButtonTap(); });
  setting.imgMusic = music.gameObject().GetComponent<engine::ui::Image>();
  Label("txtMusic", &panel.transform(), Centered({180, 270}, {300, 80}), "Music", 48);

  const engine::Sprite wide = ArtSprite(art::kButton);
  MakeButton("btnAchievements", &panel.transform(), Centered({0, 60}, {640, 150}), wide, "Achievements",
             [sp] { sp->ShowAchievements(); });
  MakeButton("btnLeaderboard", &panel.transform(), Centered({0, -130}, {640, 150}), wide, "Leaderboards",
             [sp] { sp->ShowLeaderboard(GPGSIds::leaderboard_easy); });
  MakeButton("btnAbout", &panel.transform(), Centered({0, -320}, {640, 150}), wide, "About",
             [sp] { sp->OnAboutUsButtonTap(); });
  MakeButton("btnOtherGame", &panel.transform(), Centered({0, -510}, {640, 150}), wide, "More Games",
             [sp] { sp->OnOtherGameButtonTap(kOtherGamePackageId); });
  MakeButton("btnDisplayName", &panel.transform(), Centered({0, -700}, {640, 150}), wide, "Player Name",
             [sp] { sp->OnDisplayNameButtonTap(); });
  // The back key closes the panel as its close button does, and does not reach the menu's quit.
  panel.AddComponent<engine::ui::ModalPanel>().closeButton =
      MakeButton("btnSettingClose", &panel.transform(),
                 {.anchorMin = {1, 1}, .anchorMax = {1, 1}, .position = {-110, -110}, .size = {150, 150}},
                 ArtSprite(art::kIconClose), "", [sp] { sp->OnSettingCloseButtonTap(); });
  panel.SetActive(false);
  return sp;
}

// The instructions: a slide show with arrows and a close button, hidden until the first launch shows it.
GameObject& BuildInstructions(Transform* parent) {
  GameObject& panel = Panel("panelInstrution", parent, kit::kPanelColor);
  ImageSlide& slides = panel.AddComponent<ImageSlide>();
  slides.spriteAll = {ArtSprite(art::kSlide0), ArtSprite(art::kSlide1), ArtSprite(art::kSlide2)};
  GameObject& demo = Node("imgDemo", &panel.transform(), Centered({0, 160}, {900, 900}));
  engine::ui::Image& demoImage = kit::AddImage(demo, slides.spriteAll.front(), engine::Color::white());
  demoImage.raycastTarget(false);
  slides.imgDemo = demoImage;
  Ref<ImageSlide> slidesRef(slides);
  MakeButton("btnSlidePrev", &panel.transform(), Centered({-400, -640}, {160, 160}),
             ArtSprite(art::kIconPrev), "", [slidesRef] { slidesRef->OnPrevButtonTap(); });
  MakeButton("btnSlideNext", &panel.transform(), Centered({400, -640}, {160, 160}), ArtSprite(art::kIconNext),
             "", [slidesRef] { slidesRef->OnNextButtonTap(); });
  Ref<GameObject> panelRef(panel);
  engine::ui::Button& close =
      MakeButton("btnCloseInstruction", &panel.transform(), Centered({0, -800}, {420, 150}),
                 ArtSprite(art::kButton), "Got it", [panelRef] { panelRef->SetActive(false); });
  close.focusFirst(true);
  panel.AddComponent<engine::ui::ModalPanel>().closeButton = close;
  panel.SetActive(false);
  return panel;
}

// The rate prompt: its own canvas above the game's, so the popups cover the game-over panel.
Ref<RateUs> BuildRatePrompt() {
  GameObject& canvas = kit::RootCanvas("CanvasRateUs", {.sortingOrder = kPopUpSortingOrder});
  RateUs& rate = canvas.AddComponent<RateUs>();
  Ref<RateUs> r(rate);
  rate.LikeGamePopUp = PopUp(
      "LikeGamePopUp", &canvas.transform(), "Do you like RingGuard?", "btnLikeYes", "Yes",
      [r] { r->OnLikeYesButtonTap(); }, "btnLikeNo", "No", [r] { r->OnLikeNoButtonTap(); });
  rate.RateUsPopUp = PopUp(
      "RateUsPopUp", &canvas.transform(), "Would you rate us in the store?", "btnRateUs", "Rate",
      [r] { r->OnRateUsButtonTap(); }, "btnLater", "Later", [r] { r->OnLaterButtonTap(); });
  return r;
}

/// What the toolbox's picture loader shows: the placeholder picture for a download that failed, and
/// a turning ring under an image while its download runs.
void WirePictureLoader(UIManager& ui) {
  ui.spDefaultImage = ArtSprite(art::kIconImage);
  ui.downloadImageLoaderTemplate = engine::Prefab("downloadImageLoader", [](GameObject& root) {
    engine::ui::RequireRectTransform(root).sizeDelta({96, 96});
    kit::AddImage(root, ArtSprite(art::kIconRestart), {1, 1, 1, 0.9f}).raycastTarget(false);
    root.AddComponent<Rotator>().zForceDirection = -6;  // degrees a frame, clockwise
  });
}

}  // namespace

void BuildSurvivingManagers(engine::Runtime& rt) {
  engine::ConstructionScope scope(rt);
  // Creation order is wake order: the sound manager must be published before the UI manager starts the music.
  BuildSoundManager();
  UIManager& ui = GameObject::Create("UIManager").AddComponent<UIManager>();
  WirePictureLoader(ui);
  BuildMessagePanel(ui);
  GameObject::Create("GPGSManager").AddComponent<GPGSManager>();
  GameObject::Create("RewardAds").AddComponent<RewardAds>();
  BuildServiceOverlays();
}

ScreensParts BuildScreens(const ScreensContext& ctx, const Ref<engine::ui::Text>& txtLevelGamePlay) {
  ScreensParts parts;
  GameObject& menu = BuildMenu(ctx.canvas, ctx.gameManager, txtLevelGamePlay, parts);
  Ref<SettingPanel> setting = BuildSettings(ctx.canvas);
  const ServiceScreens screens = BuildServiceScreens(ctx.canvas);
  setting->boardsScreen = screens.boards;
  setting->achievementsScreen = screens.achievements;
  setting->displayNamePanel = screens.displayName;
  MakeButton("btnSetting", &menu.transform(),
             {.anchorMin = {1, 1}, .anchorMax = {1, 1}, .position = {-110, -110}, .size = {150, 150}},
             ArtSprite(art::kIconSettings), "", [setting] { setting->OnSettingButtonTap(); });
  AddMenuAmbience(engine::Runtime::Current(), menu);
  GameObject& instructions = BuildInstructions(ctx.canvas);
  menu.GetComponent<MenuPanel>()->panelInstrution = instructions;
  parts.panelMenu = menu;
  parts.rateUs = BuildRatePrompt();
  return parts;
}

}  // namespace rg
