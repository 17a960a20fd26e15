/*
 * Keeps live particles in one vector that Update advances by frame time. Simulate ages, moves and
 * removes them before it checks the playing flags, so those left by Stop still play out. Play and
 * Simulate both add particles through Emit, which holds the cap.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Runtime.h"

namespace engine {

void ParticleSystem::Play() {
  particles_.clear();
  playing_ = true;
  emitting_ = true;
  time_ = 0;
  emitCarry_ = 0;
  Emit(burstCount);
}

void ParticleSystem::Stop(bool clear) {
  playing_ = false;
  emitting_ = false;
  if (clear) particles_.clear();
}

void ParticleSystem::Emit(int count) {
  if (count <= 0) return;
  RandomSource& random = gameObject().runtime().decorativeRandom();
  const Vector3 origin = transform().position();
  // Clamped at 0 because maxParticles may have been lowered below the live count.
  const int room = std::max(0, maxParticles - static_cast<int>(particles_.size()));
  count = std::min(count, room);
  for (int i = 0; i < count; ++i) {
    Vector2 heading = random.InsideUnitCircle();
    Particle p;
    p.position = origin;
    p.velocity = Vector3(heading) * startSpeed;
    // Kept above zero because Simulate divides age by it.
    p.lifetime = std::max(startLifetime, 1e-3f);
    p.size = startSize;
    p.color = startColor;
    particles_.push_back(p);
  }
}

void ParticleSystem::Simulate(float dt) {
  if (dt <= 0) return;
  // Age and move what lives, then emit: new particles start this step at the origin, unmoved.
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity.y -= gravity * dt;
    p.position += p.velocity * dt;
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.lifetime; }),
                   particles_.end());
  for (Particle& p : particles_) {
    p.color = startColor;
    if (fadeOut) p.color.a = startColor.a * (1.0f - p.age / p.lifetime);
  }
  if (!playing_ || !emitting_) return;

  // With a zero cycle each step would be 0, and a looping system would never use up `left`.
  const float cycle = std::max(duration, 1e-3f);
  float left = dt;
  while (left > 0 && emitting_) {
    float step = std::min(left, cycle - time_);
    time_ += step;
    left -= step;
    // The fraction carries over: at rate 10, a step of 0.25 owes 2.5, so 2 leave now and 0.5
    // waits.
    emitCarry_ += rateOverTime * step;
    int owed = static_cast<int>(std::floor(emitCarry_));
    emitCarry_ -= static_cast<float>(owed);
    Emit(owed);
    // The tolerance ends a cycle whose summed steps fall just short through rounding.
    if (time_ + 1e-6f < cycle) break;
    if (loop) {
      time_ = 0;
      Emit(burstCount);
    } else {
      time_ = cycle;
      emitting_ = false;
    }
  }
}

void ParticleSystem::OnEnable() {
  if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
  Stop(true);
}

void ParticleSystem::Update() {
  Simulate(Time::deltaTime());
}

}  // namespace engine
