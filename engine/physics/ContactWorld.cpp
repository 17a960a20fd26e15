#include "engine/physics/ContactWorld.h"

#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_distance.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_time_of_impact.h>

#include "engine/RuleMath.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <numbers>

// Design note.
// The world uses Box2D's collision library (its shapes, b2TestOverlap, b2TimeOfImpact) without a b2World:
// every body is a trigger whose pose its owner sets, so there is nothing to simulate, and a b2World's
// broad-phase tree re-inserts each moving proxy and queries it again at every step. What Box2D's world
// reports as touching sensors is exactly the pairs of shape children for which b2TestOverlap holds at the
// current transforms (its fat AABBs only choose which children it tests); this world tests the same
// children, in the order Box2D's contact registers give them (a loop or box before a circle), so it finds
// the same pairs.
//
// Each body keeps its Box2D shape, its transform (b2Rot from the angle, as b2Body::SetTransform makes it)
// and the AABB of each shape child. A step has three passes over one list of proxies, one per shape child:
// 1. Broad phase on a uniform grid. A proxy's box is its child's AABB with a small margin, grown to the
//    body's path when the body was moved by SetPose. Bodies of one filter form a group, and a cell pairs
//    only the groups whose filters meet, so two bullets are never even looked at together. The grid is
//    laid anew each step from the proxies' boxes (cells twice their mean extent), so the work grows with
//    the proxies and the pairs that meet, not with their square; the rare proxy too big for it is paired
//    with every other directly.
// 2. Overlap now: every pair of children whose boxes meet gets b2TestOverlap; a hit is folded to its body
//    pair (a loop touching with two edges is one pair). Pairs with a mover whose path box meets the other's
//    child AABB (or both paths) are kept as sweep candidates.
// 3. Sweeps: candidates not overlapping before or now get b2TimeOfImpact on the two sweeps; a hit means the
//    shapes crossed inside the step. Begins = (overlap now + crossed) - overlap at the last step, turned
//    into key pairs and sorted.
// The sorted pair list of the last step is the only contact state between steps. Handles carry a generation,
// so a removed body's entries there never match a body added later in its slot; the next Step drops them.

namespace engine::physics {
namespace {

constexpr uint32_t kSlotBits = 16;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
constexpr size_t kMaxBodies = kSlotMask;  // slot + 1 must fit the low bits
// Proxy boxes are this much larger than the children's AABBs, so that shapes closer than b2TestOverlap's
// tolerance (a few millionths) are always tested.
constexpr float kProxyMargin = b2_linearSlop;

// A body pair as one sortable number: the smaller handle in the high half.
uint64_t PairKey(BodyId a, BodyId b) {
  if (a > b) std::swap(a, b);
  return (uint64_t{a} << 32) | b;
}
BodyId PairLow(uint64_t pair) {
  return static_cast<BodyId>(pair >> 32);
}
BodyId PairHigh(uint64_t pair) {
  return static_cast<BodyId>(pair & 0xFFFFFFFFu);
}

bool SortedContains(const std::vector<uint64_t>& sorted, uint64_t pair) {
  return std::binary_search(sorted.begin(), sorted.end(), pair);
}

b2Vec2 ToB2(Vec2f v) {
  return {v.x, v.y};
}
bool Same(Vec2f a, Vec2f b) {
  return a.x == b.x && a.y == b.y;
}
Vec2f Scaled(Vec2f v, Vec2f scale) {
  return {v.x * scale.x, v.y * scale.y};
}
float Length(Vec2f v) {
  return rulemath::Hypot(v.x, v.y);
}
// Inclusive: boxes that only touch meet.
bool Meet(const b2AABB& a, const b2AABB& b) {
  return a.lowerBound.x <= b.upperBound.x && b.lowerBound.x <= a.upperBound.x &&
         a.lowerBound.y <= b.upperBound.y && b.lowerBound.y <= a.upperBound.y;
}
b2AABB Grown(const b2AABB& box, float margin) {
  b2AABB out;
  out.lowerBound = {box.lowerBound.x - margin, box.lowerBound.y - margin};
  out.upperBound = {box.upperBound.x + margin, box.upperBound.y + margin};
  return out;
}

}  // namespace

struct ContactWorld::Impl {
  struct Body {
    uint64_t key = 0;
    uint16_t group = 0;  // index of the filter in `groups`
    ShapeDef shape;
    b2CircleShape circle;
    b2PolygonShape box;
    std::unique_ptr<b2ChainShape> loop;  // kept with the slot once made
    bool exists = false;                 // false while the scaled shape is too small to exist
    int32 children = 0;                  // of the Box2D shape while it exists
    int32 proxies = 0;                   // proxies listed for children 0..proxies-1
    b2Transform xf;
    b2AABB firstBox{};              // child 0's box at xf: a circle or a box keeps its own
    std::vector<b2AABB> moreBoxes;  // a loop's further children's, at xf
    Vec2f position;
    float angle = 0;
    Vec2f scale{1, 1};
    Vec2f fromPosition;  // pose at the last Step, Add or Teleport: where a sweep starts
    float fromAngle = 0;
    float reach = 0;  // radius around the body origin holding the scaled shape and its skin
    uint16_t generation = 0;
    bool live = false;
    bool swept = false;       // moved by SetPose since the last Step
    bool listed = false;      // in `moved` this step
    int32_t sweepIndex = -1;  // index in `sweepBounds` during a Step

