#pragma once
// Converts the three saved root records to and from MS-NRBF Documents with
// the standard type names: "SaveManager+GameSave", "StatManager+StatSave",
// "TrainingManager+LevelDescription" and their nested records, lists written
// as the runtime's generic List`1 (capacity grown 4, 8, 16, ... as by Add).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "nrbf/NrbfValue.h"
#include "progress/GameSaveRecord.h"
#include "progress/LevelDescriptionRecord.h"
#include "progress/StatSaveRecord.h"

namespace progress::saved {

nrbf::Document toValue(const GameSave& save);
nrbf::Document toValue(const StatSave& stats);
nrbf::Document toValue(const LevelDescription& level);

// Fill `out` from a Document whose root is the matching record. Null or
// missing lists and nested records load as empty / new ones, null strings as
// "". Throws nrbf::FormatError naming the member at fault; `out` is then
// left untouched.
void fromValue(const nrbf::Document& doc, GameSave& out);
void fromValue(const nrbf::Document& doc, StatSave& out);
void fromValue(const nrbf::Document& doc, LevelDescription& out);

// Bytes of one MS-NRBF stream for a record, and back (throws nrbf::FormatError).
std::vector<uint8_t> encode(const GameSave& save);
std::vector<uint8_t> encode(const StatSave& stats);
std::vector<uint8_t> encode(const LevelDescription& level);
void decode(std::span<const uint8_t> bytes, GameSave& out);
void decode(std::span<const uint8_t> bytes, StatSave& out);
void decode(std::span<const uint8_t> bytes, LevelDescription& out);

// Whole-file helpers: save writes atomically (SafeFile.h); load reads the
// file and decodes it. Errors (std::runtime_error, nrbf::FormatError) carry
// the path; on any error `out` is left untouched.
template <class Record>
void saveRecordFile(const std::string& path, const Record& record);
template <class Record>
void loadRecordFile(const std::string& path, Record& out);

}  // namespace progress::saved
