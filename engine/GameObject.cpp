/*
 * Creates, finds and changes game objects by way of the Runtime that owns them. The static methods
 * work on the current runtime, while an object's own methods notify the one it was built with, and
 * only when a name or active flag really changes.
 */
#include "engine/GameObject.h"

#include "engine/Runtime.h"

namespace engine {

GameObject::GameObject(Runtime& runtime, std::string name) : runtime_(&runtime), name_(std::move(name)) {}

void GameObject::name(std::string value) {
  if (value == name_) return;
  name_ = std::move(value);
  runtime_->NoteObjectsChange();
}

GameObject::~GameObject() = default;

GameObject& GameObject::Create(std::string name, Transform* parent) {
  return Runtime::Current().CreateObject(std::move(name), parent);
}

GameObject* GameObject::Find(std::string_view name) {
  return Runtime::Current().FindObject(name);
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  for (const auto& o : Runtime::Current().Objects())
    if (!o->destroyPending() && o->activeInHierarchy() && o->CompareTag(tag)) return o.get();
  return nullptr;
}

void GameObject::SetActive(bool value) {
  if (activeSelf_ == value) return;
  activeSelf_ = value;
  runtime_->OnActiveChanged(*this);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  // The back pointer must be set before OnComponentAdded, which may run Awake, and Awake may
  // already use the object.
  component->gameObject_ = this;
  Component& c = *component;
  components_.push_back(std::move(component));
  runtime_->OnComponentAdded(c);
}

}  // namespace engine