    b2AABB& Box(int32 child) { return child == 0 ? firstBox : moreBoxes[static_cast<size_t>(child - 1)]; }
    const b2AABB& Box(int32 child) const {
      return child == 0 ? firstBox : moreBoxes[static_cast<size_t>(child - 1)];
    }

    const b2Shape* Geometry() const {
      if (!exists) return nullptr;
      switch (shape.kind) {
        case ShapeKind::Circle:
          return &circle;
        case ShapeKind::Box:
          return &box;
        case ShapeKind::Loop:
          return loop.get();
      }
      return nullptr;
    }
  };
  struct Proxy {  // one shape child in the broad phase
    b2AABB box;
    BodyId id;
    uint32_t slot;
    int32 child;
    uint16_t group = 0;  // the body's
    bool large = false;  // too big for this step's grid: paired with every proxy directly
  };
  struct Candidate {  // a sweep to test: child of b, or every child when child < 0
    uint32_t a;
    uint32_t b;
    int32 child;
  };

  std::vector<Body> bodies;
  std::vector<uint32_t> freeSlots;
  std::vector<BodyId> moved;        // handles moved by SetPose since the last Step (some may be stale)
  std::vector<b2AABB> sweepBounds;  // path bounds of this step's movers
  std::vector<Proxy> proxies;       // in the order their children were listed
  bool staleProxies = false;        // some proxies name removed bodies or children that are gone
  std::vector<Candidate> candidates;
  std::vector<uint64_t> overlapping;  // pairs overlapping at the end of the last Step, sorted
  std::vector<uint64_t> overlapNow;   // pairs overlapping at the end of this Step, sorted
  std::vector<uint64_t> crossed;      // pairs whose paths crossed in this Step
  std::vector<b2Vec2> loopScratch;
  // The broad phase: filter groups and this step's grid.
  std::vector<ContactFilter> groups;    // every distinct filter a body has had
  std::vector<uint8_t> groupsMeet;      // groups x groups: 1 where the filters let a pair be tested
  std::vector<b2AABB> groupBounds;      // per group: the bounds of its proxies this step
  std::vector<b2AABB> partnerBounds;    // per group: the bounds of the groups it can meet this step
  std::vector<uint32_t> groupStart;     // per group, then the end: where its proxies start in `byGroup`
  std::vector<uint32_t> byGroup;        // proxy indices ordered by group
  std::vector<uint32_t> cellStart;      // per cell, then the end: where its entries start in `cellEntries`
  std::vector<uint32_t> cellEntries;    // proxy indices of each cell, ordered by group
  std::vector<uint32_t> activeProxies;  // indices of the proxies that may be in a pair this step
  std::vector<uint32_t> largeProxies;   // indices of the active proxies off the grid
  std::vector<uint32_t> runs;           // scratch: where each group's run starts in one cell
  float gridX = 0, gridY = 0;           // the grid's lower corner
  float cellInverse = 1;                // cells per unit
  int32_t cellsX = 0, cellsY = 0;
  size_t childCount = 0;   // shape children of the live bodies: one, or one per loop edge
  size_t pairsTested = 0;  // narrow-phase tests of the last Step

  static BodyId MakeId(uint32_t slot, uint16_t generation) {
    return (BodyId{generation} << kSlotBits) | (slot + 1);
  }
  BodyId IdOf(uint32_t slot) const { return MakeId(slot, bodies[slot].generation); }

  Body* Find(BodyId id) {
    const uint32_t low = id & kSlotMask;
    if (low == 0 || low > bodies.size()) return nullptr;
    Body& b = bodies[low - 1];
    return b.live && b.generation == (id >> kSlotBits) ? &b : nullptr;
  }

