#pragma once
/// BoundMethod<Args...>: a delegate of one method bound to one object (or of one free function), that
/// compares equal to another binding of the same method to the same object, so that an event can
/// remove exactly the handler that was added.
///
///   auto h = BoundMethod<bool>::Bind<&NetworkManager::HandleOnPlayerConnectedToNetwork>(*this);
///   h(true);
/// The object is not owned; the binding must be removed before the object ends.
#include <type_traits>

namespace rg {

template <class... Args>
class BoundMethod {
 public:
  BoundMethod() = default;

  template <auto Method, class C>
  requires std::is_member_function_pointer_v<decltype(Method)>
  static BoundMethod Bind(C& object) {
    BoundMethod b;
    b.target_ = const_cast<void*>(static_cast<const void*>(&object));
    b.thunk_ = &MethodThunk<Method, C>;
    return b;
  }
  template <auto Function>
  requires(!std::is_member_function_pointer_v<decltype(Function)>) static BoundMethod Bind() {
    BoundMethod b;
    b.thunk_ = &FunctionThunk<Function>;
    return b;
  }

  explicit operator bool() const { return thunk_ != nullptr; }
  void operator()(Args... args) const {
    if (thunk_) thunk_(target_, args...);
  }
  friend bool operator==(const BoundMethod& a, const BoundMethod& b) {
    return a.target_ == b.target_ && a.thunk_ == b.thunk_;
  }

 private:
  using Thunk = void (*)(void*, Args...);
  template <auto Method, class C>
  static void MethodThunk(void* target, Args... args) {
    (static_cast<C*>(target)->*Method)(args...);
  }
  template <auto Function>
  static void FunctionThunk(void*, Args... args) {
    Function(args...);
  }

  void* target_ = nullptr;
  Thunk thunk_ = nullptr;
};

}  // namespace rg
