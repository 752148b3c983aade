// libFuzzer target for the MS-NRBF reader and the level file. Any input must end in a Document
// or a FormatError; every Document the reader accepts must map (or fail
// cleanly) to our three records, and must write and read back to a stream
// that writes again to the very same bytes.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <vector>

#include "nrbf/NrbfReader.h"
#include "nrbf/NrbfWriter.h"
#include "progress/LevelRecord.h"
#include "progress/RecordMapping.h"

using namespace progress;

namespace {

template <class Record>
void tryMap(const nrbf::Document& doc) {
    Record r;
    try {
        saved::fromValue(doc, r);
    } catch (const nrbf::FormatError&) {
    }
}

// The level file's path into a match: decode, check, and for a playable level the JSON form
// of the level assets must give the same description back.
void checkLevel(const uint8_t* data, size_t size) {
    saved::LevelDescription level;
    try {
        DecodeLevelFile(std::span<const uint8_t>(data, size), level);
    } catch (const std::exception&) {
        return;
    }
    LevelWorld world;
    world.hasPlanet = [](int id) { return id >= 1 && id <= 9; };
    world.hasSkin = [](int id) { return id >= 1 && id <= 12; };
    world.hasTemplate = [](const std::string& p) { return !p.empty() && p.size() < 64; };
    if (!CheckLevel(level, world).empty()) return;
    std::string text;
    try {
        text = LevelToJson(level).dump();
    } catch (const nlohmann::json::type_error&) {
        // Text that is not UTF-8: the asset writer replaces it instead (must not throw).
        (void)LevelToJson(level).dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
    const saved::LevelDescription again = LevelFromJson(nlohmann::json::parse(text), "fuzz");
    if (!(again == level)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nrbf::Document doc;
    try {
        doc = nrbf::readDocument(std::span<const uint8_t>(data, size));
    } catch (const nrbf::FormatError&) {
        return 0;
    }
    tryMap<saved::GameSave>(doc);
    tryMap<saved::StatSave>(doc);
    tryMap<saved::LevelDescription>(doc);
    checkLevel(data, size);

    std::vector<uint8_t> once;
    try {
        once = nrbf::writeDocument(doc);
    } catch (const nrbf::FormatError&) {
        return 0;  // a graph the writer refuses, cleanly
    }
    const nrbf::Document again = nrbf::readDocument(once);  // must not throw
    if (nrbf::writeDocument(again) != once) __builtin_trap();
    return 0;
}
