// The intro: a video player showing the code-drawn clip full screen (the renderer fits the player's
// frames into the screen; frames are drawn smaller, in the screen's shape, and scaled up), VideoEnd
// on the same object, and a canvas with the title and a full-screen tap target above it. The skip
// answers a click (press and release on the target), so that the release is not left over for the
// next scene's buttons, or the keys' Submit.
#include "scenes/IntroScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "scenes/FramesAhead.h"
#include "scenes/SceneKit.h"
#include "scenes/ScreensBuilder.h"
#include "scenes/art/Intro.h"
#include "screens/EnableDisable.h"
#include "screens/VideoEnd.h"

namespace rg {

namespace {

using engine::GameObject;

// Pixels of one clip frame at most: a frame is drawn for every picture the player moves on to (30 a
// second), and one of 270x480 takes about 18 ms; the soft glow loses nothing when scaled up.
constexpr float kFramePixels = 270 * 480;
constexpr float kTitleShowsAt = 1.7f;  // seconds into the clip: the ring's flash
constexpr float kTitleRepeat = 60;     // longer than the clip: the title is shown once

/// Pauses on the frame shown and raises the end-reached event, as the clip's own end would.
void SkipToEnd(engine::VideoPlayer& player) {
  player.Pause();
  player.loopPointReached.Invoke(player);
}

}  // namespace

engine::VideoClip IntroClip(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  engine::VideoClip clip{.name = "intro",
                         .frameCount = kIntroFrameCount,
                         .frameRate = kIntroFps,
                         .width = width,
                         .height = height};
  // Drawn on a worker a few frames ahead of the player, so the frame that shows the next picture finds
  // it made.
  clip.generator = MadeAhead(kIntroFrameCount, [width, height](int index, engine::VideoFrame& out) {
    const engine::Image picture = MakeIntroFrame(index, width, height);
    // Pictures run top row first, video frames bottom row first.
    const std::size_t row = static_cast<std::size_t>(picture.width) * 4;
    out.width = picture.width;
    out.height = picture.height;
    out.rgba.resize(row * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y)
      std::memcpy(&out.rgba[row * static_cast<std::size_t>(picture.height - 1 - y)],
                  &picture.rgba[row * static_cast<std::size_t>(y)], row);
  });
  return clip;
}

void BuildIntroScene(engine::Runtime& rt) {
  BuildSurvivingManagers(rt);

  GameObject& video = rt.CreateObject("videoPlayer");
  auto& player = video.AddComponent<engine::VideoPlayer>();
  const float width = static_cast<float>(std::max(engine::Screen::width(), 1));
  const float height = static_cast<float>(std::max(engine::Screen::height(), 1));
  const float scale = std::min(1.0f, std::sqrt(kFramePixels / (width * height)));
  player.clip =
      IntroClip(static_cast<int>(std::lround(width * scale)), static_cast<int>(std::lround(height * scale)));
  video.AddComponent<VideoEnd>().videoPlayer = player;

  GameObject& canvas = kit::RootCanvas("CanvasIntro");
  GameObject& title = kit::Label("txtIntroTitle", &canvas.transform(), kit::Centered({0, -560}, {1000, 200}),
                                 "RING GUARD", 110)
                          .gameObject();
  title.SetActive(false);
  // Switching the title off and on once, at the flash, is what shows it.
  EnableDisable& reveal = canvas.AddComponent<EnableDisable>();
  reveal.objToOnOff = title;
  reveal.startTime = kTitleShowsAt;
  reveal.repeatTime = kTitleRepeat;

  // The skip is a button over the whole screen: a click skips, and so does Return, Space or pad A, as
  // it takes the keys' focus (its focus frame lies outside the screen).
  GameObject& skip = kit::Node("introSkip", &canvas.transform(), kit::Stretch());
  kit::AddImage(skip, {}, engine::Color::clear());
  engine::Ref<engine::VideoPlayer> playerRef(player);
  skip.AddComponent<engine::ui::Button>().onClick().AddPersistentListener([playerRef] {
    if (playerRef) SkipToEnd(*playerRef);
  });
}

}  // namespace rg