  // Grows the lists while bodies are added, so that a Step does not have to: the per-body lists to their
  // bound, the pair lists to four touching pairs per shape child (a denser crowd grows them once).
  static constexpr size_t kPairsPerChild = 4;
  // The grid has at most kCellsPerProxy cells per proxy (and kExtraCells); a proxy on it spans at most
  // 3 x 3 cells, larger ones are paired directly.
  static constexpr size_t kCellsPerProxy = 2;
  static constexpr size_t kExtraCells = 16;
  static constexpr int32_t kMaxSpan = 3;
  static constexpr size_t kEntriesPerProxy = kMaxSpan * kMaxSpan;
  void ReserveFor(size_t liveBodies, size_t children, std::vector<Contact>& begins) {
    auto grow = [](auto& v, size_t n) {
      if (v.capacity() < n) v.reserve(std::max(n, 2 * v.capacity()));
    };
    grow(moved, 2 * liveBodies);  // a pooled body may be moved, removed and re-added within a step
    grow(sweepBounds, liveBodies);
    grow(proxies, 2 * children);  // removed bodies' proxies stay until the next Step
    grow(byGroup, 2 * children);
    grow(activeProxies, 2 * children);
    grow(largeProxies, 2 * children);
    grow(cellStart, kCellsPerProxy * 2 * children + kExtraCells + 1);
    grow(cellEntries, kEntriesPerProxy * 2 * children);
    grow(candidates, kPairsPerChild * children);
    grow(overlapping, kPairsPerChild * children);
    grow(overlapNow, kPairsPerChild * children);
    grow(crossed, kPairsPerChild * children);
    grow(begins, kPairsPerChild * children);
  }

  // Makes the Box2D shape for the body's scale and lists proxies for new children.
  void BuildShape(Body& b, uint32_t slot) {
    b.exists = false;
    b.reach = 0;
    const int32 listed = b.proxies;
    b.children = 0;
    const ShapeDef& shape = b.shape;
    const Vec2f offset = Scaled(shape.offset, b.scale);
    switch (shape.kind) {
      case ShapeKind::Circle: {
        const float r = shape.radius * std::max(std::fabs(b.scale.x), std::fabs(b.scale.y));
        if (2.0f * r < b2_linearSlop) break;
        b.circle.m_radius = r;
        b.circle.m_p = ToB2(offset);
        b.reach = Length(offset) + r;
        b.exists = true;
        break;
      }
      case ShapeKind::Box: {
        const float hx = 0.5f * shape.size.x * std::fabs(b.scale.x);
        const float hy = 0.5f * shape.size.y * std::fabs(b.scale.y);
        if (2.0f * std::min(hx, hy) < b2_linearSlop) break;
        b.box.SetAsBox(hx, hy, ToB2(offset), 0.0f);
        b.reach = Length(offset) + rulemath::Hypot(hx, hy) + b2_polygonRadius;
        b.exists = true;
        break;
      }
      case ShapeKind::Loop: {
        loopScratch.clear();
        float farthest = 0;
        for (const Vec2f& p : shape.points) {
          const Vec2f s = Scaled(p, b.scale);
          loopScratch.push_back(ToB2(s));
          farthest = std::max(farthest, Length(s));
        }
        const size_t n = loopScratch.size();
        if (n < 3) break;
        bool edgesExist = true;
        for (size_t i = 0; i < n && edgesExist; ++i)  // shrunk below what an edge can be?
          edgesExist =
              b2DistanceSquared(loopScratch[i], loopScratch[(i + 1) % n]) > b2_linearSlop * b2_linearSlop;
        if (!edgesExist) break;
        if (!b.loop) b.loop = std::make_unique<b2ChainShape>();
        b.loop->Clear();
        b.loop->CreateLoop(loopScratch.data(), static_cast<int32>(n));
        b.reach = farthest + b2_polygonRadius;
        b.exists = true;
        break;
      }
    }
    if (b.exists) b.children = b.Geometry()->GetChildCount();
    // A slot's first body allocates nothing unless it is a loop: pooled bodies coming into play for the
    // first time, once the field holds more of them than ever before, stay off the heap.
    if (b.children > 1 && b.moreBoxes.size() < static_cast<size_t>(b.children - 1))
      b.moreBoxes.resize(static_cast<size_t>(b.children - 1));
    for (int32 child = listed; child < b.children; ++child)
      proxies.push_back({b2AABB{}, IdOf(slot), slot, child});
    if (b.children < listed) staleProxies = true;
    b.proxies = std::max(listed, b.children);
    UpdateBoxes(b);
  }

  static void UpdateBoxes(Body& b) {
    const b2Shape* shape = b.Geometry();
    for (int32 child = 0; child < b.children; ++child) shape->ComputeAABB(&b.Box(child), b.xf, child);
  }

  // Moves the body to a pose; a new scale rebuilds the shape.
  void Place(Body& b, uint32_t slot, Vec2f position, float angle, Vec2f scale) {
    const bool moves = !Same(position, b.position) || angle != b.angle;
    if (moves) {
      // The rotation is a function of the angle alone: a body that only moves keeps its sine and cosine.
      if (std::memcmp(&angle, &b.angle, sizeof angle) != 0) b.xf.q.Set(angle);
      b.xf.p = ToB2(position);
      b.position = position;
      b.angle = angle;
    }
    if (!Same(scale, b.scale)) {
      b.scale = scale;
      BuildShape(b, slot);
    } else if (moves) {
      UpdateBoxes(b);
    }
  }

