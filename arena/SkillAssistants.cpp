/*
 * Gives a planet its saved skills: an absorber that is switched on, and a patrolling drone. The
 * battle code reaches these functions through the PlanetSkills object installed on the engine.
 * Online the absorber is enabled on every peer by a remote call, while the drone is created once
 * for the match and then told its layers. A drone template is test-built first, so bad data costs
 * the planet its drone and not the match.
 */
#include "arena/SkillAssistants.h"

#include "arena/Absorber.h"
#include "arena/ArenaNet.h"
#include "arena/BotDefender.h"
#include "battle/BattlePlanet.h"
#include "battle/MatchContext.h"
#include "battle/NetCalls.h"
#include "battle/UfoRoute.h"
#include "platform/core/Engine.h"
#include "platform/core/Installed.h"
#include "platform/core/Log.h"
#include "platform/core/Physics.h"
#include "platform/core/Template.h"

namespace arena {

using battle::BattlePlanet;
using battle::MatchContext;

// Training gives no skills, and neither does a bot in local play, since the saved skills are read
// per engine and not per planet.
void AssignSkills(BattlePlanet& planet) {
    if (MatchContext::IsTraining(planet.engine())) return;
    if (MatchContext::IsLocal(planet.engine()) && planet.isBot) return;
    battle::SkillList skills = MatchContext::SavedSkills(planet.engine());
    if (skills.selectiveGravityBonus) {
        if (MatchContext::IsLocal(planet.engine()))
            SkillEnableAbsorber(planet);
        else
            battle::net::ToAll(planet.object(), "SkillEnableAbsorber");
    }
    if (skills.droneDefence) CreateBotDefender(planet);
}

void SkillEnableAbsorber(BattlePlanet& planet) {
    // Later calls find the absorber stored here and only switch it on and set its owner again.
    platform::Object* o = planet._absorber.get();
    if (!o) {
        // A planet template without an absorber of its own gets the standard one.
        o = planet.engine().Instantiate(kAbsorberTemplate, planet.object()->Position(), 0, planet.object());
        if (!o) return;
        o->SetLocalPosition({0, 0, 0});
        planet._absorber = platform::MakeRef(o);
        // A layer set while the planet had no absorber went nowhere, so the new one takes the
        // planet's current layer.
        SetAbsorberLayer(planet, planet.layer);
    }
    o->SetActive(true);
    auto* a = o->GetComponent<Absorber>();
    if (!a) return;
    if (MatchContext::IsLocal(planet.engine())) {
        a->SetLocalOwner(&planet);
    } else {
        // Every peer switches the absorber on from the same call, so each sets the owner
        // itself (the absorber is part of the planet and has no network identity of its own).
        a->SetOwner(planet.id);
    }
}

void SetAbsorberLayer(BattlePlanet& planet, int layer) {
    if (platform::Object* o = planet._absorber.get())
        if (auto* a = o->GetComponent<Absorber>()) a->layerToTransit = layer;
}

// Skips points that no longer exist. A planet without a route gives an empty list, which
// CreateBotDefender treats as no drone.
std::vector<platform::Object*> DroneRoutePoints(BattlePlanet& planet) {
    std::vector<platform::Object*> out;
    if (battle::UfoRoute* route = planet.ufoRoute.get())
        for (auto& p : route->botRoutePoints)
            if (p) out.push_back(p.get());
    return out;
}

// Returns an empty string when the template is usable, otherwise the first problem found. The
// order matters, as each test relies on the one before: the zone's collider and layer can be read
// only once the drone names a zone.
std::string CheckDroneTemplate(platform::Engine& e, const std::string& path) {
    if (path.empty()) return "no drone template named";
    if (!e.Templates().Exists(path)) return "\"" + path + "\" names no template";
    // Build it under an inactive holder, so nothing of it wakes or moves.
    platform::Object* holder = e.CreateObject("droneCheck");
    holder->SetActive(false);
    std::string problem;
    platform::Object* o = e.Templates().Instantiate(path, {}, 0, holder);
    auto* d = o ? o->GetComponent<BotDefender>() : nullptr;
    if (!o) {
        problem = "\"" + path + "\" cannot be built";
    } else if (!d) {
        problem = "\"" + path + "\" carries no BotDefender";
    } else if (!d->botCollider.get()) {
        problem = "\"" + path + "\": BotDefender.botCollider names no BotCollider";
    } else {
        platform::Object* zone = d->botCollider->object();
        if (!zone->GetComponent<platform::Collider2D>())
            problem = "\"" + path + "\": the drone's zone has no collider";
        else if (zone->Layer() != e.physics().NameToLayer("botcollider"))
            problem = "\"" + path + "\": the drone's zone is not on the layer \"botcollider\"";
    }
    // The trial drone is a child of the holder, so it goes too, whichever test failed.
    e.Destroy(holder);
    return problem;
}

BotDefender* CreateBotDefender(BattlePlanet& planet) {
    platform::Engine& e = planet.engine();
    std::vector<platform::Object*> points = DroneRoutePoints(planet);
    // Must come before creation, because the first point is also the drone's starting place.
    if (points.empty()) {
        platform::LogWarningOnce(planet.prefabLocation +
                                 ": the planet has no drone points; it gets no drone");
        return nullptr;
    }
    // Checked before anything is created for the match, so online the other peer never receives an
    // unusable drone.
    if (std::string problem = CheckDroneTemplate(e, planet.botDefender); !problem.empty()) {
        platform::LogWarningOnce(planet.prefabLocation + ".json: BattlePlanet.botDefender: " + problem +
                                 "; the planet plays without its drone");
        return nullptr;
    }
    // Online the planet's owner creates it for both peers and moves it.
    platform::Object* o = CreateForMatch(e, planet.botDefender, points.front()->Position(), 0);
    auto* d = o ? o->GetComponent<BotDefender>() : nullptr;
    if (!d) return nullptr;
    // Only this peer's drone gets the route, which is enough because remote copies do not patrol.
    d->route.clear();
    for (platform::Object* p : points) d->route.push_back(platform::MakeRef(p));
    // Two separate layers: the first tells the zone whose shots to spare, the second moves the
    // drone's body and shield to the planet's side.
    battle::net::Run(*d, "SetLayer", &BotDefender::SetLayer, planet.layer);
    battle::net::Run(*d, "SetDroneLayer", &BotDefender::SetDroneLayer, planet.layer);
    return d;
}

namespace {

struct Assistants final : battle::PlanetSkills {
    // The arena:: prefix is needed: inside the struct the bare name finds this member, which would
    // call itself without end.
    void AssignSkills(battle::BattlePlanet& p) override { arena::AssignSkills(p); }
    void SetAbsorberLayer(battle::BattlePlanet& p, int layer) override { arena::SetAbsorberLayer(p, layer); }
    void EnableAbsorber(battle::BattlePlanet& p) override { arena::SkillEnableAbsorber(p); }
};

}  // namespace

void InstallSkillAssistants(platform::Engine& e) {
    platform::Install<battle::PlanetSkills>(e, std::make_shared<Assistants>());
}

}  // namespace arena
