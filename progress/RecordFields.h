#pragma once
// The saved fields of each saved record, in stream order: the one list of them. Everything
// that walks a record field by field goes through Fields(visitor, record): the stream's class
// layout, its writer and its reader (RecordMapping.cpp), the level assets' JSON
// (LevelRecord.cpp), and the statistics' merge and checks (SaveManager.cpp). A new field goes
// into its struct and here, nowhere else.
//
// A visitor has one member per kind of field, each called with the field's stream name and
// the field itself:
//     i32(name, int32_t&)    boolean(name, bool&)   single(name, float&)
//     text(name, std::string&)
//     intList(name, std::vector<int32_t>&)          stringList(name, std::vector<std::string>&)
//     enumeration(name, E&)  record(name, R&)       recordList(name, std::vector<R>&)
// where R is another saved record (walk it with Fields again) and E a saved enumeration. A
// visitor needs only the members that the records it walks use.

#include "progress/GameSaveRecord.h"
#include "progress/LevelDescriptionRecord.h"
#include "progress/StatSaveRecord.h"

namespace progress::saved {

template <class V>
void Fields(V& v, SkillList& s) {
    SkillList::EachFlag([&](const char* name, bool SkillList::*flag) { v.boolean(name, s.*flag); });
}

template <class V>
void Fields(V& v, GameSave& s) {
    v.intList("availablePlanetsId", s.availablePlanetsId);
    v.intList("acquiredSkins", s.acquiredSkins);
    v.i32("crystalsCount", s.crystalsCount);
    v.i32("yellowCrystalsCount", s.yellowCrystalsCount);
    v.record("skillList", s.skillList);
    v.record("acquiredSkills", s.acquiredSkills);
    v.i32("sockets", s.sockets);
    v.stringList("completedCampaignLevels", s.completedCampaignLevels);
    v.i32("currentCampaign", s.currentCampaign);
}

template <class V>
void Fields(V& v, StatSave& s) {
    v.boolean("firstTimeConnected", s.firstTimeConnected);
    v.boolean("firstGameStarted", s.firstGameStarted);
    v.boolean("firstGameCompleted", s.firstGameCompleted);
    v.i32("gamesPlayed", s.gamesPlayed);
    v.i32("gamesPlayedOnline", s.gamesPlayedOnline);
    v.i32("gamesPlayedOffline", s.gamesPlayedOffline);
    v.i32("crystalsSpend", s.crystalsSpend);
    v.i32("onlineWins", s.onlineWins);
    v.i32("crystalsAcquired", s.crystalsAcquired);
    v.i32("gamesPlayedWithAI", s.gamesPlayedWithAI);
    v.i32("winAI", s.winAI);
}

template <class V>
void Fields(V& v, PVector& p) {
    v.single("x", p.x);
    v.single("y", p.y);
    v.single("z", p.z);
}

template <class V>
void Fields(V& v, PQuaternion& q) {
    v.single("x", q.x);
    v.single("y", q.y);
    v.single("z", q.z);
    v.single("w", q.w);
}

template <class V>
void Fields(V& v, PlanetDescription& p) {
    v.i32("skinID", p.skinID);
    v.i32("id", p.id);
    v.boolean("isHuman", p.isHuman);
    v.single("autoCoolDown", p.autoCoolDown);
    v.single("autoRange", p.autoRange);
    v.i32("layer", p.layer);
    v.boolean("isCampaignPlayer", p.isCampaignPlayer);
    v.record("position", p.position);
    v.record("rotation", p.rotation);
    v.i32("maxHealth", p.maxHealth);
}

template <class V>
void Fields(V& v, SpawnerDescription& s) {
    v.single("pause", s.pause);
    v.stringList("prefabs", s.prefabs);
    v.boolean("isActive", s.isActive);
    v.record("position", s.position);
    v.record("rotation", s.rotation);
    v.boolean("setNormalAsteroidSpeed", s.setNormalAsteroidSpeed);
    v.boolean("ufoAttacksPlayer", s.ufoAttacksPlayer);
}

template <class V>
void Fields(V& v, AsteroidDescription& a) {
    v.text("prefab", a.prefab);
    v.record("position", a.position);
    v.record("rotation", a.rotation);
    v.boolean("isMoving", a.isMoving);
}

template <class V>
void Fields(V& v, LevelDescription& l) {
    v.enumeration("criteria", l.criteria);
    v.i32("winCount", l.winCount);
    v.text("name", l.name);
    v.text("id", l.id);
    v.text("description", l.description);
    v.text("message", l.message);
    v.text("messageRus", l.messageRus);
    v.i32("winBlueCrystals", l.winBlueCrystals);
    v.i32("winYellowCrystals", l.winYellowCrystals);
    v.i32("winShieldId", l.winShieldId);
    v.i32("winSkinId", l.winSkinId);
    v.record("winSkill", l.winSkill);
    v.recordList("planets", l.planets);
    v.recordList("spawners", l.spawners);
    v.recordList("asteroids", l.asteroids);
}

}  // namespace progress::saved
