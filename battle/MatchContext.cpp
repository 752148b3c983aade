/*
 * Forwards the battle's questions and requests to the interfaces that serve one engine. A
 * MatchContext function finds its interface by type with platform::Use, calls the matching method
 * and hands the result back unchanged, so it holds no state and the answer depends on the engine
 * passed in. Sound takes two steps: SoundClip turns a BattleSound into a clip name, and
 * SeparateSound plays a clip by name.
 */
#include "battle/MatchContext.h"

#include "platform/core/Installed.h"
#include "platform/core/Reflect.h"
#include "platform/core/Sound.h"

namespace battle {

std::string Sounds::Clip(BattleSound s) const {
    switch (s) {
        case BattleSound::PlanetShot:
            return "PlanetShot";
        case BattleSound::PlanetExplosion:
            return "PlanetExplosion";
        case BattleSound::HitShield:
            return "HitShield";
        case BattleSound::HitShieldIndestructible:
            return "HitShieldIndestructible";
        case BattleSound::ShortCircuit:
            return "ShortCircuit";
    }
    // Reached by a value without a case above, such as an enumerator added to BattleSound but not
    // here: the caller then gets an empty name.
    return {};
}

void Sounds::PlaySeparate(platform::Engine& e, const std::string& clip) { platform::Sound::Play(e, clip); }

// net::Spawn, net::Remove and the net::Run helpers ask this anew on each call, so an answer that
// changed during a match would switch them between plain and network handling midway.
bool MatchContext::IsLocal(platform::Engine& e) { return platform::Use<MatchFlow>(e).IsLocal(); }
bool MatchContext::IsTraining(platform::Engine& e) { return platform::Use<MatchFlow>(e).IsTraining(); }
// HasAuthority and net::RunIfMaster ask this only after IsLocal has answered false.
bool MatchContext::IsMasterClient(platform::Engine& e) {
    return platform::Use<MatchFlow>(e).IsMasterClient();
}
float MatchContext::TimeSlowTimer(platform::Engine& e) { return platform::Use<MatchFlow>(e).TimeSlowTimer(); }
void MatchContext::StopLocalGame(platform::Engine& e) { platform::Use<MatchFlow>(e).StopLocalGame(); }
void MatchContext::StopOnlineGame(platform::Engine& e) { platform::Use<MatchFlow>(e).StopOnlineGame(); }
void MatchContext::StopTraining(platform::Engine& e, int isWin) {
    platform::Use<MatchFlow>(e).StopTraining(isWin);
}
void MatchContext::UpdateLeader(platform::Engine& e) { platform::Use<MatchFlow>(e).UpdateLeader(); }
void MatchContext::ManageSlowTime(platform::Engine& e) { platform::Use<MatchFlow>(e).ManageSlowTime(); }
// The vector is the caller's own, but its plain pointers keep no planet alive, so they must not be
// used after a planet is destroyed.
std::vector<BattlePlanet*> MatchContext::LocalPlanets(platform::Engine& e) {
    return platform::Use<LocalMatch>(e).LocalPlanets();
}
SkillList MatchContext::SavedSkills(platform::Engine& e) {
    return platform::Use<SkillStore>(e).SavedSkills();
}
void MatchContext::AddYellowCrystal(platform::Engine& e) { platform::Use<SkillStore>(e).AddYellowCrystal(); }
CataloguePaths MatchContext::Catalogue(platform::Engine& e) {
    // The battle:: prefix is needed: inside MatchContext the bare name Catalogue means the static
    // function, not the interface type.
    return platform::Use<battle::Catalogue>(e).Paths();
}
std::string MatchContext::SkinSprite(platform::Engine& e, int skinId) {
    return platform::Use<battle::Catalogue>(e).SkinSprite(skinId);
}
void MatchContext::MakeBurst(platform::Engine& e, platform::Vec3 pos, float rot, platform::Color clr,
                             float size) {
    platform::Use<battle::Catalogue>(e).MakeBurst(pos, rot, clr, size);
}
void MatchContext::MakeSparks(platform::Engine& e, platform::Vec3 pos, platform::Color clr) {
    platform::Use<battle::Catalogue>(e).MakeSparks(pos, clr);
}
void MatchContext::MakePlanetExplosion(platform::Engine& e, platform::Vec3 pos, float rot, bool blue,
                                       platform::Color color) {
    platform::Use<battle::Catalogue>(e).MakePlanetExplosion(pos, rot, blue, color);
}
void MatchContext::MakeScoreText(platform::Engine& e, platform::Object* player, platform::Object* at,
                                 const std::string& txt, platform::Color clr) {
    platform::Use<battle::Catalogue>(e).MakeScoreText(player, at, txt, clr);
}
std::string MatchContext::SoundClip(platform::Engine& e, BattleSound s) {
    return platform::Use<Sounds>(e).Clip(s);
}
void MatchContext::SeparateSound(platform::Engine& e, const std::string& clip) {
    // The engine is used twice: to find the Sounds interface, and as the engine on which the clip
    // is to play.
    platform::Use<Sounds>(e).PlaySeparate(e, clip);
}
void MatchContext::AsteroidAttack(platform::Engine& e) { platform::Use<Hazards>(e).AsteroidAttack(); }
void MatchContext::AssignSkills(platform::Engine& e, BattlePlanet& p) {
    platform::Use<PlanetSkills>(e).AssignSkills(p);
}
void MatchContext::SetAbsorberLayer(platform::Engine& e, BattlePlanet& p, int layer) {
    platform::Use<PlanetSkills>(e).SetAbsorberLayer(p, layer);
}
void MatchContext::EnableAbsorber(platform::Engine& e, BattlePlanet& p) {
    platform::Use<PlanetSkills>(e).EnableAbsorber(p);
}

}  // namespace battle
