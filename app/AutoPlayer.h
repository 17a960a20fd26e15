#pragma once
// A built-in player for demos, soak runs and QA (`--autoplay`). It plays only through the real input
// path: it puts pointer events into the engine's queue, exactly where a finger's would arrive, and reads
// what is on screen to decide. It taps start, holds and drags to aim at the most dangerous enemy, pauses
// now and then, and after a game over continues while an advert is ready and continues are left,
// restarts otherwise, and goes home every few games, so that every path gets played.
#include <deque>

#include "app/NamedObjects.h"
#include "engine/Input.h"
#include "engine/Runtime.h"

namespace rg {

class GameManager;

/// The enemy furthest from the field's centre, the next to reach the end ring: where the autoplayer and
/// the scenario tests aim. Null when no enemy flies. Allocates nothing.
engine::GameObject* FurthestEnemy(const GameManager& gm);

class AutoPlayer : public engine::Module {
 public:
  void OnInput() override;
  int GamesOver() const { return gamesOver_; }

 private:
  struct Pending {
    std::int64_t frame;
    engine::InputEvent event;
  };
  void Press(engine::Vector2 p);
  void MoveTo(engine::Vector2 p);
  void Release();
  void Click(const char* objectName);
  bool IsActive(const char* objectName);
  void Decide();

  NamedObjects named_;  // the screens' objects it looks at, found by name
  std::deque<Pending> pending_;
  bool holding_ = false;
  engine::Vector2 finger_{};
  int cooldown_ = 0;
  int gamesOver_ = 0;
  int overActions_ = 0;  // decisions taken on the current game-over panel
  int pausesDone_ = 0;
  double runningSince_ = -1;
};

}  // namespace rg