  b2Sweep SweepOf(const Body& b) const {
    b2Sweep sweep;
    sweep.localCenter.SetZero();
    sweep.c = ToB2(b.position);
    sweep.a = b.angle;
    sweep.alpha0 = 0.0f;
    if (b.swept) {
      sweep.c0 = ToB2(b.fromPosition);
      // Turn the short way: from an angle within half a turn of the end angle.
      sweep.a0 = b.angle - std::remainder(b.angle - b.fromAngle, 2.0f * std::numbers::pi_v<float>);
    } else {
      sweep.c0 = sweep.c;
      sweep.a0 = sweep.a;
    }
    return sweep;
  }

  // True when child ia of a's shape and child ib of b's shape touch somewhere along their sweeps.
  static bool SweepsMeet(const b2Shape* a, int32 ia, const b2Sweep& sa, const b2Shape* b, int32 ib,
                         const b2Sweep& sb) {
    b2TOIInput input;
    input.proxyA.Set(a, ia);
    input.proxyB.Set(b, ib);
    input.sweepA = sa;
    input.sweepB = sb;
    input.tMax = 1.0f;
    b2TOIOutput output;
    b2TimeOfImpact(&output, &input);
    if (output.state == b2TOIOutput::e_touching || output.state == b2TOIOutput::e_overlapped) return true;
    if (output.state != b2TOIOutput::e_failed) return false;
    // The root finder gave up near a touch: settle it by the distance where it stopped.
    b2DistanceInput distance;  // the copied proxies may point into input's buffers, which outlive them
    distance.proxyA = input.proxyA;
    distance.proxyB = input.proxyB;
    sa.GetTransform(&distance.transformA, output.t);
    sb.GetTransform(&distance.transformB, output.t);
    distance.useRadii = true;
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput result;
    b2Distance(&result, &cache, &distance);
    return result.distance < 10.0f * b2_epsilon;
  }

  // True when two bodies cannot touch anywhere along their sweeps: each shape stays within its reach of
  // its body's origin, the origins move straight, and they never come closer than both reaches and a
  // margin beyond what b2TimeOfImpact counts as touching (at most 1.25 linear slops past the skins).
  static bool KeptApart(const b2Sweep& sa, float reachA, const b2Sweep& sb, float reachB) {
    const b2Vec2 r0 = sa.c0 - sb.c0;
    const b2Vec2 dr = (sa.c - sa.c0) - (sb.c - sb.c0);
    const float len2 = b2Dot(dr, dr);
    const float t = len2 > 0 ? std::clamp(-b2Dot(r0, dr) / len2, 0.0f, 1.0f) : 0.0f;
    const b2Vec2 closest = r0 + t * dr;
    const float apart = reachA + reachB + 2.0f * b2_linearSlop;
    return b2Dot(closest, closest) > apart * apart;
  }

  // Tests the sweep of slot sa against slot sb (one child of b, or all when childB < 0) and records a hit.
  void TestPair(uint32_t sa, uint32_t sb, int32 childB) {
    const Body& a = bodies[sa];
    const Body& b = bodies[sb];
    if (a.key == b.key) return;  // never reported
    const uint64_t pair = PairKey(IdOf(sa), IdOf(sb));
    if (SortedContains(overlapping, pair) || SortedContains(overlapNow, pair)) return;
    if (std::find(crossed.begin(), crossed.end(), pair) != crossed.end()) return;
    const b2Sweep sweepA = SweepOf(a);
    const b2Sweep sweepB = SweepOf(b);
    if (KeptApart(sweepA, a.reach, sweepB, b.reach)) return;
    const b2Shape* shapeA = a.Geometry();
    const b2Shape* shapeB = b.Geometry();
    const int32 firstB = childB < 0 ? 0 : childB;
    const int32 endB = childB < 0 ? b.children : childB + 1;
    for (int32 ia = 0; ia < a.children; ++ia) {
      for (int32 ib = firstB; ib < endB; ++ib) {
        if (SweepsMeet(shapeA, ia, sweepA, shapeB, ib, sweepB)) {
          crossed.push_back(pair);
          return;
        }
      }
    }
  }

  // Box2D's order of a contact's two shapes: the higher shape type first (a loop or box before a circle);
  // for one type, the earlier slot.
  static int TypeRank(ShapeKind kind) { return kind == ShapeKind::Loop ? 3 : kind == ShapeKind::Box ? 2 : 0; }

  // Overlap of child ca of slot sa and child cb of slot sb, recorded as their body pair.
  void TestOverlap(uint32_t sa, int32 ca, uint32_t sb, int32 cb) {
    const Body* a = &bodies[sa];
    const Body* b = &bodies[sb];
    if (!Meet(Grown(a->Box(ca), kProxyMargin), b->Box(cb))) return;
    const int ra = TypeRank(a->shape.kind);
    const int rb = TypeRank(b->shape.kind);
    if (rb > ra || (rb == ra && sb < sa)) {
      std::swap(a, b);
      std::swap(ca, cb);
      std::swap(sa, sb);
    }
    if (b2TestOverlap(a->Geometry(), ca, b->Geometry(), cb, a->xf, b->xf))
      overlapNow.push_back(PairKey(IdOf(sa), IdOf(sb)));
  }

