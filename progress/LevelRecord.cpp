/*
 * Turns campaign levels and the campaign book between JSON text, the binary level stream and
 * in-memory records, and looks for faults that make a level unplayable. One field list,
 * saved::Fields, drives both directions: it is handed a Reader to fill a record from JSON or a
 * Writer to produce JSON, so both use the same member names. Reader collects the names it is asked
 * for and carries a location string, which is how an error can point at one element deep in a
 * document. Loading, decoding and checking are separate steps: the loaders verify shape and types,
 * while CheckLevel judges values, and a caller has to run it itself.
 */
#include "progress/LevelRecord.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "nrbf/NrbfReader.h"
#include "platform/core/JsonText.h"
#include "progress/RecordFields.h"
#include "progress/RecordMapping.h"
#include "progress/SafeFile.h"

namespace progress {

using saved::AsteroidDescription;
using saved::CampaignWinCriteria;
using saved::LevelDescription;
using saved::PlanetDescription;
using saved::PQuaternion;
using saved::PVector;
using saved::SpawnerDescription;
using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;

namespace {

// Indexed by the numeric value of CampaignWinCriteria, so the order is part of the data format:
// KillCrystal is 2. The count 6 is repeated as a literal in Reader::enumeration and CriteriaName,
// and as the upper bound 5 in CheckLevel; a new criterion has to change them all.
constexpr const char* kCriteriaNames[] = {"KillBot",   "KillAsteroid", "KillCrystal",
                                          "KillTesla", "KillUfo",      "KillBonus"};

// Being noreturn lets callers test a pointer, call this, and dereference the pointer on the next
// line.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw LevelError(where + ": " + what);
}

// A JSON object read member by member; whatever is left over at the end is an unknown member.
class Reader {
  public:
    Reader(const Json& j, std::string where) : j_(j), where_(std::move(where)) {
        // Refused at construction because the later member lookups and the leftover check only
        // make sense on an object.
        if (!j.is_object()) Fail(where_, "expected an object");
    }
    const Json* get(const char* name) {
        // Recorded before the lookup, whether or not the member exists, since done() compares
        // against the names that were asked for. The returned pointer refers into the caller's
        // JSON and lives only as long as that does.
        seen_.push_back(name);
        auto it = j_.find(name);
        return it == j_.end() ? nullptr : &*it;
    }
    std::string at(const std::string& name) const { return where_ + "." + name; }
    // Like the other typed readers, leaves out untouched when the member is absent, so the default
    // already in it survives. A number written as 5.0 is refused, because the JSON library stores
    // it as floating point.
    void integer(const char* name, int32_t& out) {
        if (const Json* v = get(name)) {
            if (!v->is_number_integer()) Fail(at(name), "expected a whole number");
            const long long x = v->get<long long>();
            // Read wide first so that a value such as 2147483648 is reported instead of wrapping
            // to a negative number.
            if (x < INT32_MIN || x > INT32_MAX) Fail(at(name), "number out of range");
            out = static_cast<int32_t>(x);
        }
    }
    void number(const char* name, float& out) {
        if (const Json* v = get(name)) {
            if (!v->is_number()) Fail(at(name), "expected a number");
            out = v->get<float>();
        }
    }
    void boolean(const char* name, bool& out) {
        if (const Json* v = get(name)) {
            if (!v->is_boolean()) Fail(at(name), "expected true or false");
            out = v->get<bool>();
        }
    }
    void text(const char* name, std::string& out) {
        if (const Json* v = get(name)) {
            if (!v->is_string()) Fail(at(name), "expected a string");
            out = v->get<std::string>();
        }
    }
    void vector(const char* name, PVector& out) {
        if (const Json* v = get(name)) {
            if (!v->is_array() || v->size() < 2 || v->size() > 3)
                Fail(at(name), "expected [x, y] or [x, y, z]");
            // Starts at zero so that a two-element position lands on z = 0: [3, 4] becomes (3, 4,
            // 0).
            float c[3] = {0, 0, 0};
            for (size_t i = 0; i < v->size(); ++i) {
                if (!(*v)[i].is_number()) Fail(at(name), "expected numbers");
                c[i] = (*v)[i].get<float>();
            }
            out = {c[0], c[1], c[2]};
        }
    }
    void rotation(const char* name, PQuaternion& out) {
        if (const Json* v = get(name)) {
            // A quaternion holds the sine and cosine of half the angle, hence the division by 360
            // and not 180. For 90 degrees, half is about 0.785 and the result is (0, 0, 0.707,
            // 0.707).
            if (v->is_number()) {
                // Degrees about the view axis: the handy form for hand-written levels.
                const double half = v->get<double>() * M_PI / 360.0;
                out = {0, 0, static_cast<float>(std::sin(half)), static_cast<float>(std::cos(half))};
                return;
            }
            // The four numbers are taken as given; they are not normalised to unit length.
            if (!v->is_array() || v->size() != 4) Fail(at(name), "expected degrees or [x, y, z, w]");
            float c[4];
            for (size_t i = 0; i < 4; ++i) {
                if (!(*v)[i].is_number()) Fail(at(name), "expected numbers");
                c[i] = (*v)[i].get<float>();
            }
            out = {c[0], c[1], c[2], c[3]};
        }
    }
    // Has to run after every member has been requested, otherwise a legitimate member would be
    // reported as unknown. It catches misspellings, which would otherwise silently leave a default
    // in place.
    void done() {
        for (auto& [k, v] : j_.items()) {
            bool known = false;
            for (const std::string& s : seen_) known = known || s == k;
            if (!known) Fail(at(k), "unknown member");
        }
    }
    // Calls each with every element and its location, such as "planets[2]" appended to the
    // parent's. A list that is present replaces the previous contents entirely, so [] empties it,
    // while an absent one keeps them.
    template <class T, class F>
    void list(const char* name, std::vector<T>& out, F each) {
        if (const Json* v = get(name)) {
            if (!v->is_array()) Fail(at(name), "expected a list");
            out.clear();
            for (size_t i = 0; i < v->size(); ++i)
                out.push_back(each((*v)[i], at(name) + "[" + std::to_string(i) + "]"));
        }
    }

