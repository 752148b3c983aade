/*
 * Reads typed values out of JSON objects and turns bad data into a DataError that names the exact
 * field. Each JsonFields pairs an object with its path, and nested readers extend that path.
 * Optional readers return the fallback when the key is missing, but a value of the wrong type
 * still fails. The required readers check for the key first and then share the same type checks.
 */
#include "platform/gfx/JsonRead.h"

#include <cmath>

namespace platform {

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Expects a character that IsHex has accepted; anything else would fall through to the upper-case
// branch and give a meaningless value.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

}  // namespace

Rgba ParseColour(const nlohmann::json& value, const std::string& path) {
    if (value.is_string()) {
        const std::string s = value.get<std::string>();
        bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#';
        // Checks all digits before any is decoded, since HexValue does no checking; a bad length
        // or missing # skips the loop.
        for (size_t i = 1; ok && i < s.size(); ++i) ok = IsHex(s[i]);
        if (!ok)
            throw DataError(path + ": expected a colour \"#rrggbb\" or \"#rrggbbaa\", got \"" + s + "\"");
        // Combines two digits starting at i into a channel: in "#ff8000", byte(1) is 255 / 255 = 1
        // and byte(3) is 128 / 255, about 0.5.
        auto byte = [&](size_t i) {
            return static_cast<float>(HexValue(s[i]) * 16 + HexValue(s[i + 1])) / 255.f;
        };
        return {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.f};
    }
    if (value.is_array() && (value.size() == 3 || value.size() == 4)) {
        // Alpha starts at 1, so a list of three channels is opaque.
        float c[4] = {1.f, 1.f, 1.f, 1.f};
        for (size_t i = 0; i < value.size(); ++i) {
            if (!value[i].is_number()) throw DataError(path + ": colour channels must be numbers");
            c[i] = value[i].get<float>();
            if (!std::isfinite(c[i]) || c[i] < 0.f || c[i] > 1.f)
                throw DataError(path + ": colour channels must lie between 0 and 1");
        }
        return {c[0], c[1], c[2], c[3]};
    }
    throw DataError(path + ": expected a colour [r, g, b(, a)] with channels 0..1 or \"#rrggbb\"");
}

JsonFields::JsonFields(const nlohmann::json& object, std::string path) : j_(object), path_(std::move(path)) {
    // A root path already ends in a colon, so one is added for nested paths only.
    if (!j_.is_object()) throw DataError(path_ + (path_.back() == ':' ? "" : ":") + " expected an object");
}

// A key holding an explicit null counts as present, so the typed readers reject it instead of
// using the fallback.
bool JsonFields::Has(const char* key) const { return j_.contains(key); }

// Under the root "a.json:", the field "shape" becomes "a.json: shape", and "size" inside it
// becomes "a.json: shape.size".
std::string JsonFields::FieldPath(const char* key) const {
    // The root is named "file.json:"; nested fields join with dots.
    if (!path_.empty() && path_.back() == ':') return path_ + " " + key;
    return path_ + "." + key;
}

// Does not return, which is why callers go on to use the value right after a failed check without
// a return of their own.
void JsonFields::Fail(const char* key, std::string_view message) const {
    throw DataError(FieldPath(key) + ": " + std::string(message));
}

float JsonFields::Number(const char* key, float fallback) const {
    if (!Has(key)) return fallback;
    const auto& v = j_.at(key);
    if (!v.is_number()) Fail(key, "expected a number");
    const float f = v.get<float>();
    // A number that fits a double can still be too large for a float and end up infinite.
    if (!std::isfinite(f)) Fail(key, "expected a finite number");
    return f;
}

float JsonFields::RequiredNumber(const char* key) const {
    if (!Has(key)) Fail(key, "missing required number");
    // The key is known to exist here, so the 0 is not used as a result.
    return Number(key, 0.f);
}

// Both bounds are allowed values. The fallback is checked too, so a default outside the range
// fails even when the key is missing.
float JsonFields::NumberIn(const char* key, float fallback, float lo, float hi) const {
    const float f = Number(key, fallback);
    if (f < lo || f > hi)
        Fail(key, "must lie between " + std::to_string(lo) + " and " + std::to_string(hi) + ", got " +
                      std::to_string(f));
    return f;
}

int JsonFields::Integer(const char* key, int fallback) const {
    if (!Has(key)) return fallback;
    const auto& v = j_.at(key);
    // Tests how the number was written, not its value: 3 passes, but 3.0 is stored as floating
    // point and is rejected.
    if (!v.is_number_integer()) Fail(key, "expected a whole number");
    return v.get<int>();
}

bool JsonFields::Bool(const char* key, bool fallback) const {
    if (!Has(key)) return fallback;
    const auto& v = j_.at(key);
    if (!v.is_boolean()) Fail(key, "expected true or false");
    return v.get<bool>();
}

std::string JsonFields::String(const char* key, std::string_view fallback) const {
    if (!Has(key)) return std::string(fallback);
    const auto& v = j_.at(key);
    if (!v.is_string()) Fail(key, "expected a string");
    return v.get<std::string>();
}

std::string JsonFields::RequiredString(const char* key) const {
    if (!Has(key)) Fail(key, "missing required string");
    return String(key, "");
}

Float2 JsonFields::Point(const char* key, Float2 fallback) const {
    if (!Has(key)) return fallback;
    const auto& v = j_.at(key);
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        Fail(key, "expected a point [x, y]");
    return {v[0].get<float>(), v[1].get<float>()};
}

Rgba JsonFields::Colour(const char* key, Rgba fallback) const {
    if (!Has(key)) return fallback;
    // Passing the full path lets errors inside the colour name this field.
    return ParseColour(j_.at(key), FieldPath(key));
}

// The key is required even when minCount is 0; an empty list then passes.
std::vector<Float2> JsonFields::Points(const char* key, size_t minCount) const {
    if (!Has(key)) Fail(key, "missing required list of points");
    const auto& v = j_.at(key);
    if (!v.is_array()) Fail(key, "expected a list of points [[x, y], ...]");
    std::vector<Float2> out;
    for (size_t i = 0; i < v.size(); ++i) {
        const auto& p = v[i];
        // Thrown directly rather than through Fail so that the message can include the index of
        // the bad point.
        if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
            throw DataError(FieldPath(key) + "[" + std::to_string(i) + "]: expected a point [x, y]");
        out.push_back({p[0].get<float>(), p[1].get<float>()});
    }
    if (out.size() < minCount) Fail(key, "needs at least " + std::to_string(minCount) + " points");
    return out;
}

// A missing key and a value of another type give the same error. The child's path has no trailing
// colon, so its fields join with dots.
JsonFields JsonFields::Object(const char* key) const {
    if (!Has(key) || !j_.at(key).is_object()) Fail(key, "expected an object");
    return JsonFields(j_.at(key), FieldPath(key));
}

}  // namespace platform
