#include "screens/UIManager.h"

#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "platform/Services.h"
#include "platform/system/SystemServices.h"
#include "services/DataManager.h"
#include "services/SoundManager.h"

namespace rg {

engine::Ref<UIManager> UIManager::Instance;

void UIManager::Awake() {
  if (Instance && Instance.Get() != this) {
    engine::Destroy(gameObject());  // the copy that a reload brings along; the music is left alone
    return;
  }
  Instance = this;
  engine::DontDestroyOnLoad(gameObject());
  if (DataManager::IsMusicEnabled()) {
    SoundManager::Instance->PlayBGMusic();
  } else {
    SoundManager::Instance->StopBGMusic();
  }
}

void UIManager::Start() {
  engine::Screen::sleepTimeout(engine::SleepTimeout::NeverSleep);
  if (platform::SystemServices* system = platform::CurrentServices().system)
    system->SetSleepTimeout(platform::SystemServices::kSleepNever);
}

}  // namespace rg
