#pragma once
/// 2D trigger colliders and the physics module that finds their contacts.
///
/// Every collider is a trigger: nothing is solid and nothing pushes anything. Colliders follow their
/// object's transform (world position, z angle, scale). At each physics step, after FixedUpdate, the
/// module moves the bodies, finds the pairs that began to overlap (including those whose paths crossed
/// inside the step), and sends OnTriggerEnter2D(other) to the components of both objects: first to the
/// object whose collider was created first, then to the other. A collider whose object is deactivated or
/// destroyed leaves the contact world at once and never reports afterwards, also not later in the same step.
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/Runtime.h"
#include "engine/physics/ContactWorld.h"

namespace engine {

class Physics2D;

class Collider2D : public Component {
 public:
  bool isTrigger = true;  ///< always true: the field has triggers only
  Vector2 offset{};       ///< shape centre in the object's local units
  /// What this collider is and what it meets (physics::ContactFilter): a pair is tested only when each
  /// one's category is in the other's mask. Read when the collider enters the contact world.
  uint16_t categoryBits = 0x0001;
  uint16_t maskBits = 0xFFFF;

  ~Collider2D() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  /// The trigger shape in local units (scaled by the object's scale).
  virtual physics::ShapeDef Shape() const = 0;
  physics::BodyId Body() const { return body_; }

 protected:
  /// True when the shape fields changed since the body was made (checked at every step).
  virtual bool ShapeChanged() const = 0;
  /// Remembers the current shape fields as the body's.
  virtual void KeepShape() = 0;

 private:
  friend class Physics2D;
  physics::BodyId body_ = physics::kNoBody;
  Physics2D* physics_ = nullptr;  // the module keeping an entry for it (it outlives its runtime's objects)
};

class CircleCollider2D : public Collider2D {
 public:
  float radius = 0.5f;
  physics::ShapeDef Shape() const override;

 protected:
  bool ShapeChanged() const override { return radius != keptRadius_ || !(offset == keptOffset_); }
  void KeepShape() override {
    keptRadius_ = radius;
    keptOffset_ = offset;
  }

 private:
  float keptRadius_ = 0;
  Vector2 keptOffset_{};
};

class BoxCollider2D : public Collider2D {
 public:
  Vector2 size{1, 1};
  physics::ShapeDef Shape() const override;

 protected:
  bool ShapeChanged() const override { return !(size == keptSize_) || !(offset == keptOffset_); }
  void KeepShape() override {
    keptSize_ = size;
    keptOffset_ = offset;
  }

 private:
  Vector2 keptSize_{};
  Vector2 keptOffset_{};
};

/// A closed edge loop, e.g. the outline of a ring around the field.
class EdgeLoopCollider2D : public Collider2D {
 public:
  std::vector<Vector2> points;
  /// Fills `points` with a regular polygon of `segments` corners on a circle of `radius`.
  void MakeCircle(float radius, int segments = 64);
  physics::ShapeDef Shape() const override;

 protected:
  bool ShapeChanged() const override { return points != keptPoints_ || !(offset == keptOffset_); }
  void KeepShape() override {
    keptPoints_ = points;
    keptOffset_ = offset;
  }

 private:
  std::vector<Vector2> keptPoints_;
  Vector2 keptOffset_{};
};

/// The contact world of a runtime (a Module, installed by InstallPhysics2D).
class Physics2D : public Module {
 public:
  /// A pose change larger than this within one step is a jump (an object placed elsewhere), not a sweep.
  static constexpr float kMaxSweepPerStep = 1.0f;

  explicit Physics2D(Runtime& runtime) : runtime_(runtime) {}

  void OnPhysicsStep(float dt) override;
  /// Makes room for every collider of the loaded scene, active or not, so that pooled objects come
  /// into play without allocating. A collider's entry goes with it, however it goes: at its OnDestroy,
  /// or, for one that was never awoken (and so gets none), when it is freed.
  void OnSceneLoaded() override;
  void Register(Collider2D& collider);
  void Unregister(Collider2D& collider);
  /// Unregisters and drops the collider's entry (it is being destroyed or freed).
  void Forget(Collider2D& collider);

  std::size_t BodyCount() const { return world_.BodyCount(); }
  /// Colliders the module keeps an entry for: those in play and those of the loaded scene made room for.
  std::size_t EntryCount() const { return byKey_.size(); }
  physics::ContactWorld& World() { return world_; }

 private:
  struct Entry {
    Collider2D* collider = nullptr;  // nullptr while the collider is not registered
    Vector2 lastPosition;
    Quaternion rotation;  // the world rotation `angle` was read from
    float angle = 0;      // its z angle in radians
    bool angleKnown = false;
  };
  struct Pose {
    physics::Vec2f position;
    float angle;
    physics::Vec2f scale;
  };
  static Pose PoseOf(Entry& e);
  void Build(Entry& e);  // (re)makes the body from the collider's current shape and pose
  Runtime& runtime_;
  physics::ContactWorld world_;
  std::unordered_map<std::uint64_t, Entry> byKey_;  // nodes stay put: order_ points into them
  std::vector<Entry*> order_;  // registered entries in registration order, for the pose pass
};

/// Adds the physics module to the runtime if it has none; returns it.
Physics2D& InstallPhysics2D(Runtime& runtime);

}  // namespace engine
