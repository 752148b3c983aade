/*
 * Fills the given registry with the engine's component types and then the battle's, each battle
 * type under its class name without the namespace. After that it sets up the network components
 * and the remote calls of planets, shots and shield segments. A new battle component needs its own
 * Add line here, and one that receives remote calls needs its RegisterRpcs called as well.
 */
#include "battle/RegisterBattle.h"

#include "battle/BattlePlanet.h"
#include "battle/BonusCanvas.h"
#include "battle/BonusText.h"
#include "battle/DamageText.h"
#include "battle/FireHint.h"
#include "battle/LifePanel.h"
#include "battle/Projectile.h"
#include "battle/RotationPoint.h"
#include "battle/ScoreText.h"
#include "battle/Shield.h"
#include "battle/ShotDisplay.h"
#include "battle/SoundManager.h"
#include "battle/TapZone.h"
#include "battle/UfoRoute.h"
#include "platform/core/Registry.h"
#include "platform/net/NetTransform.h"
#include "platform/ui/UiSystem.h"
#include "platform/view/RegisterView.h"

void RegisterBattleComponents(platform::ComponentRegistry& r) {
    platform::RegisterCoreComponents(r);
    platform::RegisterViewComponents(r);
    platform::RegisterUiComponents(r);
    r.Add<battle::BattlePlanet>("BattlePlanet");
    r.Add<battle::TapZone>("TapZone");
    r.Add<battle::RotationPoint>("RotationPoint");
    r.Add<battle::ShotDisplay>("ShotDisplay");
    r.Add<battle::Projectile>("Projectile");
    r.Add<battle::Shield>("Shield");
    r.Add<battle::LifePanel>("LifePanel");
    r.Add<battle::BonusCanvas>("BonusCanvas");
    r.Add<battle::SoundManager>("SoundManager");
    r.Add<battle::ScoreText>("ScoreText");
    r.Add<battle::BonusText>("BonusText");
    r.Add<battle::DamageText>("DamageText");
    r.Add<battle::FireHint>("FireHint");
    r.Add<battle::UfoRoute>("UfoRoute");
    // These calls do not take r. Names and senders of remote calls are listed in each class's own
    // RegisterRpcs.
    platform::net::RegisterNetComponents();
    battle::BattlePlanet::RegisterRpcs();
    battle::Projectile::RegisterRpcs();
    battle::Shield::RegisterRpcs();
}
