/*
 * Builds the table of fire keys for each player from JSON and answers lookups on it. Load reads
 * the file and hands its text to Parse, which checks the structure from the root down to the
 * single key name and throws at the first problem, so a table comes back only when the whole text
 * passed. Names are stored as written; letter case is handled by NormaliseKeyName, both when Parse
 * looks for duplicates and when IsFireKey compares.
 */
#include "platform/input/KeyBindings.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/JsonText.h"
#include "platform/core/Storage.h"
#include "platform/input/InputError.h"
#include "platform/input/KeyNames.h"

namespace platform {
namespace {

[[noreturn]] void Fail(const std::string& source, const std::string& field, const std::string& what) {
    throw InputDataError(source + ": " + field + ": " + what);
}

}  // namespace

// Fills the table directly, without the checks in Parse, so an edit here must itself keep to the
// key limit and give no key to two players.
KeyBindings KeyBindings::Defaults() {
    KeyBindings b;
    b.keys_[0] = {"Space", "S", "Pad1"};
    b.keys_[1] = {"Up", "K", "Pad2"};
    b.keys_[2] = {"Q", "1", "Pad3"};
    b.keys_[3] = {"O", "0", "Pad4"};
    return b;
}

KeyBindings KeyBindings::Load(const std::string& path) {
    std::string text, why;
    if (!ReadTextFile(path, text, kMaxDataFileBytes, &why)) throw InputDataError(why);
    return Parse(text, path);
}

KeyBindings KeyBindings::Parse(std::string_view jsonText, const std::string& source) {
    nlohmann::json root;
    // Malformed JSON is rethrown as InputDataError, the type Fail throws too, so the message also
    // names the source.
    try {
        root = ParseJsonText(jsonText);
    } catch (const JsonTextError& e) {
        throw InputDataError(source + ": not valid JSON: " + e.what());
    }
    if (!root.is_object()) Fail(source, "(root)", "expected an object");
    for (const auto& [name, value] : root.items()) {
        if (name != "players") Fail(source, name, "unknown field");
    }
    // Checked before the lookup below, because operator[] on a non-const json object would insert
    // a null for a missing key.
    if (!root.contains("players")) Fail(source, "players", "missing");
    const nlohmann::json& players = root["players"];
    if (!players.is_array()) Fail(source, "players", "expected an array");

    KeyBindings b;
    std::array<bool, kMaxPlayers> seen{};
    std::map<std::string, std::string> owner;  // normalised key -> field that took it
    for (std::size_t i = 0; i < players.size(); ++i) {
        const std::string at = "players[" + std::to_string(i) + "]";
        const nlohmann::json& p = players[i];
        if (!p.is_object()) Fail(source, at, "expected an object");
        for (const auto& [name, value] : p.items()) {
            if (name != "player" && name != "keys") Fail(source, at + "." + name, "unknown field");
        }
        if (!p.contains("player")) Fail(source, at + ".player", "missing");
        const nlohmann::json& num = p["player"];
        // A number written as 1.0 is a float to the JSON library and is refused, as are 0 and 5.
        if (!num.is_number_integer() || num.get<long long>() < 1 || num.get<long long>() > kMaxPlayers) {
            Fail(source, at + ".player", "expected a whole number from 1 to " + std::to_string(kMaxPlayers));
        }
        const int player = num.get<int>();
        if (seen[player - 1])
            Fail(source, at + ".player", "player " + std::to_string(player) + " listed twice");
        seen[player - 1] = true;

        if (!p.contains("keys")) Fail(source, at + ".keys", "missing");
        const nlohmann::json& keys = p["keys"];
        if (!keys.is_array()) Fail(source, at + ".keys", "expected an array of key names");
        if (keys.size() > static_cast<std::size_t>(kMaxKeysPerPlayer)) {
            Fail(source, at + ".keys", "at most " + std::to_string(kMaxKeysPerPlayer) + " keys per player");
        }
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const std::string kat = at + ".keys[" + std::to_string(k) + "]";
            if (!keys[k].is_string()) Fail(source, kat, "expected a key name");
            const std::string name = keys[k].get<std::string>();
            if (!IsKnownKeyName(name)) Fail(source, kat, "unknown key name \"" + name + "\"");
            const std::string norm = NormaliseKeyName(name);
            // emplace leaves an existing entry alone, so `it` then points at the first use of the
            // key. With "Space" at players[0].keys[0] and "SPACE" at players[1].keys[0], both
            // normalise to "space" and the second fails, naming the first. A repeat within one
            // player's list fails the same way.
            const auto [it, fresh] = owner.emplace(norm, kat);
            if (!fresh) Fail(source, kat, "key \"" + name + "\" is already used by " + it->second);
            b.keys_[player - 1].push_back(name);
        }
    }
    return b;
}

const std::vector<std::string>& KeyBindings::Keys(int player) const {
    // Static, so that a reference can be returned for a player number out of range.
    static const std::vector<std::string> none;
    if (player < 1 || player > kMaxPlayers) return none;
    return keys_[player - 1];
}

bool KeyBindings::IsFireKey(int player, std::string_view keyName) const {
    const std::string norm = NormaliseKeyName(keyName);
    for (const std::string& k : Keys(player)) {
        if (NormaliseKeyName(k) == norm) return true;
    }
    return false;
}

}  // namespace platform
