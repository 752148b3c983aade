// Shared set-up of the menu and shop tests: an engine on the game's real resources with
// every game and menu component registered, a fresh data folder, the "Lobby" scene, and
// helpers to reach its screens and to run frames.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "menu/LobbyUI.h"
#include "menu/RegisterGame.h"
#include "menu/RegisterMenu.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/core/Storage.h"
#include "progress/PrefabManager.h"
#include "progress/SaveManager.h"

namespace menutest {

/// The menu's components for every test of this program (the scenes name them), until the
/// game's registration list includes them.
inline const bool kMenuRegistered = [] {
    menu::RegisterMenuComponents(platform::ComponentRegistry::Get());
    return true;
}();

struct MenuRig {
    MenuRig() {
        static int n = 0;
        dir = std::filesystem::temp_directory_path() /
              ("spinshot-menu-test-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        std::filesystem::remove_all(dir);
        menu::RegisterGameComponents();
        menu::RegisterMenuComponents(platform::ComponentRegistry::Get());
        platform::EngineConfig cfg;
        cfg.dataDir = dir.string();
        cfg.seed = 1;
        cfg.resourceDir = SPINSHOT_RESOURCE_DIR;
        engine = std::make_unique<platform::Engine>(cfg);
        menu::InstallGameServices(*engine);
    }
    ~MenuRig() {
        engine.reset();
        std::filesystem::remove_all(dir);
    }

    /// Loads "Lobby" and runs two frames, so every manager has started.
    void LoadLobby() {
        engine->LoadSceneNow("Lobby");
        Frames(2);
    }
    void Frames(int k) {
        for (int i = 0; i < k; ++i) engine->Tick(engine->Config().frameStep);
    }
    menu::LobbyUI& Lobby() const {
        menu::LobbyUI* l = menu::LobbyUI::Instance.get();
        EXPECT_NE(l, nullptr);
        return *l;
    }
    progress::SaveManager& Save() const {
        progress::SaveManager* s = progress::SaveManager::Instance.get();
        EXPECT_NE(s, nullptr);
        return *s;
    }
    progress::PrefabManager& Catalogue() const {
        progress::PrefabManager* p = progress::PrefabManager::Instance.get();
        EXPECT_NE(p, nullptr);
        return *p;
    }
    /// A scene object by its path from the root ("Menu/Split2/Ready1").
    platform::Object* Find(const std::string& path) const {
        auto slash = path.find('/');
        platform::Object* root = engine->FindObject(path.substr(0, slash));
        if (!root || slash == std::string::npos) return root;
        return root->Find(path.substr(slash + 1));
    }
    template <class T>
    T* Get(const std::string& path) const {
        platform::Object* o = Find(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? o->GetComponent<T>() : nullptr;
    }

    std::filesystem::path dir;
    std::unique_ptr<platform::Engine> engine;
};

}  // namespace menutest