  void DropStaleProxies() {
    if (!staleProxies) return;
    staleProxies = false;
    std::erase_if(proxies, [this](const Proxy& p) {
      const Body& b = bodies[p.slot];
      return !b.live || IdOf(p.slot) != p.id || p.child >= b.children;
    });
    for (Body& b : bodies) b.proxies = b.live ? b.children : 0;
  }

  // The group of a filter, made when first seen.
  uint16_t GroupOf(ContactFilter filter) {
    for (size_t g = 0; g < groups.size(); ++g)
      if (groups[g].category == filter.category && groups[g].mask == filter.mask)
        return static_cast<uint16_t>(g);
    assert(groups.size() < 0xFFFF);
    groups.push_back(filter);
    const size_t n = groups.size();
    groupsMeet.assign(n * n, 0);
    for (size_t a = 0; a < n; ++a) {
      for (size_t b = 0; b < n; ++b) {
        const bool meet =
            (groups[a].category & groups[b].mask) != 0 && (groups[b].category & groups[a].mask) != 0;
        groupsMeet[a * n + b] = meet ? 1 : 0;
      }
    }
    groupStart.reserve(n + 1);
    groupBounds.reserve(n);
    partnerBounds.reserve(n);
    runs.reserve(n + 1);
    return static_cast<uint16_t>(n - 1);
  }
  bool GroupsMeet(uint16_t a, uint16_t b) const { return groupsMeet[a * groups.size() + b] != 0; }

  static float Extent(const b2AABB& box) {
    return std::max(box.upperBound.x - box.lowerBound.x, box.upperBound.y - box.lowerBound.y);
  }
  int32_t CellX(float x) const {
    return std::min(cellsX - 1, static_cast<int32_t>((x - gridX) * cellInverse));
  }
  int32_t CellY(float y) const {
    return std::min(cellsY - 1, static_cast<int32_t>((y - gridY) * cellInverse));
  }

  // A proxy can be in a pair only where it meets the bounds of the proxies it may pair with: a ring's
  // edges far from every enemy, or bullets far from every target, stay off the grid.
  void MarkActive() {
    const size_t groupCount = groups.size();
    b2AABB none;
    none.lowerBound = {b2_maxFloat, b2_maxFloat};
    none.upperBound = {-b2_maxFloat, -b2_maxFloat};
    groupBounds.assign(groupCount, none);
    partnerBounds.assign(groupCount, none);
    for (const Proxy& p : proxies) {
      b2AABB& bounds = groupBounds[p.group];
      bounds.lowerBound = b2Min(bounds.lowerBound, p.box.lowerBound);
      bounds.upperBound = b2Max(bounds.upperBound, p.box.upperBound);
    }
    for (size_t g = 0; g < groupCount; ++g) {
      b2AABB& partners = partnerBounds[g];
      for (size_t h = 0; h < groupCount; ++h) {
        if (!GroupsMeet(static_cast<uint16_t>(g), static_cast<uint16_t>(h))) continue;
        partners.lowerBound = b2Min(partners.lowerBound, groupBounds[h].lowerBound);
        partners.upperBound = b2Max(partners.upperBound, groupBounds[h].upperBound);
      }
    }
    activeProxies.clear();
    for (size_t i = 0; i < proxies.size(); ++i)
      if (Meet(proxies[i].box, partnerBounds[proxies[i].group]))
        activeProxies.push_back(static_cast<uint32_t>(i));
  }

  // Lays the grid over the proxies that fit it: cells twice the proxies' mean extent, so that nearly every
  // proxy spans at most 3 x 3 of them, and no more cells than kCellsPerProxy per proxy.
  void LayGrid() {
    cellsX = cellsY = 0;
    const size_t active = activeProxies.size();
    if (active < 2) {
      activeProxies.clear();  // no pair this step
      return;
    }
    float sum = 0;
    for (uint32_t i : activeProxies) sum += Extent(proxies[i].box);
    float cell = 2.0f * sum / static_cast<float>(active);
    float lowX = b2_maxFloat, lowY = b2_maxFloat, highX = -b2_maxFloat, highY = -b2_maxFloat;
    for (uint32_t i : activeProxies) {
      Proxy& p = proxies[i];
      p.large = !(Extent(p.box) <= (kMaxSpan - 1) * cell);
      if (p.large) continue;
      lowX = std::min(lowX, p.box.lowerBound.x);
      lowY = std::min(lowY, p.box.lowerBound.y);
      highX = std::max(highX, p.box.upperBound.x);
      highY = std::max(highY, p.box.upperBound.y);
    }
    const float width = highX - lowX;
    const float height = highY - lowY;
    if (!(width >= 0 && height >= 0 && std::isfinite(width) && std::isfinite(height))) {
      for (uint32_t i : activeProxies) proxies[i].large = true;  // nothing fits or is finite: paired directly
      return;
    }
    const double maxCells = static_cast<double>(kCellsPerProxy * active + kExtraCells);
    auto across = [&](float extent) { return std::floor(static_cast<double>(extent) / cell) + 1; };
    while (across(width) * across(height) > maxCells) cell *= 2;
    gridX = lowX;
    gridY = lowY;
    cellInverse = 1.0f / cell;
    cellsX = static_cast<int32_t>(across(width));
    cellsY = static_cast<int32_t>(across(height));
  }

