// The nine skill flags of a planet. The battle reads them (only the flags placed in sockets
// act); the saved progress stores two of them ("skillList", "acquiredSkills").
#pragma once

namespace platform {
template <class T>
class Fields;
}

namespace battle {

// One flag per SkillType, in the saved order; all false when new.
struct SkillList {
    bool obsoletePlasma = false;
    bool densePlasma = false;
    bool selectiveGravityBonus = false;
    bool toxicFind = false;
    bool droneDefence = false;
    bool explodeAfterDeath = false;
    bool minePunch = false;
    bool ufoControl = false;
    bool quickLooting = false;

    friend bool operator==(const SkillList&, const SkillList&) = default;
    /// Calls f(name, flag) for each flag, in the saved order: the one list of the flags' names
    /// that templates, the save files and level files all use.
    template <class F>
    static void EachFlag(F&& f) {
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
    /// Field table for templates, which carry skill lists as data.
    static void Reflect(platform::Fields<SkillList>& f);
};

}  // namespace battle
