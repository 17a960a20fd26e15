#include "app/StateDump.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/NamedObjects.h"
#include "app/ServiceScreensState.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Navigation.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/GameManager.h"
#include "platform/PlayerPrefs.h"
#include "platform/Services.h"
#include "platform/games/GamesService.h"
#include "screens/UIManager.h"
#include "services/GPGSManager.h"
#include "services/RewardAds.h"

namespace rg {

namespace {

// Every object that the state's "active", "texts", "interactable" and "rects" maps report on.
const std::vector<std::string>& ReportedNames() {
  static const std::vector<std::string> names = {
      "panelMenu", "panelGame", "panelGamePlay", "panelGameOver", "panelInstrution", "panelSetting",
      "btnMain", "btnMenu", "btnShowVideo", "btnPause", "btnStart", "btnRestart", "btnHome", "btnNext",
      "btnPrev", "btnTheme0", "btnTheme1", "btnSetting", "btnSettingClose", "btnSound", "btnMusic",
      "btnAchievements", "btnLeaderboard", "btnAbout", "btnOtherGame", "btnCloseInstruction", "btnLikeYes",
      "btnLikeNo", "btnRateUs", "btnLater", "txtScore", "txtInfo", "txtTimer", "txtControls", "txtLevel",
      "txtLevelGamePlay", "txtScoreGameOver", "txtHighScoreGameOver", "CanvasControl2", "slowEffect",
      "tripleEffect", "powerupParent", "LikeGamePopUp", "RateUsPopUp", "messagePanel", "playArea",
      "adOverlay", "btnCloseAd", "servicesOverlay", "btnCloseServices", "gamePlayPartcleEffect",
      "menuPartcleEffect",
      // the rest of the buttons and texts each screen shows
      "txtTitle", "txtSettingTitle", "txtSound", "txtMusic", "btnSlidePrev", "btnSlideNext",
      "txtGameOverTitle", "txtScoreCaption", "txtHighScoreCaption", "LikeGamePopUpText", "RateUsPopUpText",
      "btnClose", "btnOK", "btnAffirmativeAction", "btnNegativeAction", "txtAdTitle", "txtAdCountdown",
      "txtServicesTitle", "txtServicesLines",
      // the game's own games-service screens
      "btnDisplayName", "panelBoards", "txtBoardTitle", "btnBoardEasy", "btnBoardMedium", "btnBoardHard",
      "btnSpanDay", "btnSpanWeek", "btnSpanAllTime", "txtBoardStatus", "txtBoardRank", "btnCloseBoards",
      "boardRow0", "boardRow1", "boardRow2", "boardRow3", "boardRow4", "boardRow5", "boardRow6", "boardRow7",
      "boardRow8", "boardRow9", "boardRow10", "boardRow11", "boardRow12", "boardRow13", "boardRow14",
      "boardRow15", "panelAchievements", "txtAchievementsTitle", "txtAchievementsStatus",
      "btnCloseAchievements", "achievementRow0", "achievementRow1", "achievementRow2", "achievementRow3",
      "achievementRow4", "achievementRow5", "achievementRow6", "panelDisplayName", "txtDisplayNameTitle",
      "txtNameCurrent", "fieldName", "fieldNameText", "txtNameMessage", "btnNameSave", "btnCloseDisplayName"};
  return names;
}

// A null reference counts as inactive, so callers can pass unassigned fields. The hierarchy is
// asked rather than the object's own switch: a panel under a hidden parent is reported as not
// active.
bool Active(const engine::Ref<engine::GameObject>& go) {
  return go && go->activeInHierarchy();
}

/// The scene's controller: published once its object was first activated, before that (on the menu) the
/// inactive one of the scene.
GameManager* SceneController() {
  if (GameManager* gm = GameManager::Instance.Get()) return gm;
  // Without a current runtime there is no scene to search, and the result is null. Both callers
  // have to handle that.
  engine::Runtime* rt = engine::Runtime::CurrentOrNull();
  return rt ? rt->FindObjectOfType<GameManager>(true) : nullptr;
}

// Null slots count as zero: a pool of active, null, inactive and active gives 2.
int CountActive(const std::vector<engine::Ref<engine::GameObject>>& pool) {
  int n = 0;
  for (const auto& o : pool) n += Active(o) ? 1 : 0;
  return n;
}

// FNV-1a over the exact bits of the field: where every active bullet, enemy and pickup is, how it is
// turned and scaled, and how the gun carrier is turned. Two runs with one hash played the same game to
// the last bit; as 16 hex digits, since a JSON number would lose bits in a page.
class FieldHash {
 public:
  void Add(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    for (int i = 0; i < 4; ++i) {
      hash_ ^= (b >> (8 * i)) & 0xFF;
      hash_ *= 0x100000001B3ull;
    }
  }
  void Add(const engine::Transform& t) {
    for (float v : {t.position().x, t.position().y, t.position().z, t.rotation().x, t.rotation().y,
                    t.rotation().z, t.rotation().w, t.localScale().x, t.localScale().y})
      Add(v);
  }
  std::string Hex() const {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash_));
    return text;
  }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

std::string FieldHashOf(GameManager* gm) {
  FieldHash h;
  if (!gm) return h.Hex();
  h.Add(gm->transform());
  for (const auto* pool : {&gm->bullets, &gm->enemy})
    for (const auto& o : *pool)
      if (Active(o)) h.Add(o->transform());
  if (gm->powerupParent)
    for (engine::Transform* c : gm->powerupParent->transform().children())
      if (!c->gameObject().destroyPending()) h.Add(*c);
  return h.Hex();
}

}  // namespace

