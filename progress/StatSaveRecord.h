#pragma once
// The statistics as stored in "/stat1.ffr": plain data, members in stream
// order. StatManager holds it as its base (StatManager::StatSave); its fields
// are listed once more, in RecordFields.h.

#include <cstdint>

namespace progress::saved {

// Root record "StatManager+StatSave".
struct StatSave {
    bool firstTimeConnected = false;
    bool firstGameStarted = false;
    bool firstGameCompleted = false;
    int32_t gamesPlayed = 0;
    int32_t gamesPlayedOnline = 0;
    int32_t gamesPlayedOffline = 0;
    int32_t crystalsSpend = 0;
    int32_t onlineWins = 0;
    int32_t crystalsAcquired = 0;
    int32_t gamesPlayedWithAI = 0;
    int32_t winAI = 0;

    friend bool operator==(const StatSave&, const StatSave&) = default;
};

}  // namespace progress::saved
