/*
 * Turns the service's achievement states into text rows and draws them in a fixed set of row
 * views. Open clears the old rows, shows a loading state and sends one request; the answer fills
 * the rows, settles the phase and message, and draws again through Show. A request number, raised
 * on opening and closing, tells the current answer from a stale one.
 */
#include "screens/AchievementsScreen.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "platform/Services.h"
#include "platform/games/GamesService.h"

namespace rg {

namespace {

std::string DayOf(std::int64_t unixSeconds) {
  using namespace std::chrono;
  const year_month_day day{floor<days>(sys_seconds{seconds{unixSeconds}})};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return text;
}

// A share of 0.4 gives "under 1%" instead of rounding down to 0%, while exactly 0 does read "0%".
// 12.5 rounds to 13, and anything above 100 is capped before rounding.
std::string ShareText(double share) {
  if (!(share >= 0)) return {};  // not known (or NaN)
  if (share > 0 && share < 1) return "under 1% of players have it";
  return std::to_string(static_cast<int>(std::lround(std::min(share, 100.0)))) + "% of players have it";
}

}  // namespace

AchievementRow MakeAchievementRow(const std::string& title, bool unlocked, std::int64_t unlockedAt,
                                  double playerShare) {
  AchievementRow row{.title = title, .unlocked = unlocked};
  // An unlocked achievement with a time of 0 or less gets no day, so a missing time does not read
  // as 1970; its detail then starts with a plain "Unlocked".
  if (unlocked && unlockedAt > 0) row.unlockedOn = DayOf(unlockedAt);
  row.share = ShareText(playerShare);
  row.detail = unlocked ? (row.unlockedOn.empty() ? "Unlocked" : "Unlocked " + row.unlockedOn) : "Locked";
  if (!row.share.empty()) row.detail += " - " + row.share;
  return row;
}

bool AchievementsScreen::IsOpen() const {
  return gameObject().activeInHierarchy();
}

void AchievementsScreen::Open() {
  gameObject().SetActive(true);
  const std::uint64_t request = ++request_;
  rows_.clear();
  phase_ = ServiceScreenPhase::Loading;
  message_ = "Loading the achievements...";
  platform::GamesService* games = GamesFor(phase_, message_);
  // Drawn before the null check, so the screen shows its state even when there is no service to
  // ask.
  Show();
  if (!games) return;
  engine::Ref<AchievementsScreen> self(this);
  games->LoadAchievements([self, request](const std::vector<platform::AchievementState>& states) {
    // The screen may be gone, closed or opened again by now. Closing and reopening both move
    // request_ on, so a late answer is dropped instead of adding to newer rows.
    if (!self || self->request_ != request) return;
    for (const platform::AchievementState& s : states)
      self->rows_.push_back(MakeAchievementRow(s.title, s.unlocked, s.unlockedAt, s.playerShare));
    if (!self->rows_.empty()) {
      self->phase_ = ServiceScreenPhase::Shown;
      self->message_.clear();
    } else if (platform::GamesService* g = platform::CurrentServices().games; g && !g->Status().signedIn) {
      // The service answers nothing without a player: say why.
      const std::string error = g->Status().lastError;
      self->phase_ = ServiceScreenPhase::Failed;
      self->message_ = error.empty()
                           ? "Not signed in to the games service: the achievements cannot be loaded."
                           : "Not signed in to the games service: " + error;
    } else {
      self->phase_ = ServiceScreenPhase::Empty;
      self->message_ = "This game has no achievements.";
    }
    self->Show();
  });
}

void AchievementsScreen::OnCloseButtonTap() {
  ++request_;
  gameObject().SetActive(false);
}

void AchievementsScreen::Show() {
  int unlocked = 0;
  for (const AchievementRow& r : rows_) unlocked += r.unlocked ? 1 : 0;
  if (txtAchievementsTitle)
    txtAchievementsTitle->text(rows_.empty() ? std::string("ACHIEVEMENTS")
                                             : "ACHIEVEMENTS " + std::to_string(unlocked) + "/" +
                                                   std::to_string(rows_.size()));
  if (txtAchievementsStatus) {
    txtAchievementsStatus->text(message_);
    txtAchievementsStatus->gameObject().SetActive(!message_.empty());
  }
  // Views past the last row are hidden; rows past the last view are not drawn, though the title
  // counts them. Each view in use needs all its references set, since they are not tested here.
  for (std::size_t i = 0; i < rowViews.size(); ++i) {
    RowView& view = rowViews[i];
    const bool used = i < rows_.size();
    view.row->SetActive(used);
    if (!used) continue;
    view.back->color(rows_[i].unlocked ? unlockedColor : lockedColor);
    view.title->text(rows_[i].title);
    view.detail->text(rows_[i].detail);
  }
}

}  // namespace rg
