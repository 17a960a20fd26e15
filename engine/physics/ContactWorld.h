#pragma once
/// ContactWorld: the 2D trigger layer under the engine's colliders, on Box2D 2.4's shapes and collision
/// tests.
///
/// Concepts
/// - A body is one trigger shape (circle, box or closed edge loop) at a pose: position, angle, scale.
///   Shapes are given in local units and scaled by the body's scale. Every body is a sensor: nothing
///   is ever solid, nothing pushes anything, nothing moves by itself. Owners drive every pose.
/// - Each body carries a key, the owner's id of the object it belongs to. Contacts are reported by key.
///
/// Order of a physics step
/// 1. Owners call SetPose (swept move) or Teleport (jump) for bodies that moved, and Add/Remove for objects
///    that were activated or deactivated.
/// 2. Step() finds the pairs that overlap now, plus the pairs whose swept path crossed during the step.
/// 3. Begins() (or ForEachBegin) hands out the pairs that began to overlap; the owner dispatches them.
///
/// Rules
/// - A pair begins once when it starts to overlap; it is not reported again while it keeps overlapping,
///   and is reported again after it separates and meets again. A step reports a pair at most once.
/// - Overlap is tracked per body pair. A loop touching a mover with two edges at once is one pair.
///   Two bodies with the same key never report each other.
/// - Filters: each body has a category and a mask (ContactFilter); a pair is tested only when each body's
///   category is in the other's mask. Pairs that no handler acts on (two bullets) are never tested.
/// - Sweeps: SetPose moves a body along the straight segment from its pose at the last Step (or at Add, or at
///   its last Teleport) to the new pose, whatever the distance; the angle turns the short way. A pair whose
///   paths cross inside the step begins even if the final poses do not overlap. Teleport never sweeps.
///   A body's first pose after Add is where it appeared: it is never swept from anywhere. The sweep uses the
///   body's shape at its new scale over the whole segment.
/// - Begins are sorted by keyA, then keyB, with keyA < keyB in every entry: the order depends only on the
///   keys, not on the order of Add calls.
/// - Remove takes effect at once: the body's pending begins leave Begins(), and it is never reported again.
///   Removing while iterating Begins() invalidates the iteration: dispatch through ForEachBegin, which skips
///   entries whose bodies were removed by earlier callbacks.
///
/// Pitfalls
/// - A shape smaller than Box2D's linear slop (0.005 units) across, e.g. at scale 0, has no area and meets
///   nothing until it grows. A circle scales by the larger of |scale.x| and |scale.y|.
/// - Two loops never meet each other (Box2D has no edge-against-edge contact).
/// - Overlap uses Box2D's skin: boxes and loop edges are 0.01 units thicker than drawn. A sweep needs about
///   0.015 units of penetration to count, so a path that only grazes a shape inside the step is not reported.
/// - A Step allocates nothing in steady state. Changing a loop's scale rebuilds its edges, which allocates.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine::physics {

struct Vec2f {
  float x = 0;
  float y = 0;
};

/// Loop: a closed edge loop (a ring outline) through `points`; at least three points.
enum class ShapeKind { Circle, Box, Loop };

/// A trigger shape in the body's local units. Circle uses radius and offset; Box uses size (full width and
/// height) and offset; Loop uses points.
struct ShapeDef {
  ShapeKind kind = ShapeKind::Circle;
  float radius = 0.5f;
  Vec2f size{1, 1};
  Vec2f offset{};
  std::vector<Vec2f> points{};
};

/// Which bodies a body can meet: a pair is tested only when (a.category & b.mask) and (b.category & a.mask)
/// are both non-zero. The default meets everything.
struct ContactFilter {
  uint16_t category = 0x0001;
  uint16_t mask = 0xFFFF;
};

/// Handle of a body. 0 is no body. A handle knows when its body is gone: Contains() reads false after Remove.
using BodyId = uint32_t;
inline constexpr BodyId kNoBody = 0;

/// A pair that began to overlap. keyA < keyB; bodyA carries keyA and bodyB carries keyB.
struct Contact {
  uint64_t keyA = 0;
  uint64_t keyB = 0;
  BodyId bodyA = kNoBody;
  BodyId bodyB = kNoBody;
};

class ContactWorld {
 public:
  ContactWorld();
  ~ContactWorld();
  ContactWorld(const ContactWorld&) = delete;
  ContactWorld& operator=(const ContactWorld&) = delete;

  /// Creates a body at a pose (no sweep from anywhere). The shape is copied. Returns its handle, never 0.
  BodyId Add(const ShapeDef& shape, uint64_t key, Vec2f position, float angleRadians, Vec2f scale,
             ContactFilter filter = {});
  /// Makes room for `bodies` live bodies of one shape child each, so that adding up to that many (pooled
  /// objects coming into play) and stepping them allocates nothing.
  void Reserve(size_t bodies);
  /// Destroys a body at once and drops its pending begins. Unknown or stale handles (and 0) are ignored.
  void Remove(BodyId id);
  /// Moves a body, sweeping from its pose at the last Step. A changed scale rebuilds the shape.
  void SetPose(BodyId id, Vec2f position, float angleRadians, Vec2f scale);
  /// Places a body without a sweep: the step sees it only at the new pose. A changed scale rebuilds the
  /// shape.
  void Teleport(BodyId id, Vec2f position, float angleRadians, Vec2f scale);

  /// Finds the contacts of this step and refills Begins(). dt is the step length in seconds (>= 0); the
  /// contacts depend only on the poses, so it does not change the result.
  void Step(float dt);
  /// Pairs that began to overlap during the last Step, sorted by keys. Valid until the next Step or Remove.
  const std::vector<Contact>& Begins() const { return begins_; }
  /// Calls fn(const Contact&) for each begin of the last Step whose two bodies still exist at its turn.
  /// fn may Add, Remove, SetPose and Teleport, but not Step.
  template <typename Fn>
  void ForEachBegin(Fn&& fn);

  /// True while the handle names a live body.
  bool Contains(BodyId id) const;
  /// Number of live bodies.
  size_t BodyCount() const { return bodyCount_; }
  /// Pairs of shape children that the last Step handed to the narrow phase (overlap, and the sweep when
  /// one of them moved): what the filters and the broad phase left over.
  size_t PairsTested() const;

 private:
  struct Impl;

  void BeginDispatch();
  void EndDispatch();

  std::unique_ptr<Impl> impl_;
  std::vector<Contact> begins_;
  size_t bodyCount_ = 0;
  bool dispatching_ = false;
};

template <typename Fn>
void ContactWorld::ForEachBegin(Fn&& fn) {
  struct Guard {
    ContactWorld* world;
    ~Guard() { world->EndDispatch(); }
  };
  BeginDispatch();
  Guard guard{this};
  // Indexed on purpose: callbacks may Add, which never touches begins_, and Remove, which only marks.
  for (size_t i = 0; i < begins_.size(); ++i) {
    const Contact contact = begins_[i];
    if (Contains(contact.bodyA) && Contains(contact.bodyB)) fn(contact);
  }
}

}  // namespace engine::physics
