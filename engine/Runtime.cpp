// The frame loop and the object lifecycle.
//
// Design note: objects live in one flat list in creation order, components in another; both are
// iterated by index so callbacks may create objects while a phase runs (new ones join the next
// phase). Destruction only marks objects during the frame and happens in one place, after drawing,
// so no phase ever sees a freed object. Routines and delayed calls live in slot lists; a stopped
// slot is only marked dead and is freed when no routine can be running (the end of the frame).
#include "engine/Runtime.h"

#include <algorithm>
#include <atomic>
#include <bit>

#include "engine/Debug.h"

namespace engine {

namespace {
// Head of a chain of runtimes: the constructor saves the value it finds here in previous_, and the
// destructor puts that back.
Runtime* current = nullptr;
std::atomic<std::uint64_t> lastRunId{0};
constexpr double kTimeEpsilon = 1e-6;  // game-time comparisons tolerate float steps adding up
// Bounds the physics work of one slow frame. With an empty accumulator and dt 0.5, 25 steps of
// 0.02 s are due: 8 run, and the time of the other 17 is dropped.
constexpr int kMaxFixedStepsPerFrame = 8;
}  // namespace

Runtime::Runtime() : previous_(current), runId_(++lastRunId) {
  current = this;
}

Runtime::~Runtime() {
  // Tear down like a final scene unload: every object is disabled and destroyed.
  for (auto& o : objects_) o->dontDestroyOnLoad_ = false;
  for (auto& o : objects_)
    if (!o->transform_.parent_) Destroy(*o);
  // Runs before the modules are cleared, so OnDisable and OnDestroy callbacks can still ask for a
  // module.
  ProcessDestroys();
  // The teardown above only marks routines dead; their coroutine frames are freed here.
  CompactRoutines();
  modules_.clear();
  moduleCache_.clear();
  // A runtime destroyed while a newer one is current leaves the newer one in place.
  if (current == this) current = previous_;
}

Runtime& Runtime::Current() {
  assert(current && "no engine Runtime exists");
  return *current;
}

Runtime* Runtime::CurrentOrNull() {
  return current;
}

// ---------------------------------------------------------------------------------------------
// Objects

GameObject& Runtime::CreateObject(std::string name, Transform* parent) {
  // The list holds pointers, so references to objects stay valid when it grows during a callback.
  objects_.push_back(std::unique_ptr<GameObject>(new GameObject(*this, std::move(name))));
  NoteObjectsChange();
  GameObject& go = *objects_.back();
  go.constructing_ = constructionDepth_ > 0;
  if (parent) {
    go.transform_.parent_ = parent;
    parent->children_.push_back(&go.transform_);
    // A child made under an inactive parent starts inactive, so its components get no Awake until
    // the tree is activated.
    go.activeInHierarchy_ = parent->gameObject().activeInHierarchy_;
  }
  return go;
}

GameObject& Runtime::Instantiate(const Prefab& prefab, Vector3 position, Quaternion rotation,
                                 Transform* parent) {
  // Holds back every Awake until the return, after the root is placed and the builder has run.
  // Inside an outer scope they wait for that one to close.
  ConstructionScope scope(*this);
  GameObject& root = CreateObject(prefab.name() + "(Clone)", parent);
  root.transform_.SetPositionAndRotation(position, rotation);
  if (prefab.valid()) prefab.Build(root);
  return root;
}

void Runtime::Destroy(GameObject& object) {
  // Also covers a child of a tree already marked: it goes with its root and needs no queue entry
  // of its own.
  if (object.destroyPending_) return;
  std::vector<Transform*> stack{&object.transform_};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    t->owner_->destroyPending_ = true;
    for (Transform* c : t->children_) stack.push_back(c);
  }
  // Only the top object is queued; DestroyNow collects the subtree itself.
  destroyQueue_.push_back(&object);
}

void Runtime::DontDestroyOnLoad(GameObject& object) {
  Transform* root = object.transform_.root();
  if (root != &object.transform_)
    Debug::LogWarning("DontDestroyOnLoad only works for root objects; marking the root of '" + object.name() +
                      "'");
  root->owner_->dontDestroyOnLoad_ = true;
}

