// Saved records the tests of the save formats share: a campaign level with something in every
// field, and the skill list's field names in the order its stream keeps them.
#pragma once

#include <string>

#include "progress/LevelRecord.h"

namespace samples {

/// The fields of a skill list, in the order of its stream (SaveManager+SkillList).
inline const char* const kSkillFields[] = {"obsoletePlasma", "densePlasma",  "selectiveGravityBonus",
                                           "toxicFind",      "droneDefence", "explodeAfterDeath",
                                           "minePunch",      "ufoControl",   "quickLooting"};

/// A level that passes the level check against a catalogue of planets 1 to 9, skins 1 to 12 and
/// the templates "Asteroids/Big" and "Asteroids/Ufo", and that puts a stream through its edge
/// cases: text outside ASCII, a description past 127 bytes (a two-byte length prefix), a second
/// planet (a second instance of a class), two spawners without prefabs (two empty lists of
/// strings), a prefab written with a backslash and five asteroids (a list's capacity above its
/// size).
inline progress::saved::LevelDescription SampleLevel() {
    namespace saved = progress::saved;
    saved::LevelDescription l;
    l.criteria = saved::CampaignWinCriteria::KillUfo;
    l.winCount = 4;
    l.name = "Ufo Alley — Astéroïdes";
    l.id = "c2_ufo";
    l.description = "Shoot the saucers. " + std::string(200, '~');
    l.message = "m";
    l.messageRus = "Уничтожь тарелки";
    l.winBlueCrystals = 12;
    l.winYellowCrystals = 2;
    l.winShieldId = 5;
    l.winSkinId = 3;
    l.winSkill.ufoControl = true;
    saved::PlanetDescription human;
    human.skinID = 2;
    human.id = 3;
    human.isHuman = true;
    human.autoCoolDown = 0.75f;
    human.autoRange = 12;
    human.layer = 6;
    human.isCampaignPlayer = true;
    human.position = {0.5f, -5.5f, 0};
    human.rotation = {0, 0, 0.25f, 0.75f};
    human.maxHealth = 4;
    saved::PlanetDescription bot = human;
    bot.isHuman = false;
    bot.isCampaignPlayer = false;
    bot.layer = 7;
    bot.maxHealth = 1;
    l.planets = {human, bot};
    saved::SpawnerDescription ufos;
    ufos.pause = 2.5f;
    ufos.prefabs = {"Asteroids/Ufo", "Asteroids\\Big"};
    ufos.position = {4, 1, 0};
    ufos.ufoAttacksPlayer = true;
    saved::SpawnerDescription idle;  // no prefabs, inactive
    idle.isActive = false;
    idle.ufoAttacksPlayer = true;
    saved::SpawnerDescription idleToo = idle;
    idleToo.setNormalAsteroidSpeed = true;
    l.spawners = {ufos, idle, idleToo};
    for (int i = 0; i < 5; ++i) {
        saved::AsteroidDescription a;
        a.prefab = "Asteroids\\Big";
        a.position = {1.0f + static_cast<float>(i), 2, 0.5f};
        a.rotation.w = 1;
        a.isMoving = i % 2 == 0;
        l.asteroids.push_back(a);
    }
    return l;
}

}  // namespace samples
