#pragma once
// The saved progress as it is stored in "/save1.ffr": plain data, members in
// stream order. SaveManager nests these as SaveManager::GameSave and
// SaveManager::SkillList; RecordMapping.h converts them to and from a stream.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
template <class T>
class Fields;
}

namespace progress::saved {

// Nine skill flags, one per SkillType, in this order; all false when new.
struct SkillList {
    bool obsoletePlasma = false;
    bool densePlasma = false;
    bool selectiveGravityBonus = false;
    bool toxicFind = false;
    bool droneDefence = false;
    bool explodeAfterDeath = false;
    bool minePunch = false;
    bool ufoControl = false;
    bool quickLooting = false;

    friend bool operator==(const SkillList&, const SkillList&) = default;
    /// Field table for templates (defined with the battle code, which reads skill lists from data).
    static void Reflect(platform::Fields<SkillList>& f);
};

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