GameObject* Runtime::FindObject(std::string_view name, bool includeInactive) const {
  for (const auto& o : objects_)
    if (!o->destroyPending_ && (includeInactive || o->activeInHierarchy_) && o->name_ == name) return o.get();
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void Runtime::BeginConstruction() {
  ++constructionDepth_;
}

void Runtime::EndConstruction() {
  assert(constructionDepth_ > 0);
  // Scopes nest, and only the outermost one releases the queued components.
  if (--constructionDepth_ > 0) return;
  std::vector<Component*> queue;
  // The queue is emptied before any Awake runs, because an Awake may open a scope of its own
  // (Instantiate does), which fills and drains constructionQueue_ while this loop is still
  // walking.
  queue.swap(constructionQueue_);
  // Must precede the loop below: AwakeAndEnable returns at once for an object still flagged as
  // constructing.
  for (auto& o : objects_) o->constructing_ = false;
  for (Component* c : queue) {
    GameObject& go = *c->gameObject_;
    // Components of inactive objects leave the queue without an Awake; ActivateTree gives it to
    // them later.
    if (go.activeInHierarchy_ && !go.destroyPending_) AwakeAndEnable(*c);
  }
}

namespace {
// The order fixes the first index of hookBits_ and must match the mapping at the top of
// ForEachLive.
constexpr std::array<std::uint8_t, 3> kHookSkips{Runtime::kNoUpdate, Runtime::kNoLateUpdate,
                                                 Runtime::kNoFixedUpdate};
}  // namespace

void Runtime::SetLive(std::size_t slot, std::uint8_t bits) {
  live_[slot] = bits;
  // Slot 70, for example, is bit 6 of word 1.
  const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
  for (std::size_t h = 0; h < kHookSkips.size(); ++h) {
    std::uint64_t& word = hookBits_[h][slot / 64];
    // The bit is set only if kLive is present and the hook's skip bit is absent. With bits = kLive
    // | kNoLateUpdate = 5, Update gives 5 & 3 = 1 and is set, while LateUpdate gives 5 & 5 = 5 and
    // is cleared.
    word = (bits & (kLive | kHookSkips[h])) == kLive ? word | bit : word & ~bit;
  }
}

void Runtime::SyncLive(const Component& c) {
  // A destroyed component's slot holds nullptr, so a late state change on it writes no bits.
  if (c.slot_ < live_.size() && components_[c.slot_] == &c)
    SetLive(c.slot_,
            static_cast<std::uint8_t>((c.started_ && c.enabledCalled_ ? kLive : 0) | c.defaultHooks_));
}

void Runtime::OnComponentAdded(Component& c) {
  c.slot_ = components_.size();
  components_.push_back(&c);
  live_.push_back(0);
  // New words are filled with zeros, so a fresh slot stays out of the walks until SyncLive marks
  // it.
  for (auto& bits : hookBits_) bits.resize(live_.size() / 64 + 1);
  // While a scope is open, even a component added to an older object waits for the scope to end.
  if (constructionDepth_ > 0 || c.gameObject_->constructing_) {
    constructionQueue_.push_back(&c);
    return;
  }
  if (c.gameObject_->activeInHierarchy_) AwakeAndEnable(c);
}

void Runtime::AwakeAndEnable(Component& c) {
  GameObject& go = *c.gameObject_;
  if (go.constructing_) return;  // runs when its construction scope ends
  if (!c.awoken_) {
    // Set before the call, so an Awake that toggles its own object or component does not run a
    // second time.
    c.awoken_ = true;
    c.Awake();
  }
  // Read after Awake, which may have changed it. A disabled component on an active object still
  // gets its Awake, but no OnEnable.
  if (c.enabled_) EnableComponent(c);
}

void Runtime::EnableComponent(Component& c) {
  GameObject& go = *c.gameObject_;
  // enabledCalled_ pairs the callbacks: OnEnable runs once, and again only after DisableComponent
  // has cleared the flag.
  if (c.enabledCalled_ || !go.activeInHierarchy_ || go.destroyPending_) return;
  c.enabledCalled_ = true;
  SyncLive(c);
  c.OnEnable();
  // startQueued_ keeps a component that is switched off and on before its Start from being queued
  // twice.
  if (!c.started_ && !c.startQueued_) {
    c.startQueued_ = true;
    startQueue_.push_back(&c);
  }
}

void Runtime::DisableComponent(Component& c) {
  if (!c.enabledCalled_) return;
  c.enabledCalled_ = false;
  SyncLive(c);
  c.OnDisable();
}

void Runtime::OnComponentEnabledChanged(Component& c) {
  // During construction only the flag changes; EndConstruction acts on its final value.
  if (c.gameObject_->constructing_) return;
  if (c.enabled_) {
    if (c.gameObject_->activeInHierarchy_) AwakeAndEnable(c);
  } else {
    DisableComponent(c);
  }
}

namespace {
// Breadth-first, with the result list doubling as the work queue: each object's children are
// appended behind it. Parents therefore precede their children, which DestroyNow relies on when it
// walks the list backwards.
void CollectSubtree(GameObject& root, std::vector<GameObject*>& out) {
  out.push_back(&root);
  for (std::size_t i = out.size() - 1; i < out.size(); ++i)
    for (Transform* c : out[i]->transform().children()) out.push_back(&c->gameObject());
}
}  // namespace

void Runtime::OnActiveChanged(GameObject& go) {
  Transform* parent = go.transform_.parent_;
  bool now = go.activeSelf_ && (!parent || parent->owner_->activeInHierarchy_);
  // Toggling an object under an inactive parent leaves its effective state as it was, so no
  // callbacks run.
  if (now == go.activeInHierarchy_) return;
  if (now)
    ActivateTree(go);
  else
    DeactivateTree(go);
}

Runtime::Scratch::Scratch(Runtime& rt) : rt_(rt) {
  // Callbacks may (de)activate other trees while a walk is under way: each nesting level has its own
  // lists, kept from walk to walk, so a pooled object's activation allocates nothing.
  if (rt_.scratchDepth_ == rt_.scratch_.size()) rt_.scratch_.emplace_back();
  auto& lists = rt_.scratch_[rt_.scratchDepth_++];
  changed = &lists.first;
  stack = &lists.second;
}

// Clearing keeps the lists' capacity for the next walk at this depth. Walks end in reverse order
// of their start, so counting down frees the right level.
Runtime::Scratch::~Scratch() {
  changed->clear();
  stack->clear();
  --rt_.scratchDepth_;
}

void Runtime::ActivateTree(GameObject& root) {
  // Flags first for the whole subtree, then the callbacks top-down, so an OnEnable sees its children active.
  Scratch scratch(*this);
  std::vector<GameObject*>& changed = *scratch.changed;
  std::vector<GameObject*>& stack = *scratch.stack;
  stack.push_back(&root);
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    g->activeInHierarchy_ = true;
    changed.push_back(g);
    auto& kids = g->transform_.children_;
    // Pushed in reverse so that siblings are popped, and later called back, in their own order. A
    // child switched off itself is passed over together with its subtree.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
      if ((*it)->owner_->activeSelf_ && !(*it)->owner_->activeInHierarchy_) stack.push_back((*it)->owner_);
  }
  for (GameObject* g : changed) {
    // Walked by index because a callback may add components to the object.
    for (std::size_t i = 0; i < g->components_.size(); ++i) {
      // Checked before each component, since an earlier callback may have deactivated or destroyed
      // this object.
      if (!g->activeInHierarchy_ || g->destroyPending_) break;
      AwakeAndEnable(*g->components_[i]);
    }
  }
}

