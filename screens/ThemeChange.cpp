#include "screens/ThemeChange.h"

#include "platform/PlayerPrefs.h"
#include "services/PrefKeys.h"

namespace rg {

void ThemeChange::OnEnable() {
  switch (platform::PlayerPrefs::GetInt(PrefKeys::Theme, 0)) {
    case 0:
      imgEnemy0->SetActive(true);
      imgEnemy1->SetActive(false);
      break;
    case 1:
      imgEnemy0->SetActive(false);
      imgEnemy1->SetActive(true);
      break;
    default:  // an unknown theme leaves both pictures as the scene has them
      break;
  }
}

}  // namespace rg