    // ---- The record visitor (RecordFields.h): each saved field read under its stream name.
    void i32(const char* name, int32_t& out) { integer(name, out); }
    void single(const char* name, float& out) { number(name, out); }
    void stringList(const char* name, std::vector<std::string>& out) {
        // The one list of texts in a level is a spawner's prefabs.
        list(name, out, [](const Json& v, const std::string& at) {
            if (!v.is_string()) Fail(at, "expected a resource path");
            return v.get<std::string>();
        });
    }
    // Accepts a name or a plain number. An unknown name fails here, but a number is stored without
    // a range check; CheckLevel is what refuses one outside 0 to 5.
    void enumeration(const char* name, CampaignWinCriteria& out) {
        const Json* c = get(name);
        if (!c) return;
        // Stays -1 when none of the names match, which is how the loop below signals an unknown
        // name.
        int32_t value = -1;
        if (c->is_string()) {
            for (int32_t i = 0; i < 6; ++i)
                if (c->get<std::string>() == kCriteriaNames[i]) value = i;
            if (value < 0) Fail(at(name), "\"" + c->get<std::string>() + "\" is not a win criterion");
        } else if (c->is_number_integer()) {
            value = c->get<int32_t>();
        } else {
            Fail(at(name), "expected a criterion name");
        }
        out = static_cast<CampaignWinCriteria>(value);
    }
    // The two plain overloads win over the template below, so vectors and quaternions are read as
    // arrays and not as nested objects.
    void record(const char* name, PVector& out) { vector(name, out); }
    void record(const char* name, PQuaternion& out) { rotation(name, out); }
    template <class T>
    void record(const char* name, T& out) {
        // The nested record is built afresh, so members it leaves out take the defaults of a new
        // T, not whatever out held before.
        if (const Json* v = get(name)) out = Read<T>(*v, at(name));
    }
    template <class T>
    void recordList(const char* name, std::vector<T>& out) {
        list(name, out, [](const Json& v, const std::string& at) { return Read<T>(v, at); });
    }
    /// A record from a JSON object: members left out keep a new record's values.
    template <class T>
    static T Read(const Json& j, const std::string& where) {
        T out;
        Reader r(j, where);
        // Fields calls back into r once per saved field, using the method that suits its type;
        // nested records come back through Read with a Reader of their own. Only then does done()
        // know the full set of names.
        saved::Fields(r, out);
        r.done();
        return out;
    }

