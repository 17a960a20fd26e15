/*
 * Holds the shared manager and drives two things from it: the sound and music switches, and one
 * message panel. Awake settles which instance survives before it touches the music, and Update
 * hands the mute input to ToggleSoundAndMusic. The display methods all write to the same panel
 * object, so each one sets the captions it shows, the click actions and the visibility of all four
 * buttons, whatever the previous showing left behind. The panel must be wired before any of them
 * is called.
 */
#include "screens/UIManager.h"

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "foundation/MyExtension.h"
#include "platform/Services.h"
#include "platform/system/SystemServices.h"
#include "screens/SettingPanel.h"
#include "services/DataManager.h"
#include "services/SoundManager.h"

namespace rg {

engine::Ref<UIManager> UIManager::Instance;

void UIManager::Awake() {
  if (!engine::PublishSurvivor(Instance, *this)) return;  // a reload's copy; the music is left alone
  if (DataManager::IsMusicEnabled()) {
    SoundManager::Instance->PlayBGMusic();
  } else {
    SoundManager::Instance->StopBGMusic();
  }
}

void UIManager::Start() {
  engine::Screen::sleepTimeout(engine::SleepTimeout::NeverSleep);
  // The platform's system service is optional; without it only the engine's own timeout is set.
  if (platform::SystemServices* system = platform::CurrentServices().system)
    system->SetSleepTimeout(platform::SystemServices::kSleepNever);
}

// Only the M key yields to text entry; the pad's Y toggles even while a field is being edited.
void UIManager::Update() {
  // While a text field takes typed text, M is a letter of it.
  if ((engine::Input::GetKeyDown(engine::KeyCode::M) && !engine::Input::textEditing()) ||
      engine::Input::GetGamepadButtonDown(engine::GamepadButton::Y))
    ToggleSoundAndMusic();
}

void UIManager::ToggleSoundAndMusic() {
  // A mixed state counts as on: with sound on and music off, the result is false and both go off.
  // Only when both are off does the toggle turn them on.
  const bool on = !(DataManager::IsSoundEnabled() || DataManager::IsMusicEnabled());
  DataManager::IsSoundEnabled(on);
  DataManager::IsMusicEnabled(on);
  if (on) {
    SoundManager::Instance->PlayBGMusic();
  } else {
    SoundManager::Instance->StopBGMusic();
  }
  // The panels are told after both switches are stored, so that their checks can find the new
  // values.
  for (SettingPanel* panel : gameObject().runtime().FindObjectsOfType<SettingPanel>(true)) {
    panel->CheckSoundOnOff();
    panel->CheckMusicOnOff();
  }
}

void UIManager::DisplayConfirmationPanel(const std::string& message, std::function<void()> affirmativeAction,
                                         std::function<void()> negativeAction) {
  // Forwards to the longer overload, so both kinds of question are filled in by the same code.
  DisplayConfirmationPanel(message, "Yes", "No", std::move(affirmativeAction), std::move(negativeAction));
}

void UIManager::DisplayConfirmationPanel(const std::string& message, const std::string& positiveButtonTitle,
                                         const std::string& negativeButtonTitle,
                                         std::function<void()> affirmativeAction,
                                         std::function<void()> negativeAction) {
  messagePanel->txtTitle->text(message);
  messagePanel->txtAffirmativeButton->text(positiveButtonTitle);
  messagePanel->txtNegativeButton->text(negativeButtonTitle);
  // Clearing has to come before adding, or the new action would be removed along with the old
  // ones.
  messagePanel->btnAffirmativeAction->onClick().RemoveAllListeners();
  messagePanel->btnNegativeAction->onClick().RemoveAllListeners();
  messagePanel->btnAffirmativeAction->onClick().AddListener(std::move(affirmativeAction));
  messagePanel->btnNegativeAction->onClick().AddListener(std::move(negativeAction));
  // A message may have been shown last, so the answer buttons are switched back on and the OK and
  // close buttons off.
  messagePanel->btnAffirmativeAction->gameObject().SetActive(true);
  messagePanel->btnNegativeAction->gameObject().SetActive(true);
  messagePanel->btnOK->gameObject().SetActive(false);
  messagePanel->btnClose->gameObject().SetActive(false);
  MyExtension::Open(messagePanel);
}

void UIManager::DisplayMessagePanel(const std::string& message, std::function<void()> playerAction) {
  DisplayMessagePanel(message, "OK", std::move(playerAction));
}

void UIManager::DisplayMessagePanel(const std::string& message, const std::string& okButtonTitle,
                                    std::function<void()> playerAction) {
  messagePanel->txtTitle->text(message);
  messagePanel->btnOK->onClick().RemoveAllListeners();
  // With no action given, nothing is added, and a click on OK runs only what the scene has wired.
  if (playerAction) messagePanel->btnOK->onClick().AddListener(std::move(playerAction));
  messagePanel->btnAffirmativeAction->gameObject().SetActive(false);
  messagePanel->btnNegativeAction->gameObject().SetActive(false);
  messagePanel->btnOK->gameObject().SetActive(true);
  messagePanel->txtOKButton->text(okButtonTitle);
  // The given action hangs on OK alone, so closing with this button does not run it.
  messagePanel->btnClose->gameObject().SetActive(true);
  messagePanel->gameObject().SetActive(true);
}

}  // namespace rg
