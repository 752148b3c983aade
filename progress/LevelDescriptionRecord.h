#pragma once
// A campaign level as stored in "/level1.ffr" and in level assets: plain
// data, members in stream order. TrainingManager nests these records
// (TrainingManager::LevelDescription, ::PlanetDescription, ...).

#include <cstdint>
#include <string>
#include <vector>

#include "progress/GameSaveRecord.h"

namespace progress::saved {

// Stored as the enumeration "TrainingManager+CampaignWinCriteria" (32-bit);
// values outside the named ones are kept as they are.
enum class CampaignWinCriteria : int32_t {
    KillBot = 0,
    KillAsteroid = 1,
    KillCrystal = 2,
    KillTesla = 3,
    KillUfo = 4,
    KillBonus = 5,
};

// "TrainingManager+PVector": a position.
struct PVector {
    float x = 0, y = 0, z = 0;
    friend bool operator==(const PVector&, const PVector&) = default;
};

// "TrainingManager+PQuaternion": a rotation, used as is.
struct PQuaternion {
    float x = 0, y = 0, z = 0, w = 0;
    friend bool operator==(const PQuaternion&, const PQuaternion&) = default;
};

// "TrainingManager+PlanetDescription".
struct PlanetDescription {
    int32_t skinID = 0;
    int32_t id = 0;
    bool isHuman = false;
    float autoCoolDown = 0;
    float autoRange = 0;
    int32_t layer = 0;
    bool isCampaignPlayer = false;
    PVector position;
    PQuaternion rotation;
    int32_t maxHealth = 3;
    friend bool operator==(const PlanetDescription&, const PlanetDescription&) = default;
};

// "TrainingManager+SpawnerDescription".
struct SpawnerDescription {
    float pause = 0;
    std::vector<std::string> prefabs;
    bool isActive = true;
    PVector position;
    PQuaternion rotation;
    bool setNormalAsteroidSpeed = false;
    bool ufoAttacksPlayer = false;
    friend bool operator==(const SpawnerDescription&, const SpawnerDescription&) = default;
};

// "TrainingManager+AsteroidDescription".
struct AsteroidDescription {
    std::string prefab;
    PVector position;
    PQuaternion rotation;
    bool isMoving = false;
    friend bool operator==(const AsteroidDescription&, const AsteroidDescription&) = default;
};

// Root record "TrainingManager+LevelDescription". A null string in a stream
// reads as an empty one.
struct LevelDescription {
    CampaignWinCriteria criteria = CampaignWinCriteria::KillBot;
    int32_t winCount = 0;
    std::string name;
    std::string id;
    std::string description;
    std::string message;
    std::string messageRus;
    int32_t winBlueCrystals = 0;
    int32_t winYellowCrystals = 0;
    int32_t winShieldId = 0;
    int32_t winSkinId = 0;
    SkillList winSkill;
    std::vector<PlanetDescription> planets;
    std::vector<SpawnerDescription> spawners;
    std::vector<AsteroidDescription> asteroids;
    friend bool operator==(const LevelDescription&, const LevelDescription&) = default;
};

}  // namespace progress::saved
