#pragma once
// The full-load field, played headless through the real game: eleven guns on the carrier fire every
// 0.2 s from the bullet pool toward the centre, an enemy leaves the centre every second, bullets meet
// enemies and score. The carrier turns at 30 degrees a second under a finger that circles the rotary
// control. Enemies that reach the end ring are let through instead of ending the game, so the load
// stays full for as long as it runs. The same field as the peer engine's load.gd.
//
// Scaled by `fieldLoad` (the game scene's load, BuildGameScene): each gun fires that many bullets a beat,
// that many enemies leave the centre a beat, and the pools are that many times as large; the peer's field
// is scaled the same way by bench/scaled_load.gd.
#include <filesystem>
#include <memory>

#include "engine/Runtime.h"

namespace rg {
class RunServices;
}
namespace engine {
class Backend;
class Camera;
}  // namespace engine

namespace benchsupport {

class FullLoad {
 public:
  /// How an offscreen field is drawn.
  enum class Drawing {
    SoftwareFrame,  ///< as the game draws offscreen: the software frame with its layers
    TextureLayers,  ///< into a frame texture, the layers kept as SDL textures (as on a GPU)
    NoLayers,       ///< every picture scaled and blended by SDL at every frame
  };
  /// Boots the game (1080×1920, seed 7) in a fresh data directory and brings it to full load: headless,
  /// or drawn by the SDL backend into an offscreen software surface.
  /// `fieldLoad` scales the field: bullets per gun and beat, enemies per release and the pools.
  explicit FullLoad(bool offscreen = false, int width = 1080, int height = 1920,
                    Drawing drawing = Drawing::SoftwareFrame, int fieldLoad = 1);
  ~FullLoad();
  FullLoad(const FullLoad&) = delete;
  FullLoad& operator=(const FullLoad&) = delete;

  /// One frame of 1/60 s of running play (drawn, when offscreen).
  void Frame();
  /// Runs `frames` frames (warm-up, the time before a measurement).
  void Frames(int frames);
  engine::Runtime& rt() { return *runtime_; }
  int Score() const;
  int ActiveBullets() const;
  int ActiveEnemies() const;

 private:
  void Move(float headingDegrees);
  void ArmEveryGun();
  void Step();
  std::filesystem::path dataDir_;
  std::unique_ptr<rg::RunServices> services_;
  std::unique_ptr<engine::Runtime> runtime_;
  std::unique_ptr<engine::Backend> backend_;
  engine::Camera* camera_ = nullptr;
  double heading_ = 0;
};

}  // namespace benchsupport
