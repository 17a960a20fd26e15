/*
 * Shows the leaderboard of a chosen level and time span, with the player's own rank. Opening the
 * screen or choosing another level or span leads to Load, which resets the state and asks for two
 * pages: the best scores and those around the player. Each answer is stored and handed to Arrived,
 * which waits for both before it builds the rows and settles the phase; Show then draws the stored
 * state. Loading and closing both raise request_, which outdates earlier answers.
 */
#include "screens/BoardsScreen.h"

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "platform/Services.h"
#include "screens/UIManager.h"
#include "services/GPGSIds.h"

namespace rg {

namespace {

constexpr int kAroundRows = 5;  // the player and two on either side
// level_ indexes this table and kLevelTitles, so both must keep the same order and length.
constexpr const char* kLevelBoards[] = {GPGSIds::leaderboard_easy, GPGSIds::leaderboard_medium,
                                        GPGSIds::leaderboard_hard};
constexpr const char* kLevelTitles[] = {"EASY", "MEDIUM", "HARD"};
// Indexed by span_, as are kEmptyTexts and kSpans; each entry must also read well inside "You have
// no score today here yet."
constexpr const char* kSpanWords[] = {"today", "this week", "of all time"};
constexpr const char* kEmptyTexts[] = {"No scores today on this board yet.",
                                       "No scores this week on this board yet.",
                                       "No scores on this board yet."};

// Why a load failed, in words: the service's own reason, else what its status says.
std::string FailureText(const platform::LeaderboardScoreData& data, const platform::GamesService& games) {
  return data.Failure().empty() ? UnavailableText(games, "scores") : data.Failure();
}

}  // namespace

bool BoardsScreen::IsOpen() const {
  return gameObject().activeInHierarchy();
}

const char* BoardsScreen::BoardId() const {
  return kLevelBoards[level_];
}

void BoardsScreen::Open() {
  const UIManager* ui = UIManager::Instance.Get();
  // Without a manager, or with a level type outside 0 to 2, the first board is used, so level_
  // stays a valid index.
  level_ = ui && ui->levelType >= 0 && ui->levelType < 3 ? ui->levelType : 0;
  span_ = 2;
  gameObject().SetActive(true);
  Load();
}

void BoardsScreen::OnLevelButtonTap(int level) {
  // Tapping the level already chosen does nothing, except after a failure, when it loads again.
  // The range check keeps level_ inside the three-entry tables.
  if (level < 0 || level >= 3 || (level == level_ && phase_ != ServiceScreenPhase::Failed)) return;
  level_ = level;
  Load();
}

void BoardsScreen::OnSpanButtonTap(int span) {
  if (span < 0 || span >= 3 || (span == span_ && phase_ != ServiceScreenPhase::Failed)) return;
  span_ = span;
  Load();
}

void BoardsScreen::OnCloseButtonTap() {
  ++request_;  // answers still on their way are dropped
  gameObject().SetActive(false);
}

void BoardsScreen::Load() {
  const std::uint64_t request = ++request_;
  top_.reset();
  around_.reset();
  rows_.clear();
  phase_ = ServiceScreenPhase::Loading;
  message_ = "Loading the scores...";
  platform::GamesService* games = GamesFor(phase_, message_);
  // Drawn before the requests go out, so the loading state cannot cover an answer, however soon it
  // comes.
  Show();
  if (!games) return;
  engine::Ref<BoardsScreen> self(this);
  const auto answer = [self, request](bool isTop) {
    return [self, request, isTop](const platform::LeaderboardScoreData& data) {
      if (!self || self->request_ != request) return;  // closed, or another choice since
      (isTop ? self->top_ : self->around_) = data;
      self->Arrived();
    };
  };
  const BoardRowLimits limits;
  games->LoadScores(BoardId(), platform::LeaderboardStart::TopScores, limits.top,
                    platform::LeaderboardCollection::Public, kSpans[static_cast<std::size_t>(span_)],
                    answer(true));
  games->LoadScores(BoardId(), platform::LeaderboardStart::PlayerCentered, kAroundRows,
                    platform::LeaderboardCollection::Public, kSpans[static_cast<std::size_t>(span_)],
                    answer(false));
}

void BoardsScreen::Arrived() {
  // Runs after each answer, in either order; the first one finds the other page still unset and
  // returns, so the loading state stays up.
  if (!top_ || !around_) return;
  platform::GamesService* games = platform::CurrentServices().games;
  if (!games) return;
  playerId_ = games->UserId();
  // The top page alone decides failure; when only the page around the player is invalid, the top
  // rows are still shown.
  if (!top_->Valid()) {
    phase_ = ServiceScreenPhase::Failed;
    message_ = FailureText(*top_, *games);
  } else {
    rows_ = ChooseBoardRows(*top_, *around_, playerId_, {.top = BoardRowLimits{}.top, .around = kAroundRows});
    playerCount_ = top_->ApproximateCount();
    if (rows_.empty()) {
      phase_ = ServiceScreenPhase::Empty;
      message_ = kEmptyTexts[span_];
    } else {
      phase_ = ServiceScreenPhase::Shown;
      message_.clear();
    }
  }
  Show();
}

void BoardsScreen::Show() {
  if (txtBoardTitle) txtBoardTitle->text(std::string("LEADERBOARD ") + kLevelTitles[level_]);
  for (std::size_t i = 0; i < levelButtons.size(); ++i)
    if (levelButtons[i])
      if (auto* image = levelButtons[i]->gameObject().GetComponent<engine::ui::Image>())
        image->color(static_cast<int>(i) == level_ ? chosenColor : otherColor);
  for (std::size_t i = 0; i < spanButtons.size(); ++i)
    if (spanButtons[i])
      if (auto* image = spanButtons[i]->gameObject().GetComponent<engine::ui::Image>())
        image->color(static_cast<int>(i) == span_ ? chosenColor : otherColor);
  if (txtBoardStatus) {
    txtBoardStatus->text(message_);
    txtBoardStatus->gameObject().SetActive(!message_.empty());
  }

  // The rows, a gap taking a slot of its own; rows past the slots are left out.
  std::size_t slot = 0;
  // Fills the next free slot. Ten top rows, a gap and five rows around the player take 16 slots;
  // with fewer views the last ones are dropped.
  const auto put = [&](const std::string& rank, const std::string& name, const std::string& score,
                       bool mine) {
    if (slot >= rowViews.size()) return;
    RowView& view = rowViews[slot++];
    view.row->SetActive(true);
    view.back->color(mine ? mineColor : rowColor);
    view.rank->text(rank);
    view.name->text(name);
    view.score->text(score);
  };
  // An index into rows_, not into the slots, so a gap does not shift it and the rank text below is
  // right even when the player's row found no slot.
  const int mineAt = MineIndex(rows_);
  for (const BoardRow& row : rows_) {
    if (row.gapBefore) put("...", "", "", false);
    put(std::to_string(row.rank), row.name, row.score, row.mine);
  }
  for (; slot < rowViews.size(); ++slot) rowViews[slot].row->SetActive(false);

  if (txtBoardRank) {
    std::string rank;
    if (phase_ == ServiceScreenPhase::Shown) {
      rank = mineAt >= 0 ? "Your rank: " + std::to_string(rows_[static_cast<std::size_t>(mineAt)].rank) +
                               " of " + std::to_string(playerCount_)
                         : std::string("You have no score ") + kSpanWords[span_] + " here yet.";
    }
    txtBoardRank->text(rank);
    txtBoardRank->gameObject().SetActive(!rank.empty());
  }
}

}  // namespace rg
