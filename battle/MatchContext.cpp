#include "battle/MatchContext.h"

#include "platform/core/Reflect.h"
#include "platform/core/Sound.h"
#include "platform/input/CurrentInput.h"

namespace battle {

void SkillList::Reflect(platform::Fields<SkillList>& f) {
    f("obsoletePlasma", &SkillList::obsoletePlasma);
    f("densePlasma", &SkillList::densePlasma);
    f("selectiveGravityBonus", &SkillList::selectiveGravityBonus);
    f("toxicFind", &SkillList::toxicFind);
    f("droneDefence", &SkillList::droneDefence);
    f("explodeAfterDeath", &SkillList::explodeAfterDeath);
    f("minePunch", &SkillList::minePunch);
    f("ufoControl", &SkillList::ufoControl);
    f("quickLooting", &SkillList::quickLooting);
}

bool MatchContext::IsLocal() { return isLocal ? isLocal() : true; }
bool MatchContext::IsTraining() { return isTraining ? isTraining() : false; }
bool MatchContext::IsMasterClient() { return isMasterClient ? isMasterClient() : false; }
float MatchContext::TimeSlowTimer() { return timeSlowTimer ? timeSlowTimer() : 0.0f; }
void MatchContext::StopLocalGame() {
    if (stopLocalGame) stopLocalGame();
}
void MatchContext::StopOnlineGame() {
    if (stopOnlineGame) stopOnlineGame();
}
void MatchContext::StopTraining(int isWin) {
    if (stopTraining) stopTraining(isWin);
}
void MatchContext::UpdateLeader() {
    if (updateLeader) updateLeader();
}
void MatchContext::ManageSlowTime() {
    if (manageSlowTime) manageSlowTime();
}
std::vector<BattlePlanet*> MatchContext::LocalPlanets() {
    return localPlanets ? localPlanets() : std::vector<BattlePlanet*>{};
}
SkillList MatchContext::SavedSkills() { return savedSkills ? savedSkills() : SkillList{}; }
void MatchContext::AddYellowCrystal() {
    if (addYellowCrystal) addYellowCrystal();
}
CataloguePaths MatchContext::Catalogue() { return catalogue ? catalogue() : CataloguePaths{}; }
std::string MatchContext::SkinSprite(int skinId) { return skinSprite ? skinSprite(skinId) : std::string(); }
void MatchContext::MakeBurst(platform::Vec3 pos, float rot, platform::Color clr, float size) {
    if (makeBurst) makeBurst(pos, rot, clr, size);
}
void MatchContext::MakeSparks(platform::Vec3 pos, platform::Color clr) {
    if (makeSparks) makeSparks(pos, clr);
}
void MatchContext::MakePlanetExplosion(platform::Vec3 pos, float rot, bool blue) {
    if (makePlanetExplosion) makePlanetExplosion(pos, rot, blue);
}
void MatchContext::MakeScoreText(platform::Object* player, platform::Object* at, const std::string& txt,
                                 platform::Color clr) {
    if (makeScoreText) makeScoreText(player, at, txt, clr);
}
std::string MatchContext::SoundClip(BattleSound s) {
    if (soundClip) return soundClip(s);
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
    return {};
}
void MatchContext::SeparateSound(const std::string& clip) {
    if (separateSound)
        separateSound(clip);
    else
        platform::Sound::Play(clip);
}
platform::Input* MatchContext::CurrentInput() { return input ? input() : platform::CurrentInput(); }
void MatchContext::AsteroidAttack() {
    if (asteroidAttack) asteroidAttack();
}
void MatchContext::BotKilled() {
    if (botKilled) botKilled();
}
void MatchContext::AssignSkills(BattlePlanet& p) {
    if (assignSkills) assignSkills(p);
}
void MatchContext::SetAbsorberLayer(BattlePlanet& p, int layer) {
    if (setAbsorberLayer) setAbsorberLayer(p, layer);
}

void MatchContext::Reset() {
    isLocal = {};
    isTraining = {};
    isMasterClient = {};
    timeSlowTimer = {};
    stopLocalGame = {};
    stopOnlineGame = {};
    stopTraining = {};
    updateLeader = {};
    manageSlowTime = {};
    localPlanets = {};
    savedSkills = {};
    addYellowCrystal = {};
    catalogue = {};
    skinSprite = {};
    makeBurst = {};
    makeSparks = {};
    makePlanetExplosion = {};
    makeScoreText = {};
    soundClip = {};
    separateSound = {};
    input = {};
    asteroidAttack = {};
    botKilled = {};
    assignSkills = {};
    setAbsorberLayer = {};
}

}  // namespace battle
