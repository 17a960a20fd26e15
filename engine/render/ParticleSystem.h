#pragma once
/// ParticleSystem: a burst of short-lived particles, simulated as data so that tests can read it and
/// a renderer can draw it (see DrawList.h).
///
/// A cycle lasts `duration` seconds: `burstCount` particles leave at its start, and `rateOverTime`
/// more per second while it runs. A looping system starts a new cycle at the end of each one; one
/// that does not loop stops emitting and plays on until its last particle has died.
/// With playOnAwake (the default) every activation restarts it from the start, so an effect moved to
/// a new place and switched off and on again plays there afresh. Deactivation clears it.
///
/// Particles live in world space: each starts at the object's position at its emission, flies with
/// a random heading in the x-y plane drawn from the runtime's random source (so a seed replays it),
/// falls by `gravity` and fades out over its life. The simulation advances in Update by frame time.
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

struct Particle {
  Vector3 position;
  Vector3 velocity;  ///< units per second
  float age = 0;     ///< seconds since emission
  float lifetime = 1;
  float size = 0.1f;  ///< diameter in world units
  Color color;        ///< with the fade of its age applied
};

class ParticleSystem : public Component {
 public:
  float duration = 1;  ///< seconds of one emission cycle
  bool loop = false;
  bool playOnAwake = true;
  float startLifetime = 0.5f;  ///< seconds a particle lives
  float startSpeed = 2;        ///< largest initial speed, units per second
  float startSize = 0.1f;
  Color startColor = Color::white();
  int burstCount = 20;     ///< particles emitted at the start of every cycle
  float rateOverTime = 0;  ///< particles per second during a cycle
  int maxParticles = 200;  ///< emission stops while this many live
  float gravity = 0;       ///< downward acceleration, units per second squared
  bool fadeOut = true;     ///< alpha falls to 0 over a particle's life
  int sortingOrder = 0;
  bool additive = true;  ///< drawn as glow (colours add up)

  /// Restarts from the start of a cycle: clears the live particles and emits the first burst.
  void Play();
  /// Stops emitting; live particles play out unless `clear`.
  void Stop(bool clear = false);
  void Clear() { particles_.clear(); }
  /// Emitting, or particles still alive; false after Stop.
  bool isPlaying() const { return playing_ && (emitting_ || !particles_.empty()); }
  bool isEmitting() const { return playing_ && emitting_; }
  /// Seconds into the current cycle.
  float time() const { return time_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  /// The live particles. Valid until the next simulation step; do not store.
  const std::vector<Particle>& particles() const { return particles_; }
  /// Advances the simulation by `dt` seconds (Update does this by frame time).
  void Simulate(float dt);

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void Emit(int count);

  std::vector<Particle> particles_;
  bool playing_ = false;
  bool emitting_ = false;
  float time_ = 0;
  float emitCarry_ = 0;  // fraction of a particle owed by rateOverTime
};

}  // namespace engine
