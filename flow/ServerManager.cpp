/*
 * Builds the list of online regions and keeps one of them current. Awake takes either the single
 * --server address or the scene's list, merged with regions.json and adjusted to the platform's
 * transport, and then lets LoadServer replace the preset with the stored choice. A choice in the
 * menu uses the same lookup: ChooseServer stores the alias, makes its entry current and has
 * NetworkManager reconnect. The alias is the key throughout, so a region may change its name or
 * address without losing the player's choice.
 */
#include "flow/ServerManager.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "flow/GameOptions.h"
#include "flow/NetworkManager.h"
#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
#include "platform/core/Storage.h"
#include "platform/net/Transport.h"

namespace flow {

namespace {
constexpr const char* kHomeAlias = "page";  // the room service that served a web page
}  // namespace

void ServerEntry::Reflect(platform::Fields<ServerEntry>& f) {
    f("alias", &ServerEntry::alias);
    f("name", &ServerEntry::name);
    f("address", &ServerEntry::address);
    f("servedHere", &ServerEntry::servedHere);
}

bool ServerEntry::Address(std::string& host, std::uint16_t& port, std::string* error) const {
    auto colon = address.rfind(':');
    auto fail = [&](const std::string& why) {
        if (error) *error = "region \"" + name + "\": " + why;
        return false;
    };
    if (colon == std::string::npos || colon == 0) return fail("address \"" + address + "\" is not HOST:PORT");
    host = address.substr(0, colon);
    try {
        std::size_t used = 0;
        int p = std::stoi(address.substr(colon + 1), &used);
        // stoi stops at the first character that is no digit, so the text after the colon must be
        // used up: "80x" uses 2 of 3 characters and is refused. Text without digits or too large
        // for an int throws and ends in the catch below.
        if (used != address.size() - colon - 1 || p < 1 || p > 65535)
            return fail("bad port in \"" + address + "\"");
        port = static_cast<std::uint16_t>(p);
    } catch (const std::exception&) {
        return fail("bad port in \"" + address + "\"");
    }
    return true;
}

void ServerManager::Reflect(platform::Fields<ServerManager>& f) {
    f("servers", &ServerManager::servers);
    f("server", &ServerManager::server);
    f("serverSelector", &ServerManager::serverSelector);
}

void ServerManager::ReadRegions(const std::string& path, std::vector<ServerEntry>& into) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    try {
        std::ifstream in(path);
        nlohmann::json j = nlohmann::json::parse(in);
        if (!j.is_array()) throw std::runtime_error("expected a list of regions");
        for (const auto& r : j) {
            ServerEntry e;
            // A missing alias or address throws and ends the reading, while an address that is not
            // HOST:PORT costs only its own entry.
            e.alias = r.at("alias").get<std::string>();
            e.name = r.value("name", e.alias);
            e.address = r.at("address").get<std::string>();
            e.servedHere = r.value("servedHere", false);
            std::string host, why;
            std::uint16_t port = 0;
            if (!e.Address(host, port, &why)) {
                platform::LogWarning(path + ": " + why + "; skipped");
                continue;
            }
            bool known = false;
            for (ServerEntry& old : into)
                if (old.alias == e.alias) {
                    old = e;  // the settings folder's entry wins over the built-in one
                    known = true;
                }
            if (!known) into.push_back(e);
        }
    } catch (const std::exception& ex) {
        platform::LogWarning(path + ": the region list cannot be read (" + ex.what() +
                             "); using the built-in regions");
    }
}

void ServerManager::Awake() {
    if (!platform::ClaimInstance(Instance, this)) return;
    object()->DontDestroyOnLoad();
    const GameOptions& opt = GameOptions::Of(engine());
    if (!opt.server.empty()) {
        // One region only: the room service the command line names.
        servers = {ServerEntry{"cli", opt.server, opt.server, false}};
        server = servers.front();
        return;
    }
    ReadRegions(platform::DataDir() + "/regions.json", servers);
    // A web page serves no room: "This computer" is not offered there, and the room service
    // that served the page is the first region and the default one.
    const auto home = platform::net::DefaultTransportHome();
    if (!home.canServeRooms) {
        std::erase_if(servers, [](const ServerEntry& e) { return e.servedHere; });
        // Emptying the preset clears its alias, which lets the check further down put the first
        // remaining region in its place.
        if (server.servedHere) server = {};
    }
    if (!home.roomService.empty()) {
        // Any entry that already uses this alias goes first, so the alias stays unique in the
        // list.
        std::erase_if(servers, [&](const ServerEntry& e) { return e.alias == kHomeAlias; });
        servers.insert(servers.begin(), ServerEntry{kHomeAlias, home.roomService, home.roomService, false});
        server = servers.front();
    }
    if (server.alias.empty() && !servers.empty()) server = servers.front();
    // A preset that the list redefines takes the list's address.
    for (const ServerEntry& e : servers)
        if (e.alias == server.alias) server = e;
    // Runs last because FindServer searches the finished list. A stored alias that is no longer in
    // it selects the first region, not the preset.
    LoadServer();
}

void ServerManager::LoadServer() {
    if (!GameOptions::Of(engine()).server.empty()) return;
    if (platform::Settings().HasKey("Alias")) FindServer(platform::Settings().GetString("Alias"));
}

void ServerManager::FindServer(const std::string& alias) {
    for (const ServerEntry& e : servers)
        if (e.alias == alias) {
            server = e;
            return;
        }
    if (!servers.empty()) server = servers.front();
}

void ServerManager::SaveServer(const std::string& srv) { platform::Settings().SetString("Alias", srv); }

void ServerManager::ChooseServer(const std::string& srv) {
    SaveServer(srv);
    // The new region is made current before Reconnect is called, so the connection is not renewed
    // with the old one still in server.
    FindServer(srv);
    if (auto* sel = serverSelector.get()) sel->SetActive(false);
    if (NetworkManager* nm = NetworkManager::Instance.get()) nm->Reconnect();
}

void ServerManager::ShowServerSelector() {
    if (auto* sel = serverSelector.get()) sel->SetActive(true);
}

}  // namespace flow
