/*
 * Queues key presses, runs frames and compares the raw log lines the manager writes, then parses
 * the same sample responses straight through the JSON templates. A queued key reaches the manager
 * in the next rt.Frame, so each chord test queues, runs a frame and reads the log. The plain tests
 * at the end need no runtime: they check how JSON fields become typed values, when defaults stay,
 * which texts throw, and the wording of shared constants.
 */
#include "foundation/APIManager.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/Constants.h"
#include "foundation/Templates.h"
#include "support/FoundationTestSupport.h"

namespace {

using engine::KeyCode;
namespace T = rg::Templates;

class APIManagerTest : public testsupport::FoundationTest {
 protected:
  APIManagerTest() {
    manager = &engine::GameObject::Create("APIManager").AddComponent<rg::APIManager>();
    // One frame runs with the new component before the log is cleared, so lines written while it
    // starts up cannot mix with the ones a test expects.
    rt.Frame(0.02f);
    log.Clear();
  }
  rg::APIManager* manager = nullptr;
};

const std::vector<std::string> kProfileLines = {"warning: STATUS  : success", "info: Player ID  : 123456",
                                                "info: First Name  : Ke", "info: Last Name  : Dornel"};
// Of the four player limits in the sample, only the first game's minimum and the second game's
// maximum are logged; the parsed template further down is checked for all four.
const std::vector<std::string> kGameDetailLines = {"warning: STATUS  : success", "info: Turn Time  : 10",
                                                   "info: Game 1 Min Players  : 2",
                                                   "info: Game 2 Max Players  : 5"};

TEST_F(APIManagerTest, ShiftAndCLogsTheProfileSample) {
  Press(KeyCode::LeftShift);
  rt.Frame(0.02f);
  Press(KeyCode::C);
  rt.Frame(0.02f);
  EXPECT_EQ(RawLines(), kProfileLines);
  // No key-up was queued, so C is still down in this frame; a repeat would double the four lines.
  rt.Frame(0.02f);
  EXPECT_EQ(RawLines(), kProfileLines) << "holding C does not repeat";
}

TEST_F(APIManagerTest, ShiftAndBLogsTheGameDetailSample) {
  // Both keys go down within a single frame here, while the test above gives Shift a frame of its
  // own first; either way the chord counts.
  Press(KeyCode::LeftShift);
  Press(KeyCode::B);
  rt.Frame(0.02f);
  EXPECT_EQ(RawLines(), kGameDetailLines);
}

TEST_F(APIManagerTest, CWinsWhenBothGoDownInOneFrame) {
  Press(KeyCode::LeftShift);
  // B is queued ahead of C, so the result shows that queue order does not decide, and that only
  // one sample is logged per frame.
  Press(KeyCode::B);
  Press(KeyCode::C);
  rt.Frame(0.02f);
  EXPECT_EQ(RawLines(), kProfileLines);
}

TEST_F(APIManagerTest, WithoutLeftShiftNothingHappens) {
  Press(KeyCode::C);
  Press(KeyCode::B);
  // RightShift goes down together with the letters, so the empty log also proves that it does not
  // stand in for LeftShift.
  Press(KeyCode::RightShift);
  rt.Frame(0.02f);
  Release(KeyCode::C);
  Release(KeyCode::B);
  rt.Frame(0.02f);
  Press(KeyCode::LeftShift);
  rt.Frame(0.02f);  // Shift held after C and B went down: no chord
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(APIManagerTest, ActivationSwitchesTheLoggingBackOn) {
  manager->EnableDebuging = false;
  Press(KeyCode::LeftShift);
  Press(KeyCode::C);
  rt.Frame(0.02f);
  EXPECT_TRUE(log.Entries().empty());

  // LeftShift and C stay held across the switch. Only B has a new key-down afterwards, which is
  // why the profile sample does not appear.
  manager->gameObject().SetActive(false);
  manager->gameObject().SetActive(true);
  Press(KeyCode::B);
  rt.Frame(0.02f);
  EXPECT_EQ(RawLines(), kGameDetailLines);
}

TEST(Templates, TheSamplesFillTheTypedTemplatesQuotedNumbersBecomingNumbers) {
  const auto profile = T::FromJson<T::APIResponse<T::PlayerProfile>>(rg::APIManager::SampleProfileResponse);
  EXPECT_EQ(profile.status, rg::Constants::APIResponse::StatusSuccess);
  EXPECT_EQ(profile.result.id, "123456");
  EXPECT_EQ(profile.result.first_name, "Ke");
  EXPECT_EQ(profile.result.last_name, "Dornel");
  EXPECT_EQ(profile.message, "Get game detail response");

  const auto detail = T::FromJson<T::APIResponse<T::GameDetail>>(rg::APIManager::SampleGameDetailResponse);
  EXPECT_EQ(detail.status, "success");
  EXPECT_EQ(detail.result.turnTime, 10);
  EXPECT_EQ(detail.result.game1Detail.minPlayers, 2);
  EXPECT_EQ(detail.result.game1Detail.maxPlayers, 9);
  EXPECT_EQ(detail.result.game2Detail.minPlayers, 2);
  EXPECT_EQ(detail.result.game2Detail.maxPlayers, 5);
  EXPECT_EQ(detail.message, "Get game detail response");
}

TEST(Templates, KeysThatAreMissingOrOfTheWrongKindKeepTheirDefaults) {
  // One bad field leaves its siblings readable: minPlayers still becomes 3. The number 7 is no
  // text, "ten" is no number, 99999999999 exceeds 2147483647, game2Detail is text where an object
  // belongs, message is absent, and the unknown key extra is ignored.
  const auto detail = T::FromJson<T::APIResponse<T::GameDetail>>(
      R"({"status":7,"result":{"turnTime":"ten","game1Detail":{"minPlayers":3,"maxPlayers":"99999999999"},
          "game2Detail":"none","extra":true}})");
  EXPECT_EQ(detail.status, "");
  EXPECT_EQ(detail.result.turnTime, 0);
  EXPECT_EQ(detail.result.game1Detail.minPlayers, 3) << "a plain JSON integer";
  EXPECT_EQ(detail.result.game1Detail.maxPlayers, 0) << "does not fit 32 bits";
  EXPECT_EQ(detail.result.game2Detail.minPlayers, 0);
  EXPECT_EQ(detail.message, "");