void Runtime::DeactivateTree(GameObject& root) {
  Scratch scratch(*this);
  std::vector<GameObject*>& changed = *scratch.changed;
  std::vector<GameObject*>& stack = *scratch.stack;
  stack.push_back(&root);
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    // A branch that was already inactive got its callbacks earlier and is not entered.
    if (!g->activeInHierarchy_) continue;
    g->activeInHierarchy_ = false;
    changed.push_back(g);
    auto& kids = g->transform_.children_;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->owner_);
  }
  for (GameObject* g : changed) {
    for (std::size_t i = 0; i < g->components_.size(); ++i) {
      Component& c = *g->components_[i];
      StopAllRoutines(c);
      CancelRepeatingInvokes(c);
      // An earlier OnDisable may have activated the object again; its components then stay
      // enabled.
      if (!g->activeInHierarchy_) DisableComponent(c);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Destruction and scenes

void Runtime::ProcessDestroys() {
  bool any = false;
  // Callbacks may destroy further objects. They land in the emptied queue and are handled in the
  // next round, so nothing is left over for another frame.
  while (!destroyQueue_.empty()) {
    std::vector<GameObject*> batch;
    batch.swap(destroyQueue_);
    for (GameObject* go : batch) {
      DestroyNow(*go);
      any = true;
    }
  }
  if (!any) return;
  NoteObjectsChange();
  // Memory is freed only after every batch, so pointers in a batch stay valid even when their
  // object already died with its parent.
  objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](const auto& o) { return !o->Alive(); }),
                 objects_.end());
  // Closing the gaps moves later components down: with slot 1 of three destroyed, slot 2 becomes
  // 1. The slot numbers and hook bits are rebuilt below for that reason.
  components_.erase(std::remove(components_.begin(), components_.end(), nullptr), components_.end());
  live_.resize(components_.size());
  for (auto& bits : hookBits_) bits.assign(live_.size() / 64 + 1, 0);
  for (std::size_t i = 0; i < components_.size(); ++i) {
    components_[i]->slot_ = i;
    SyncLive(*components_[i]);
  }
}

