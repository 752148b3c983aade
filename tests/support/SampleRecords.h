// Saved records the tests of the save formats share: a campaign level with something in every
// field, the skill list's field names in the order its stream keeps them, and a visitor that
// changes one saved field of a record.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "progress/LevelRecord.h"
#include "progress/RecordFields.h"

namespace samples {

/// The fields of a skill list, in the order of its stream (SaveManager+SkillList).
inline const char* const kSkillFields[] = {"obsoletePlasma", "densePlasma",  "selectiveGravityBonus",
                                           "toxicFind",      "droneDefence", "explodeAfterDeath",
                                           "minePunch",      "ufoControl",   "quickLooting"};

/// A level that passes the level check against a catalogue of planets 1 to 9, skins 1 to 12 and
/// the templates "Asteroids/Big" and "Asteroids/Ufo", and that puts a stream through its edge
/// cases: text outside ASCII, a description past 127 bytes (a two-byte length prefix), a second
/// planet (a second instance of a class), two spawners without prefabs (two empty lists of
/// strings), a prefab written with a backslash and five asteroids (a list's capacity above its
/// size).
inline progress::saved::LevelDescription SampleLevel() {
    namespace saved = progress::saved;
    saved::LevelDescription l;
    l.criteria = saved::CampaignWinCriteria::KillUfo;
    l.winCount = 4;
    l.name = "Ufo Alley — Astéroïdes";
    l.id = "c2_ufo";
    l.description = "Shoot the saucers. " + std::string(200, '~');
    l.message = "m";
    l.messageRus = "Уничтожь тарелки";
    l.winBlueCrystals = 12;
    l.winYellowCrystals = 2;
    l.winShieldId = 5;
    l.winSkinId = 3;
    l.winSkill.ufoControl = true;
    saved::PlanetDescription human;
    human.skinID = 2;
    human.id = 3;
    human.isHuman = true;
    human.autoCoolDown = 0.75f;
    human.autoRange = 12;
    human.layer = 6;
    human.isCampaignPlayer = true;
    human.position = {0.5f, -5.5f, 0};
    human.rotation = {0, 0, 0.25f, 0.75f};
    human.maxHealth = 4;
    saved::PlanetDescription bot = human;
    bot.isHuman = false;
    bot.isCampaignPlayer = false;
    bot.layer = 7;
    bot.maxHealth = 1;
    l.planets = {human, bot};
    saved::SpawnerDescription ufos;
    ufos.pause = 2.5f;
    ufos.prefabs = {"Asteroids/Ufo", "Asteroids\\Big"};
    ufos.position = {4, 1, 0};
    ufos.ufoAttacksPlayer = true;
    saved::SpawnerDescription idle;  // no prefabs, inactive
    idle.isActive = false;
    idle.ufoAttacksPlayer = true;
    saved::SpawnerDescription idleToo = idle;
    idleToo.setNormalAsteroidSpeed = true;
    l.spawners = {ufos, idle, idleToo};
    for (int i = 0; i < 5; ++i) {
        saved::AsteroidDescription a;
        a.prefab = "Asteroids\\Big";
        a.position = {1.0f + static_cast<float>(i), 2, 0.5f};
        a.rotation.w = 1;
        a.isMoving = i % 2 == 0;
        l.asteroids.push_back(a);
    }
    return l;
}

/// Walked over a record with Fields, changes field number `which` (in stream order; a nested
/// record counts as one field) to another value a game could have saved, the way play changes
/// it: a count to 1 (or 2 when it is 1), a list grows by one entry, a flag is set, a nested
/// record gets its first clear flag set. The other fields stay. After the walk, `name` is the
/// changed field's and `at` the number of fields walked. Serves the save and the statistics.
struct NudgeField {
    explicit NudgeField(int field = -1) : which(field) {}
    int which;
    int at = 0;
    std::string name;

    void i32(const char* n, int32_t& x) {
        if (Is(n)) x = x == 1 ? 2 : 1;
    }
    void boolean(const char* n, bool& x) {
        if (Is(n)) x = true;
    }
    void intList(const char* n, std::vector<int32_t>& x) {
        if (Is(n)) x.push_back(x.empty() ? 1 : *std::max_element(x.begin(), x.end()) + 1);
    }
    void stringList(const char* n, std::vector<std::string>& x) {
        if (Is(n)) x.push_back("nudged");
    }
    template <class R>
    void record(const char* n, R& x) {
        if (!Is(n)) return;
        struct FirstClearFlag {
            bool done = false;
            void boolean(const char*, bool& f) {
                if (!done && !f) f = done = true;
            }
        } v;
        progress::saved::Fields(v, x);
    }

  private:
    bool Is(const char* n) {
        if (at++ != which) return false;
        name = n;
        return true;
    }
};

/// How many fields Fields walks in a record (a nested record counts as one).
template <class R>
int FieldCount(R record) {
    NudgeField count;
    progress::saved::Fields(count, record);
    return count.at;
}

}  // namespace samples

namespace progress::saved {

/// Test failures print the save and the statistics field by field.
struct FieldPrinter {
    std::ostream& os;
    void i32(const char* n, int32_t x) { os << n << "=" << x << " "; }
    void boolean(const char* n, bool x) {
        if (x) os << n << " ";
    }
    void intList(const char* n, const std::vector<int32_t>& x) { list(n, x, ""); }
    void stringList(const char* n, const std::vector<std::string>& x) { list(n, x, "\""); }
    template <class T>
    void list(const char* n, const std::vector<T>& x, const char* quote) {
        os << n << "=[";
        for (std::size_t i = 0; i < x.size(); ++i) os << (i ? "," : "") << quote << x[i] << quote;
        os << "] ";
    }
    template <class R>
    void record(const char* n, R& x) {
        os << n << "={ ";
        Fields(*this, x);
        os << "} ";
    }
};
inline void PrintTo(const GameSave& s, std::ostream* os) {
    FieldPrinter p{*os};
    Fields(p, const_cast<GameSave&>(s));
}
inline void PrintTo(const StatSave& s, std::ostream* os) {
    FieldPrinter p{*os};
    Fields(p, const_cast<StatSave&>(s));
}

}  // namespace progress::saved
