#include "engine/physics/ContactWorld.h"

#include <box2d/b2_distance.h>
#include <box2d/b2_time_of_impact.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

// Design note.
// Every body is a dynamic Box2D body with one sensor fixture (Box2D makes sensor contacts only when one side
// is dynamic). The world is stepped with dt = 0: that runs the broad-phase and the sensor overlap tests but
// never the solver, so nothing integrates, sleeps or drifts; poses come only from SetTransform.
//
// A step has three passes:
// 1. Overlap now: every touching Box2D contact, folded to a body pair (a loop yields one contact per edge).
// 2. Sweeps: each body moved by SetPose gets an AABB around its path; every other body keeps the AABBs of
//    its shape's children (a loop has one per edge). One sort-and-sweep along x over these spans yields the
//    candidate pairs with a mover in them, each once. Candidates not overlapping before or now get
//    b2TimeOfImpact on the two sweeps; a hit means the shapes crossed inside the step. (The broad-phase tree
//    would answer the same with one query per mover, several times slower for a field of movers.)
// 3. Begins = (overlap now + crossed) - overlap at the last step, turned into key pairs and sorted.
// The sorted pair list of the last step is the only contact state between steps. Handles carry a generation,
// so a removed body's entries there never match a body added later in its slot; the next Step drops them.

namespace engine::physics {
namespace {

constexpr uint32_t kSlotBits = 16;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
constexpr size_t kMaxBodies = kSlotMask;  // slot + 1 must fit the low bits

// A body pair as one sortable number: the smaller handle in the high half.
uint64_t PairKey(BodyId a, BodyId b) {
  if (a > b) std::swap(a, b);
  return (uint64_t{a} << 32) | b;
}
BodyId PairLow(uint64_t pair) {
  return static_cast<BodyId>(pair >> 32);
}
BodyId PairHigh(uint64_t pair) {
  return static_cast<BodyId>(pair & 0xFFFFFFFFu);
}

bool SortedContains(const std::vector<uint64_t>& sorted, uint64_t pair) {
  return std::binary_search(sorted.begin(), sorted.end(), pair);
}

b2Vec2 ToB2(Vec2f v) {
  return {v.x, v.y};
}
bool Same(Vec2f a, Vec2f b) {
  return a.x == b.x && a.y == b.y;
}
Vec2f Scaled(Vec2f v, Vec2f scale) {
  return {v.x * scale.x, v.y * scale.y};
}
float Length(Vec2f v) {
  return std::hypot(v.x, v.y);
}

}  // namespace

struct ContactWorld::Impl {
  struct Body {
    b2Body* body = nullptr;
    b2Fixture* fixture = nullptr;  // null while the scaled shape is too small to exist
    uint64_t key = 0;
    ShapeDef shape;
    Vec2f position;
    float angle = 0;
    Vec2f scale{1, 1};
    Vec2f fromPosition;  // pose at the last Step, Add or Teleport: where a sweep starts
    float fromAngle = 0;
    float reach = 0;  // radius around the body origin holding the scaled shape and its skin
    uint16_t generation = 0;
    bool live = false;
    bool swept = false;       // moved by SetPose since the last Step
    bool listed = false;      // in `moved` this step
    int32_t sweepIndex = -1;  // index in `sweepers` during a Step
  };

  b2World world{b2Vec2(0.0f, 0.0f)};
  std::vector<Body> bodies;
  std::vector<uint32_t> freeSlots;
  std::vector<BodyId> moved;        // handles moved by SetPose since the last Step (some may be stale)
  std::vector<uint32_t> sweepers;   // slots swept in this step
  std::vector<b2AABB> sweepBounds;  // path bounds, parallel to sweepers
  struct Span {                     // a mover's path or a resting child's AABB, for the sort-and-sweep
    b2AABB box;
    uint32_t slot;
    int32 child;  // -1 for a mover's whole path
  };
  std::vector<Span> spans;
  std::vector<uint32_t> active;       // spans whose x range is still open during the sweep
  std::vector<uint64_t> overlapping;  // pairs overlapping at the end of the last Step, sorted
  std::vector<uint64_t> overlapNow;   // pairs overlapping at the end of this Step, sorted
  std::vector<uint64_t> crossed;      // pairs whose paths crossed in this Step
  std::vector<b2Vec2> loopScratch;
  size_t childCount = 0;  // shape children of the live bodies: one, or one per loop edge