void Runtime::DestroyNow(GameObject& go) {
  // A queued object may already have died with its parent's subtree.
  if (!go.Alive()) return;
  if (go.activeInHierarchy_) DeactivateTree(go);
  std::vector<GameObject*> subtree;
  CollectSubtree(go, subtree);
  // Children get OnDestroy before their parents. Nothing is marked dead until all these callbacks
  // have run.
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    GameObject* g = *it;
    for (std::size_t i = 0; i < g->components_.size(); ++i) {
      Component& c = *g->components_[i];
      if (c.awoken_) c.OnDestroy();
      StopAllRoutines(c);
      // Deactivation leaves one-shot delayed calls due; destruction cancels those too.
      CancelInvokes(c, {}, true);
    }
  }
  if (Transform* parent = go.transform_.parent_) {
    auto& sib = parent->children_;
    sib.erase(std::find(sib.begin(), sib.end(), &go.transform_));
    go.transform_.parent_ = nullptr;
  }
  for (GameObject* g : subtree) {
    for (auto& c : g->components_) {
      if (c->startQueued_)
        startQueue_.erase(std::remove(startQueue_.begin(), startQueue_.end(), c.get()), startQueue_.end());
      if (c->slot_ < components_.size() && components_[c->slot_] == c.get()) {
        // Emptied rather than erased, so the slot numbers of the other components hold until
        // ProcessDestroys compacts the list.
        components_[c->slot_] = nullptr;
        SetLive(c->slot_, 0);
      }
      c->MarkDead();
    }
    g->MarkDead();
  }
}

void Runtime::SetSceneList(std::vector<SceneDef> scenes) {
  scenes_ = std::move(scenes);
}

void Runtime::LoadScene(int index) {
  if (index < 0 || index >= static_cast<int>(scenes_.size())) {
    Debug::LogError("Scene with build index " + std::to_string(index) + " is not in the scene list");
    return;
  }
  // A later request in the same frame replaces this one.
  pendingScene_ = index;
}

void Runtime::LoadScene(std::string_view name) {
  for (std::size_t i = 0; i < scenes_.size(); ++i) {
    if (scenes_[i].name == name) {
      pendingScene_ = static_cast<int>(i);
      return;
    }
  }
  Debug::LogError("Scene '" + std::string(name) + "' is not in the scene list");
}

std::string Runtime::ActiveSceneName() const {
  return activeScene_ >= 0 && activeScene_ < static_cast<int>(scenes_.size()) ? scenes_[activeScene_].name
                                                                              : "";
}

void Runtime::LoadSceneImmediately(int index) {
  LoadScene(index);
  ProcessSceneLoad();
}

void Runtime::ProcessSceneLoad() {
  if (pendingScene_ < 0) return;
  int index = pendingScene_;
  // Cleared first, so a LoadScene from a callback during this load counts as a new request and is
  // kept.
  pendingScene_ = -1;
  // Everything that does not survive is first disabled, then destroyed, then the new scene is built.
  std::vector<GameObject*> doomed;
  for (auto& o : objects_)
    if (!o->transform_.parent_ && !o->dontDestroyOnLoad_ && o->Alive()) doomed.push_back(o.get());
  // All OnDisable callbacks of the old scene run before any of its remaining objects is marked for
  // destruction.
  for (GameObject* g : doomed)
    if (g->activeInHierarchy_) DeactivateTree(*g);
  for (GameObject* g : doomed) Destroy(*g);
  ProcessDestroys();
  BuildScene(index);
  ProcessDestroys();  // duplicates of surviving managers remove themselves at creation
  CompactRoutines();
}