  private:
    // Held by reference, so the JSON must outlive the Reader; a temporary must not be passed in.
    const Json& j_;
    std::string where_;
    std::vector<std::string> seen_;
};

// The JSON writer of the record visitor: a field per member, in stream order.
class Writer {
  public:
    explicit Writer(OJson& j) : j_(j) {}
    void i32(const char* name, int32_t x) { j_[name] = x; }
    void boolean(const char* name, bool x) { j_[name] = x; }
    void single(const char* name, float x) { j_[name] = x; }
    void text(const char* name, const std::string& x) { j_[name] = x; }
    void stringList(const char* name, const std::vector<std::string>& x) { j_[name] = x; }
    void enumeration(const char* name, CampaignWinCriteria c) {
        // A criterion without a name is written as its number, which Reader::enumeration accepts,
        // so even an out-of-range value survives a round trip.
        j_[name] = CriteriaName(c)[0] ? OJson(CriteriaName(c)) : OJson(static_cast<int32_t>(c));
    }
    // The element order has to match Reader::vector and, for quaternions, Reader::rotation, which
    // take components by position.
    void record(const char* name, PVector& v) { j_[name] = OJson::array({v.x, v.y, v.z}); }
    void record(const char* name, PQuaternion& q) { j_[name] = OJson::array({q.x, q.y, q.z, q.w}); }
    template <class T>
    void record(const char* name, T& x) {
        j_[name] = Write(x);
    }
    template <class T>
    void recordList(const char* name, std::vector<T>& list) {
        OJson a = OJson::array();
        for (T& x : list) a.push_back(Write(x));
        j_[name] = std::move(a);
    }
    template <class T>
    static OJson Write(const T& record) {
        OJson j = OJson::object();
        Writer w(j);
        saved::Fields(w, const_cast<T&>(record));  // the writer only reads the fields
        return j;
    }