  Impl() { world.SetAllowSleeping(false); }

  static BodyId MakeId(uint32_t slot, uint16_t generation) {
    return (BodyId{generation} << kSlotBits) | (slot + 1);
  }
  BodyId IdOf(uint32_t slot) const { return MakeId(slot, bodies[slot].generation); }

  Body* Find(BodyId id) {
    const uint32_t low = id & kSlotMask;
    if (low == 0 || low > bodies.size()) return nullptr;
    Body& b = bodies[low - 1];
    return b.live && b.generation == (id >> kSlotBits) ? &b : nullptr;
  }

  // Grows the lists while bodies are added, so that a Step does not have to: the per-body lists to their
  // bound, the pair lists to four touching pairs per shape child (a denser crowd grows them once).
  static constexpr size_t kPairsPerChild = 4;
  void ReserveFor(size_t liveBodies, size_t children, std::vector<Contact>& begins) {
    auto grow = [](auto& v, size_t n) {
      if (v.capacity() < n) v.reserve(std::max(n, 2 * v.capacity()));
    };
    grow(moved, 2 * liveBodies);  // a pooled body may be moved, removed and re-added within a step
    grow(sweepers, liveBodies);
    grow(sweepBounds, liveBodies);
    grow(spans, children);
    grow(active, children);
    grow(overlapping, kPairsPerChild * children);
    grow(overlapNow, kPairsPerChild * children);
    grow(crossed, kPairsPerChild * children);
    grow(begins, kPairsPerChild * children);
  }

  static uint32_t SlotOf(b2Body* body) { return static_cast<uint32_t>(body->GetUserData().pointer - 1); }

  void BuildFixture(Body& b) {
    if (b.fixture != nullptr) {
      b.body->DestroyFixture(b.fixture);
      b.fixture = nullptr;
    }
    b.reach = 0;
    const ShapeDef& shape = b.shape;
    const Vec2f offset = Scaled(shape.offset, b.scale);
    b2FixtureDef def;
    def.isSensor = true;
    def.density = 0.0f;
    b2CircleShape circle;
    b2PolygonShape box;
    b2ChainShape loop;
    switch (shape.kind) {
      case ShapeKind::Circle: {
        const float r = shape.radius * std::max(std::fabs(b.scale.x), std::fabs(b.scale.y));
        if (2.0f * r < b2_linearSlop) return;
        circle.m_radius = r;
        circle.m_p = ToB2(offset);
        def.shape = &circle;
        b.reach = Length(offset) + r;
        break;
      }
      case ShapeKind::Box: {
        const float hx = 0.5f * shape.size.x * std::fabs(b.scale.x);
        const float hy = 0.5f * shape.size.y * std::fabs(b.scale.y);
        if (2.0f * std::min(hx, hy) < b2_linearSlop) return;
        box.SetAsBox(hx, hy, ToB2(offset), 0.0f);
        def.shape = &box;
        b.reach = Length(offset) + std::hypot(hx, hy) + b2_polygonRadius;
        break;
      }
      case ShapeKind::Loop: {
        loopScratch.clear();
        float farthest = 0;
        for (const Vec2f& p : shape.points) {
          const Vec2f s = Scaled(p, b.scale);
          loopScratch.push_back(ToB2(s));
          farthest = std::max(farthest, Length(s));
        }
        const size_t n = loopScratch.size();
        if (n < 3) return;
        for (size_t i = 0; i < n; ++i) {
          if (b2DistanceSquared(loopScratch[i], loopScratch[(i + 1) % n]) <= b2_linearSlop * b2_linearSlop) {
            return;  // shrunk below what an edge can be
          }
        }
        loop.CreateLoop(loopScratch.data(), static_cast<int32>(n));
        def.shape = &loop;
        b.reach = farthest + b2_polygonRadius;
        break;
      }
    }
    b.fixture = b.body->CreateFixture(&def);
  }

  // Moves the Box2D body to a pose; a new scale rebuilds the fixture.
  void Place(Body& b, Vec2f position, float angle, Vec2f scale) {
    if (!Same(scale, b.scale)) {
      b.scale = scale;
      BuildFixture(b);
    }
    if (!Same(position, b.position) || angle != b.angle) {
      b.position = position;
      b.angle = angle;
      b.body->SetTransform(ToB2(position), angle);
    }
  }