void Runtime::BuildScene(int index) {
  activeScene_ = index;
  ++sceneLoads_;
  BeginConstruction();
  scenes_[static_cast<std::size_t>(index)].build(*this);
  EndConstruction();
  for (auto& m : modules_) m->OnSceneLoaded();
}

void Runtime::SeedRandom(std::uint64_t seed) {
  random_.Seed(seed);
  decorative_.Seed(RandomSource::DecorativeSeed(seed));
}

void Runtime::RequestQuit(int exitCode) {
  quitRequested_ = true;
  exitCode_ = exitCode;
}

// ---------------------------------------------------------------------------------------------
// Frame

void Runtime::ForEachLive(void (Component::*hook)(), std::uint8_t skip) {
  // The hook's bits say which slots are started and enabled and override it, so the pooled objects that
  // wait inactive and the many components without the hook are passed over without touching them. A hook
  // may change any slot's state: the word is read again after each call, so a slot further on is visited
  // as its state is when the walk reaches it. Slots added during the walk wait for the next one.
  const std::size_t h = skip == kNoUpdate ? 0 : skip == kNoLateUpdate ? 1 : 2;
  const std::size_t n = components_.size();
  for (std::size_t w = 0; w * 64 < n; ++w) {
    std::uint64_t word = hookBits_[h][w];
    while (word != 0) {
      const int b = std::countr_zero(word);
      const std::size_t i = w * 64 + static_cast<std::size_t>(b);
      if (i >= n || i >= components_.size()) return;
      Component* c = components_[i];
      // Destroy leaves the hook bits alone, so a pending destruction has to be checked here.
      if (c && c->started_ && c->enabledCalled_ && !c->gameObject_->destroyPending_) (c->*hook)();
      // Keeps only the bits above b, read afresh: after b = 5, bits 6 to 63 remain. Bit 63 is
      // handled apart because shifting a 64-bit value by 64 is undefined.
      word = b == 63 ? 0 : hookBits_[h][w] & (~std::uint64_t{0} << (b + 1));
    }
  }
}

void Runtime::StartIfDue(Component& c) {
  // Its entry in the start queue stays; RunStarts passes over a component that has started.
  if (c.started_ || !c.enabledCalled_ || c.gameObject_->destroyPending_) return;
  // Set before Start so it cannot run twice; the sync that follows lets the component take part in
  // this same frame's Update.
  c.started_ = true;
  SyncLive(c);
  c.Start();
}

void Runtime::RunStarts() {
  while (!startQueue_.empty()) {
    // Components enabled by a Start land in the emptied queue, and the outer loop starts them too
    // before the first Update.
    startWork_.swap(startQueue_);
    for (std::size_t i = 0; i < startWork_.size(); ++i) {
      Component* c = startWork_[i];
      if (!c) continue;
      // Cleared even if the component is disabled now, so enabling it again can queue it afresh.
      c->startQueued_ = false;
      StartIfDue(*c);
    }
    startWork_.clear();
  }
}

void Runtime::FixedStep() {
  float frameDelta = time_.deltaTime;
  // FixedUpdate code that reads deltaTime gets the step length; the frame's own value is put back
  // afterwards.
  time_.deltaTime = time_.fixedDeltaTime;
  time_.inFixedStep = true;
  ForEachLive(&Component::FixedUpdate, kNoFixedUpdate);
  for (auto& m : modules_) m->OnPhysicsStep(time_.fixedDeltaTime);
  time_.inFixedStep = false;
  time_.deltaTime = frameDelta;
}

