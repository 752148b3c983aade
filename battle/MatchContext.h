// The battle's calls into the rest of the game, for one engine: each goes to the interface of
// BattleServices.h that its owner installed into that engine, or to the interface's own
// answer. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "battle/BattleServices.h"
#include "platform/core/Math.h"

namespace platform {
class Engine;
}

namespace battle {

struct MatchContext {
    // --- game flow controller ---
    static bool IsLocal(platform::Engine& e);
    static bool IsTraining(platform::Engine& e);
    static bool IsMasterClient(platform::Engine& e);
    /// Decides shared outcomes: local play, or online the master client.
    static bool HasAuthority(platform::Engine& e) { return IsLocal(e) || IsMasterClient(e); }
    static float TimeSlowTimer(platform::Engine& e);
    static void StopLocalGame(platform::Engine& e);
    static void StopOnlineGame(platform::Engine& e);
    static void StopTraining(platform::Engine& e, int isWin);
    static void UpdateLeader(platform::Engine& e);
    static void ManageSlowTime(platform::Engine& e);

    // --- local match manager ---
    static std::vector<BattlePlanet*> LocalPlanets(platform::Engine& e);

    // --- save data ---
    static SkillList SavedSkills(platform::Engine& e);
    static void AddYellowCrystal(platform::Engine& e);

    // --- catalogue, effects and sounds ---
    static CataloguePaths Catalogue(platform::Engine& e);
    static std::string SkinSprite(platform::Engine& e, int skinId);
    static void MakeBurst(platform::Engine& e, platform::Vec3 pos, float rot, platform::Color clr,
                          float size);
    static void MakeSparks(platform::Engine& e, platform::Vec3 pos, platform::Color clr);
    static void MakePlanetExplosion(platform::Engine& e, platform::Vec3 pos, float rot, bool blue,
                                    platform::Color color);
    static void MakeScoreText(platform::Engine& e, platform::Object* player, platform::Object* at,
                              const std::string& txt, platform::Color clr);
    static std::string SoundClip(platform::Engine& e, BattleSound s);
    static void SeparateSound(platform::Engine& e, const std::string& clip);

    // --- arena and skills ---
    static void AsteroidAttack(platform::Engine& e);
    static void AssignSkills(platform::Engine& e, BattlePlanet& p);
    static void SetAbsorberLayer(platform::Engine& e, BattlePlanet& p, int layer);
    static void EnableAbsorber(platform::Engine& e, BattlePlanet& p);
};

}  // namespace battle
