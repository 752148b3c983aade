// The online regions: the list to choose from (scene data, plus any regions.json in the
// settings folder, or only the --server address), the current region and the stored choice
// ("Alias"); the menu shows the current region's name. Each region names the address of its room service;
// "This computer" is served by the game itself when nothing answers there. One persistent instance
// (Instance).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/PerEngine.h"
#include "platform/core/Ref.h"

namespace platform {
template <class T>
class Fields;
}

namespace flow {

struct ServerEntry {
    std::string alias;    // the region code stored under "Alias"
    std::string name;     // display name
    std::string address;  // HOST:PORT of the region's room service
    /// The game serves this region itself when nothing answers at its address (loopback only).
    bool servedHere = false;

    static void Reflect(platform::Fields<ServerEntry>& f);
    /// Splits address into host and port; false (and a reason) when it is not HOST:PORT.
    bool Address(std::string& host, std::uint16_t& port, std::string* error = nullptr) const;
};

class ServerManager : public platform::Component {
  public:
    std::vector<ServerEntry> servers;  // scene data
    static inline platform::PerEngineRef<ServerManager> Instance;
    ServerEntry server;  // the current region; scene data gives the preset
    platform::Ref<platform::Object> serverSelector;

    static void Reflect(platform::Fields<ServerManager>& f);

    void Awake() override;

    void LoadServer();
    void FindServer(const std::string& alias);
    void SaveServer(const std::string& srv);
    /// Bound to the region buttons, each with its alias.
    void ChooseServer(const std::string& srv);
    void ShowServerSelector();
    std::string GetServerName() const { return server.name; }
    std::string GetServerAlias() const { return server.alias; }

    /// Reads regions from a JSON file (an array of {alias, name, address}); appends those
    /// whose alias is new. A missing file adds nothing; a bad one is logged and skipped.
    static void ReadRegions(const std::string& path, std::vector<ServerEntry>& into);
};

}  // namespace flow
