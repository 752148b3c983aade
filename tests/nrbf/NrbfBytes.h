#pragma once
// Test helper: spells MS-NRBF bytes by hand (little-endian ints, 7-bit length
// prefixed strings), independent of the writer under test.

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace nrbftest {

class Bytes {
  public:
    std::vector<uint8_t> v;

    Bytes& u8(std::initializer_list<int> bs) {
        for (int b : bs) v.push_back(static_cast<uint8_t>(b));
        return *this;
    }
    // Lowest byte first: 1 becomes 01 00 00 00 and -1 becomes FF FF FF FF.
    Bytes& i32(int32_t x) {
        const auto u = static_cast<uint32_t>(x);
        for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(u >> (8 * i)));
        return *this;
    }
    Bytes& f32(float f) { return i32(static_cast<int32_t>(std::bit_cast<uint32_t>(f))); }
    Bytes& str(const std::string& s) {
        auto n = static_cast<uint32_t>(s.size());
        do {
            // Seven bits per byte, low group first, with the high bit set while more follow:
            // length 300 gives AC 02. An empty string still writes one 00 byte.
            uint8_t b = n & 0x7F;
            n >>= 7;
            if (n) b |= 0x80;
            v.push_back(b);
        } while (n);
        v.insert(v.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& add(const Bytes& o) {
        v.insert(v.end(), o.v.begin(), o.v.end());
        return *this;
    }

    // Records used by many tests.
    Bytes& header(int32_t root = 1) { return u8({0x00}).i32(root).i32(-1).i32(1).i32(0); }
    Bytes& library(int32_t id, const std::string& name) { return u8({0x0C}).i32(id).str(name); }
    Bytes& ref(int32_t id) { return u8({0x09}).i32(id); }
    Bytes& string(int32_t id, const std::string& s) { return u8({0x06}).i32(id).str(s); }
    Bytes& end() { return u8({0x0B}); }
};

inline const std::string kGame = "Spinshot, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
inline const std::string kIntList =
    "System.Collections.Generic.List`1[[System.Int32, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089]]";
inline const std::string kStringList =
    "System.Collections.Generic.List`1[[System.String, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089]]";

/// The opening of a "SaveManager+GameSave" class record with its full layout (object id,
/// member names, types and the types' extra info, the library id); its nine values follow.
inline Bytes& gameSaveClass(Bytes& b, int32_t id, int32_t library) {
    b.u8({0x05}).i32(id).str("SaveManager+GameSave").i32(9);
    for (const char* n :
         {"availablePlanetsId", "acquiredSkins", "crystalsCount", "yellowCrystalsCount", "skillList",
          "acquiredSkills", "sockets", "completedCampaignLevels", "currentCampaign"})
        b.str(n);
    b.u8({3, 3, 0, 0, 4, 4, 0, 3, 0});
    b.str(kIntList).str(kIntList).u8({8, 8}).str("SaveManager+SkillList").i32(library);
    return b.str("SaveManager+SkillList").i32(library).u8({8}).str(kStringList).u8({8}).i32(library);
}

}  // namespace nrbftest
