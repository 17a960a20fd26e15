// Tells the window smoke test where to click: boots the game headless on a screen of the given size,
// exactly as a window of that drawable size would lay it out, and prints "NAME X Y" for each UI object
// named on the command line, active or not (the centre of its rectangle, screen pixels, lower-left origin).
//   rg_window_probe 540x960 btnStart playArea
#include <cstdio>
#include <string>

#include "engine/ui/EventSystem.h"
#include "support/GameHarness.h"

int main(int argc, char** argv) {
  int width = 0, height = 0;
  if (argc < 3 || std::sscanf(argv[1], "%dx%d", &width, &height) != 2 || width < 1 || height < 1) {
    std::fprintf(stderr, "usage: rg_window_probe WxH NAME...\n");
    return 2;
  }
  testsupport::GameHarness game({.width = width, .height = height});
  game.RunFrames(2);
  for (int i = 2; i < argc; ++i) {
    engine::GameObject* object = engine::ui::FindUiObject(argv[i], /*includeInactive=*/true);
    if (!object) {
      std::fprintf(stderr, "rg_window_probe: no UI object named %s\n", argv[i]);
      return 1;
    }
    const engine::Vector2 c = engine::ui::ScreenCenterOf(*object);
    std::printf("%s %d %d\n", argv[i], static_cast<int>(c.x + 0.5f), static_cast<int>(c.y + 0.5f));
  }
  return 0;
}
