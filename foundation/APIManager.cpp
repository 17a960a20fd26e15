/*
 * Turns key chords into log output: Update picks a sample, and the chosen method parses it into a
 * typed response, logs the status and goes on to the fields if that status allows.
 */
#include "foundation/APIManager.h"

#include <string>

#include "engine/Input.h"
#include "foundation/Constants.h"
#include "foundation/Templates.h"

namespace rg {

void APIManager::OnEnable() {
  EnableDebuging = true;
}

void APIManager::Update() {
  // Shift is tested as held but the letters only as they go down, so holding a chord logs once.
  if (!engine::Input::GetKey(engine::KeyCode::LeftShift)) return;
  if (engine::Input::GetKeyDown(engine::KeyCode::C)) {
    GetGameDetail();
    return;
  }
  if (engine::Input::GetKeyDown(engine::KeyCode::B)) GetPlayerProfile();
}

void APIManager::GetGameDetail() {
  // The template type must match the sample's result object: this method reads a PlayerProfile,
  // the other one a GameDetail.
  const auto response =
      Templates::FromJson<Templates::APIResponse<Templates::PlayerProfile>>(SampleProfileResponse);
  LogWarning("STATUS  : " + response.status);
  if (response.status != Constants::APIResponse::StatusSuccess) return;
  Log("Player ID  : " + response.result.id);
  Log("First Name  : " + response.result.first_name);
  Log("Last Name  : " + response.result.last_name);
}

void APIManager::GetPlayerProfile() {
  const auto response =
      Templates::FromJson<Templates::APIResponse<Templates::GameDetail>>(SampleGameDetailResponse);
  LogWarning("STATUS  : " + response.status);
  if (response.status != Constants::APIResponse::StatusSuccess) return;
  Log("Turn Time  : " + std::to_string(response.result.turnTime));
  Log("Game 1 Min Players  : " + std::to_string(response.result.game1Detail.minPlayers));
  Log("Game 2 Max Players  : " + std::to_string(response.result.game2Detail.maxPlayers));
}

}  // namespace rg
