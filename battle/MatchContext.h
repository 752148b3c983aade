// The battle core's view of the rest of the game: the match flow controller, the local match
// manager, the save data, the catalogue with its effects and sounds, and the parts that come
// later (hazards, campaign, drone and absorber). Each hook is set by the part that owns it;
// an unset hook answers for local play with no planets and does nothing, so the battle runs
// on its own in tests. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "battle/SkillList.h"
#include "platform/core/Math.h"

namespace platform {
class Object;
class Input;
template <class T>
class Fields;
}  // namespace platform

namespace battle {

class BattlePlanet;

/// The shared clips the battle plays (the sound manager's fields of the same names).
enum class BattleSound { PlanetShot, PlanetExplosion, HitShield, HitShieldIndestructible, ShortCircuit };

/// Resource paths the battle takes from the catalogue.
struct CataloguePaths {
    std::string minePrj;
    std::string rickMortyPrj;
    std::string sniperBonus;
    std::string shieldRespawnBonus;
    std::vector<std::string> goodBonuses;
    std::vector<std::string> badBonuses;
};

struct MatchContext {
    // --- game flow controller ---
    /// The match is played on this device only. Unset: true.
    static inline std::function<bool()> isLocal;
    /// A campaign level runs. Unset: false.
    static inline std::function<bool()> isTraining;
    /// Online: this peer is the room's master client. Unset: false.
    static inline std::function<bool()> isMasterClient;
    /// Remaining slow motion in real seconds. Unset: 0.
    static inline std::function<float()> timeSlowTimer;
    static inline std::function<void()> stopLocalGame;
    /// Online, on the master client: ends the match for every peer ("StopGame").
    static inline std::function<void()> stopOnlineGame;
    static inline std::function<void(int isWin)> stopTraining;
    static inline std::function<void()> updateLeader;
    /// Slow motion for everybody (the slow-time bonus).
    static inline std::function<void()> manageSlowTime;

    // --- local match manager ---
    /// The planets of the local match in player order. Unset: none.
    static inline std::function<std::vector<BattlePlanet*>()> localPlanets;

    // --- save data ---
    /// The skills placed in this device's sockets. Unset: none.
    static inline std::function<SkillList()> savedSkills;
    /// One yellow crystal picked up: counted for the round and the menu, saved at once.
    static inline std::function<void()> addYellowCrystal;

    // --- catalogue, effects and sounds ---
    static inline std::function<CataloguePaths()> catalogue;
    /// The sprite of a catalogue skin; unset or unknown: "".
    static inline std::function<std::string(int skinId)> skinSprite;
    static inline std::function<void(platform::Vec3 pos, float rot, platform::Color clr, float size)>
        makeBurst;
    static inline std::function<void(platform::Vec3 pos, platform::Color clr)> makeSparks;
    static inline std::function<void(platform::Vec3 pos, float rot, bool blue)> makePlanetExplosion;
    /// Floating score text at `at`, drifting toward `player`.
    static inline std::function<void(platform::Object* player, platform::Object* at, const std::string& txt,
                                     platform::Color clr)>
        makeScoreText;
    /// Clip name of a shared sound. Unset: the clip of the same name in resources/Sounds.
    static inline std::function<std::string(BattleSound)> soundClip;
    /// Plays a clip on an object of its own. Unset: plays it directly.
    static inline std::function<void(const std::string& clip)> separateSound;

    // --- input (the window or a test feeds it) ---
    /// The frame's touches and keys. Unset: the platform's current input.
    static inline std::function<platform::Input*()> input;

    // --- parts that come later: no effect until they set these ---
    /// The hazard scheduler's pause between asteroids becomes 0.4 s.
    static inline std::function<void()> asteroidAttack;
    /// Campaign: a bot planet with no lives left.
    static inline std::function<void()> botKilled;
    /// Drone and absorber skills of a planet.
    static inline std::function<void(BattlePlanet&)> assignSkills;
    /// The absorber's transit layer follows the planet's layer.
    static inline std::function<void(BattlePlanet&, int layer)> setAbsorberLayer;

    // --- calls with the defaults above ---
    static bool IsLocal();
    static bool IsTraining();
    static bool IsMasterClient();
    /// Decides shared outcomes: local play, or online the master client.
    static bool HasAuthority() { return IsLocal() || IsMasterClient(); }
    static float TimeSlowTimer();
    static void StopLocalGame();
    static void StopOnlineGame();
    static void StopTraining(int isWin);
    static void UpdateLeader();
    static void ManageSlowTime();
    static std::vector<BattlePlanet*> LocalPlanets();
    static SkillList SavedSkills();
    static void AddYellowCrystal();
    static CataloguePaths Catalogue();
    static std::string SkinSprite(int skinId);
    static void MakeBurst(platform::Vec3 pos, float rot, platform::Color clr, float size);
    static void MakeSparks(platform::Vec3 pos, platform::Color clr);
    static void MakePlanetExplosion(platform::Vec3 pos, float rot, bool blue);
    static void MakeScoreText(platform::Object* player, platform::Object* at, const std::string& txt,
                              platform::Color clr);
    static std::string SoundClip(BattleSound s);
    static void SeparateSound(const std::string& clip);
    static platform::Input* CurrentInput();
    static void AsteroidAttack();
    static void BotKilled();
    static void AssignSkills(BattlePlanet& p);
    static void SetAbsorberLayer(BattlePlanet& p, int layer);

    /// Clears every hook (tests).
    static void Reset();
};

}  // namespace battle