  // Broad phase: every pair of proxies whose boxes meet and whose groups' filters allow it, each once, to
  // Pair. Proxies go into the cells of a uniform grid that their boxes cover; a cell pairs only the runs of
  // groups that meet, and a pair is taken in the one cell holding the lower corner of the two boxes'
  // common part. Proxies too large for the grid are paired with every other proxy directly.
  void BroadPhase() {
    const size_t n = proxies.size();
    if (n < 2) return;
    MarkActive();
    LayGrid();
    const size_t groupCount = groups.size();
    groupStart.assign(groupCount + 1, 0);
    for (uint32_t i : activeProxies) ++groupStart[proxies[i].group + 1];
    for (size_t g = 0; g < groupCount; ++g) groupStart[g + 1] += groupStart[g];
    byGroup.resize(activeProxies.size());
    for (uint32_t i : activeProxies) byGroup[groupStart[proxies[i].group]++] = i;

    const size_t cells = static_cast<size_t>(cellsX) * static_cast<size_t>(cellsY);
    cellStart.assign(cells + 1, 0);
    largeProxies.clear();
    for (uint32_t i : byGroup) {
      Proxy& p = proxies[i];
      if (!p.large) {
        const int32_t x0 = CellX(p.box.lowerBound.x), x1 = CellX(p.box.upperBound.x);
        const int32_t y0 = CellY(p.box.lowerBound.y), y1 = CellY(p.box.upperBound.y);
        p.large = x1 - x0 >= kMaxSpan || y1 - y0 >= kMaxSpan;  // rounding at the edge of the rule
        for (int32_t y = y0; y <= y1 && !p.large; ++y)
          for (int32_t x = x0; x <= x1; ++x) ++cellStart[static_cast<size_t>(y * cellsX + x)];
      }
      if (p.large) largeProxies.push_back(i);
    }
    for (size_t c = 1; c <= cells; ++c) cellStart[c] += cellStart[c - 1];
    cellEntries.resize(cellStart[cells]);
    // Filled backwards from each cell's end, so that a cell keeps the proxies in group order.
    for (size_t k = byGroup.size(); k-- > 0;) {
      const Proxy& p = proxies[byGroup[k]];
      if (p.large) continue;
      const int32_t x0 = CellX(p.box.lowerBound.x), x1 = CellX(p.box.upperBound.x);
      const int32_t y0 = CellY(p.box.lowerBound.y), y1 = CellY(p.box.upperBound.y);
      for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
          cellEntries[--cellStart[static_cast<size_t>(y * cellsX + x)]] = byGroup[k];
    }

    for (int32_t y = 0; y < cellsY; ++y) {
      for (int32_t x = 0; x < cellsX; ++x) {
        const size_t c = static_cast<size_t>(y * cellsX + x);
        const uint32_t begin = cellStart[c], end = cellStart[c + 1];
        if (end - begin >= 2) PairCell(begin, end, x, y);
      }
    }
    for (uint32_t i : largeProxies) {
      const Proxy& p = proxies[i];
      for (uint32_t j : activeProxies) {
        const Proxy& q = proxies[j];
        if (j == i || (q.large && j < i) || q.slot == p.slot || !GroupsMeet(p.group, q.group)) continue;
        if (Meet(p.box, q.box)) Pair(p, q);
      }
    }
  }

  // The pairs of one cell's entries [begin, end): run against run where the groups meet.
  void PairCell(uint32_t begin, uint32_t end, int32_t x, int32_t y) {
    runs.clear();
    for (uint32_t k = begin; k < end; ++k)
      if (k == begin || proxies[cellEntries[k]].group != proxies[cellEntries[k - 1]].group) runs.push_back(k);
    runs.push_back(end);
    const size_t runCount = runs.size() - 1;
    for (size_t r = 0; r < runCount; ++r) {
      const uint16_t gr = proxies[cellEntries[runs[r]]].group;
      for (size_t s = r; s < runCount; ++s) {
        if (!GroupsMeet(gr, proxies[cellEntries[runs[s]]].group)) continue;
        for (uint32_t i = runs[r]; i < runs[r + 1]; ++i) {
          const Proxy& p = proxies[cellEntries[i]];
          for (uint32_t j = r == s ? i + 1 : runs[s]; j < runs[s + 1]; ++j) {
            const Proxy& q = proxies[cellEntries[j]];
            if (q.slot == p.slot || !Meet(p.box, q.box)) continue;
            // The common part's lower corner lies in both boxes, so both are in its cell: the pair's one
            // cell.
            if (CellX(std::max(p.box.lowerBound.x, q.box.lowerBound.x)) != x ||
                CellY(std::max(p.box.lowerBound.y, q.box.lowerBound.y)) != y)
              continue;
            Pair(p, q);
          }
        }
      }
    }
  }