// The order of the tests matters, as each one relies on what the earlier ones ruled out. Moving a
// test changes which state wins when several conditions hold.
std::string GameStateName() {
  GameManager* gm = SceneController();
  if (!gm) return "None";
  // The game-over panel is tested before the flags, so a visible panel means "Over" whatever the
  // flags say.
  bool overPanel = Active(gm->panelGameOver);
  if (overPanel) return "Over";
  // Neither started nor paused: the menu panel tells "Menu" from "Armed". When the Data instance
  // or its panel is null, the answer is "Armed".
  if (!gm->gameStart && !gm->gamePause) {
    Data* data = Data::Instance.Get();
    return data && Active(data->panelMenu) ? "Menu" : "Armed";
  }
  if (gm->gameStart && !gm->gamePause) return "Running";
  // Here gameStart implies gamePause, since the running case has already returned. With
  // startPauseGame set the answer is "Paused", even if the timer text is visible too.
  if (gm->gameStart && gm->startPauseGame) return "Paused";
  if (gm->gameStart && gm->txtTimer && gm->txtTimer->gameObject().activeInHierarchy()) return "Countdown";
  // What remains is a pause flag without a started game, or a started and paused game with neither
  // startPauseGame nor a visible timer.
  return "Ending";
}

nlohmann::json StateObject(engine::Runtime& runtime) {
  nlohmann::json s;
  s["time"] = runtime.time().time;
  s["frame"] = runtime.time().frameCount;
  s["scene"] = runtime.ActiveSceneName();
  s["state"] = GameStateName();

  GameManager* gm = SceneController();
  s["gameStart"] = gm ? gm->gameStart : false;
  s["gamePause"] = gm ? gm->gamePause : false;
  s["startPauseGame"] = gm ? gm->startPauseGame : false;
  s["score"] = gm ? gm->score : 0;
  s["highScore"] = gm ? gm->highScore : 0;
  s["moveForwardSpeed"] = gm ? gm->moveForwardSpeed : 0.0f;
  s["bulletSpeed"] = gm ? gm->bulletSpeed : 0.0f;
  s["activeBullets"] = gm ? CountActive(gm->bullets) : 0;
  s["activeEnemies"] = gm ? CountActive(gm->enemy) : 0;
  int guns = 0;
  int pickups = 0;
  if (gm) {
    for (const auto* g : {&gm->player2_1, &gm->player3_1, &gm->player3_2, &gm->player4_1, &gm->player4_2,
                          &gm->player4_3, &gm->player5_1, &gm->player5_2, &gm->player5_3, &gm->player5_4})
      guns += Active(*g) ? 1 : 0;
    if (gm->powerupParent)
      for (engine::Transform* c : gm->powerupParent->transform().children())
        pickups += c->gameObject().destroyPending() ? 0 : 1;
  }
  s["activeExtraGuns"] = guns;
  s["pickups"] = pickups;
  s["fieldHash"] = FieldHashOf(gm);

  UIManager* ui = UIManager::Instance.Get();
  s["levelType"] = ui ? ui->levelType : 0;
  s["continueCount"] = ui ? ui->continueCount : 0;
  s["colorNo"] = ui ? ui->colorNo : 0;
  s["adReady"] = RewardAds::RA ? RewardAds::RA->isAdReady() : false;
  s["signedIn"] = GPGSManager::Instance ? GPGSManager::Instance->LoginStatus() : false;
  // What the games service is doing; never its account's secret or token.
  if (const platform::GamesService* games = platform::CurrentServices().games) {
    const platform::GamesServiceStatus status = games->Status();
    s["games"] = {{"online", status.online},
                  {"signedIn", status.signedIn},
                  {"pending", status.pending},
                  {"lastError", status.lastError}};
  }

  nlohmann::json prefs = nlohmann::json::object();
  for (const auto& [key, value] : platform::PlayerPrefs::Keys()) prefs[key] = value;
  s["prefs"] = prefs;

  nlohmann::json active = nlohmann::json::object();
  nlohmann::json texts = nlohmann::json::object();
  nlohmann::json interactable = nlohmann::json::object();
  nlohmann::json rects = nlohmann::json::object();
  const engine::Camera* camera = engine::Camera::main(runtime);
  static NamedObjects named;  // found again only when the objects changed since the last dump
  for (const std::string& name : ReportedNames()) {
    // Of two objects of one name (the menu's title and the message panel's), the one shown.
    engine::GameObject* go = named.Find(runtime, name);
    if (!go) go = named.Find(runtime, name, true);
    if (!go) continue;
    active[name] = go->activeInHierarchy();
    // Where it is on the screen, in pixels from the lower-left corner: a UI object's rectangle, a
    // scene object's point (seen through the main camera) as an empty rectangle.
    if (auto* rt = go->GetComponent<engine::ui::RectTransform>()) {
      rt->UpdateLayout();
      const engine::Rect r = rt->ScreenRect();
      rects[name] = {r.x, r.y, r.width, r.height};
    } else if (camera) {
      const engine::Vector3 p = camera->WorldToScreenPoint(go->transform().position());
      rects[name] = {p.x, p.y, 0.0f, 0.0f};
    }
    if (auto* t = go->GetComponent<engine::ui::Text>()) texts[name] = t->text();
    if (auto* b = go->GetComponent<engine::ui::Button>()) interactable[name] = b->interactable();
  }
  s["active"] = active;
  s["texts"] = texts;
  s["interactable"] = interactable;

  // The keyboard and controller focus: the focused button's object, or null.
  engine::ui::Navigation* nav = runtime.GetModule<engine::ui::Navigation>();
  const std::string focus = nav ? nav->focusedName() : std::string();
  s["focus"] = focus.empty() ? nlohmann::json(nullptr) : nlohmann::json(focus);
  s["rects"] = rects;
  AddServiceScreensState(runtime, s);
  return s;
}

}  // namespace rg
