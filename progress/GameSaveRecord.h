#pragma once
// The saved progress as it is stored in "/save1.ffr": plain data, members in
// stream order. SaveManager holds it as its base (SaveManager::GameSave,
// SaveManager::SkillList); RecordMapping.h converts it to and from a stream.
// Its fields are listed once more, in RecordFields.h.

#include <cstdint>
#include <string>
#include <vector>

#include "battle/SkillList.h"

namespace progress::saved {

/// The skill flags as saved (the battle's own record).
using SkillList = battle::SkillList;

// Root record "SaveManager+GameSave".
struct GameSave {
    std::vector<int32_t> availablePlanetsId;  // unlock order
    std::vector<int32_t> acquiredSkins;
    int32_t crystalsCount = 0;  // blue crystals
    int32_t yellowCrystalsCount = 0;
    SkillList skillList;       // skills in sockets
    SkillList acquiredSkills;  // owned skills
    int32_t sockets = 0;
    std::vector<std::string> completedCampaignLevels;  // LevelDescription ids
    int32_t currentCampaign = 0;                       // 1 the one campaign, -1 none chosen

    friend bool operator==(const GameSave&, const GameSave&) = default;
};

}  // namespace progress::saved