  b2Sweep SweepOf(const Body& b) const {
    b2Sweep sweep;
    sweep.localCenter.SetZero();
    sweep.c = ToB2(b.position);
    sweep.a = b.angle;
    sweep.alpha0 = 0.0f;
    if (b.swept) {
      sweep.c0 = ToB2(b.fromPosition);
      // Turn the short way: from an angle within half a turn of the end angle.
      sweep.a0 = b.angle - std::remainder(b.angle - b.fromAngle, 2.0f * std::numbers::pi_v<float>);
    } else {
      sweep.c0 = sweep.c;
      sweep.a0 = sweep.a;
    }
    return sweep;
  }

  // True when child ia of a's shape and child ib of b's shape touch somewhere along their sweeps.
  static bool SweepsMeet(const b2Shape* a, int32 ia, const b2Sweep& sa, const b2Shape* b, int32 ib,
                         const b2Sweep& sb) {
    b2TOIInput input;
    input.proxyA.Set(a, ia);
    input.proxyB.Set(b, ib);
    input.sweepA = sa;
    input.sweepB = sb;
    input.tMax = 1.0f;
    b2TOIOutput output;
    b2TimeOfImpact(&output, &input);
    if (output.state == b2TOIOutput::e_touching || output.state == b2TOIOutput::e_overlapped) return true;
    if (output.state != b2TOIOutput::e_failed) return false;
    // The root finder gave up near a touch: settle it by the distance where it stopped.
    b2DistanceInput distance;  // the copied proxies may point into input's buffers, which outlive them
    distance.proxyA = input.proxyA;
    distance.proxyB = input.proxyB;
    sa.GetTransform(&distance.transformA, output.t);
    sb.GetTransform(&distance.transformB, output.t);
    distance.useRadii = true;
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput result;
    b2Distance(&result, &cache, &distance);
    return result.distance < 10.0f * b2_epsilon;
  }

  // Tests the sweep of slot sa against slot sb (one child of b, or all when childB < 0) and records a hit.
  void TestPair(uint32_t sa, uint32_t sb, int32 childB) {
    const Body& a = bodies[sa];
    const Body& b = bodies[sb];
    if (a.key == b.key) return;  // never reported
    if (a.shape.kind == ShapeKind::Loop && b.shape.kind == ShapeKind::Loop) return;
    const uint64_t pair = PairKey(IdOf(sa), IdOf(sb));
    if (SortedContains(overlapping, pair) || SortedContains(overlapNow, pair)) return;
    if (std::find(crossed.begin(), crossed.end(), pair) != crossed.end()) return;
    const b2Shape* shapeA = a.fixture->GetShape();
    const b2Shape* shapeB = b.fixture->GetShape();
    const b2Sweep sweepA = SweepOf(a);
    const b2Sweep sweepB = SweepOf(b);
    const int32 firstB = childB < 0 ? 0 : childB;
    const int32 endB = childB < 0 ? shapeB->GetChildCount() : childB + 1;
    for (int32 ia = 0; ia < shapeA->GetChildCount(); ++ia) {
      for (int32 ib = firstB; ib < endB; ++ib) {
        if (SweepsMeet(shapeA, ia, sweepA, shapeB, ib, sweepB)) {
          crossed.push_back(pair);
          return;
        }
      }
    }
  }

  void FindOverlapNow() {
    overlapNow.clear();
    for (b2Contact* c = world.GetContactList(); c != nullptr; c = c->GetNext()) {
      if (!c->IsTouching()) continue;
      const uint32_t a = SlotOf(c->GetFixtureA()->GetBody());
      const uint32_t b = SlotOf(c->GetFixtureB()->GetBody());
      overlapNow.push_back(PairKey(IdOf(a), IdOf(b)));
    }
    std::sort(overlapNow.begin(), overlapNow.end());
    overlapNow.erase(std::unique(overlapNow.begin(), overlapNow.end()), overlapNow.end());
  }

