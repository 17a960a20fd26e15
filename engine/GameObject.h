#pragma once
/// Game objects: a name, a tag, an active flag, a transform and components. Created and owned by
/// the Runtime (GameObject::Create, Instantiate, scene builders); destroyed with engine::Destroy at
/// the end of the frame. See Component.h for the order of the lifecycle callbacks.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Transform.h"

namespace engine {

class GameObject final : public Object {
 public:
  /// Creates an active object under `parent` (or as a root) in the current runtime.
  static GameObject& Create(std::string name, Transform* parent = nullptr);
  /// The first active object of that name, or nullptr.
  static GameObject* Find(std::string_view name);
  /// The first active object with that tag, or nullptr.
  static GameObject* FindWithTag(std::string_view tag);

  ~GameObject() override;

  const std::string& name() const { return name_; }
  void name(std::string value);
  const std::string& tag() const { return tag_; }
  void tag(std::string value) { tag_ = std::move(value); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  std::string ToString() const override { return name_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Activation and deactivation run their callbacks on this object and its children at once.
  void SetActive(bool value);
  /// Asked to be destroyed at the end of this frame.
  bool destroyPending() const { return destroyPending_; }

  /// Adds a component. Outside a ConstructionScope its Awake/OnEnable run before this returns
  /// (when the object is active); inside one they wait for the scope to end.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    Attach(std::move(owned));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  /// This object first, then its children depth-first; inactive ones only with includeInactive.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform_.children())
      if (T* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() {
    for (Transform* t = &transform_; t; t = t->parent())
      if (T* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  Runtime& runtime() const { return *runtime_; }
  bool dontDestroyOnLoad() const { return dontDestroyOnLoad_; }

 private:
  friend class Runtime;
  friend class Transform;
  GameObject(Runtime& runtime, std::string name);
  void Attach(std::unique_ptr<Component> component);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) {
    if (!includeInactive && !activeInHierarchy_) return;
    GetComponents(out);
    for (Transform* child : transform_.children())
      child->gameObject().CollectInChildren(out, includeInactive);
  }

  Runtime* runtime_;
  std::string name_;
  std::string tag_ = "Untagged";
  Transform transform_{*this};
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyPending_ = false;
  bool dontDestroyOnLoad_ = false;
  bool constructing_ = false;
};

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}

}  // namespace engine
