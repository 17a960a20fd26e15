#pragma once
/// Video playback as data. A VideoClip is a frame count, a frame rate and a generator that paints a
/// frame on request (our own code makes the pictures; there are no video files). The VideoPlayer
/// advances through the clip in game time in its Update; a backend that shows video asks it for the
/// current frame with RenderFrame.
///
/// End of the clip: loopPointReached is raised once, in the Update of the frame whose time reaches
/// the clip's length. A looping player then starts over (and raises it again at every end); one that
/// does not loop stops on its last frame. Listeners run inside that Update.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"

namespace engine {

/// One picture of a clip: RGBA bytes, rows bottom-up, width × height × 4 of them.
struct VideoFrame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

struct VideoClip {
  std::string name;
  int frameCount = 0;
  double frameRate = 30;  ///< frames per second
  int width = 0;          ///< pixel size of the frames the generator paints
  int height = 0;
  /// Paints frame `index` (0..frameCount-1) into `out`. Optional: without it frames are black.
  std::function<void(int index, VideoFrame& out)> generator;

  /// Seconds of video; 0 when the clip is empty.
  double length() const { return frameCount > 0 && frameRate > 0 ? frameCount / frameRate : 0.0; }
  bool valid() const { return length() > 0; }
};

class VideoPlayer : public Component {
 public:
  /// The end-reached event; listeners receive the player.
  class Event {
   public:
    void AddListener(std::function<void(VideoPlayer&)> listener) {
      listeners_.push_back(std::move(listener));
    }
    void RemoveAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }
    /// Calls every listener in the order added; listeners added meanwhile wait for the next time.
    void Invoke(VideoPlayer& player);

   private:
    std::vector<std::function<void(VideoPlayer&)>> listeners_;
  };

  VideoClip clip;
  bool playOnAwake = true;  ///< play from the start at every activation
  bool isLooping = false;
  Event loopPointReached;

  /// Starts from the beginning, or resumes a paused player. Without a valid clip: a warning.
  void Play();
  void Pause();
  /// Stops and rewinds; frame() reads -1 afterwards.
  void Stop();
  bool isPlaying() const { return playing_; }
  bool isPaused() const { return paused_; }
  /// The frame shown now, -1 before the first Play or after Stop.
  std::int64_t frame() const { return frame_; }
  /// Seconds into the clip.
  double time() const { return time_; }
  /// Paints the current frame (black when the clip has no generator). False when no frame is shown.
  bool RenderFrame(VideoFrame& out) const;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  bool playing_ = false;
  bool paused_ = false;
  double time_ = 0;
  std::int64_t frame_ = -1;
};

}  // namespace engine
