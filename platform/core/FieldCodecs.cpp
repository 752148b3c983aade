// Every look into a JSON value that the field readers of Reflect.h make: the one place that
// parses the JSON library's header for them.
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/core/Reflect.h"

namespace platform {

// The readers use the value right after a failed check, so they rely on Fail not returning. A bool
// must be a JSON true or false; 0, 1 and "true" are refused.
void ReadValue(bool& o, const Json& v, LoadContext& c, const std::string& w) {
    if (!v.is_boolean()) c.Fail(w, "expected true or false");
    o = v.get<bool>();
}

void ReadValue(int& o, const Json& v, LoadContext& c, const std::string& w) {
    // A number written with a fraction or exponent, even 3.0, is refused rather than rounded.
    if (!v.is_number_integer()) c.Fail(w, "expected a whole number");
    // Read wide first, so that 3000000000 fails the range check below instead of being narrowed to
    // a wrong int.
    auto x = v.get<long long>();
    if (x < INT32_MIN || x > INT32_MAX) c.Fail(w, "number out of range");
    o = static_cast<int>(x);
}

void ReadValue(float& o, const Json& v, LoadContext& c, const std::string& w) {
    // Whole numbers pass too: 3 reads as 3.0.
    if (!v.is_number()) c.Fail(w, "expected a number");
    o = v.get<float>();
}

void ReadValue(double& o, const Json& v, LoadContext& c, const std::string& w) {
    if (!v.is_number()) c.Fail(w, "expected a number");
    o = v.get<double>();
}

void ReadValue(std::string& o, const Json& v, LoadContext& c, const std::string& w) {
    if (!v.is_string()) c.Fail(w, "expected a text");
    o = v.get<std::string>();
}

void ReadValue(Vec2& o, const Json& v, LoadContext& c, const std::string& w) {
    // The size is tested before the elements are indexed, since indexing a const JSON list past
    // its end is undefined.
    if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number()) {
        o = {v[0].get<float>(), v[1].get<float>()};
        return;
    }
    c.Fail(w, "expected [x, y]");
}

// Takes two or three numbers; [4, 5] gives z = 0. All elements are checked before o is written.
void ReadValue(Vec3& o, const Json& v, LoadContext& c, const std::string& w) {
    if (v.is_array() && (v.size() == 2 || v.size() == 3)) {
        for (auto& e : v)
            if (!e.is_number()) c.Fail(w, "expected [x, y, z]");
        o = {v[0].get<float>(), v[1].get<float>(), v.size() == 3 ? v[2].get<float>() : 0.0f};
        return;
    }
    c.Fail(w, "expected [x, y, z]");
}

Color ParseColor(const Json& v, LoadContext& c, const std::string& w) {
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        // Opacity starts at 1, so a list of three gives an opaque colour.
        float ch[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number()) c.Fail(w, "expected [r, g, b, a] from 0 to 1");
            ch[i] = v[i].get<float>();
        }
        return {ch[0], ch[1], ch[2], ch[3]};
    }
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        if (!s.empty() && s[0] == '#' && (s.size() == 7 || s.size() == 9)) {
            // Channels count from 0 to 255 here, and opacity starts at 255 for the form without
            // it.
            unsigned vals[4] = {0, 0, 0, 255};
            bool ok = true;
            // Steps through the digit pairs after the '#': "#ff8000" has i = 0, 2, 4 and fills
            // vals with 255, 128, 0, leaving opacity at 255. Nine characters add i = 6, which sets
            // opacity.
            for (std::size_t i = 0; i + 1 < s.size() && ok; i += 2) {
                unsigned x = 0;
                ok = std::sscanf(s.c_str() + 1 + i, "%2x", &x) == 1;
                vals[i / 2] = x;
            }
            if (ok) return {vals[0] / 255.f, vals[1] / 255.f, vals[2] / 255.f, vals[3] / 255.f};
        }
    }
    c.Fail(w, "expected a colour [r, g, b, a] or \"#rrggbb\"");
}

std::size_t ListSize(const Json& v, LoadContext& c, const std::string& w) {
    if (!v.is_array()) c.Fail(w, "expected a list");
    return v.size();
}

// Makes no check of its own: v must be a list and i below its ListSize.
const Json& ListItem(const Json& v, std::size_t i) { return v[i]; }

void ForEachMember(const Json& v, LoadContext& c, const std::string& w,
                   const std::function<void(const std::string& key, const Json& value)>& fn) {
    if (!v.is_object()) c.Fail(w, "expected an object");
    for (auto& [k, value] : v.items()) fn(k, value);
}

// Unlike ReadValue, a mismatch is no error: it returns false and leaves out untouched, so a caller
// can try another form.
bool AsInteger(const Json& v, long long& out) {
    if (!v.is_number_integer()) return false;
    out = v.get<long long>();
    return true;
}

bool AsText(const Json& v, std::string& out) {
    if (!v.is_string()) return false;
    out = v.get<std::string>();
    return true;
}

// Accepts null, a plain text or an object whose sole member is a text "ref". Null and "" both
// return an empty path, so only isNull tells them apart.
std::string RefPath(const Json& v, LoadContext& c, const std::string& w, bool& isNull) {
    isNull = v.is_null();
    if (isNull) return {};
    if (v.is_string()) return v.get<std::string>();
    // contains comes before the indexing because looking up an absent key in a const object is
    // undefined.
    if (v.is_object() && v.contains("ref") && v["ref"].is_string() && v.size() == 1)
        return v["ref"].get<std::string>();
    c.Fail(w, "expected a reference {\"ref\": \"Child/Path\"} or null");
}

}  // namespace platform
