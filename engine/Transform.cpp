/*
 * Derives world placement by walking up the parent chain and turns world values back into local
 * ones when they are set. Reads such as position() and lossyScale() recurse through the parents;
 * the matching setters undo the parent's part and store only local fields. A transform with a
 * parent also sits in that parent's child list, and the re-parenting and sibling calls change that
 * list, then tell the runtime that the hierarchy changed.
 */
#include "engine/Transform.h"

#include <algorithm>
#include <cstring>

#include "engine/GameObject.h"
#include "engine/Runtime.h"

namespace engine {

const std::shared_ptr<Lifetime>& Transform::LifetimeToken() const {
  return owner_->LifetimeToken();
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<std::size_t>(index)];
}

Transform* Transform::Find(std::string_view name) const {
  for (Transform* c : children_)
    if (c->gameObject().name() == name) return c;
  return nullptr;
}

// A root has no sibling list here and reports 0, the same as a first child.
int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& sib = parent_->children_;
  return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetAsLastSibling() {
  if (!parent_) return;
  auto& sib = parent_->children_;
  sib.erase(std::find(sib.begin(), sib.end(), this));
  sib.push_back(this);
  owner_->runtime().NoteHierarchyChange();
}

void Transform::SetAsFirstSibling() {
  if (!parent_) return;
  auto& sib = parent_->children_;
  sib.erase(std::find(sib.begin(), sib.end(), this));
  sib.insert(sib.begin(), this);
  owner_->runtime().NoteHierarchyChange();
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

bool Transform::IsChildOf(const Transform& other) const {
  // The walk starts at this transform itself, so a transform counts as its own child; SetParent
  // relies on that to refuse itself as parent.
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  if (newParent && newParent->IsChildOf(*this)) return;  // would make a cycle
  // World values are read before the parent changes, since afterwards they would be derived from
  // the new chain.
  Vector3 worldPos = position();
  Quaternion worldRot = rotation();
  Vector3 worldScale = lossyScale();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
  }
  parent_ = newParent;
  if (parent_) parent_->children_.push_back(this);
  owner_->runtime().NoteHierarchyChange();
  if (worldPositionStays) {
    position(worldPos);
    rotation(worldRot);
    // Dividing by the new parent's scale cancels it in lossyScale(): world scale 6 under a parent
    // of 2 stores 3. On an axis where the parent is 0, the world scale is stored undivided.
    Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::one();
    localScale_ = {ps.x != 0 ? worldScale.x / ps.x : worldScale.x,
                   ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                   ps.z != 0 ? worldScale.z / ps.z : worldScale.z};
  }
  // Runs last, so callbacks it triggers find the parent and local values already settled.
  owner_->runtime().OnActiveChanged(*owner_);
}

Vector3 Transform::position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::position(Vector3 p) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
}

Quaternion Transform::rotation() const {
  return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::rotation(Quaternion q) {
  localRotation_ = parent_ ? (Quaternion::Inverse(parent_->rotation()) * q).normalized() : q;
}

Vector3 Transform::lossyScale() const {
  return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::up(Vector3 direction) {
  Vector3 d = direction;
  d.z = 0;
  if (d.sqrMagnitude() < 1e-12f) return;
  // Atan2 measures from the x axis while up is the y axis, hence the 90 degrees less: (0, 1) gives
  // 0, (1, 0) gives -90.
  float angle = Mathf::Atan2(d.y, d.x) * Mathf::Rad2Deg - 90.0f;
  // An object that keeps facing one way (a bullet flying straight) asks for the same angle frame after
  // frame: under the same parent rotation that gives the same local rotation as last time.
  const Quaternion parentRotation = parent_ ? parent_->rotation() : Quaternion::identity();
  if (upMemo_.known && std::memcmp(&angle, &upMemo_.angle, sizeof angle) == 0 && upMemo_.parent == parent_ &&
      std::memcmp(&parentRotation, &upMemo_.parentRotation, sizeof(Quaternion)) == 0) {
    localRotation_ = upMemo_.localRotation;
    return;
  }
  rotation(Quaternion::Euler(0, 0, angle));
  // Saved after rotation() has written localRotation_, so a hit restores exactly that result.
  upMemo_ = {.known = true,
             .angle = angle,
             .parent = parent_,
             .parentRotation = parentRotation,
             .localRotation = localRotation_};
}

// A holder that neither turns nor scales (a pool's parent) only moves its points: the rotation and the
// scale would give the same numbers.
bool Transform::OnlyMoves() const {
  return localRotation_ == Quaternion::identity() && localScale_ == Vector3::one();
}

Vector3 Transform::TransformPoint(Vector3 local) const {
  // Scale, then rotation, then offset: with position 5, scale 2 and no rotation, local x 1 becomes
  // 7.
  Vector3 inParent = OnlyMoves() ? localPosition_ + local
                                 : localPosition_ + localRotation_ * Vector3::Scale(localScale_, local);
  return parent_ ? parent_->TransformPoint(inParent) : inParent;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  // Outermost ancestor is undone first, the reverse of TransformPoint.
  Vector3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
  if (OnlyMoves()) return inParent - localPosition_;
  Vector3 d = Quaternion::Inverse(localRotation_) * (inParent - localPosition_);
  Vector3 s = localScale_;
  // A zero scale flattens its axis, so no local value can be recovered and 0 is returned instead
  // of dividing.
  return {s.x != 0 ? d.x / s.x : 0, s.y != 0 ? d.y / s.y : 0, s.z != 0 ? d.z / s.z : 0};
}

}  // namespace engine
