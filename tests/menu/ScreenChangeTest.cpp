// A screen of the menu opens without a long frame: the window asks for the pictures of the
// hidden screens ahead (UiSystem::PrefetchHidden), so opening one makes no picture in its frame.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MenuTestSupport.h"
#include "platform/gfx/Renderer2D.h"
#include "platform/gfx/TextureCache.h"
#include "platform/ui/UiSystem.h"
#include "platform/view/ViewResources.h"

namespace {

struct ScreenRig : menutest::MenuRig {
    std::unique_ptr<platform::Renderer2D> renderer = [] {
        platform::RendererOptions o;
        o.headless = true;
        std::string err;
        auto r = platform::Renderer2D::Create(o, &err);
        EXPECT_TRUE(r) << err;
        return r;
    }();
    std::unique_ptr<platform::UiSystem> ui;

    ScreenRig() {
        LoadLobby();
        ui = std::make_unique<platform::UiSystem>(&platform::ViewResources::Get(*engine).Shapes());
    }
    void Draw() {
        ui->Layout(*engine, renderer->OutputWidth(), renderer->OutputHeight());
        renderer->BeginFrame({0, 0, 0, 1});
        ui->Draw(*engine, *renderer);
        renderer->EndFrame();
    }
    /// Waits (at most ten seconds) until every prefetched picture is a texture.
    bool Collected() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!renderer->CollectPictures(5.0)) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    int Made() { return renderer->Textures().Rasterised() + renderer->Textures().Transformed(); }
};

TEST(ScreenChange, EveryScreenOpensWithItsPicturesMadeAhead) {
    ScreenRig rig;
    menu::LobbyUI& lobby = rig.Lobby();
    rig.Draw();
    rig.ui->PrefetchHidden(*rig.engine, *rig.renderer);
    ASSERT_GT(rig.renderer->Textures().Waiting(), 20) << "the hidden screens' pictures were asked for";
    ASSERT_TRUE(rig.Collected());
    // The ready screens and the opponent's card show the seats' planets, filled in as they open:
    // the window draws those from the frames after (the next test).
    for (auto* screen : {&lobby.localModesScreen, &lobby.splitModesScreen, &lobby.settingsScreen,
                         &lobby.CampaignsSelect, &lobby.onlineModeScreen, &lobby.modeSelectScreen}) {
        ASSERT_TRUE(screen->get());
        lobby.SetScreen(screen->get());
        rig.Frames(1);
        const int before = rig.Made();
        rig.Draw();
        EXPECT_EQ(rig.Made(), before) << screen->get()->name << " made pictures in the frame it opened";
        EXPECT_GT(rig.renderer->LastFrameStats().quads, 3) << screen->get()->name << " was drawn";
    }
}

// A picture the frame has not got yet is not made in the frame: it is made aside and drawn from
// the frame it is ready, so the frame never waits for it.
TEST(ScreenChange, APictureMissingAtItsFirstDrawIsMadeAsideAndShownOnceReady) {
    ScreenRig rig;
    rig.renderer->SetDeferMisses(true);
    rig.Draw();
    EXPECT_EQ(rig.Made(), 0) << "nothing was rasterised in the frame";
    EXPECT_GT(rig.renderer->Textures().Waiting(), 0);
    ASSERT_TRUE(rig.Collected());
    const int made = rig.Made();
    EXPECT_GT(made, 0);
    rig.Draw();
    EXPECT_EQ(rig.Made(), made);
    EXPECT_EQ(rig.renderer->Textures().Waiting(), 0) << "every picture of the screen is drawn";
}

}  // namespace
