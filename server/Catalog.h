#pragma once
/// The boards and achievements the server keeps: the game's three level leaderboards and its seven
/// achievements, under the identifiers of the game's build settings (services/GPGSIds.h), so that the
/// game and the server never disagree on a name. Storage refers to them by their index here.
#include <array>
#include <optional>
#include <string_view>

#include "services/GPGSIds.h"

namespace server {

/// Leaderboards, one per level (0 easy, 1 medium, 2 hard).
inline constexpr std::array<std::string_view, 3> kBoards = {
    rg::GPGSIds::leaderboard_easy, rg::GPGSIds::leaderboard_medium, rg::GPGSIds::leaderboard_hard};

inline constexpr std::array<std::string_view, 7> kAchievements = {
    rg::GPGSIds::achievement_snailed_it, rg::GPGSIds::achievement_first_quarter,
    rg::GPGSIds::achievement_wohooo,     rg::GPGSIds::achievement_fantastic,
    rg::GPGSIds::achievement_howdy,      rg::GPGSIds::achievement_incredible,
    rg::GPGSIds::achievement_invincible};

/// The highest score a board takes.
inline constexpr std::int64_t kMaxScore = 1'000'000'000;

template <std::size_t N>
constexpr std::optional<int> IndexOf(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == name) return static_cast<int>(i);
  return std::nullopt;
}

}  // namespace server
