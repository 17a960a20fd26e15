#pragma once
/// The games-service screens the game draws itself: the leaderboards, the achievements and the
/// player's display name, each a full-screen panel under the game scene's canvas, hidden until the
/// settings open it. Geometry is the portrait 1080x1920 reference layout.
#include "engine/Object.h"
#include "engine/Transform.h"

namespace rg {

class AchievementsScreen;
class BoardsScreen;
class DisplayNamePanel;

struct ServiceScreens {
  engine::Ref<BoardsScreen> boards;              ///< on panelBoards
  engine::Ref<AchievementsScreen> achievements;  ///< on panelAchievements
  engine::Ref<DisplayNamePanel> displayName;     ///< on panelDisplayName
};

/// Builds the three panels under `canvas`, after the settings panel so that they cover it.
ServiceScreens BuildServiceScreens(engine::Transform* canvas);

}  // namespace rg
