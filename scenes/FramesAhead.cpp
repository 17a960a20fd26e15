// The worker and the player share one state under a lock: the frames made and not yet taken, the next
// frame the worker will make and the last one asked for. The worker makes frame `next` once it is within
// `ahead` of the last one asked for, and sleeps on the condition otherwise; the caller takes its frame,
// drops the ones before it, and moves the worker past it when it made the frame itself.
#include "scenes/FramesAhead.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/Worker.h"

namespace rg {

namespace {

struct Shared {
  explicit Shared(int count, ClipGenerator generator, int framesAhead)
      : frameCount(count), make(std::move(generator)), ahead(framesAhead) {}
  const int frameCount;
  const ClipGenerator make;
  const int ahead;
  std::mutex lock;
  std::condition_variable changed;
  std::map<int, engine::VideoFrame> made;
  int next = 0;       // the frame the worker makes next
  int making = -1;    // the frame the worker is making now
  int asked = -1;     // the frame asked for last
  bool stop = false;  // the clip is gone
};

void Work(const std::shared_ptr<Shared>& s) {
  std::unique_lock hold(s->lock);
  for (;;) {
    s->changed.wait(hold,
                    [&] { return s->stop || (s->next < s->frameCount && s->next <= s->asked + s->ahead); });
    if (s->stop) return;
    const int index = s->next++;
    s->making = index;
    hold.unlock();
    engine::VideoFrame frame;
    s->make(index, frame);
    hold.lock();
    s->making = -1;
    if (index >= s->asked) s->made.emplace(index, std::move(frame));
    s->changed.notify_all();
  }
}

/// Held by every copy of the generator: the last one to go stops the worker.
struct Owner {
  std::shared_ptr<Shared> shared;
  bool started = false;
  bool workerless = false;  // no worker could start: every frame is made by the caller
  ~Owner() {
    std::lock_guard hold(shared->lock);
    shared->stop = true;
    shared->changed.notify_all();
  }
};

void Take(Owner& owner, int index, engine::VideoFrame& out) {
  Shared& s = *owner.shared;
  if (owner.workerless) return s.make(index, out);
  std::unique_lock hold(s.lock);
  s.asked = std::max(s.asked, index);
  s.made.erase(s.made.begin(), s.made.lower_bound(index));
  s.changed.wait(hold, [&] { return s.making != index; });
  if (auto it = s.made.find(index); it != s.made.end()) {
    out = std::move(it->second);
    s.made.erase(it);
    s.changed.notify_all();
    return;
  }
  // Not made yet (the first frame, or a skip past the worker): made here, and the worker goes on after it.
  if (s.next <= index) s.next = index + 1;
  s.changed.notify_all();
  hold.unlock();
  if (!owner.started) {
    owner.started = true;
    std::shared_ptr<Shared> shared = owner.shared;
    owner.workerless = !platform::RunOnWorker([shared] { Work(shared); });
  }
  s.make(index, out);
}

}  // namespace

ClipGenerator MadeAhead(int frameCount, ClipGenerator make, int ahead) {
  auto owner = std::make_shared<Owner>();
  owner->shared = std::make_shared<Shared>(frameCount, std::move(make), ahead);
  return [owner](int index, engine::VideoFrame& out) { Take(*owner, index, out); };
}

}  // namespace rg
