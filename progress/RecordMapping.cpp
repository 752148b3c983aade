/*
 * Maps the three saved root records, GameSave, StatSave and LevelDescription, to NRBF documents
 * and back, and wraps that in byte and file helpers. On the way out, toValue pairs a member layout
 * with a value list, adds nested records and lists through the builder and sets the root last;
 * encode turns the document into bytes. On the way in, decode parses bytes into a document and
 * fromValue reads members by name into a local record, assigned to the output only once every read
 * has succeeded. Member names, types and values are matched by position when writing, so the lists
 * must change together.
 */
#include "progress/RecordMapping.h"

#include "nrbf/NrbfReader.h"
#include "nrbf/NrbfShapes.h"
#include "nrbf/NrbfWriter.h"
#include "progress/SafeFile.h"

namespace progress::saved {

using nrbf::BinaryType;
using nrbf::boolType;
using nrbf::Document;
using nrbf::floatType;
using nrbf::FormatError;
using nrbf::i32Type;
using nrbf::intListName;
using nrbf::MemberInfo;
using nrbf::Object;
using nrbf::Primitive;
using nrbf::PrimitiveType;
using nrbf::stringListName;
using nrbf::TypeSpec;
using nrbf::Value;
using Builder = nrbf::ShapeBuilder;
using Mapper = nrbf::ShapeReader;

namespace {

// The class names below are written into the file and also passed to the reader as the expected
// types, so changing one affects both directions. The plus sign is the .NET notation for a nested
// type: SkillList is declared inside SaveManager.
const std::string kGame(nrbf::kGameLibrary);
const std::string kSkillList = "SaveManager+SkillList";
const std::string kGameSave = "SaveManager+GameSave";
const std::string kStatSave = "StatManager+StatSave";
const std::string kLevel = "TrainingManager+LevelDescription";
const std::string kCriteria = "TrainingManager+CampaignWinCriteria";
const std::string kPlanet = "TrainingManager+PlanetDescription";
const std::string kSpawner = "TrainingManager+SpawnerDescription";
const std::string kAsteroid = "TrainingManager+AsteroidDescription";
const std::string kVector = "TrainingManager+PVector";
const std::string kQuaternion = "TrainingManager+PQuaternion";

// The order here is the order in which the members are written. Each entry pairs with the same
// index in kSkillFlags, and the loops over both tables use the literal 9, so a new skill needs an
// entry in each table and a new bound in both loops.
const char* const kSkillNames[] = {"obsoletePlasma", "densePlasma",  "selectiveGravityBonus",
                                   "toxicFind",      "droneDefence", "explodeAfterDeath",
                                   "minePunch",      "ufoControl",   "quickLooting"};
// Pointers to members let one loop both write and read the flags. Index 4, for example, pairs the
// stored name "droneDefence" with &SkillList::droneDefence; swapping two entries in only one table
// would load one skill's flag into another without any error.
bool SkillList::*const kSkillFlags[] = {
    &SkillList::obsoletePlasma, &SkillList::densePlasma,  &SkillList::selectiveGravityBonus,
    &SkillList::toxicFind,      &SkillList::droneDefence, &SkillList::explodeAfterDeath,
    &SkillList::minePunch,      &SkillList::ufoControl,   &SkillList::quickLooting};

TypeSpec userType(const std::string& name) { return TypeSpec::userClass(name, kGame); }
// The list's type name embeds its element class together with the game library, so lists of
// different records have different type names.
std::string classListName(const std::string& cls) { return nrbf::listTypeName(cls, kGame); }

// Adds one new SkillList object on each call and returns a reference to it. GameSave calls this
// twice, so skillList and acquiredSkills are written as two separate objects even when their flags
// are equal.
Value skillsValue(Builder& b, const SkillList& s) {
    std::vector<MemberInfo> members;
    std::vector<Value> values;
    for (size_t i = 0; i < 9; ++i) {
        members.push_back({kSkillNames[i], boolType()});
        values.push_back(Builder::boolean(s.*kSkillFlags[i]));
    }
    // The layout call consumes members and addClass consumes values. They are separate vectors, so
    // the order in which the two arguments are evaluated does not matter.
    return Value::ref(b.doc.addClass(b.layout(kSkillList, kGame, std::move(members)), std::move(values)));
}

// The vector becomes an object of its own and the parent stores only a reference to it. That is
// why parents declare such members with userType(kVector) rather than as three floats.
Value vectorValue(Builder& b, const PVector& v) {
    const uint32_t l = b.layout(kVector, kGame, {{"x", floatType()}, {"y", floatType()}, {"z", floatType()}});
    return Value::ref(b.doc.addClass(l, {Builder::single(v.x), Builder::single(v.y), Builder::single(v.z)}));
}

// The components are stored in the order x, y, z, w, with w last. Layout and values must both keep
// this order, because all four are floats and a swap would still produce a well-formed record.
Value quaternionValue(Builder& b, const PQuaternion& q) {
    const uint32_t l = b.layout(
        kQuaternion, kGame, {{"x", floatType()}, {"y", floatType()}, {"z", floatType()}, {"w", floatType()}});
    return Value::ref(b.doc.addClass(
        l, {Builder::single(q.x), Builder::single(q.y), Builder::single(q.z), Builder::single(q.w)}));
}

// A null object gives a default-constructed SkillList, which covers a skill member that is absent
// or null. Once the object exists, each of the nine flags is read from it by name, and where
// supplies the location text for errors.
SkillList skillsFrom(Mapper& m, const Object* o, const std::string& where) {
    SkillList s;
    if (o == nullptr) return s;
    for (size_t i = 0; i < 9; ++i) s.*kSkillFlags[i] = m.boolean(*o, kSkillNames[i], where);
    return s;
}

// Looks up the nested object under name and leaves p default-constructed when there is none.
// Errors inside the vector are located one level deeper: for "position" in a record at "A", the
// components are read with the location "A.position".
PVector vectorFrom(Mapper& m, const Object& o, const char* name, const std::string& where) {
    PVector p;
    if (const Object* v = m.optionalCls(o, name, kVector, where)) {
        const std::string at = where + "." + name;
        // Braced initialisation evaluates from left to right, so x is read before y and z, and the
        // first bad component is the one reported.
        p = {m.single(*v, "x", at), m.single(*v, "y", at), m.single(*v, "z", at)};
    }
    return p;
}

// Works as vectorFrom does, with w as a fourth component. A missing rotation yields whatever
// PQuaternion's own defaults are, so those defaults decide how such an object is oriented after
// loading.
PQuaternion quaternionFrom(Mapper& m, const Object& o, const char* name, const std::string& where) {
    PQuaternion q;
    if (const Object* v = m.optionalCls(o, name, kQuaternion, where)) {
        const std::string at = where + "." + name;
        q = {m.single(*v, "x", at), m.single(*v, "y", at), m.single(*v, "z", at), m.single(*v, "w", at)};
    }
    return q;
}

// Called once for a planet object in the level's list, with at naming that element. Members are
// fetched by name, so the order of these lines affects only which error is raised first, but the
// names must match those in the planet layout of toValue.
PlanetDescription planetFrom(Mapper& m, const Object& o, const std::string& at) {
    PlanetDescription p;
    p.skinID = m.i32(o, "skinID", at);
    p.id = m.i32(o, "id", at);
    p.isHuman = m.boolean(o, "isHuman", at);
    p.autoCoolDown = m.single(o, "autoCoolDown", at);
    p.autoRange = m.single(o, "autoRange", at);
    p.layer = m.i32(o, "layer", at);
    p.isCampaignPlayer = m.boolean(o, "isCampaignPlayer", at);
    p.position = vectorFrom(m, o, "position", at);
    p.rotation = quaternionFrom(m, o, "rotation", at);
    p.maxHealth = m.i32(o, "maxHealth", at);
    return p;
}

// The names and types read here mirror the spawner layout in toValue. The prefabs list belongs to
// the spawner itself, so each spawner carries its own set of names.
SpawnerDescription spawnerFrom(Mapper& m, const Object& o, const std::string& at) {
    SpawnerDescription s;
    s.pause = m.single(o, "pause", at);
    s.prefabs = m.stringList(o, "prefabs", at);
    s.isActive = m.boolean(o, "isActive", at);
    s.position = vectorFrom(m, o, "position", at);
    s.rotation = quaternionFrom(m, o, "rotation", at);
    s.setNormalAsteroidSpeed = m.boolean(o, "setNormalAsteroidSpeed", at);
    s.ufoAttacksPlayer = m.boolean(o, "ufoAttacksPlayer", at);
    return s;
}

// The prefab is stored as a string, and a null one loads as empty text rather than failing.
AsteroidDescription asteroidFrom(Mapper& m, const Object& o, const std::string& at) {
    AsteroidDescription a;
    a.prefab = m.text(o, "prefab", at);
    a.position = vectorFrom(m, o, "position", at);
    a.rotation = quaternionFrom(m, o, "rotation", at);
    a.isMoving = m.boolean(o, "isMoving", at);
    return a;
}

}  // namespace

// ---- GameSave ------------------------------------------------------------

Document toValue(const GameSave& s) {
    Builder b;
    const std::vector<MemberInfo> members = {
        {"availablePlanetsId", TypeSpec::systemClass(intListName())},
        {"acquiredSkins", TypeSpec::systemClass(intListName())},
        {"crystalsCount", i32Type()},
        {"yellowCrystalsCount", i32Type()},
        {"skillList", userType(kSkillList)},
        {"acquiredSkills", userType(kSkillList)},
        {"sockets", i32Type()},
        {"completedCampaignLevels", TypeSpec::systemClass(stringListName())},
        {"currentCampaign", i32Type()},
    };
    // The layout for the root is requested before the values are made, so it comes ahead of the
    // SkillList layout that skillsValue requests.
    const uint32_t l = b.layout(kGameSave, kGame, members);
    // A braced list is evaluated from left to right, so the lists and skill records are added to
    // the document in member order. Numbers come from static Builder functions, while lists and
    // nested records go through b because they add objects to its document.
    std::vector<Value> v = {b.intList(s.availablePlanetsId), b.intList(s.acquiredSkins),
                            Builder::i32(s.crystalsCount),   Builder::i32(s.yellowCrystalsCount),
                            skillsValue(b, s.skillList),     skillsValue(b, s.acquiredSkills),
                            Builder::i32(s.sockets),         b.stringList(s.completedCampaignLevels),
                            Builder::i32(s.currentCampaign)};
    // The root is added after everything it refers to, since the references in v have to exist
    // first.
    b.doc.root = b.doc.addClass(l, std::move(v));
    // The explicit move is needed because b.doc is a member of a local, not a local itself; a
    // plain return would copy the whole document.
    return std::move(b.doc);
}

// Reads into the local s and moves it to out as the last step. An exception from any read
// therefore leaves the caller's record as it was, and a new member should be read before that
// move.
void fromValue(const Document& doc, GameSave& out) {
    Mapper m(doc);
    const std::string at = "GameSave";
    const Object& r = m.root(kGameSave);
    GameSave s;
    s.availablePlanetsId = m.intList(r, "availablePlanetsId", at);
    s.acquiredSkins = m.intList(r, "acquiredSkins", at);
    s.crystalsCount = m.i32(r, "crystalsCount", at);
    s.yellowCrystalsCount = m.i32(r, "yellowCrystalsCount", at);
    // Two locations are used here: the lookup of the member reports against "GameSave", while the
    // flags inside it report against "GameSave.skillList".
    s.skillList = skillsFrom(m, m.optionalCls(r, "skillList", kSkillList, at), at + ".skillList");
    s.acquiredSkills =
        skillsFrom(m, m.optionalCls(r, "acquiredSkills", kSkillList, at), at + ".acquiredSkills");
    s.sockets = m.i32(r, "sockets", at);
    s.completedCampaignLevels = m.stringList(r, "completedCampaignLevels", at);
    s.currentCampaign = m.i32(r, "currentCampaign", at);
    out = std::move(s);
}

// ---- StatSave ------------------------------------------------------------

namespace {
// The stat names and the field tables below pair up by index, as the skill tables do. Booleans and
// integers need separate tables because a pointer to member has one fixed field type.
const char* const kStatBools[] = {"firstTimeConnected", "firstGameStarted", "firstGameCompleted"};
const char* const kStatInts[] = {"gamesPlayed", "gamesPlayedOnline", "gamesPlayedOffline", "crystalsSpend",
                                 "onlineWins",  "crystalsAcquired",  "gamesPlayedWithAI",  "winAI"};
bool StatSave::*const kStatBoolFields[] = {&StatSave::firstTimeConnected, &StatSave::firstGameStarted,
                                           &StatSave::firstGameCompleted};
// Entry 3 of this table, crystalsSpend, is stored under entry 3 of kStatInts. The loops use the
// literal bounds 3 and 8, so adding a statistic means extending both tables and the bound in
// toValue and fromValue.
int32_t StatSave::*const kStatIntFields[] = {&StatSave::gamesPlayed,        &StatSave::gamesPlayedOnline,
                                             &StatSave::gamesPlayedOffline, &StatSave::crystalsSpend,
                                             &StatSave::onlineWins,         &StatSave::crystalsAcquired,
                                             &StatSave::gamesPlayedWithAI,  &StatSave::winAI};
}  // namespace

// Writes 11 members: the 3 booleans first, then the 8 integers. Names and values are pushed in the
// same pass, which keeps the layout and the values aligned.
Document toValue(const StatSave& s) {
    Builder b;
    std::vector<MemberInfo> members;
    std::vector<Value> values;
    for (size_t i = 0; i < 3; ++i) {
        members.push_back({kStatBools[i], boolType()});
        values.push_back(Builder::boolean(s.*kStatBoolFields[i]));
    }
    for (size_t i = 0; i < 8; ++i) {
        members.push_back({kStatInts[i], i32Type()});
        values.push_back(Builder::i32(s.*kStatIntFields[i]));
    }
    b.doc.root = b.doc.addClass(b.layout(kStatSave, kGame, std::move(members)), std::move(values));
    return std::move(b.doc);
}

// The same tables drive reading, so a name cannot differ between the two directions. The copy to
// out comes after the last read that can throw.
void fromValue(const Document& doc, StatSave& out) {
    Mapper m(doc);
    const std::string at = "StatSave";
    const Object& r = m.root(kStatSave);
    StatSave s;
    for (size_t i = 0; i < 3; ++i) s.*kStatBoolFields[i] = m.boolean(r, kStatBools[i], at);
    for (size_t i = 0; i < 8; ++i) s.*kStatIntFields[i] = m.i32(r, kStatInts[i], at);
    out = s;
}

// ---- LevelDescription ----------------------------------------------------

Document toValue(const LevelDescription& level) {
    Builder b;
    const std::vector<MemberInfo> members = {
        {"criteria", userType(kCriteria)},
        {"winCount", i32Type()},
        {"name", TypeSpec::string()},
        {"id", TypeSpec::string()},
        {"description", TypeSpec::string()},
        {"message", TypeSpec::string()},
        {"messageRus", TypeSpec::string()},
        {"winBlueCrystals", i32Type()},
        {"winYellowCrystals", i32Type()},
        {"winShieldId", i32Type()},
        {"winSkinId", i32Type()},
        {"winSkill", userType(kSkillList)},
        {"planets", TypeSpec::systemClass(classListName(kPlanet))},
        {"spawners", TypeSpec::systemClass(classListName(kSpawner))},
        {"asteroids", TypeSpec::systemClass(classListName(kAsteroid))},
    };
    const uint32_t l = b.layout(kLevel, kGame, members);

    std::vector<Value> planets;
    // The planet layout is requested inside the loop, so a level without planets never requests it
    // here; its list is still written, but empty.
    for (const PlanetDescription& p : level.planets) {
        const uint32_t pl = b.layout(kPlanet, kGame,
                                     {{"skinID", i32Type()},
                                      {"id", i32Type()},
                                      {"isHuman", boolType()},
                                      {"autoCoolDown", floatType()},
                                      {"autoRange", floatType()},
                                      {"layer", i32Type()},
                                      {"isCampaignPlayer", boolType()},
                                      {"position", userType(kVector)},
                                      {"rotation", userType(kQuaternion)},
                                      {"maxHealth", i32Type()}});
        // The position and rotation objects are created while the arguments are evaluated, so both
        // are in the document before the planet that refers to them is added.
        planets.push_back(Value::ref(b.doc.addClass(
            pl, {Builder::i32(p.skinID), Builder::i32(p.id), Builder::boolean(p.isHuman),
                 Builder::single(p.autoCoolDown), Builder::single(p.autoRange), Builder::i32(p.layer),
                 Builder::boolean(p.isCampaignPlayer), vectorValue(b, p.position),
                 quaternionValue(b, p.rotation), Builder::i32(p.maxHealth)})));
    }
    std::vector<Value> spawners;
    for (const SpawnerDescription& s : level.spawners) {
        const uint32_t sl = b.layout(kSpawner, kGame,
                                     {{"pause", floatType()},
                                      {"prefabs", TypeSpec::systemClass(stringListName())},
                                      {"isActive", boolType()},
                                      {"position", userType(kVector)},
                                      {"rotation", userType(kQuaternion)},
                                      {"setNormalAsteroidSpeed", boolType()},
                                      {"ufoAttacksPlayer", boolType()}});
        // The string list is built through b for this spawner alone, so two spawners with equal
        // prefabs still make separate list calls.
        spawners.push_back(Value::ref(b.doc.addClass(
            sl, {Builder::single(s.pause), b.stringList(s.prefabs), Builder::boolean(s.isActive),
                 vectorValue(b, s.position), quaternionValue(b, s.rotation),
                 Builder::boolean(s.setNormalAsteroidSpeed), Builder::boolean(s.ufoAttacksPlayer)})));
    }
    std::vector<Value> asteroids;
    // Follows the same pattern as the planets and spawners, with four members: the prefab name,
    // two nested objects and a flag.
    for (const AsteroidDescription& a : level.asteroids) {
        const uint32_t al = b.layout(kAsteroid, kGame,
                                     {{"prefab", TypeSpec::string()},
                                      {"position", userType(kVector)},
                                      {"rotation", userType(kQuaternion)},
                                      {"isMoving", boolType()}});
        asteroids.push_back(
            Value::ref(b.doc.addClass(al, {b.str(a.prefab), vectorValue(b, a.position),
                                           quaternionValue(b, a.rotation), Builder::boolean(a.isMoving)})));
    }

    // The enum is stored as its number, so the numeric values of CampaignWinCriteria are part of
    // the file format. Renumbering them would change the meaning of levels already saved.
    std::vector<Value> v = {b.enumeration(kCriteria, static_cast<int32_t>(level.criteria)),
                            Builder::i32(level.winCount),
                            b.str(level.name),
                            b.str(level.id),
                            b.str(level.description),
                            b.str(level.message),
                            b.str(level.messageRus),
                            Builder::i32(level.winBlueCrystals),
                            Builder::i32(level.winYellowCrystals),
                            Builder::i32(level.winShieldId),
                            Builder::i32(level.winSkinId),
                            skillsValue(b, level.winSkill),
                            b.classList(kPlanet, std::move(planets)),
                            b.classList(kSpawner, std::move(spawners)),
                            b.classList(kAsteroid, std::move(asteroids))};
    b.doc.root = b.doc.addClass(l, std::move(v));
    return std::move(b.doc);
}

// Fills a local level in full before moving it to out, so a fault in the last asteroid discards
// the planets and spawners already read and leaves out unchanged.
void fromValue(const Document& doc, LevelDescription& out) {
    Mapper m(doc);
    const std::string at = "LevelDescription";
    const Object& r = m.root(kLevel);
    LevelDescription level;
    // Converts the stored number straight back to the enum, the reverse of the cast in toValue.
    level.criteria = static_cast<CampaignWinCriteria>(m.enumeration(r, "criteria", kCriteria, at));
    level.winCount = m.i32(r, "winCount", at);
    level.name = m.text(r, "name", at);
    level.id = m.text(r, "id", at);
    level.description = m.text(r, "description", at);
    level.message = m.text(r, "message", at);
    level.messageRus = m.text(r, "messageRus", at);
    level.winBlueCrystals = m.i32(r, "winBlueCrystals", at);
    level.winYellowCrystals = m.i32(r, "winYellowCrystals", at);
    level.winShieldId = m.i32(r, "winShieldId", at);
    level.winSkinId = m.i32(r, "winSkinId", at);
    level.winSkill = skillsFrom(m, m.optionalCls(r, "winSkill", kSkillList, at), at + ".winSkill");
    // classList deals with the list itself, and the callback turns one element object into a
    // PlanetDescription. Its second argument, w, is the location text passed on to planetFrom for
    // errors within that element.
    level.planets = m.classList<PlanetDescription>(
        r, "planets", kPlanet, at,
        [&m](const Object& o, const std::string& w) { return planetFrom(m, o, w); });
    level.spawners = m.classList<SpawnerDescription>(
        r, "spawners", kSpawner, at,
        [&m](const Object& o, const std::string& w) { return spawnerFrom(m, o, w); });
    level.asteroids = m.classList<AsteroidDescription>(
        r, "asteroids", kAsteroid, at,
        [&m](const Object& o, const std::string& w) { return asteroidFrom(m, o, w); });
    out = std::move(level);
}

// ---- Bytes and files -----------------------------------------------------

std::vector<uint8_t> encode(const GameSave& s) { return nrbf::writeDocument(toValue(s)); }
std::vector<uint8_t> encode(const StatSave& s) { return nrbf::writeDocument(toValue(s)); }
std::vector<uint8_t> encode(const LevelDescription& l) { return nrbf::writeDocument(toValue(l)); }
// The document is a temporary that lives until fromValue returns, so the object references used
// during mapping stay valid throughout.
void decode(std::span<const uint8_t> bytes, GameSave& out) { fromValue(nrbf::readDocument(bytes), out); }
void decode(std::span<const uint8_t> bytes, StatSave& out) { fromValue(nrbf::readDocument(bytes), out); }
void decode(std::span<const uint8_t> bytes, LevelDescription& out) {
    fromValue(nrbf::readDocument(bytes), out);
}

// Encoding finishes before the file is touched, so a failure while building the bytes leaves an
// existing save alone.
template <class Record>
void saveRecordFile(const std::string& path, const Record& record) {
    const std::vector<uint8_t> bytes = encode(record);
    writeFileAtomically(path, bytes);
}

// The file is read with the default size limit of readWholeFile, 8 << 20 = 8388608 bytes.
template <class Record>
void loadRecordFile(const std::string& path, Record& out) {
    const std::vector<uint8_t> bytes = readWholeFile(path);
    // Only parsing and mapping are inside the try block: readWholeFile already puts the path in
    // its errors, whereas a FormatError knows only the member and gets the path prefixed here.
    try {
        decode(bytes, out);
    } catch (const FormatError& e) {
        throw FormatError(path + ": " + e.what());
    }
}

// The template bodies are defined in this source file, so other files can link only against the
// record types instantiated here. A new root record needs a line for saving and one for loading.
template void saveRecordFile(const std::string&, const GameSave&);
template void saveRecordFile(const std::string&, const StatSave&);
template void saveRecordFile(const std::string&, const LevelDescription&);
template void loadRecordFile(const std::string&, GameSave&);
template void loadRecordFile(const std::string&, StatSave&);
template void loadRecordFile(const std::string&, LevelDescription&);

}  // namespace progress::saved
