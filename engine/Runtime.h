#pragma once
/// The Runtime is one running engine: the objects, the scene list, time, the random source, the
/// scheduler of routines and delayed calls, and the modules (input, UI events, physics, drawing)
/// that take part in each frame. Tests make a Runtime of their own; the app makes one per run.
///
/// One frame, Frame(dt), in this order:
///   1. input       modules' OnInput (input state, UI pointer events, scripted input)
///   2. physics     per 0.02 s step of game time: FixedUpdate, then modules' OnPhysicsStep (contacts)
///   3. update      pending Start calls, then Update, then LateUpdate (a component handed a UI event in
///                  the input phase before its first update starts then, see StartIfDue)
///   4. scheduler   due routines (seconds, next frame), then due delayed and repeated calls
///   5. draw        modules' OnDraw
///   6. end of frame routines waiting for the end of the frame
///   7. destroy     deferred destruction
///   8. scene load  a requested load or reload (destroys what does not survive, builds the scene)
/// Nothing here is thread-safe: everything runs on the main loop.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Random.h"

namespace engine {

/// A template object: a builder that fills a freshly made root object (its components, children).
class Prefab {
 public:
  Prefab() = default;
  Prefab(std::string name, std::function<void(GameObject& root)> build)
      : name_(std::move(name)), build_(std::move(build)) {}
  const std::string& name() const { return name_; }
  bool valid() const { return static_cast<bool>(build_); }
  void Build(GameObject& root) const { build_(root); }

 private:
  std::string name_;
  std::function<void(GameObject&)> build_;
};

/// One entry of the scene list.
struct SceneDef {
  std::string name;
  std::function<void(Runtime&)> build;
};

/// A part of the engine that takes part in every frame. Hooks default to nothing.
class Module {
 public:
  virtual ~Module() = default;
  virtual void OnInput() {}
  virtual void OnPhysicsStep(float /*dt*/) {}
  virtual void OnDraw() {}
  virtual void OnEndOfFrame() {}
  /// A scene was loaded (after its objects were created and awoken).
  virtual void OnSceneLoaded() {}
  /// The app was interrupted (Runtime::Interrupt), before the components hear of it. False holds the
  /// interruption back from the components (a replay plays only the interruptions it recorded).
  virtual bool OnInterrupt() { return true; }
};

/// What a frame's time steps carry from one frame to the next: restoring it before a frame makes the
/// following frames keep time exactly as the frames it was read after (a replay's start).
struct ClockState {
  double time = 0;
  std::int64_t frameCount = 0;
  double fixedAccumulator = 0;
};

struct TimeState {
  float deltaTime = 0;          // game seconds of this frame (fixed step inside FixedUpdate)
  float unscaledDeltaTime = 0;  // before the time scale
  float fixedDeltaTime = 0.02f;
  float timeScale = 1;
  double time = 0;              // game seconds since start
  std::int64_t frameCount = 0;  // frames begun
  bool inFixedStep = false;
};

class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  /// The runtime of the main loop (the latest constructed one that is alive).
  static Runtime& Current();
  static Runtime* CurrentOrNull();
  /// A number no other runtime of this process has had (from 1): state kept outside the engine for
  /// one run compares it to know when a new run has begun.
  std::uint64_t runId() const { return runId_; }

