// The interface of every hittable arena object other than planets and shields. A projectile
// that touches such an object asks what it is (ReturnType) and then tells it what happened.
// The nine operations keep this order; implementers answer "nothing" where a kind has no
// reaction. Only the engine's main thread calls them.
#pragma once

#include <cstdint>

#include "platform/core/Math.h"
#include "platform/core/Reflect.h"

namespace platform {
class Object;
}
namespace battle {

class BattlePlanet;

class IDamageable {
  public:
    /// What an object is (32-bit values, stable: the wire protocol and saves carry them).
    enum class ObjectType : std::int32_t {
        BattlePlanet = 0,
        Asteroid = 1,
        RickMorty = 2,
        Sputnik = 3,
        Tesla = 4,
        Astronaut = 5,
        Shuttle = 6,
        Bonus = 7,
        Mine = 8,
        Ufo = 9,
        BotDefender = 10,
    };

    virtual ~IDamageable() = default;

    /// Hit hard enough to be destroyed; applies its own consequences.
    virtual void DamageAsteroid() = 0;
    /// Hit; tr is the rewarded planet's object (a bonus, local play) or the shot (an
    /// astronaut). May be null.
    virtual void DamageAsteroid(platform::Object* tr) = 0;
    /// Punched with this force (mine-punch skill).
    virtual void MakePunch(platform::Vec2 direction) = 0;
    /// Hit online; playerId is the rewarded planet's id, -1 for none.
    virtual void DamageAsteroid(int playerId) = 0;
    virtual ObjectType ReturnType() = 0;
    /// The scene object that carries the component.
    virtual platform::Object* ReturnGameObject() = 0;
    /// Taken under control; attacks target (UFO-control skill).
    virtual void TakeControl(battle::BattlePlanet* target) = 0;
    /// Removed without any reward (quick-looting skill).
    virtual void JustDestroy() = 0;
    /// Visible on screen now.
    virtual bool IsVisible() = 0;
};

using ObjectType = IDamageable::ObjectType;

}  // namespace battle

template <>
struct platform::EnumNames<battle::IDamageable::ObjectType> {
    using T = battle::IDamageable::ObjectType;
    static constexpr std::pair<const char*, T> values[] = {
        {"BattlePlanet", T::BattlePlanet},
        {"Asteroid", T::Asteroid},
        {"RickMorty", T::RickMorty},
        {"Sputnik", T::Sputnik},
        {"Tesla", T::Tesla},
        {"Astronaut", T::Astronaut},
        {"Shuttle", T::Shuttle},
        {"Bonus", T::Bonus},
        {"Mine", T::Mine},
        {"Ufo", T::Ufo},
        {"BotDefender", T::BotDefender},
    };
};
