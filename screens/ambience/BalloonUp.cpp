/*
 * Moves its object by one step per physics tick, along y for a balloon and along x for a cloud, at
 * a speed drawn once in Start.
 */
#include "screens/ambience/BalloonUp.h"

#include "engine/Random.h"
#include "engine/Runtime.h"
#include "engine/Transform.h"

namespace rg {

void BalloonUp::Start() {
  // The integer range leaves out its upper end, hence the + 1 to make 49 possible.
  speed = static_cast<float>(engine::DecorativeRandom::Range(kMinSpeed, kMaxSpeed + 1));
}

void BalloonUp::FixedUpdate() {
  engine::Transform& t = transform();
  const float step = speed * engine::Time::deltaTime();
  if (!isCloud) {
    engine::Vector3 p = t.localPosition();
    if (p.y > kBalloonTop) t.localPosition({p.x, -kBalloonTop, p.z});
    // Read again because the wrap may just have changed it: from y 1003 the step must start at
    // -1000.
    p = t.localPosition();
    t.localPosition({engine::DecorativeRandom::Range(p.x - kJitter, p.x + kJitter), p.y + step, p.z});
  } else {
    engine::Vector3 p = t.localPosition();
    if (p.x > kCloudRight) t.localPosition({-kCloudRight, p.y, p.z});
    p = t.localPosition();
    t.localPosition({p.x + step, p.y, p.z});
  }
}

}  // namespace rg
