#pragma once
/// The achievements screen, drawn by the game: every achievement, unlocked or not, the day it was
/// unlocked, and the share of players who have it. It says when it is loading, and why nothing can
/// be shown (nobody signed in, the service's last error).
///
/// The component sits on the screen's own object, hidden while closed.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "screens/ServiceScreenPhase.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace rg {

/// One achievement as the screen shows it.
struct AchievementRow {
  std::string title;
  bool unlocked = false;
  std::string unlockedOn;  ///< "2027-01-04" (UTC); empty while locked
  std::string share;       ///< "12% of players have it"; empty when the service does not know
  std::string detail;      ///< the line under the title: state, day and share
};

/// The row of one achievement state; `unlockedAt` in Unix seconds, `playerShare` in percent or -1.
AchievementRow MakeAchievementRow(const std::string& title, bool unlocked, std::int64_t unlockedAt,
                                  double playerShare);

class AchievementsScreen : public engine::Component {
 public:
  struct RowView {
    engine::Ref<engine::GameObject> row;
    engine::Ref<engine::ui::Image> back;
    engine::Ref<engine::ui::Text> title, detail;
  };

  engine::Ref<engine::ui::Text> txtAchievementsTitle;
  engine::Ref<engine::ui::Text> txtAchievementsStatus;
  std::vector<RowView> rowViews;
  engine::Color lockedColor{1, 1, 1, 0.06f};
  engine::Color unlockedColor{0.3f, 0.85f, 0.45f, 0.35f};

  void Open();
  void OnCloseButtonTap();

  bool IsOpen() const;
  ServiceScreenPhase phase() const { return phase_; }
  const std::string& message() const { return message_; }
  const std::vector<AchievementRow>& rows() const { return rows_; }

 private:
  void Show();

  ServiceScreenPhase phase_ = ServiceScreenPhase::Loading;
  std::string message_;
  std::vector<AchievementRow> rows_;
  std::uint64_t request_ = 0;
};

}  // namespace rg