void Runtime::Frame(float dt) {
  if (dt < 0) dt = 0;
  ++time_.frameCount;
  time_.unscaledDeltaTime = dt;
  // With a time scale of 0, game time, physics steps and waits in seconds stand still, while
  // Update and next-frame routines go on.
  time_.deltaTime = dt * time_.timeScale;
  time_.time += time_.deltaTime;

  for (auto& m : modules_) m->OnInput();

  fixedAccumulator_ += time_.deltaTime;
  int steps = 0;
  while (fixedAccumulator_ + kTimeEpsilon >= time_.fixedDeltaTime) {
    fixedAccumulator_ -= time_.fixedDeltaTime;
    // Steps beyond the limit are still taken off the accumulator, so a slow frame leaves no
    // backlog to the next.
    if (steps++ < kMaxFixedStepsPerFrame) FixedStep();
  }
  // The tolerance can start a step slightly early: 0.0199995 counts as 0.02 and leaves about
  // -0.0000005.
  if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;

  RunStarts();
  ForEachLive(&Component::Update, kNoUpdate);
  ForEachLive(&Component::LateUpdate, kNoLateUpdate);

  RunDueRoutines();
  RunDueCalls();

  for (auto& m : modules_) m->OnDraw();

  inEndOfFrame_ = true;
  RunEndOfFrameRoutines();
  for (auto& m : modules_) m->OnEndOfFrame();
  inEndOfFrame_ = false;

  ProcessDestroys();
  ProcessSceneLoad();
  // Comes last, when no pass holds an index into the slot lists and no routine is running.
  CompactRoutines();
}

void Runtime::RestoreClock(const ClockState& clock) {
  time_.time = clock.time;
  time_.frameCount = clock.frameCount;
  fixedAccumulator_ = clock.fixedAccumulator;
}

double Runtime::RoutineDue(const Component& owner, std::string_view name) const {
  for (const RoutineSlot& r : routines_)
    if (!r.dead && r.owner == &owner && r.wait == WaitKind::Seconds && r.name == name) return r.due;
  return -1;
}

bool Runtime::SetRoutineDue(const Component& owner, std::string_view name, double due) {
  for (RoutineSlot& r : routines_)
    if (!r.dead && r.owner == &owner && r.wait == WaitKind::Seconds && r.name == name) {
      r.due = due;
      // The old limit was set against the frame count of its time; after RestoreClock to a lower
      // count it would hold the routine back.
      r.minFrame = 0;
      return true;
    }
  return false;
}

void Runtime::Interrupt() {
  bool held = false;
  // The call stands left of the ||, so each module hears of the interruption even after one has
  // held it.
  for (auto& m : modules_) held = !m->OnInterrupt() || held;
  if (held) return;
  // Rare (a lost focus, a hidden page): one walk over every slot, each as it stands when reached.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c && c->started_ && c->enabledCalled_ && !c->gameObject_->destroyPending_) c->OnInterrupted();
  }
}

// ---------------------------------------------------------------------------------------------
// Routines and delayed calls

void Runtime::StartRoutine(Component& owner, std::string_view name, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return;
  routines_.push_back({&owner, std::string(name), h, WaitKind::None, 0.0, 0, false});
  // The routine runs up to its first wait inside this call, before StartRoutine returns.
  ResumeSlot(routines_.size() - 1);
}

void Runtime::ResumeSlot(std::size_t index) {
  // Copied out because the step may start other routines and reallocate the list.
  Routine::Handle h = routines_[index].handle;
  h.promise().wait = WaitKind::None;
  h.resume();
  RoutineSlot& s = routines_[index];  // the list may have grown during the step
  // The step may have stopped its own routine or deactivated its owner; the frame is then left for
  // CompactRoutines to free.
  if (s.dead) return;
  if (h.done()) {
    s.dead = true;
    return;
  }
  const auto& p = h.promise();
  switch (p.wait) {
    case WaitKind::Seconds:
      s.wait = WaitKind::Seconds;
      s.due = time_.time + p.seconds;
      // Even a wait of 0 seconds resumes in the next frame at the earliest.
      s.minFrame = time_.frameCount + 1;
      break;
    case WaitKind::EndOfFrame:
      s.wait = WaitKind::EndOfFrame;
      // Asked for during frame 12's Update, the wait ends at the close of frame 12; asked for in
      // the end-of-frame phase, it ends at the close of frame 13.
      s.minFrame = inEndOfFrame_ ? time_.frameCount + 1 : time_.frameCount;
      break;
    case WaitKind::NextFrame:
    case WaitKind::None:
      s.wait = WaitKind::NextFrame;
      s.minFrame = time_.frameCount + 1;
      break;
  }
}

