#include "engine/physics/Collider2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/Debug.h"

namespace engine {

namespace {

bool SameBits(const Quaternion& a, const Quaternion& b) {
  return std::memcmp(&a, &b, sizeof(Quaternion)) == 0;
}

}  // namespace

Physics2D::Pose Physics2D::PoseOf(Entry& e) {
  const Transform& t = e.collider->transform();
  Vector3 p = t.position();
  Vector3 s = t.lossyScale();
  // The z angle is read from the world rotation, which most colliders keep from step to step: the same
  // rotation gives the same angle, so it is read again only when the rotation changed.
  const Quaternion rotation = t.rotation();
  if (!e.angleKnown || !SameBits(rotation, e.rotation)) {
    e.rotation = rotation;
    e.angle = rotation.eulerAngles().z * Mathf::Deg2Rad;
    e.angleKnown = true;
  }
  return {{p.x, p.y}, e.angle, {s.x, s.y}};
}

namespace {

// A contact is only delivered to objects that are still in play at its turn.
void Deliver(GameObject& to, Collider2D& other) {
  for (std::size_t i = 0; i < to.components().size(); ++i) {
    if (!to.activeInHierarchy() || to.destroyPending()) return;
    if (!other.gameObject().activeInHierarchy() || other.gameObject().destroyPending()) return;
    to.components()[i]->OnTriggerEnter2D(other);
  }
}

}  // namespace

void Collider2D::OnEnable() {
  InstallPhysics2D(gameObject().runtime()).Register(*this);
}

void Collider2D::OnDisable() {
  if (Physics2D* p = gameObject().runtime().GetModule<Physics2D>()) p->Unregister(*this);
}

void Collider2D::OnDestroy() {
  if (Physics2D* p = gameObject().runtime().GetModule<Physics2D>()) p->Forget(*this);
}

Collider2D::~Collider2D() {
  // Only awoken components get OnDestroy: a pooled collider that never came into play is forgotten here.
  if (physics_) physics_->Forget(*this);
}

physics::ShapeDef CircleCollider2D::Shape() const {
  return {.kind = physics::ShapeKind::Circle, .radius = radius, .offset = {offset.x, offset.y}};
}

physics::ShapeDef BoxCollider2D::Shape() const {
  return {.kind = physics::ShapeKind::Box, .size = {size.x, size.y}, .offset = {offset.x, offset.y}};
}

void EdgeLoopCollider2D::MakeCircle(float r, int segments) {
  points.clear();
  segments = std::max(segments, 3);
  for (int i = 0; i < segments; ++i) {
    float a = 2.0f * Mathf::PI * static_cast<float>(i) / static_cast<float>(segments);
    points.push_back({r * Mathf::Cos(a), r * Mathf::Sin(a)});
  }
}

physics::ShapeDef EdgeLoopCollider2D::Shape() const {
  physics::ShapeDef def{.kind = physics::ShapeKind::Loop};
  for (Vector2 p : points) def.points.push_back({p.x + offset.x, p.y + offset.y});
  return def;
}

namespace {
bool ShapeValid(const physics::ShapeDef& shape) {
  return shape.kind != physics::ShapeKind::Loop || shape.points.size() >= 3;
}
}  // namespace

void Physics2D::Register(Collider2D& c) {
  // A pooled object comes and goes many times: its entry stays (empty) between its activations, so
  // registering it again allocates nothing.
  Entry& e = byKey_[c.InstanceId()];
  if (e.collider) return;
  e = {.collider = &c};
  c.physics_ = this;
  order_.push_back(&e);
  Build(e);
}

void Physics2D::OnSceneLoaded() {
  std::size_t colliders = 0;
  for (const auto& go : runtime_.Objects()) {
    if (go->destroyPending()) continue;
    for (const auto& c : go->components())
      if (auto* collider = dynamic_cast<Collider2D*>(c.get())) {
        byKey_.try_emplace(collider->InstanceId());
        collider->physics_ = this;  // a pooled collider may never wake: it lets go of its entry as it goes
        ++colliders;
      }
  }
  if (order_.capacity() < colliders) order_.reserve(colliders);
  world_.Reserve(colliders);
}

void Physics2D::Build(Entry& e) {
  Collider2D& c = *e.collider;
  if (c.body_ != physics::kNoBody) {
    world_.Remove(c.body_);
    c.body_ = physics::kNoBody;
  }
  c.KeepShape();
  physics::ShapeDef shape = c.Shape();
  if (!ShapeValid(shape)) return;  // an edge loop still being filled in; built once it has its points
  Pose pose = PoseOf(e);
  c.body_ = world_.Add(shape, c.InstanceId(), pose.position, pose.angle, pose.scale,
                       {.category = c.categoryBits, .mask = c.maskBits});
  e.lastPosition = {pose.position.x, pose.position.y};
}

void Physics2D::Unregister(Collider2D& c) {
  auto it = byKey_.find(c.InstanceId());
  if (it == byKey_.end() || !it->second.collider) return;
  if (c.body_ != physics::kNoBody) world_.Remove(c.body_);
  c.body_ = physics::kNoBody;
  it->second.collider = nullptr;
  order_.erase(std::find(order_.begin(), order_.end(), &it->second));
}

void Physics2D::Forget(Collider2D& c) {
  Unregister(c);
  byKey_.erase(c.InstanceId());
  c.physics_ = nullptr;
}

void Physics2D::OnPhysicsStep(float dt) {
  for (Entry* entry : order_) {
    Entry& e = *entry;
    Collider2D& c = *e.collider;
    if (c.ShapeChanged()) {
      Build(e);  // appears in its new shape, without a sweep
      continue;
    }
    if (c.body_ == physics::kNoBody) continue;
    Pose pose = PoseOf(e);
    Vector2 now{pose.position.x, pose.position.y};
    if ((now - e.lastPosition).magnitude() > kMaxSweepPerStep)
      world_.Teleport(c.body_, pose.position, pose.angle, pose.scale);
    else
      world_.SetPose(c.body_, pose.position, pose.angle, pose.scale);
    e.lastPosition = now;
  }
  world_.Step(dt);
  world_.ForEachBegin([this](const physics::Contact& contact) {
    auto a = byKey_.find(contact.keyA);
    auto b = byKey_.find(contact.keyB);
    if (a == byKey_.end() || b == byKey_.end() || !a->second.collider || !b->second.collider) return;
    Collider2D& ca = *a->second.collider;
    Collider2D& cb = *b->second.collider;
    Deliver(ca.gameObject(), cb);
    // The first delivery may have removed either side; the world's handle says whether it still exists.
    if (world_.Contains(contact.bodyA) && world_.Contains(contact.bodyB)) Deliver(cb.gameObject(), ca);
  });
}

Physics2D& InstallPhysics2D(Runtime& runtime) {
  if (Physics2D* p = runtime.GetModule<Physics2D>()) return *p;
  return runtime.AddModule<Physics2D>(runtime);
}

}  // namespace engine
