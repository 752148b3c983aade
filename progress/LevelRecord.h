// Campaign levels as game data. A level asset (LevelRecord) holds one LevelDescription; the
// campaign's assets live under resources/Levels/ as JSON, and the level editor exports its
// levels in the same form under the data folder's "Levels/". The campaign book
// (resources/Campaigns.json) lists the campaigns of the map: title, text, picture, and the
// levels in map order with the levels whose completion opens each one.
//
// Everything that reads a level from outside (asset, level file, editor) checks it with
// CheckLevel before a match is built from it: a bad level is refused with one message that
// names the level and the field, never half-built.
#pragma once

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "progress/LevelDescriptionRecord.h"

namespace progress {

/// A level that cannot be used; the message names the level and the field at fault.
class LevelError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// A level asset.
struct LevelRecord {
    /// Where it was read from ("Levels/C1_01", a file path, or "" when made in memory).
    std::string source;
    saved::LevelDescription _levelDescription;
};

/// The names of the win criteria as data and on the command line ("KillBot" ...); "" outside them.
const char* CriteriaName(saved::CampaignWinCriteria c);

/// JSON of a description, every member by its stream name. Rotations are written as the
/// quaternion [x, y, z, w]; positions as [x, y, z].
nlohmann::ordered_json LevelToJson(const saved::LevelDescription& level);
/// Reads a description from JSON. Members left out keep the values of a new description;
/// a rotation may also be given as degrees about z. Throws LevelError naming `where` and the
/// member on an unknown member or a wrong type.
saved::LevelDescription LevelFromJson(const nlohmann::json& j, const std::string& where);

/// Reads a level asset by resource path ("Levels/C1_01"): resources/<path>.json first, then
/// the data folder's <path>.json (levels exported by the editor). Throws LevelError.
LevelRecord LoadLevelAsset(const std::string& path, const std::string& resourceDir,
                           const std::string& dataDir);
/// Writes a level asset as JSON, atomically. Throws std::runtime_error naming the file.
void WriteLevelAsset(const std::string& file, const saved::LevelDescription& level);

/// Decodes a level file ("/level1.ffr"): one MS-NRBF stream whose root is our
/// "TrainingManager+LevelDescription". Throws nrbf::FormatError (a broken stream) or
/// LevelError (a stream of another program or of a newer version of ours).
void DecodeLevelFile(std::span<const uint8_t> bytes, saved::LevelDescription& out);

/// What CheckLevel asks of the running game.
struct LevelWorld {
    std::function<bool(int planetId)> hasPlanet;
    std::function<bool(int skinId)> hasSkin;
    std::function<bool(const std::string& resourcePath)> hasTemplate;
};

/// The first fault of a level that would make it unplayable, as "level \"<id>\": <field>:
/// <problem>", or "" when the level can be played. Checks: at least one planet; known planet
/// ids, skins and templates; physics layers 0 to 31; lives of at least 1; a known criterion; a
/// win count of 0 or more; finite positions and pauses.
std::string CheckLevel(const saved::LevelDescription& level, const LevelWorld& world);

/// A resource path as stored in levels: backslashes (the capture writes "Asteroids\Name")
/// become slashes.
std::string NormalisedResourcePath(const std::string& path);

/// One level button of the campaign map.
struct MapLevel {
    std::string asset;                  // resource path of the level asset
    bool isFirst = false;               // open from the start
    std::vector<std::string> previous;  // assets whose completion opens this one
    float x = 0, y = 0;                 // place on the map, in reference pixels from the centre
};

/// One campaign of the map.
struct CampaignDef {
    std::string title;
    std::string description;
    std::string picture;  // template of the animated picture
    std::vector<MapLevel> levels;
};

/// The campaigns in map order. Throws LevelError on a bad book.
std::vector<CampaignDef> LoadCampaignBook(const std::string& resourceDir);

}  // namespace progress
