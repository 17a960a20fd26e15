/*
 * Decides at each game over whether to ask for a rating, and handles the answers. Both the answer
 * and the counter live in PlayerPrefs, so they carry over between runs; the button handlers lead
 * from the first popup to the second or end the prompting.
 */
#include "screens/RateUs.h"

#include <limits>
#include <string>

#include "platform/PlayerPrefs.h"
#include "platform/Services.h"
#include "platform/system/SystemServices.h"
#include "services/BuildSettings.h"
#include "services/PrefKeys.h"

namespace rg {

void RateUs::Start() {
  if (!platform::PlayerPrefs::HasKey(PrefKeys::RateUs)) platform::PlayerPrefs::SetInt(PrefKeys::RateUs, 0);
  // The count starts at 1 because a 0 would pass the test below at the very first game over.
  if (!platform::PlayerPrefs::HasKey(PrefKeys::RateUsCount))
    platform::PlayerPrefs::SetInt(PrefKeys::RateUsCount, 1);
}

void RateUs::CheckForRateUs() {
  // The test comes before the increment: from 1, the first four calls see 1 to 4, and the fifth
  // sees 5, prompts and leaves 6.
  if (platform::PlayerPrefs::GetInt(PrefKeys::RateUs, 0) == 0 &&
      platform::PlayerPrefs::GetInt(PrefKeys::RateUsCount, 0) % kPromptEvery == 0) {
    LikeGamePopUp->SetActive(true);
  }
  const int count = platform::PlayerPrefs::GetInt(PrefKeys::RateUsCount, 0);
  // Stops at the largest int, since adding one there would be signed overflow.
  platform::PlayerPrefs::SetInt(PrefKeys::RateUsCount,
                                count < std::numeric_limits<int>::max() ? count + 1 : count);
}

void RateUs::OnLikeYesButtonTap() {
  LikeGamePopUp->SetActive(false);
  RateUsPopUp->SetActive(true);
}

void RateUs::OnLikeNoButtonTap() {
  platform::PlayerPrefs::SetInt(PrefKeys::RateUs, 1);
  LikeGamePopUp->SetActive(false);
  RateUsPopUp->SetActive(false);
}

void RateUs::OnRateUsButtonTap() {
  RateUsPopUp->SetActive(false);
  platform::PlayerPrefs::SetInt(PrefKeys::RateUs, 1);
  if (platform::SystemServices* system = platform::CurrentServices().system)
    system->OpenURL(std::string(BuildSettings::StorePagePrefix) + BuildSettings::PackageId);
}

void RateUs::OnLaterButtonTap() {
  LikeGamePopUp->SetActive(false);
  RateUsPopUp->SetActive(false);
}

}  // namespace rg
