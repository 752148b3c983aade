// The catalogue's side of pickups and visitors: its bonus and passenger lists are checked when
// it wakes (an entry that names no usable template is reported with the file and the field,
// and dropped, so the match plays on without it), and it installs what the arena reads
// through its per-engine links.
#include <functional>

#include "arena/Bonus.h"
#include "arena/PickupLinks.h"
#include "arena/SkillAssistants.h"
#include "arena/Visitors.h"
#include "battle/BattlePlanet.h"
#include "battle/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Template.h"
#include "progress/PrefabManager.h"

namespace progress {

namespace {

constexpr const char* kFile = "Managers/Persistent.json: PrefabManager.";

/// What is wrong with a template that should carry a T ("" when nothing is).
template <class T>
std::string Carries(platform::Engine& e, const std::string& path, const char* component) {
    if (!e.Templates().Exists(path)) return "\"" + path + "\" names no template";
    platform::Object* holder = e.CreateObject("catalogueCheck");
    holder->SetActive(false);  // nothing of it wakes
    platform::Object* o = e.Templates().Instantiate(path, {}, 0, holder);
    std::string problem;
    if (!o)
        problem = "\"" + path + "\" cannot be built";
    else if (!o->GetComponent<T>())
        problem = "\"" + path + "\" carries no " + component;
    e.Destroy(holder);
    return problem;
}

template <class T>
void CheckList(platform::Engine& e, std::vector<std::string>& list, const std::string& field,
               const char* component) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::string problem = Carries<T>(e, list[i], component);
        if (problem.empty()) {
            kept.push_back(list[i]);
        } else {
            platform::LogError(kFile + field + "[" + std::to_string(i) + "]: " + problem +
                               "; the match plays without it");
        }
    }
    list = std::move(kept);
}

/// An empty path means "none"; a path that names no usable template is reported and cleared.
template <class T>
void CheckPath(platform::Engine& e, std::string& path, const std::string& field, const char* component) {
    if (path.empty()) return;
    if (std::string problem = Carries<T>(e, path, component); !problem.empty()) {
        platform::LogError(kFile + field + ": " + problem + "; the match plays without it");
        path.clear();
    }
}

}  // namespace

void PrefabManager::ConnectPickups() {
    platform::Engine& e = engine();
    // A catalogue that names no pickup at all (a menu or save tool's) has nothing to check.
    const bool namesPickups =
        !goodBonuses.empty() || !badBonuses.empty() || !sniperBonus.empty() || !shieldRespawnBonus.empty();
    CheckList<arena::Bonus>(e, goodBonuses, "goodBonuses", "Bonus");
    CheckList<arena::Bonus>(e, badBonuses, "badBonuses", "Bonus");
    if (namesPickups && goodBonuses.empty() && badBonuses.empty())
        platform::LogError(
            std::string(kFile) +
            "goodBonuses, badBonuses: both empty; shot-down visitors and colliding shots drop nothing");
    CheckPath<arena::Bonus>(e, sniperBonus, "sniperBonus", "Bonus");
    CheckPath<arena::Bonus>(e, shieldRespawnBonus, "shieldRespawnBonus", "Bonus");
    CheckPath<arena::Astronaut>(e, astronaut1, "astronaut1", "Astronaut");
    CheckPath<arena::Astronaut>(e, astronaut2, "astronaut2", "Astronaut");
    CheckPath<arena::Astronaut>(e, alien1, "alien1", "Astronaut");
    const bool namesAstronauts = !astronaut1.empty() || !astronaut2.empty();
    if (namesAstronauts && badWords.empty())
        platform::LogError(std::string(kFile) + "badWords: empty; astronauts say nothing");
    if (!alien1.empty() && badWordsAlien.empty())
        platform::LogError(std::string(kFile) + "badWordsAlien: empty; aliens say nothing");
    for (auto& entry : battlePlanets) {
        battle::BattlePlanet* p = entry.get();
        if (!p) continue;
        if (std::string problem = arena::CheckDroneTemplate(e, p->botDefender); !problem.empty())
            platform::LogError(p->prefabLocation + ".json: BattlePlanet.botDefender: " + problem +
                               "; the planet plays without its drone");
    }

    auto& links = e.Service<arena::PickupLinks>();
    platform::Ref<PrefabManager> self = platform::MakeRef(this);
    links.catalogue = [self] {
        arena::VisitorCatalogue c;
        if (PrefabManager* pm = self.get()) {
            c.astronaut1 = pm->astronaut1;
            c.astronaut2 = pm->astronaut2;
            c.alien1 = pm->alien1;
            c.badWords = pm->badWords;
            c.badWordsAlien = pm->badWordsAlien;
        }
        if (battle::SoundManager* sm = battle::SoundManager::Instance.get()) {
            c.hitAsteroid = sm->hitAsteroid;
            c.houston = sm->houston;
        }
        return c;
    };
    links.makeBonusText = [self](platform::Object* player, platform::Object* at, const std::string& txt,
                                 platform::Color clr) {
        if (PrefabManager* pm = self.get()) pm->MakeBonusText(player, at, txt, clr);
    };
    links.randomBonus = [](platform::Object* at) { return PrefabManager::RandomBonus(at); };
}

}  // namespace progress