  void FindContacts() {
    overlapNow.clear();
    crossed.clear();
    pairsTested = 0;
    candidates.clear();
    sweepBounds.clear();
    for (BodyId id : moved) {
      Body* b = Find(id);
      if (b == nullptr || !b->swept || !b->exists) continue;
      const float r = b->reach;
      b2AABB bounds;
      bounds.lowerBound = {std::min(b->fromPosition.x, b->position.x) - r,
                           std::min(b->fromPosition.y, b->position.y) - r};
      bounds.upperBound = {std::max(b->fromPosition.x, b->position.x) + r,
                           std::max(b->fromPosition.y, b->position.y) + r};
      b->sweepIndex = static_cast<int32_t>(sweepBounds.size());
      sweepBounds.push_back(bounds);
    }

    DropStaleProxies();
    for (Proxy& p : proxies) {
      const Body& b = bodies[p.slot];
      p.box = Grown(b.Box(p.child), kProxyMargin);
      if (b.sweepIndex >= 0) p.box.Combine(sweepBounds[b.sweepIndex]);
      p.group = b.group;
    }
    BroadPhase();
    for (const Proxy& p : proxies) bodies[p.slot].sweepIndex = -1;

    std::sort(overlapNow.begin(), overlapNow.end());
    overlapNow.erase(std::unique(overlapNow.begin(), overlapNow.end()), overlapNow.end());
    for (const Candidate& c : candidates) TestPair(c.a, c.b, c.child);
  }

  // Two proxies whose boxes meet and whose filters allow the pair: their overlap now, and a sweep candidate
  // when one of them moved.
  void Pair(const Proxy& p, const Proxy& q) {
    const Body& a = bodies[p.slot];
    const Body& b = bodies[q.slot];
    if (a.shape.kind == ShapeKind::Loop && b.shape.kind == ShapeKind::Loop) return;  // no edge-edge contact
    ++pairsTested;
    TestOverlap(p.slot, p.child, q.slot, q.child);
    const bool aMoves = a.sweepIndex >= 0;
    const bool bMoves = b.sweepIndex >= 0;
    if (aMoves && bMoves) {
      // A mover's path stands for all its children: the pair is a candidate once, through children 0.
      if (p.child == 0 && q.child == 0 && Meet(sweepBounds[a.sweepIndex], sweepBounds[b.sweepIndex]))
        candidates.push_back({std::min(p.slot, q.slot), std::max(p.slot, q.slot), -1});
    } else if (aMoves) {
      if (p.child == 0 && Meet(sweepBounds[a.sweepIndex], b.Box(q.child)))
        candidates.push_back({p.slot, q.slot, q.child});
    } else if (bMoves) {
      if (q.child == 0 && Meet(sweepBounds[b.sweepIndex], a.Box(p.child)))
        candidates.push_back({q.slot, p.slot, p.child});
    }
  }