  void FindCrossings() {
    crossed.clear();
    sweepers.clear();
    sweepBounds.clear();
    for (BodyId id : moved) {
      Body* b = Find(id);
      if (b == nullptr || !b->swept || b->fixture == nullptr) continue;
      const float r = b->reach;
      b2AABB bounds;
      bounds.lowerBound = {std::min(b->fromPosition.x, b->position.x) - r,
                           std::min(b->fromPosition.y, b->position.y) - r};
      bounds.upperBound = {std::max(b->fromPosition.x, b->position.x) + r,
                           std::max(b->fromPosition.y, b->position.y) + r};
      b->sweepIndex = static_cast<int32_t>(sweepers.size());
      sweepers.push_back((id & kSlotMask) - 1);
      sweepBounds.push_back(bounds);
    }
    if (sweepers.empty()) return;

    spans.clear();
    for (uint32_t slot = 0; slot < bodies.size(); ++slot) {
      const Body& b = bodies[slot];
      if (!b.live || b.fixture == nullptr) continue;
      if (b.sweepIndex >= 0) {
        spans.push_back({sweepBounds[b.sweepIndex], slot, -1});
      } else {
        for (int32 child = 0; child < b.fixture->GetShape()->GetChildCount(); ++child) {
          spans.push_back({b.fixture->GetAABB(child), slot, child});
        }
      }
    }
    active.reserve(spans.size());  // its bound, so the sweep never grows it
    std::sort(spans.begin(), spans.end(),
              [](const Span& x, const Span& y) { return x.box.lowerBound.x < y.box.lowerBound.x; });
    active.clear();
    for (uint32_t i = 0; i < spans.size(); ++i) {
      const Span& next = spans[i];
      std::erase_if(active, [&](uint32_t j) { return spans[j].box.upperBound.x < next.box.lowerBound.x; });
      for (uint32_t j : active) {
        const Span& open = spans[j];
        if (open.slot == next.slot || (open.child >= 0 && next.child >= 0)) continue;  // one side must move
        if (open.box.upperBound.y < next.box.lowerBound.y || next.box.upperBound.y < open.box.lowerBound.y) {
          continue;
        }
        if (open.child < 0 && next.child < 0) {
          TestPair(std::min(open.slot, next.slot), std::max(open.slot, next.slot), -1);
        } else if (open.child < 0) {
          TestPair(open.slot, next.slot, next.child);
        } else {
          TestPair(next.slot, open.slot, open.child);
        }
      }
      active.push_back(i);
    }
    for (uint32_t slot : sweepers) bodies[slot].sweepIndex = -1;
  }

