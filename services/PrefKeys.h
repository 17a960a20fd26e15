#pragma once
/// The one table of keys the game keeps in the preference store (platform::PlayerPrefs). Every value
/// is a 32-bit signed integer. Code that reads or writes the store names its key from here.
///
/// | key               | if absent | meaning                                                        |
/// |-------------------|-----------|----------------------------------------------------------------|
/// | Sound             | 1         | sound-effects switch: 1 on, any other value off                |
/// | Music             | 1         | music switch: 1 on, any other value off                        |
/// | HighScore         | 0         | best score of level 0 (easy)                                   |
/// | HighScoreMedium   | 0         | best score of level 1 (medium)                                 |
/// | HighScoreHard     | 0         | best score of level 2 (hard)                                   |
/// | control           | 0         | control scheme; 2 is the rotary control, the only one          |
/// | theme             | 0         | enemy picture theme, 0 or 1; other values leave the scene's    |
/// | Instrution        | absent    | first-launch marker: only its presence counts                  |
/// | rateUs            | 0         | 1 once the player rated or declined the rate prompt            |
/// | rateUsCount       | 0         | game-over counter of the rate prompt                           |
/// | ads               | 0         | count of requests to show the rewarded advert                  |
namespace rg::PrefKeys {

inline constexpr const char* Sound = "Sound";
inline constexpr const char* Music = "Music";
inline constexpr const char* HighScore = "HighScore";
inline constexpr const char* HighScoreMedium = "HighScoreMedium";
inline constexpr const char* HighScoreHard = "HighScoreHard";
inline constexpr const char* Control = "control";
inline constexpr const char* Theme = "theme";
inline constexpr const char* Instrution = "Instrution";
inline constexpr const char* RateUs = "rateUs";
inline constexpr const char* RateUsCount = "rateUsCount";
inline constexpr const char* Ads = "ads";

/// The best-score key of a level: 0 easy, 1 medium, any other value hard.
inline const char* HighScoreKeyForLevel(int levelType) {
  return levelType == 0 ? HighScore : levelType == 1 ? HighScoreMedium : HighScoreHard;
}

}  // namespace rg::PrefKeys