  private:
    OJson& j_;
};

// Needed because a binary level stream can carry NaN or infinity, which JSON text has no way to
// write.
bool Finite(const PVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const PQuaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

}  // namespace

// Returns an empty string, never null, for a value outside the table; Writer::enumeration tests
// the first character to tell the cases apart.
const char* CriteriaName(CampaignWinCriteria c) {
    const auto i = static_cast<int32_t>(c);
    return i >= 0 && i < 6 ? kCriteriaNames[i] : "";
}

OJson LevelToJson(const LevelDescription& l) { return Writer::Write(l); }

LevelDescription LevelFromJson(const Json& j, const std::string& where) {
    return Reader::Read<LevelDescription>(j, where);
}

LevelRecord LoadLevelAsset(const std::string& path, const std::string& resourceDir,
                           const std::string& dataDir) {
    // The emptiness test comes first because front() on an empty string is undefined. Backslashes
    // are refused here and not converted, so a stored path in that form must go through
    // NormalisedResourcePath beforehand.
    if (path.empty() || path.find("..") != std::string::npos || path.front() == '/' ||
        path.find('\\') != std::string::npos)
        throw LevelError("level asset \"" + path + "\": not a resource path");
    std::string file = resourceDir + "/" + path + ".json";
    // The resource folder wins: an exported level with the same path as a shipped one is not
    // reached.
    if (!std::filesystem::exists(file)) file = dataDir + "/" + path + ".json";
    if (!std::filesystem::exists(file)) throw LevelError("level asset \"" + path + "\": no such level");
    std::vector<uint8_t> bytes;
    try {
        // Passes a limit of 1048576 bytes. Failures of reading and of parsing are both rethrown as
        // LevelError, so callers have one type to catch.
        bytes = readWholeFile(file, size_t{1} << 20);
    } catch (const std::exception& e) {
        throw LevelError(std::string("level asset \"") + path + "\": " + e.what());
    }
    Json j;
    try {
        j = platform::ParseJsonText({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    } catch (const platform::JsonTextError& e) {
        throw LevelError("level asset \"" + path + "\": " + file + " is not valid JSON: " + e.what());
    }
    const std::string where = "level asset \"" + path + "\"";
    Reader r(j, where);
    LevelRecord rec;
    rec.source = path;
    const Json* d = r.get("_levelDescription");
    // Unlike the fields inside a description, this member has no default to fall back on, so its
    // absence is an error.
    if (!d) Fail(where, "_levelDescription is missing");
    rec._levelDescription = LevelFromJson(*d, where + "._levelDescription");
    r.done();
    return rec;
}

void WriteLevelAsset(const std::string& file, const LevelDescription& level) {
    OJson j;
    j["_levelDescription"] = LevelToJson(level);
    // A level read from a stream may carry text that is not UTF-8; it is written replaced
    // rather than refused, so the level can still be exported.
    const std::string text = j.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::error_code ec;
    const auto folder = std::filesystem::path(file).parent_path();
    // A bare file name has an empty parent and needs no folder. The error-code form does not
    // throw, and ec is not examined, so a folder that could not be made is left for the write
    // below to run into.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    writeFileAtomically(file, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Decodes into a local level and moves it to out only at the end, so out is unchanged when
// anything throws.
void DecodeLevelFile(std::span<const uint8_t> bytes, LevelDescription& out) {
    const nrbf::Document doc = nrbf::readDocument(bytes);
    // A root that is not a class object skips the library test and goes on to fromValue.
    if (doc.root < doc.objects.size() && doc.objects[doc.root].kind == nrbf::Object::Kind::Class) {
        const nrbf::ClassLayout& root = doc.layoutOf(doc.objects[doc.root]);
        const std::string ours(nrbf::kGameLibrary);
        // The whole library string must match, version included. Testing this before the fields
        // are mapped gives a message about the file's origin instead of one about some mismatched
        // field.
        if (root.library != ours) {
            // Same game, other build: the version is the second part of the library name.
            const bool sameGame = root.library.starts_with("Spinshot,");
            throw LevelError(std::string("the level file was written by ") +
                             (sameGame ? "another version of the game" : "another program") + " (\"" +
                             root.library + "\"); this game reads \"" + ours + "\"");
        }
    }
    LevelDescription level;
    saved::fromValue(doc, level);
    out = std::move(level);
}

std::string NormalisedResourcePath(const std::string& path) {
    std::string p = path;
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

// Returns at the first fault, in a fixed order: level-wide values, then planets, spawners and
// asteroids. Each LevelWorld function may be left empty, and the checks that depend on it are then
// skipped, so a tool without a catalogue can still test the rest.
std::string CheckLevel(const LevelDescription& l, const LevelWorld& world) {
    // Falls back to the level's name when it has no id, so the message still identifies it.
    const std::string name = "level \"" + (l.id.empty() ? l.name : l.id) + "\": ";
    const auto crit = static_cast<int32_t>(l.criteria);
    if (crit < 0 || crit > 5) return name + "criteria: " + std::to_string(crit) + " is not a win criterion";
    if (l.winCount < 0) return name + "winCount: " + std::to_string(l.winCount) + " is negative";
    if (l.planets.empty()) return name + "planets: the level has no planet";
    // Zero means no shield planet was chosen and is not looked up.
    if (l.winShieldId != 0 && world.hasPlanet && !world.hasPlanet(l.winShieldId))
        return name + "winShieldId: planet " + std::to_string(l.winShieldId) + " is not in the catalogue";
    for (size_t i = 0; i < l.planets.size(); ++i) {
        const PlanetDescription& p = l.planets[i];
        const std::string at = name + "planets[" + std::to_string(i) + "].";
        if (world.hasPlanet && !world.hasPlanet(p.id))
            return at + "id: planet " + std::to_string(p.id) + " is not in the catalogue";
        if (world.hasSkin && !world.hasSkin(p.skinID))
            return at + "skinID: skin " + std::to_string(p.skinID) + " is not in the catalogue";
        if (p.layer < 0 || p.layer > 31) return at + "layer: " + std::to_string(p.layer) + " is not a layer";
        if (p.maxHealth < 1) return at + "maxHealth: " + std::to_string(p.maxHealth) + " lives";
        if (!Finite(p.position) || !Finite(p.rotation) || !std::isfinite(p.autoCoolDown) ||
            !std::isfinite(p.autoRange))
            return at + "position: not a finite number";
    }
    for (size_t i = 0; i < l.spawners.size(); ++i) {
        const SpawnerDescription& s = l.spawners[i];
        const std::string at = name + "spawners[" + std::to_string(i) + "].";
        // The finite test is needed besides the comparison, because NaN < 0 is false and would
        // pass.
        if (!std::isfinite(s.pause) || s.pause < 0) return at + "pause: must be 0 seconds or more";
        if (!Finite(s.position) || !Finite(s.rotation)) return at + "position: not a finite number";
        // Looked up with slashes, so a stored "Asteroids\Name" is asked for as "Asteroids/Name",
        // while the message quotes the path as stored. An empty prefab list passes.
        for (size_t k = 0; k < s.prefabs.size(); ++k)
            if (world.hasTemplate && !world.hasTemplate(NormalisedResourcePath(s.prefabs[k])))
                return at + "prefabs[" + std::to_string(k) + "]: no template \"" + s.prefabs[k] + "\"";
    }
    for (size_t i = 0; i < l.asteroids.size(); ++i) {
        const AsteroidDescription& a = l.asteroids[i];
        const std::string at = name + "asteroids[" + std::to_string(i) + "].";
        if (!Finite(a.position) || !Finite(a.rotation)) return at + "position: not a finite number";
        if (world.hasTemplate && !world.hasTemplate(NormalisedResourcePath(a.prefab)))
            return at + "prefab: no template \"" + a.prefab + "\"";
    }
    return {};
}

std::vector<CampaignDef> LoadCampaignBook(const std::string& resourceDir) {
    const std::string file = resourceDir + "/Campaigns.json";
    std::vector<uint8_t> bytes;
    try {
        bytes = readWholeFile(file, size_t{1} << 20);
    } catch (const std::exception& e) {
        throw LevelError(std::string("campaign book: ") + e.what());
    }
    Json j;
    try {
        j = platform::ParseJsonText({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    } catch (const platform::JsonTextError& e) {
        throw LevelError("campaign book: " + file + " is not valid JSON: " + e.what());
    }
    std::vector<CampaignDef> out;
    Reader r(j, "campaign book");
    const Json* list = r.get("campaigns");
    // Only one member is requested, so anything beside "campaigns" is refused, and that is
    // reported before a missing or malformed list.
    r.done();
    if (!list || !list->is_array()) Fail("campaign book", "campaigns: expected a list");
    for (size_t i = 0; i < list->size(); ++i) {
        const std::string where = "campaign book.campaigns[" + std::to_string(i) + "]";
        Reader c((*list)[i], where);
        CampaignDef def;
        c.text("title", def.title);
        c.text("description", def.description);
        c.text("picture", def.picture);
        std::vector<MapLevel> levels;
        // Each level gets its own Reader, finished with its own done(), so a fault is located as
        // in "campaign book.campaigns[0].levels[2].previous[1]". Members left out keep the
        // MapLevel defaults; the asset paths are not looked up here.
        c.list("levels", def.levels, [](const Json& v, const std::string& at) {
            MapLevel m;
            Reader lr(v, at);
            lr.text("asset", m.asset);
            lr.boolean("isFirst", m.isFirst);
            lr.list("previous", m.previous, [](const Json& p, const std::string& pat) {
                if (!p.is_string()) Fail(pat, "expected a level asset path");
                return p.get<std::string>();
            });
            lr.number("x", m.x);
            lr.number("y", m.y);
            lr.done();
            return m;
        });
        c.done();
        out.push_back(std::move(def));
    }
    return out;
}

}  // namespace progress