  // Appends the contact of a body pair, keys ascending; pairs of one key are dropped.
  void AppendBegin(uint64_t pair, std::vector<Contact>& out) {
    BodyId ida = PairLow(pair);
    BodyId idb = PairHigh(pair);
    const Body* a = Find(ida);
    const Body* b = Find(idb);
    if (a == nullptr || b == nullptr || a->key == b->key) return;
    if (a->key > b->key) {
      std::swap(a, b);
      std::swap(ida, idb);
    }
    out.push_back(Contact{.keyA = a->key, .keyB = b->key, .bodyA = ida, .bodyB = idb});
  }
};

ContactWorld::ContactWorld() : impl_(std::make_unique<Impl>()) {}
ContactWorld::~ContactWorld() = default;

BodyId ContactWorld::Add(const ShapeDef& shape, uint64_t key, Vec2f position, float angleRadians,
                         Vec2f scale) {
  assert(shape.kind != ShapeKind::Loop || shape.points.size() >= 3);
  Impl& w = *impl_;
  uint32_t slot = 0;
  if (!w.freeSlots.empty()) {
    slot = w.freeSlots.back();
    w.freeSlots.pop_back();
  } else {
    assert(w.bodies.size() < kMaxBodies);
    slot = static_cast<uint32_t>(w.bodies.size());
    w.bodies.emplace_back();
  }
  Impl::Body& b = w.bodies[slot];
  b.generation = static_cast<uint16_t>(b.generation + 1 == 0 ? 1 : b.generation + 1);
  b.live = true;
  b.swept = false;
  b.listed = false;
  b.key = key;
  b.shape = shape;
  b.position = b.fromPosition = position;
  b.angle = b.fromAngle = angleRadians;
  b.scale = scale;

  b2BodyDef def;
  def.type = b2_dynamicBody;
  def.position = ToB2(position);
  def.angle = angleRadians;
  def.allowSleep = false;
  def.awake = true;
  def.fixedRotation = true;
  def.gravityScale = 0.0f;
  def.userData.pointer = uintptr_t{slot} + 1;
  b.body = w.world.CreateBody(&def);
  b.fixture = nullptr;
  w.BuildFixture(b);
  ++bodyCount_;
  w.childCount += shape.kind == ShapeKind::Loop ? shape.points.size() : 1;
  w.ReserveFor(bodyCount_, w.childCount, begins_);
  return Impl::MakeId(slot, b.generation);
}

void ContactWorld::Reserve(size_t bodies) {
  Impl& w = *impl_;
  if (w.bodies.capacity() < bodies) w.bodies.reserve(bodies);
  if (w.freeSlots.capacity() < bodies) w.freeSlots.reserve(bodies);
  w.ReserveFor(bodies, bodies, begins_);
}

void ContactWorld::Remove(BodyId id) {
  Impl& w = *impl_;
  Impl::Body* b = w.Find(id);
  if (b == nullptr) return;
  w.world.DestroyBody(b->body);
  b->body = nullptr;
  b->fixture = nullptr;
  b->live = false;
  w.freeSlots.push_back((id & kSlotMask) - 1);
  --bodyCount_;
  w.childCount -= b->shape.kind == ShapeKind::Loop ? b->shape.points.size() : 1;
  // While dispatching, entries stay in place (ForEachBegin skips them) and EndDispatch drops them.
  if (!dispatching_) {
    std::erase_if(begins_, [id](const Contact& c) { return c.bodyA == id || c.bodyB == id; });
  }
}

void ContactWorld::SetPose(BodyId id, Vec2f position, float angleRadians, Vec2f scale) {
  Impl& w = *impl_;
  Impl::Body* b = w.Find(id);
  assert(b != nullptr && "SetPose on a removed body");
  if (b == nullptr) return;
  w.Place(*b, position, angleRadians, scale);
  b->swept = !Same(b->position, b->fromPosition) || b->angle != b->fromAngle;
  if (b->swept && !b->listed) {
    b->listed = true;
    w.moved.push_back(id);
  }
}

void ContactWorld::Teleport(BodyId id, Vec2f position, float angleRadians, Vec2f scale) {
  Impl& w = *impl_;
  Impl::Body* b = w.Find(id);
  assert(b != nullptr && "Teleport on a removed body");
  if (b == nullptr) return;
  w.Place(*b, position, angleRadians, scale);
  b->fromPosition = position;
  b->fromAngle = angleRadians;
  b->swept = false;
}

void ContactWorld::Step(float dt) {
  assert(!dispatching_ && "Step inside ForEachBegin");
  assert(dt >= 0.0f);
  static_cast<void>(dt);
  Impl& w = *impl_;
  begins_.clear();

  // dt 0: contacts only, no solver (see the design note).
  w.world.Step(0.0f, 1, 1);
  w.FindOverlapNow();
  w.FindCrossings();

  // New overlaps: in overlapNow and not in overlapping (both sorted).
  auto last = w.overlapping.begin();
  for (uint64_t pair : w.overlapNow) {
    last = std::lower_bound(last, w.overlapping.end(), pair);
    if (last == w.overlapping.end() || *last != pair) w.AppendBegin(pair, begins_);
  }
  for (uint64_t pair : w.crossed) w.AppendBegin(pair, begins_);
  std::sort(begins_.begin(), begins_.end(), [](const Contact& x, const Contact& y) {
    if (x.keyA != y.keyA) return x.keyA < y.keyA;
    if (x.keyB != y.keyB) return x.keyB < y.keyB;
    if (x.bodyA != y.bodyA) return x.bodyA < y.bodyA;
    return x.bodyB < y.bodyB;
  });
  // Several bodies of one object meeting another object in the same step make one begin.
  begins_.erase(
      std::unique(begins_.begin(), begins_.end(),
                  [](const Contact& x, const Contact& y) { return x.keyA == y.keyA && x.keyB == y.keyB; }),
      begins_.end());

  w.overlapping.swap(w.overlapNow);
  for (BodyId id : w.moved) {
    if (Impl::Body* b = w.Find(id)) {
      b->fromPosition = b->position;
      b->fromAngle = b->angle;
      b->swept = false;
      b->listed = false;
    }
  }
  w.moved.clear();
}

bool ContactWorld::Contains(BodyId id) const {
  return impl_->Find(id) != nullptr;
}

void ContactWorld::BeginDispatch() {
  assert(!dispatching_ && "ForEachBegin is not re-entrant");
  dispatching_ = true;
}

void ContactWorld::EndDispatch() {
  dispatching_ = false;
  std::erase_if(begins_, [this](const Contact& c) { return !Contains(c.bodyA) || !Contains(c.bodyB); });
}

}  // namespace engine::physics
