#pragma once
// Objects looked up by name, as Runtime::FindObject finds them, without a scan of every object at every
// call: the objects of each name asked for are kept in creation order and found again only when the
// runtime's objects changed (one was made, removed or renamed: Runtime::ObjectsVersion). Whether one is
// active or destroyed is read at each call, so activation, deactivation and destruction in between
// answer exactly as FindObject would.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Runtime.h"

namespace rg {

class NamedObjects {
 public:
  /// The first active (with includeInactive, any), not yet destroyed object of that name in rt;
  /// nullptr if none. A name's first lookup, and the first after the objects changed, scan them once.
  engine::GameObject* Find(engine::Runtime& rt, std::string_view name, bool includeInactive = false);

 private:
  struct Named {
    std::string name;
    std::vector<engine::GameObject*> objects;  // every object of that name, in creation order
  };
  void Refresh(engine::Runtime& rt);

  std::vector<Named> names_;
  std::uint64_t runId_ = 0;
  std::uint64_t version_ = 0;
};

}  // namespace rg
