// Trigger contacts of one physics step, worked out by the engine from the colliders' current
// placement (Box2D only resolves solid pairs). Engine internal: Physics owns one and runs it
// after every Box2D step.
//
// A step goes through five phases, one function each:
//   Place       world boxes and placements of the usable colliders; a trigger's box is
//               stretched over its path since the last step;
//   BroadPhase  trigger and collider pairs whose boxes meet (a direct scan over the few
//               colliders that move, or sweep and prune across strips when many move);
//   NarrowPhase the exact shape test, sampled along a fast trigger's path;
//   Remember    every usable collider's place, for the next step's path;
//   Compare     this step's pairs against the last: which enter, which stay, which exit.
// Pairs are found and reported in collider order (trigger first), so a seed replays a match.
#pragma once

#include <box2d/b2_collision.h>
#include <box2d/b2_math.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/Physics.h"

namespace platform {

/// Whether a collider takes part in contacts now: switched on, built, active and not going.
bool CanTouch(const Collider2D* c);

class TriggerSweep {
  public:
    explicit TriggerSweep(const Physics& physics) : physics_(physics) {}

    /// Runs the five phases over colliders (in the order contacts are reported). Afterwards
    /// Enters() and Exits() hold this step's changes; Touching() every pair now in contact.
    void Run(const std::vector<Collider2D*>& colliders);
    std::vector<ContactPair>& Enters() { return enters_; }
    std::vector<ContactPair>& Exits() { return exits_; }
    const std::vector<ContactPair>& Touching() const { return touching_; }
    /// Drops the pairs whose entry was not delivered (a collider was switched off by an
    /// earlier callback), so that they enter again when they still touch next step.
    void Forget(const std::vector<std::uint64_t>& pairKeys);

    /// The key of an unordered pair of collider ids.
    static std::uint64_t PairKey(std::uint64_t a, std::uint64_t b) {
        if (a > b) std::swap(a, b);
        return (a << 32) ^ b;
    }

  private:
    // A sweep-and-prune box: kept together, as the scan reads nothing else.
    struct Span {
        float minX, maxX, minY, maxY;
        std::uint32_t index;
        bool trigger, bodied;
        std::uint16_t strip;  // the first strip across the sweep that the box reaches
    };
    // What the broad phase asks of a usable collider, kept together.
    struct Item {
        const Object* object;
        LayerMask collides;  // the layers its own layer collides with
        LayerMask layer;     // its layer's bit
        bool bodied;
    };
    // A collider's box for the direct scan, with what the scan asks of it, in one place.
    struct Packed {
        float minX, minY, maxX, maxY;
        const Object* object;
        LayerMask layer;
        std::uint32_t index;
        bool bodied;
    };
    // A trigger pair found touching this step (indices into list_).
    struct Found {
        std::uint32_t a, b;
        std::uint64_t key;
    };

    void Place();
    void BroadPhase();
    void Pack();
    void DirectScan();
    void SweepAndPrune();
    void NarrowPhase();
    void Remember();
    void Compare();
    bool MayMeet(std::size_t i, std::size_t k) const;

    const Physics& physics_;
    // Scratch, kept so that a warm step allocates nothing.
    const std::vector<Collider2D*>* list_ = nullptr;  // the colliders of the step being run
    std::vector<b2AABB> boxes_, reach_;
    std::vector<b2Transform> xfs_;
    std::vector<Item> items_;
    std::vector<std::uint32_t> triggers_, all_;     // usable: the triggers, every one
    std::vector<Packed> packedAll_, packedMoving_;  // usable: every one, those with a body
    std::size_t movingTriggers_ = 0;
    std::vector<std::uint64_t> candidates_;  // trigger index << 32 | collider index
    std::vector<Span> built_, spans_;
    static constexpr std::size_t kMaxStrips = 16;
    std::array<std::vector<Span>, kMaxStrips> strips_;
    std::vector<int> byRank_;
    std::vector<std::size_t> fresh_;
    std::vector<Found> now_;
    std::vector<std::pair<std::uint64_t, std::size_t>> before_;
    std::vector<std::uint64_t> after_;
    std::vector<ContactPair> touching_, next_, enters_, exits_;
    std::size_t sweepCount_ = 0;  // boxes in the last sweep
    bool sweepAlongY_ = false;
};

}  // namespace platform
