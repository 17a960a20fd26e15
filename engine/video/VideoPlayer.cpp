/*
 * Steps a clip through game time and paints its current frame on request. Play, Pause and Stop
 * only set the shared state; Update advances time_ and derives frame_ from it, and RenderFrame
 * paints whatever frame_ holds. Playing and paused are never both set.
 */
#include "engine/video/VideoPlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/Debug.h"
#include "engine/Runtime.h"

namespace engine {

namespace {
constexpr double kEndEpsilon = 1e-6;  // float frame times adding up to the clip's length count as its end
}

void VideoPlayer::Event::Invoke(VideoPlayer& player) {
  const auto listeners = listeners_;  // a listener may add or clear listeners
  for (const auto& l : listeners)
    if (l) l(player);
}

void VideoPlayer::Play() {
  if (!clip.valid()) {
    Debug::LogWarning("VideoPlayer on '" + name() + "' has no clip to play", this);
    return;
  }
  // Resuming keeps time_ and frame_. A clip that ran to its end is neither playing nor paused, so
  // Play restarts it.
  if (paused_) {
    paused_ = false;
    playing_ = true;
    return;
  }
  if (playing_) return;
  playing_ = true;
  time_ = 0;
  frame_ = 0;
}

void VideoPlayer::Pause() {
  if (!playing_) return;
  playing_ = false;
  paused_ = true;
}

void VideoPlayer::Stop() {
  playing_ = false;
  paused_ = false;
  time_ = 0;
  frame_ = -1;
}

bool VideoPlayer::RenderFrame(VideoFrame& out) const {
  if (frame_ < 0 || !clip.valid()) return false;
  out.width = std::max(0, clip.width);
  out.height = std::max(0, clip.height);
  out.rgba.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4, 0);
  // Sets each alpha byte, making the picture opaque black before the generator paints.
  for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  if (clip.generator) clip.generator(static_cast<int>(frame_), out);
  return true;
}

void VideoPlayer::OnEnable() {
  if (!playOnAwake) return;
  Stop();
  Play();
}

void VideoPlayer::OnDisable() {
  Stop();
}

void VideoPlayer::Update() {
  if (!playing_) return;
  const double length = clip.length();
  if (length <= 0) {  // the clip was taken away while playing
    Stop();
    return;
  }
  time_ += Time::deltaTime();
  if (time_ + kEndEpsilon < length) {
    frame_ = std::min<std::int64_t>(static_cast<std::int64_t>(std::floor(time_ * clip.frameRate)),
                                    clip.frameCount - 1);
    return;
  }
  if (isLooping) {
    // Keeps the overshoot: a 2 second clip at time 2.05 continues at 0.05, which is frame 1 at 30
    // frames per second.
    time_ = std::max(0.0, std::fmod(time_, length));
    if (time_ + kEndEpsilon >= length) time_ = 0;
    frame_ = static_cast<std::int64_t>(std::floor(time_ * clip.frameRate));
  } else {
    time_ = length;
    frame_ = clip.frameCount - 1;
    playing_ = false;
  }
  // Comes last so that a listener's own Play or Stop is not overwritten.
  loopPointReached.Invoke(*this);
}

}  // namespace engine
