#include "platform/Module.h"

#include <dlfcn.h>

#include <mutex>
#include <system_error>

namespace platform {

namespace {

// dlerror's text is per thread, but the text of one call must be read before the next call of the
// same thread; a lock keeps the call and its reading together for loaders that share it.
std::mutex gLoaderMutex;

std::string LoaderReason() {
  const char* why = dlerror();
  return why ? why : "the loader gives no reason";
}

}  // namespace

std::optional<Module> Module::Open(const std::string& path, std::string& error) {
  if (path.empty()) {
    error = "cannot load a module without a name";
    return std::nullopt;
  }
  std::lock_guard<std::mutex> lock(gLoaderMutex);
  dlerror();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // The loader's text names the file already ("x.so: cannot open shared object file: ..."), except
    // when the file is there and something it needs is not: both are said the same way.
    std::string why = LoaderReason();
    if (why.rfind(path + ": ", 0) == 0) why.erase(0, path.size() + 2);
    error = "cannot load " + path + ": " + why;
    return std::nullopt;
  }
  return Module(handle, path);
}

void* Module::Symbol(const char* name, std::string& error) const {
  std::lock_guard<std::mutex> lock(gLoaderMutex);
  dlerror();
  void* address = dlsym(handle_, name);
  if (!address) error = path_ + " has no " + name + " (" + LoaderReason() + ")";
  return address;
}

void* Module::EntrySymbol(const char* name, std::string& error) const {
  std::string why;
  void* address = Symbol(name, why);
  if (!address)
    error = path_ + " is not a module of this game's version: it has no entry point " + name +
            " (rebuild or reinstall the game)";
  return address;
}

std::optional<std::filesystem::path> FindModule(std::string_view fileName,
                                                const std::vector<std::filesystem::path>& directories,
                                                std::string& error) {
  std::string looked;
  for (const std::filesystem::path& dir : directories) {
    if (dir.empty()) continue;
    const std::filesystem::path candidate = dir / fileName;
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    looked += (looked.empty() ? "" : " or ") + dir.string();
  }
  error = "no " + std::string(fileName) + " in " + (looked.empty() ? std::string("any folder") : looked);
  return std::nullopt;
}

}  // namespace platform
