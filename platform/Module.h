#pragma once
/// Module: a shared object opened while the game runs (dlopen), so that a run maps only the libraries
/// it uses. A headless run never opens the SDL backend, and a run that downloads nothing never loads
/// libcurl.
///
/// Two kinds of module are opened:
///  - the game's own modules (the SDL backend, ringguard-sdl.so), found by FindModule in folders the
///    caller derives from the executable's own path (beside it in a build tree, the game's private
///    library folder once installed), never through LD_LIBRARY_PATH or the current directory;
///  - a system library by its soname (libcurl.so.4), found by the system's loader as a linked library
///    would be.
///
/// Each of the game's modules exports one entry point whose name carries the version of the interface
/// between the module and the executable ("ringguard_sdl_backend_v1"): a module of another interface
/// has no such symbol, and EntryPoint says so. Opening resolves every symbol at once (RTLD_NOW), so a
/// module that needs something this executable does not have is refused at Open with the loader's
/// reason, never later in the middle of a frame.
///
/// A module stays loaded until the process ends (there is no close): the libraries it brought in may
/// keep threads and exit handlers of their own (an audio server's client) that run until then.
/// Opening and looking up are safe from any thread.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class Module {
 public:
  /// Opens the shared object at `path` (a path with a slash: no search), or a system library by its
  /// soname (no slash). Nothing, with "cannot load PATH: <the loader's reason>" in `error`, when the
  /// loader refuses it.
  static std::optional<Module> Open(const std::string& path, std::string& error);

  /// The address of the symbol; nullptr, with "PATH has no NAME" and the loader's reason in `error`.
  void* Symbol(const char* name, std::string& error) const;
  /// Symbol as a function of type F.
  template <class F>
  F* Function(const char* name, std::string& error) const {
    return reinterpret_cast<F*>(Symbol(name, error));
  }
  /// The entry point `name` of one of the game's modules: as Function, with a message that names the
  /// interface the executable expects when the module has another one.
  template <class F>
  F* EntryPoint(const char* name, std::string& error) const {
    return reinterpret_cast<F*>(EntrySymbol(name, error));
  }

  /// What was opened: the path, or the soname.
  const std::string& path() const { return path_; }

 private:
  Module(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  void* EntrySymbol(const char* name, std::string& error) const;

  void* handle_;
  std::string path_;
};

/// The first of `directories` that holds a regular file `fileName`: its path. Nothing, with
/// "no FILE in A or B" in `error`, when none does.
std::optional<std::filesystem::path> FindModule(std::string_view fileName,
                                                const std::vector<std::filesystem::path>& directories,
                                                std::string& error);

}  // namespace platform
