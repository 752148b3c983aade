#pragma once
// The saved progress as it is stored in "/save1.ffr": plain data, members in
// stream order. SaveManager nests these as SaveManager::GameSave and
// SaveManager::SkillList; RecordMapping.h converts them to and from a stream.

#include <cstdint>
#include <string>
#include <vector>

#include "battle/SkillList.h"

namespace progress::saved {

/// The skill flags as saved (the battle's own record).
using SkillList = battle::SkillList;

// Root record "SaveManager+GameSave".
struct GameSave {
    std::vector<int32_t> availablePlanetsId;
    std::vector<int32_t> acquiredSkins;
    int32_t crystalsCount = 0;
    int32_t yellowCrystalsCount = 0;
    SkillList skillList;
    SkillList acquiredSkills;
    int32_t sockets = 0;
    std::vector<std::string> completedCampaignLevels;
    int32_t currentCampaign = 0;

    friend bool operator==(const GameSave&, const GameSave&) = default;
};

}  // namespace progress::saved