  const auto plain =
      T::FromJson<T::APIResponse<>>(R"({"status":"fail","result":"text result","message":"m"})");
  EXPECT_EQ(plain.result, "text result");
  // An array is valid JSON but has no keys to read, so the response keeps its defaults instead of
  // throwing.
  EXPECT_EQ(T::FromJson<T::APIResponse<>>("[1,2]").status, "");
  // These texts fail as JSON, whether or not a field would read the value: a cut-off object,
  // numbers beyond the range of a double (about 1.8e308), and an escaped high surrogate without
  // its partner.
  for (const char* bad : {"{\"status\":", "{\"status\":1e400}", "[-1e999]", "{\"a\":\"\\ud800\"}"})
    EXPECT_THROW(T::FromJson<T::APIResponse<>>(bad), std::invalid_argument) << bad;
}

TEST(Constants, TextsSharedWithTheScreensAndSettings) {
  using namespace rg::Constants;
  EXPECT_EQ(MessageTitle::DefaultAffirmativeButtonTitle, "Yes");
  EXPECT_EQ(MessageTitle::DefaultNegativeButtonTitle, "No");
  EXPECT_EQ(MessageTitle::DefaultOkButtonTitle, "OK");
  EXPECT_EQ(SavedSettings::SavedSettingsSound, "Sound");
  EXPECT_EQ(SavedSettings::SavedSettingsMusic, "Music");
  EXPECT_EQ(Messages::NoInternetConnection, "Internet connection not available.");
}

}  // namespace
