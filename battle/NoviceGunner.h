// A computer gunner that plays like a new human player, for measuring how hard each computer
// opponent is (--novice puts it on player 1 of the match against the computer). It watches the
// gun turn toward the opponent and means to press when the gun points at it, but presses late
// by its reaction delay and off by a random timing error. It has learnt that a slow gun is
// easier to time, so it waits until the gun has slowed down, but it taps whether or not the gun
// has energy. It fires through Fire like a tap. In a campaign level it aims at the nearest
// planet of another player.
#pragma once

#include "platform/core/Component.h"

namespace battle {

/// How a careless new player times a tap; the only place these numbers live.
struct NoviceTiming {
    /// Seconds a new player's tap lags the moment they judge the gun on target.
    float reactionDelay = 0.03f;
    /// Standard deviation of their timing, seconds.
    float timingError = 0.05f;
    /// They commit to a tap when the gun is this many seconds from the target.
    float planAhead = 0.25f;
    /// Seconds between two of their taps at least.
    float minGap = 0.4f;
    /// They wait for the gun to turn no faster than this, degrees per physics step.
    float patientSpeed = 7.0f;
};

class BattlePlanet;

class NoviceGunner : public platform::Component {
  public:
    NoviceTiming timing;
    void Update() override;

    /// Seconds until the gun of `me` points at `target`'s centre at its present turning speed.
    static float SecondsToTarget(const BattlePlanet& me, const BattlePlanet& target, float stepLength);

  private:
    bool pending_ = false;
    double pressAt_ = 0;
    double lastPress_ = -1e9;
};

}  // namespace battle