  // Objects.
  GameObject& CreateObject(std::string name, Transform* parent = nullptr);
  /// Copies a template at a world position and rotation, as a child of `parent` (or a root).
  GameObject& Instantiate(const Prefab& prefab, Vector3 position, Quaternion rotation,
                          Transform* parent = nullptr);
  /// Destroys the object and its children at the end of the frame.
  void Destroy(GameObject& object);
  /// Marks a root object (or the root of this object) to survive scene loads.
  void DontDestroyOnLoad(GameObject& object);
  const std::vector<std::unique_ptr<GameObject>>& Objects() const { return objects_; }
  /// The first active, not yet destroyed object of that name; nullptr if none.
  GameObject* FindObject(std::string_view name, bool includeInactive = false) const;

  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (const auto& o : objects_) {
      if (o->destroyPending_ || (!includeInactive && !o->activeInHierarchy_)) continue;
      if (T* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (const auto& o : objects_) {
      if (o->destroyPending_ || (!includeInactive && !o->activeInHierarchy_)) continue;
      o->GetComponents(out);
    }
    return out;
  }

  // Construction batches: objects made inside are wired completely before any Awake runs.
  void BeginConstruction();
  void EndConstruction();

  // Scenes.
  void SetSceneList(std::vector<SceneDef> scenes);
  const std::vector<SceneDef>& SceneList() const { return scenes_; }
  /// Loads the scene at that position at the end of the frame. Out of range: logged, ignored.
  void LoadScene(int index);
  /// Whether a load waits for the end of this frame.
  bool SceneLoadPending() const { return pendingScene_ >= 0; }
  /// Loads the scene of that name at the end of the frame. Unknown names: logged, ignored.
  void LoadScene(std::string_view name);
  /// Loads now (start-up, tests); not from inside a frame.
  void LoadSceneImmediately(int index);
  int ActiveSceneIndex() const { return activeScene_; }
  std::string ActiveSceneName() const;
  int SceneLoadCount() const { return sceneLoads_; }

  // Time, random, quitting.
  TimeState& time() { return time_; }
  const TimeState& time() const { return time_; }
  /// The rules' stream: every draw that decides a game (headings, pickups, waits), seeded by --seed.
  RandomSource& random() { return random_; }
  /// The clock between frames (game time, frames begun, the physics step's remainder).
  ClockState Clock() const { return {time_.time, time_.frameCount, fixedAccumulator_}; }
  void RestoreClock(const ClockState& clock);
  /// The game time at which `owner`'s routine `name` resumes, when it waits for seconds; -1 otherwise.
  double RoutineDue(const Component& owner, std::string_view name) const;
  /// Moves the resumption of `owner`'s routine `name`, waiting for seconds, to game time `due`
  /// (restoring a clock puts a routine back where it stood). False when no such routine waits.
  bool SetRoutineDue(const Component& owner, std::string_view name, double due);
  /// The decorations' stream (camera shake, particles, ambience, UI animation): a draw here never moves
  /// the rules' stream, so a game plays the same however much is shown.
  RandomSource& decorativeRandom() { return decorative_; }
  /// Seeds both streams: the rules' with seed, the decorations' with a value derived from it.
  void SeedRandom(std::uint64_t seed);
  void RequestQuit(int exitCode = 0);
  bool QuitRequested() const { return quitRequested_; }
  int ExitCode() const { return exitCode_; }

  // Modules.
  template <class M, class... Args>
  M& AddModule(Args&&... args) {
    auto m = std::make_unique<M>(std::forward<Args>(args)...);
    M& ref = *m;
    modules_.push_back(std::move(m));
    moduleCache_.clear();
    return ref;
  }
  /// The first module that is an M, or nullptr. Found once per type and kept until the modules change.
  template <class M>
  M* GetModule() const {
    const std::type_info* type = &typeid(M);
    for (const auto& [known, module] : moduleCache_)
      if (known == type) return static_cast<M*>(module);
    M* found = nullptr;
    for (const auto& m : modules_) {
      found = dynamic_cast<M*>(m.get());
      if (found) break;
    }
    moduleCache_.emplace_back(type, found);
    return found;
  }

  /// Runs one frame of `dt` seconds of real time (scaled by the time scale for game time).
  void Frame(float dt);
  /// The app was interrupted (unfocused, hidden, sent away, turned): OnInterrupted of every started,
  /// enabled component, in creation order, unless a module holds it back (Module::OnInterrupt).
  /// Called between frames.
  void Interrupt();

  // Scheduler, used by Component.
  void StartRoutine(Component& owner, std::string_view name, Routine routine);
  void StopRoutines(const Component& owner, std::string_view name);
  void StopAllRoutines(const Component& owner);
  int CountRoutines(const Component& owner, std::string_view name) const;
  void AddInvoke(Component& owner, std::string_view name, float delay, float period);
  void CancelInvokes(const Component& owner, std::string_view name, bool all);
  /// Deactivation: repeated calls end, one-shot delayed calls stay due.
  void CancelRepeatingInvokes(const Component& owner);
  bool HasInvoke(const Component& owner, std::string_view name) const;
  std::size_t RunningRoutineCount() const;

  /// Counts re-parentings and sibling moves: a layout or a list in hierarchy order compares it with
  /// what it last saw.
  std::uint64_t HierarchyVersion() const { return hierarchyVersion_; }
  void NoteHierarchyChange() { ++hierarchyVersion_; }
  /// Counts objects made, removed and renamed: a lookup by name kept between frames compares it with
  /// what it last saw, and finds its objects again only when it changed.
  std::uint64_t ObjectsVersion() const { return objectsVersion_; }
  void NoteObjectsChange() { ++objectsVersion_; }

  // Lifecycle, used by GameObject and Component.
  /// Bits of a component's slot: started and enabled, and the per-frame hooks it leaves to the default.
  static constexpr std::uint8_t kLive = 1, kNoUpdate = 2, kNoLateUpdate = 4, kNoFixedUpdate = 8;
  /// Brings the component's slot bits up to date (after a change of its state).
  void SyncLive(const Component& c);
  void OnComponentAdded(Component& c);
  void OnActiveChanged(GameObject& root);
  void OnComponentEnabledChanged(Component& c);
  /// Runs the component's Start now when it is due and has not run (it is enabled on an active object
  /// that is not being destroyed): what hands a component work before its first update (the UI's
  /// pointer events in the input phase) calls this first, so no handler runs before its Start.
  void StartIfDue(Component& c);

 private:
  struct RoutineSlot {
    Component* owner;
    std::string name;
    Routine::Handle handle;
    WaitKind wait;
    double due;
    std::int64_t minFrame;
    bool dead;
  };
  struct CallSlot {
    Component* owner;
    std::string name;
    double due;
    float period;  // < 0: once
    std::int64_t minFrame;
    bool dead;
  };

  void ResumeSlot(std::size_t index);
  void RunDueRoutines();
  void RunDueCalls();
  void RunEndOfFrameRoutines();
  void CompactRoutines();
  void ActivateTree(GameObject& go);
  void DeactivateTree(GameObject& go);
  void AwakeAndEnable(Component& c);
  void EnableComponent(Component& c);
  void DisableComponent(Component& c);
  void RunStarts();
  void FixedStep();
  void ProcessDestroys();
  void DestroyNow(GameObject& go);
  void ProcessSceneLoad();
  void BuildScene(int index);
  void ForEachLive(void (Component::*hook)(), std::uint8_t skip);
  void SetLive(std::size_t slot, std::uint8_t bits);

  /// Borrowed lists for one tree walk (see ActivateTree).
  struct Scratch {
    explicit Scratch(Runtime& rt);
    ~Scratch();
    Runtime& rt_;
    std::vector<GameObject*>* changed;
    std::vector<GameObject*>* stack;
  };

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> components_;  // creation order; nullptr where destroyed
  std::vector<std::uint8_t> live_;      // per slot of components_: the kLive… bits
  // Per per-frame hook (kNoUpdate, kNoLateUpdate, kNoFixedUpdate order): one bit per slot that is live and
  // overrides the hook, so a frame's walk visits those slots only.
  std::array<std::vector<std::uint64_t>, 3> hookBits_;
  std::vector<Component*> startQueue_, startWork_;
  std::vector<Component*> constructionQueue_;
  std::vector<GameObject*> destroyQueue_;
  int constructionDepth_ = 0;
  std::vector<RoutineSlot> routines_;
  std::vector<CallSlot> calls_;
  std::vector<std::unique_ptr<Module>> modules_;
  // GetModule's answers by type (dynamic_cast compares type names, and modules are asked for often).
  mutable std::vector<std::pair<const std::type_info*, void*>> moduleCache_;
  std::vector<SceneDef> scenes_;
  int activeScene_ = -1;
  int pendingScene_ = -1;
  int sceneLoads_ = 0;
  TimeState time_;
  double fixedAccumulator_ = 0;
  RandomSource random_;
  RandomSource decorative_{RandomSource::DecorativeSeed(1)};
  bool quitRequested_ = false;
  int exitCode_ = 0;
  bool inEndOfFrame_ = false;
  Runtime* previous_ = nullptr;
  std::uint64_t runId_ = 0;
  std::deque<std::pair<std::vector<GameObject*>, std::vector<GameObject*>>> scratch_;  // stable addresses
  std::size_t scratchDepth_ = 0;
  std::uint64_t hierarchyVersion_ = 0;
  std::uint64_t objectsVersion_ = 0;
};

/// Frame time and game time of the current runtime.
namespace Time {
inline float deltaTime() {
  return Runtime::Current().time().deltaTime;
}
inline float unscaledDeltaTime() {
  return Runtime::Current().time().unscaledDeltaTime;
}
inline float fixedDeltaTime() {
  return Runtime::Current().time().fixedDeltaTime;
}
inline float time() {
  return static_cast<float>(Runtime::Current().time().time);
}
inline double timeAsDouble() {
  return Runtime::Current().time().time;
}
inline std::int64_t frameCount() {
  return Runtime::Current().time().frameCount;
}
inline float timeScale() {
  return Runtime::Current().time().timeScale;
}
inline void timeScale(float scale) {
  Runtime::Current().time().timeScale = scale < 0 ? 0 : scale;
}
}  // namespace Time

namespace SceneManager {
inline void LoadScene(int index) {
  Runtime::Current().LoadScene(index);
}
inline void LoadScene(std::string_view name) {
  Runtime::Current().LoadScene(name);
}
inline std::string GetActiveSceneName() {
  return Runtime::Current().ActiveSceneName();
}
inline int GetActiveSceneIndex() {
  return Runtime::Current().ActiveSceneIndex();
}
}  // namespace SceneManager

inline void Destroy(GameObject& object) {
  Runtime::Current().Destroy(object);
}
inline void DontDestroyOnLoad(GameObject& object) {
  Runtime::Current().DontDestroyOnLoad(object);
}
inline GameObject& Instantiate(const Prefab& prefab, Vector3 position, Quaternion rotation,
                               Transform* parent = nullptr) {
  return Runtime::Current().Instantiate(prefab, position, rotation, parent);
}
/// The single-instance pattern of objects that live for the whole run: the first one is published in
/// `instance` and survives scene loads; a later one (the copy that every reload of its scene brings)
/// destroys its own object. Returns true for the survivor, false for a copy that removes itself.
template <class T>
bool PublishSurvivor(Ref<T>& instance, T& self) {
  if (instance && instance.Get() != &self) {
    Destroy(self.gameObject());
    return false;
  }
  instance = &self;
  DontDestroyOnLoad(self.gameObject());
  return true;
}

template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  return Runtime::Current().FindObjectOfType<T>(includeInactive);
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  return Runtime::Current().FindObjectsOfType<T>(includeInactive);
}

/// Objects made while a scope is open are wired completely before any Awake runs.
class ConstructionScope {
 public:
  explicit ConstructionScope(Runtime& rt = Runtime::Current()) : rt_(rt) { rt_.BeginConstruction(); }
  ~ConstructionScope() { rt_.EndConstruction(); }
  ConstructionScope(const ConstructionScope&) = delete;
  ConstructionScope& operator=(const ConstructionScope&) = delete;

 private:
  Runtime& rt_;
};

}  // namespace engine
