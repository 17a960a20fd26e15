#include "screens/MenuPanel.h"

#include "engine/Input.h"
#include "engine/Runtime.h"
#include "platform/PlayerPrefs.h"
#include "platform/Services.h"
#include "platform/system/SystemServices.h"
#include "services/PrefKeys.h"

namespace rg {

void MenuPanel::Start() {
  // The instructions show once per installation: only the marker's presence counts.
  if (!platform::PlayerPrefs::HasKey(PrefKeys::Instrution)) {
    platform::PlayerPrefs::SetInt(PrefKeys::Instrution, 1);
    panelInstrution->SetActive(true);
  }
}

void MenuPanel::Update() {
  if (!engine::Input::GetButtonDown("Cancel")) return;  // Escape, the phone's back key, pad B
  // The back key quits: the device's quit request, and the end of the run loop.
  if (platform::SystemServices* system = platform::CurrentServices().system) system->Quit();
  gameObject().runtime().RequestQuit(0);
}

void MenuPanel::OnThemeButtonTap(int themeNo) {
  platform::PlayerPrefs::SetInt(PrefKeys::Theme, themeNo);
}

}  // namespace rg
