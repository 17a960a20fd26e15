#pragma once
/// Placement of a game object: parent, ordered children, local position, rotation and scale.
/// World values are derived from the parent chain on every read (no cache to go stale).
#include <string_view>
#include <vector>

#include <memory>

#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return *owner_; }
  /// The owner's liveness, so that a Ref<Transform> empties with its object.
  const std::shared_ptr<Lifetime>& LifetimeToken() const;

  // Hierarchy.
  Transform* parent() const { return parent_; }
  /// Re-parents; keeps the world placement when worldPositionStays, else keeps the local values.
  /// nullptr makes the object a root. Activation changes that follow run their callbacks.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  void parent(Transform* newParent) { SetParent(newParent, true); }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  /// The first direct child with that name, or nullptr.
  Transform* Find(std::string_view name) const;
  int GetSiblingIndex() const;
  void SetAsLastSibling();
  void SetAsFirstSibling();
  Transform* root();
  bool IsChildOf(const Transform& other) const;

  // Local placement.
  Vector3 localPosition() const { return localPosition_; }
  void localPosition(Vector3 p) { localPosition_ = p; }
  Quaternion localRotation() const { return localRotation_; }
  void localRotation(Quaternion q) { localRotation_ = q; }
  Vector3 localScale() const { return localScale_; }
  void localScale(Vector3 s) { localScale_ = s; }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void localEulerAngles(Vector3 e) { localRotation_ = Quaternion::Euler(e); }

  // World placement.
  Vector3 position() const;
  void position(Vector3 p);
  Quaternion rotation() const;
  void rotation(Quaternion q);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void eulerAngles(Vector3 e) { rotation(Quaternion::Euler(e)); }
  Vector3 lossyScale() const;
  void SetPositionAndRotation(Vector3 p, Quaternion q) {
    position(p);
    rotation(q);
  }

  // Directions in world space.
  Vector3 up() const { return rotation() * Vector3::up(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 forward() const { return rotation() * Vector3::forward(); }
  /// Turns the object so that its up direction points along `direction`, about the z axis only.
  void up(Vector3 direction);

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
  void Translate(Vector3 delta) { position(position() + delta); }
  void Rotate(Vector3 eulerDegrees) { localRotation_ = localRotation_ * Quaternion::Euler(eulerDegrees); }

 private:
  friend class Runtime;
  bool OnlyMoves() const;
  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_{};
  Quaternion localRotation_{};
  Vector3 localScale_{1, 1, 1};
  struct UpMemo {  // the last up(direction): its angle and parent, and the local rotation it made
    bool known = false;
    float angle = 0;  // compared bit for bit
    const Transform* parent = nullptr;
    Quaternion parentRotation;
    Quaternion localRotation;
  };
  UpMemo upMemo_;
};

}  // namespace engine