void Runtime::RunDueRoutines() {
  // Routines started during the pass lie beyond this count and are not visited by it.
  const std::size_t n = routines_.size();
  for (std::size_t i = 0; i < n; ++i) {
    const RoutineSlot& s = routines_[i];
    if (s.dead || s.wait == WaitKind::EndOfFrame || time_.frameCount < s.minFrame) continue;
    if (s.wait == WaitKind::Seconds && time_.time + kTimeEpsilon < s.due) continue;
    if (s.owner->gameObject_->destroyPending_) continue;
    ResumeSlot(i);
  }
}

void Runtime::RunEndOfFrameRoutines() {
  const std::size_t n = routines_.size();
  for (std::size_t i = 0; i < n; ++i) {
    const RoutineSlot& s = routines_[i];
    if (s.dead || s.wait != WaitKind::EndOfFrame || time_.frameCount < s.minFrame) continue;
    if (s.owner->gameObject_->destroyPending_) continue;
    ResumeSlot(i);
  }
}

void Runtime::RunDueCalls() {
  const std::size_t n = calls_.size();
  for (std::size_t i = 0; i < n; ++i) {
    CallSlot& s = calls_[i];
    if (s.dead || time_.frameCount < s.minFrame || time_.time + kTimeEpsilon < s.due) continue;
    Component* owner = s.owner;
    if (owner->gameObject_->destroyPending_) continue;
    if (s.period < 0) {
      // Marked before the call, so the callback no longer finds itself with HasInvoke and may
      // schedule the same name again.
      s.dead = true;
    } else {
      // Counted from the due time, not from now, so lateness does not add up: due 2.0 with period
      // 0.5, reached at 2.01, is next due at 2.5.
      s.due += s.period;
      // At most one call per slot and frame; periods missed in a long frame are caught up one by
      // one in the following frames.
      s.minFrame = time_.frameCount + 1;
    }
    const std::function<void()>* fn = owner->FindCall(s.name);
    if (fn) (*fn)();  // may add calls: `s` is not used after this
  }
}

void Runtime::CompactRoutines() {
  for (auto& s : routines_)
    if (s.dead && s.handle) {
      // Destroying the handle frees a coroutine suspended midway and runs the destructors of its
      // locals.
      s.handle.destroy();
      s.handle = {};
    }
  routines_.erase(
      std::remove_if(routines_.begin(), routines_.end(), [](const RoutineSlot& s) { return s.dead; }),
      routines_.end());
  calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](const CallSlot& s) { return s.dead; }),
               calls_.end());
}

void Runtime::StopRoutines(const Component& owner, std::string_view name) {
  for (auto& s : routines_)
    if (s.owner == &owner && !s.dead && s.name == name) s.dead = true;
}

// Only marks the slots, so a routine may stop itself or its siblings while a pass is walking the
// list.
void Runtime::StopAllRoutines(const Component& owner) {
  for (auto& s : routines_)
    if (s.owner == &owner) s.dead = true;
}

int Runtime::CountRoutines(const Component& owner, std::string_view name) const {
  int n = 0;
  for (const auto& s : routines_)
    if (s.owner == &owner && !s.dead && s.name == name) ++n;
  return n;
}

std::size_t Runtime::RunningRoutineCount() const {
  std::size_t n = 0;
  for (const auto& s : routines_)
    if (!s.dead) ++n;
  return n;
}

void Runtime::AddInvoke(Component& owner, std::string_view name, float delay, float period) {
  calls_.push_back(
      {&owner, std::string(name), time_.time + std::max(0.0f, delay), period, time_.frameCount + 1, false});
}

void Runtime::CancelInvokes(const Component& owner, std::string_view name, bool all) {
  for (auto& s : calls_)
    if (s.owner == &owner && (all || s.name == name)) s.dead = true;
}

void Runtime::CancelRepeatingInvokes(const Component& owner) {
  // A period of 0 counts as repeating; only a negative one means a single call.
  for (auto& s : calls_)
    if (s.owner == &owner && s.period >= 0) s.dead = true;
}

bool Runtime::HasInvoke(const Component& owner, std::string_view name) const {
  for (const auto& s : calls_)
    if (s.owner == &owner && !s.dead && s.name == name) return true;
  return false;
}

}  // namespace engine
