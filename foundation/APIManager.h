#pragma once
/// APIManager: a debug component that reads the two built-in sample responses into their templates
/// and logs their fields, on key chords: left Shift held and C going down logs the profile sample
/// (GetGameDetail), left Shift held and B going down logs the game-detail sample (GetPlayerProfile);
/// C wins when both go down in one frame. Each log begins with the warning "STATUS  : " and the
/// status; only a "success" status logs the fields after it. Activation switches its logging on.
/// Nothing here contacts a server.
#include <string_view>

#include "foundation/Singleton.h"

namespace rg {

class APIManager : public Singleton<APIManager> {
 public:
  /// The built-in sample of a profile response.
  static constexpr std::string_view SampleProfileResponse =
      R"({"status":"success","result":{"id":"123456","first_name":"Ke", "last_name":"Dornel"},"message":"Get game detail response"})";
  /// The built-in sample of a game-detail response (its numbers are quoted).
  static constexpr std::string_view SampleGameDetailResponse =
      R"({"status":"success","result":{"turnTime":"10","game1Detail":{"minPlayers":"2", "maxPlayers":"9"},"game2Detail":{"minPlayers":"2", "maxPlayers":"5"}},"message":"Get game detail response"})";

  void OnEnable() override;
  void Update() override;

 private:
  /// Reads and logs the profile sample.
  void GetGameDetail();
  /// Reads and logs the game-detail sample.
  void GetPlayerProfile();
};

}  // namespace rg