  // Appends the contact of a body pair, keys ascending; pairs of one key are dropped.
  void AppendBegin(uint64_t pair, std::vector<Contact>& out) {
    BodyId ida = PairLow(pair);
    BodyId idb = PairHigh(pair);
    const Body* a = Find(ida);
    const Body* b = Find(idb);
    if (a == nullptr || b == nullptr || a->key == b->key) return;
    if (a->key > b->key) {
      std::swap(a, b);
      std::swap(ida, idb);
    }
    out.push_back(Contact{.keyA = a->key, .keyB = b->key, .bodyA = ida, .bodyB = idb});
  }
};

ContactWorld::ContactWorld() : impl_(std::make_unique<Impl>()) {}
ContactWorld::~ContactWorld() = default;

BodyId ContactWorld::Add(const ShapeDef& shape, uint64_t key, Vec2f position, float angleRadians, Vec2f scale,
                         ContactFilter filter) {
  assert(shape.kind != ShapeKind::Loop || shape.points.size() >= 3);
  Impl& w = *impl_;
  uint32_t slot = 0;
  if (!w.freeSlots.empty()) {
    slot = w.freeSlots.back();
    w.freeSlots.pop_back();
  } else {
    assert(w.bodies.size() < kMaxBodies);
    slot = static_cast<uint32_t>(w.bodies.size());
    w.bodies.emplace_back();
  }
  Impl::Body& b = w.bodies[slot];
  b.generation = static_cast<uint16_t>(b.generation + 1 == 0 ? 1 : b.generation + 1);
  b.live = true;
  b.swept = false;
  b.listed = false;
  b.sweepIndex = -1;
  b.key = key;
  b.group = w.GroupOf(filter);
  b.shape = shape;
  b.position = b.fromPosition = position;
  b.angle = b.fromAngle = angleRadians;
  b.scale = scale;
  b.xf.Set(ToB2(position), angleRadians);
  b.proxies = 0;  // the slot's earlier proxies carry the old handle and leave at the next Step
  w.BuildShape(b, slot);
  ++bodyCount_;
  w.childCount += shape.kind == ShapeKind::Loop ? shape.points.size() : 1;
  w.ReserveFor(bodyCount_, w.childCount, begins_);
  return Impl::MakeId(slot, b.generation);
}

void ContactWorld::Reserve(size_t bodies) {
  Impl& w = *impl_;
  if (w.bodies.capacity() < bodies) w.bodies.reserve(bodies);
  if (w.freeSlots.capacity() < bodies) w.freeSlots.reserve(bodies);
  w.ReserveFor(bodies, bodies, begins_);
}

void ContactWorld::Remove(BodyId id) {
  Impl& w = *impl_;
  Impl::Body* b = w.Find(id);
  if (b == nullptr) return;
  b->live = false;
  b->exists = false;
  if (b->proxies > 0) w.staleProxies = true;
  w.freeSlots.push_back((id & kSlotMask) - 1);
  --bodyCount_;
  w.childCount -= b->shape.kind == ShapeKind::Loop ? b->shape.points.size() : 1;
  // While dispatching, entries stay in place (ForEachBegin skips them) and EndDispatch drops them.
  if (!dispatching_) {
    std::erase_if(begins_, [id](const Contact& c) { return c.bodyA == id || c.bodyB == id; });
  }
}

void ContactWorld::SetPose(BodyId id, Vec2f position, float angleRadians, Vec2f scale) {
  Impl& w = *impl_;
  Impl::Body* b = w.Find(id);
  assert(b != nullptr && "SetPose on a removed body");
  if (b == nullptr) return;
  w.Place(*b, (id & kSlotMask) - 1, position, angleRadians, scale);
  b->swept = !Same(b->position, b->fromPosition) || b->angle != b->fromAngle;
  if (b->swept && !b->listed) {
    b->listed = true;
    w.moved.push_back(id);
  }
}

void ContactWorld::Teleport(BodyId id, Vec2f position, float angleRadians, Vec2f scale) {
  Impl& w = *impl_;
  Impl::Body* b = w.Find(id);
  assert(b != nullptr && "Teleport on a removed body");
  if (b == nullptr) return;
  w.Place(*b, (id & kSlotMask) - 1, position, angleRadians, scale);
  b->fromPosition = position;
  b->fromAngle = angleRadians;
  b->swept = false;
}

void ContactWorld::Step(float dt) {
  assert(!dispatching_ && "Step inside ForEachBegin");
  assert(dt >= 0.0f);
  static_cast<void>(dt);
  Impl& w = *impl_;
  begins_.clear();
  w.FindContacts();

  // New overlaps: in overlapNow and not in overlapping (both sorted).
  auto last = w.overlapping.begin();
  for (uint64_t pair : w.overlapNow) {
    last = std::lower_bound(last, w.overlapping.end(), pair);
    if (last == w.overlapping.end() || *last != pair) w.AppendBegin(pair, begins_);
  }
  for (uint64_t pair : w.crossed) w.AppendBegin(pair, begins_);
  std::sort(begins_.begin(), begins_.end(), [](const Contact& x, const Contact& y) {
    if (x.keyA != y.keyA) return x.keyA < y.keyA;
    if (x.keyB != y.keyB) return x.keyB < y.keyB;
    if (x.bodyA != y.bodyA) return x.bodyA < y.bodyA;
    return x.bodyB < y.bodyB;
  });
  // Several bodies of one object meeting another object in the same step make one begin.
  begins_.erase(
      std::unique(begins_.begin(), begins_.end(),
                  [](const Contact& x, const Contact& y) { return x.keyA == y.keyA && x.keyB == y.keyB; }),
      begins_.end());

  w.overlapping.swap(w.overlapNow);
  for (BodyId id : w.moved) {
    if (Impl::Body* b = w.Find(id)) {
      b->fromPosition = b->position;
      b->fromAngle = b->angle;
      b->swept = false;
      b->listed = false;
    }
  }
  w.moved.clear();
}

size_t ContactWorld::PairsTested() const {
  return impl_->pairsTested;
}

bool ContactWorld::Contains(BodyId id) const {
  return impl_->Find(id) != nullptr;
}

void ContactWorld::BeginDispatch() {
  assert(!dispatching_ && "ForEachBegin is not re-entrant");
  dispatching_ = true;
}

void ContactWorld::EndDispatch() {
  dispatching_ = false;
  std::erase_if(begins_, [this](const Contact& c) { return !Contains(c.bodyA) || !Contains(c.bodyB); });
}

}  // namespace engine::physics
