#pragma once
// Checked reading of drawing data (shapes, particle effects, animation clips)
// from JSON. Every failure throws DataError whose message names the source
// ("where") and the full path of the offending field.

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/DataError.h"
#include "platform/gfx/GfxTypes.h"

namespace platform {

// A view of one JSON object with its path, e.g. "ship.json: layers[2]".
class JsonFields {
  public:
    JsonFields(const nlohmann::json& object, std::string path);

    const nlohmann::json& Json() const { return j_; }
    const std::string& Path() const { return path_; }
    bool Has(const char* key) const;
    std::string FieldPath(const char* key) const;
    [[noreturn]] void Fail(const char* key, std::string_view message) const;

    float Number(const char* key, float fallback) const;
    float RequiredNumber(const char* key) const;
    int Integer(const char* key, int fallback) const;
    bool Bool(const char* key, bool fallback) const;
    std::string String(const char* key, std::string_view fallback) const;
    std::string RequiredString(const char* key) const;
    Float2 Point(const char* key, Float2 fallback) const;
    Rgba Colour(const char* key, Rgba fallback) const;
    std::vector<Float2> Points(const char* key, size_t minCount) const;
    // A number that must lie in [lo, hi].
    float NumberIn(const char* key, float fallback, float lo, float hi) const;
    // A nested object; fails if the field is present but not an object.
    JsonFields Object(const char* key) const;

  private:
    const nlohmann::json& j_;
    std::string path_;
};

// Colour from [r,g,b], [r,g,b,a] (0..1) or "#rrggbb" / "#rrggbbaa"; throws
// DataError naming `path` otherwise.
Rgba ParseColour(const nlohmann::json& value, const std::string& path);

}  // namespace platform
