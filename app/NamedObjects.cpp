/*
 * Answers name lookups from lists of raw object pointers, which Find has Refresh rebuild when the
 * run or the object version differs from the saved pair.
 */
#include "app/NamedObjects.h"

#include <algorithm>

namespace rg {

void NamedObjects::Refresh(engine::Runtime& rt) {
  for (Named& n : names_) n.objects.clear();
  for (const auto& object : rt.Objects())
    for (Named& n : names_)
      if (object->name() == n.name) n.objects.push_back(object.get());
  runId_ = rt.runId();
  version_ = rt.ObjectsVersion();
}

engine::GameObject* NamedObjects::Find(engine::Runtime& rt, std::string_view name, bool includeInactive) {
  // Must come before the lists are read: their pointers may dangle once objects are removed.
  if (rt.runId() != runId_ || rt.ObjectsVersion() != version_) Refresh(rt);
  auto it = std::find_if(names_.begin(), names_.end(), [&](const Named& n) { return n.name == name; });
  Named* named = it != names_.end() ? &*it : nullptr;
  if (!named) {
    // Refresh fills only names already listed, so a new one needs its own scan.
    named = &names_.emplace_back(Named{std::string(name), {}});
    for (const auto& object : rt.Objects())
      if (object->name() == name) named->objects.push_back(object.get());
  }
  for (engine::GameObject* go : named->objects)
    if (!go->destroyPending() && (includeInactive || go->activeInHierarchy())) return go;
  return nullptr;
}

}  // namespace rg
