// What the battle rules read and set on a bonus pickup. The pickup component derives from
// BonusFields (beside IDamageable) and re-exports BonusType as its nested enumeration, so
// the hit rules and the bot gunner can read a pickup before its behaviour exists.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"

namespace battle {

class BattlePlanet;

/// The twelve bonus effects (32-bit values, stable).
enum class BonusType : std::int32_t {
    PierceShot = 0,
    DoubleShot = 1,
    ShieldRestore = 2,
    ShieldOff = 3,
    Heal = 4,
    Ammo = 5,
    SlowTime = 6,
    AsteroidAttack = 7,
    SniperMode = 8,
    RespawnShield = 9,
    YellowCrystal = 10,
    BrakeEfficiency = 11,
};

/// The pickup's fields that the battle uses; plain data.
class BonusFields {
  public:
    virtual ~BonusFields() = default;
    BonusType bonusType = BonusType::PierceShot;
    bool isBotTarget = false;
    bool damaged = false;
    bool ownerSet = false;
    int ownerId = 0;
    platform::Ref<BattlePlanet> localOwner;
};

}  // namespace battle

template <>
struct platform::EnumNames<battle::BonusType> {
    using T = battle::BonusType;
    static constexpr std::pair<const char*, T> values[] = {
        {"PierceShot", T::PierceShot},
        {"DoubleShot", T::DoubleShot},
        {"ShieldRestore", T::ShieldRestore},
        {"ShieldOff", T::ShieldOff},
        {"Heal", T::Heal},
        {"Ammo", T::Ammo},
        {"SlowTime", T::SlowTime},
        {"AsteroidAttack", T::AsteroidAttack},
        {"SniperMode", T::SniperMode},
        {"RespawnShield", T::RespawnShield},
        {"YellowCrystal", T::YellowCrystal},
        {"BrakeEfficiency", T::BrakeEfficiency},
    };
};
