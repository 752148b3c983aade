#include "platform/app/GameWindow.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "platform/app/AppLifecycle.h"
#include "platform/app/DisplayCheck.h"
#include "platform/app/FrameLoop.h"
#include "platform/app/HostFiles.h"
#include "platform/app/HostScreen.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/audio/SoundBank.h"
#include "platform/core/Camera.h"
#include "platform/core/Device.h"
#include "platform/core/Engine.h"
#include "platform/core/Installed.h"
#include "platform/core/Log.h"
#include "platform/core/Sound.h"
#include "platform/core/Storage.h"
#include "platform/core/Template.h"
#include "platform/gfx/PngFile.h"
#include "platform/gfx/Renderer2D.h"
#include "platform/gfx/TextureCache.h"
#include "platform/input/CurrentInput.h"
#include "platform/input/GameControllers.h"
#include "platform/input/Input.h"
#include "platform/input/InputError.h"
#include "platform/input/InputPlayer.h"
#include "platform/input/InputRecorder.h"
#include "platform/input/KeyBindings.h"
#include "platform/input/KeyNames.h"
#include "platform/ui/UiSystem.h"
#include "platform/view/ViewResources.h"
#include "platform/view/WorldPainter.h"

namespace platform {

GameWindow::GameWindow(const Options& opt) : opt_(opt) {
    Input::DisableSdlSynthesis();
    bool needWindow = !opt.headless || !opt.screenshot.empty();
    input_ = std::make_unique<Input>(opt.width, opt.height);
    SetCurrentInput(input_.get());
    if (needWindow && !opt.headless) {
        std::string why = NoDisplayReason([](const char* n) -> const char* { return std::getenv(n); });
        if (!why.empty()) throw std::runtime_error(why);
    }
    if (needWindow) {
        RendererOptions ro;
        ro.width = opt.width;
        ro.height = opt.height;
        ro.headless = opt.headless;
        ro.highDpi = HostDrawsAtPixelDensity();
        std::string err;
        renderer_ = Renderer2D::Create(ro, &err);
        if (!renderer_) throw std::runtime_error("cannot open the game window: " + err);
        if (!opt.headless) {
            std::string why = DisplayNotAnswering(
                SDL_GetCurrentVideoDriver(), [](const char* n) -> const char* { return std::getenv(n); });
            if (!why.empty()) throw std::runtime_error(why);
        }
        if (!opt.headless && !opt.sizeGiven) FitFirstWindow();
        // A window's frame never waits for a picture; a screenshot draws every one.
        // (Where pictures cannot be made on a thread of their own, the frame makes them.)
        renderer_->SetDeferMisses(!opt.headless && opt.screenshot.empty() && TextureCache::RasterisesAside());
        int w = 0, h = 0;
        SDL_GetWindowSize(renderer_->Window(), &w, &h);
        input_->SetWindowSize(w, h);
        if (!opt.headless) pads_ = std::make_unique<GameControllers>();
    }
    if (!opt.inputScript.empty()) {
        try {
            player_ = std::make_unique<InputPlayer>(InputPlayer::FromFile(opt.inputScript));
        } catch (const InputDataError& e) {
            throw std::runtime_error(e.what());
        }
    }
    if (!opt.recordScript.empty()) {
        recorder_ = std::make_unique<InputRecorder>(opt.recordScript);
        recorder_->Attach(*input_);
    }
    if (!opt.headless) {
        AudioDeviceOptions ao;
        audio_ = std::make_unique<AudioDevice>();
        audio_->Open(ao);
    }
}

// Forwards the engine's sound and screen calls to the window. It holds a plain reference, so it
// must not outlive the window or be used after the window's members are gone.
struct GameWindow::Outputs final : SoundOutput, DeviceScreen {
    explicit Outputs(GameWindow& w) : window(w) {}
    void Play(const std::string& name, float vol, float pan) override {
        // The device is opened in the constructor but the bank is loaded in Run, so both are
        // tested.
        if (!window.audio_ || !window.sounds_) return;
        // The volume setting is read at each play, so a change applies from the next sound on: vol
        // 0.5 with the setting at 80 plays at 0.4.
        if (auto clip = window.sounds_->Get(name)) window.audio_->Play(clip, vol * SoundVolume(), pan);
    }
    void Pause(bool p) override {
        if (window.audio_ && window.sounds_) window.audio_->PauseAll(p);
    }
    void Vibrate() override { window.Shake(); }
    void KeepOn(bool on) override {
        if (!window.renderer_) return;
        if (on)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    }
    GameWindow& window;
    // Expires with the window, which uninstalls both outputs from the engine.
    std::shared_ptr<LifeToken> alive = std::make_shared<LifeToken>();
};

GameWindow::~GameWindow() {
    // Must go first. outputs_ is declared before the other members and would otherwise be
    // destroyed last, leaving the engine a route to an audio device and sound bank that no longer
    // exist.
    outputs_.reset();
    if (recorder_) recorder_->Detach();
    SetCurrentInput(nullptr);
}

std::string GameWindow::RendererName() const {
    if (!renderer_) return "";
    SDL_RendererInfo info{};
    // "?" tells a renderer that SDL cannot name from having no renderer at all, which gives "".
    if (SDL_GetRendererInfo(renderer_->Sdl(), &info) != 0 || !info.name) return "?";
    return info.name;
}

float GameWindow::SoundVolume() {
    // The store holds a percentage: unset gives 1.0, 35 gives 0.35, and 150 is clamped to 1.0.
    return std::clamp(Settings().GetInt(kSoundVolumeKey, 100), 0, 100) / 100.0f;
}

float GameWindow::MusicVolume() {
    return std::clamp(Settings().GetInt(kMusicVolumeKey, 60), 0, 100) / 100.0f;
}

void GameWindow::FitFirstWindow() {
    // In a browser the window is the page's canvas, which follows the page by itself.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::string(driver) == "emscripten")
        return;
    SDL_Window* win = renderer_->Window();
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(win), &usable) != 0) return;
    int w = opt_.width, h = opt_.height;
    FitToDisplay(w, h, usable.h);
    if (w == opt_.width && h == opt_.height) return;
    SDL_SetWindowSize(win, w, h);
    SDL_SetWindowPosition(win, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void GameWindow::ApplySettings() {
    if (!commandLineScreenTaken_) {
        commandLineScreenTaken_ = true;
        if (opt_.fullscreen >= 0) Settings().SetInt(kFullscreenKey, opt_.fullscreen);
    }
    // Runs every frame: the seats' keys are read again only when the settings changed.
    const SettingsStore& store = Settings();
    const bool keysSeen = &store == keysStore_ && store.Stamp() == keysStamp_;
    keysStore_ = &store;
    keysStamp_ = store.Stamp();
    std::string own;
    if (!keysSeen)
        for (int seat = 1; seat <= 4; ++seat) own += Settings().GetString(FireKeySetting(seat), "") + "\n";
    if (!keysSeen && own != appliedKeys_) {
        appliedKeys_ = own;
        // The seat's own key joins its keys from Keys.json (a bad one is left out).
        nlohmann::json players = nlohmann::json::array();
        for (int seat = 1; seat <= 4; ++seat) {
            nlohmann::json keys = baseKeys_.Keys(seat);
            const std::string k = Settings().GetString(FireKeySetting(seat), "");
            if (!k.empty() && IsKnownKeyName(k) && keys.size() < KeyBindings::kMaxKeysPerPlayer)
                keys.push_back(k);
            players.push_back({{"player", seat}, {"keys", keys}});
        }
        try {
            input_->SetKeyBindings(
                KeyBindings::Parse(nlohmann::json{{"players", players}}.dump(), "settings"));
        } catch (const std::exception& ex) {
            LogWarning(std::string(ex.what()) + "; the seats' own keys are left out");
            input_->SetKeyBindings(baseKeys_);
        }
    }
    const int full = Settings().GetInt(kFullscreenKey, 0) ? 1 : 0;
    if (renderer_ && !opt_.headless && full != appliedFullscreen_) {
        SDL_Window* win = renderer_->Window();
        appliedFullscreen_ = full;
        if (full) SDL_GetWindowSize(win, &windowedW_, &windowedH_);
        if (SDL_SetWindowFullscreen(win, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0 && full) {
            // A choice the window cannot honour is not kept: the next start opens a window too.
            LogWarning(std::string("full screen failed (") + SDL_GetError() +
                       "); the game stays in a window");
            SDL_SetWindowFullscreen(win, 0);
            Settings().SetInt(kFullscreenKey, 0);
            appliedFullscreen_ = 0;
        }
        // Back in a window, at the window's own size again (not the screen's it was given).
        if (!appliedFullscreen_ && windowedW_ > 0) {
            SDL_SetWindowSize(win, windowedW_, windowedH_);
            SDL_SetWindowPosition(win, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
        int w = 0, h = 0;
        SDL_GetWindowSize(win, &w, &h);
        input_->SetWindowSize(w, h);
    }
}

void GameWindow::Shake() {
    // Uses the unscaled clock, so a shake runs out even while the game clock stands still. A new
    // call restarts the 0.35 seconds instead of adding to them.
    if (Engine::HasCurrent()) shakeUntil_ = Engine::Current().RealTime() + 0.35;
}

void GameWindow::PollEvents(Engine& e) {
    if (player_) player_->Update(e.RealTime(), *input_);
    if (!renderer_) return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        if (ev.type == SDL_QUIT) e.quitRequested = true;
        // The app sent to the background (a phone's home button, a minimised window) is
        // paused for the game; it resumes when it comes back.
        if (ev.type == SDL_APP_WILLENTERBACKGROUND || ev.type == SDL_APP_DIDENTERBACKGROUND ||
            (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_MINIMIZED))
            e.Service<AppLifecycle>().SetPaused(true);
        if (ev.type == SDL_APP_DIDENTERFOREGROUND ||
            (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_RESTORED))
            e.Service<AppLifecycle>().SetPaused(false);
        if (player_) continue;
        if (pads_ && pads_->HandleEvent(ev, *input_)) continue;
        if (ev.type == SDL_KEYDOWN && !ev.key.repeat) {
            const bool alt = (ev.key.keysym.mod & KMOD_ALT) != 0;
            if (TogglesFullscreen(SDL_GetKeyName(ev.key.keysym.sym), alt)) {
                Settings().SetInt(kFullscreenKey, Settings().GetInt(kFullscreenKey, 0) ? 0 : 1);
                continue;  // the window's key, not the game's
            }
            // Escape always leaves full screen; the game still sees it (a pause, a menu's back).
            if (ev.key.keysym.sym == SDLK_ESCAPE && Settings().GetInt(kFullscreenKey, 0))
                Settings().SetInt(kFullscreenKey, 0);
        }
        input_->HandleEvent(ev);
    }
}

void GameWindow::Render(Engine& e, bool present) {
    float sx = 0, sy = 0;
    // Two waves of different frequency move the view by at most 0.12 on each axis, so the path
    // does not settle into a straight line.
    if (e.RealTime() < shakeUntil_) {
        double t = e.RealTime() * 60.0;
        sx = static_cast<float>(std::sin(t * 1.7) * 0.12);
        sy = static_cast<float>(std::cos(t * 2.3) * 0.12);
    }
    SyncCamera(e, *renderer_, sx, sy);
    Camera* cam = Camera::Main(e);
    Color bg = cam ? cam->background : Color{0.02f, 0.02f, 0.06f, 1};
    renderer_->BeginFrame({bg.r, bg.g, bg.b, 1});
    PaintWorld(e, *renderer_);
    ui_->Draw(e, *renderer_);
    renderer_->EndFrame();
    // For a screenshot the frame is left unpresented, and Run then reads its pixels back.
    if (present) renderer_->Present();
}

void GameWindow::SynthesizeSome(double budgetMs) {
    if (!sounds_ || !music_ || synthesis_.done) return;
    const auto start = clock::now();
    bool made = music_->SynthesizeNext(true);  // the track the scene plays: one a frame
    if (!made) {
        const auto until = start + std::chrono::duration_cast<clock::duration>(
                                       std::chrono::duration<double, std::milli>(budgetMs));
        while (clock::now() < until && sounds_->SynthesizeNext()) made = true;
        if (!made) made = music_->SynthesizeNext();
    }
    if (!made) {
        // All made: how it was spread says whether it held up the frames it shared.
        synthesis_.done = true;
        LogInfo("synthesised the sounds and music over " + std::to_string(synthesis_.frames) + " frames, " +
                std::to_string(static_cast<int>(synthesis_.totalMs)) + " ms in all, at most " +
                std::to_string(static_cast<int>(synthesis_.longestMs)) + " ms in one frame");
        return;
    }
    const double ms = std::chrono::duration<double, std::milli>(clock::now() - start).count();
    ++synthesis_.frames;
    synthesis_.totalMs += ms;
    synthesis_.longestMs = std::max(synthesis_.longestMs, ms);
}

int GameWindow::Run(Engine& e) {
    // Pictures are read only when something is drawn.
    ui_ = std::make_unique<UiSystem>(renderer_ ? &ViewResources::Get(e).Shapes() : nullptr);
    // Sounds are synthesised once, after the first frame is shown (a few milliseconds a frame,
    // the scene's music first; a sound played before it is made is made then); every
    // AudioSource plays through the mixer.
    if (audio_) {
        sounds_ = std::make_unique<SoundBank>();
        std::vector<std::string> errors;
        sounds_->QueueFolder(e.Templates().ResourceDir() + "/Sounds", errors);
        for (auto& err : errors) LogError(err);
        errors.clear();
        music_ = std::make_unique<MusicPlayer>();
        music_->QueueFolder(e.Templates().ResourceDir() + "/Music", errors);
        for (auto& err : errors) LogError(err);
    }
    outputs_ = std::make_unique<Outputs>(*this);
    Install<SoundOutput>(e, static_cast<SoundOutput*>(outputs_.get()), outputs_->alive);
    Install<DeviceScreen>(e, static_cast<DeviceScreen*>(outputs_.get()), outputs_->alive);
    if (auto files = MakeHostFiles()) Install<DeviceFiles>(e, files);
    try {
        baseKeys_ = KeyBindings::Load(e.Templates().ResourceDir() + "/Input/Keys.json");
    } catch (const std::exception& ex) {
        LogWarning(std::string(ex.what()) + "; using the default keys");
        baseKeys_ = KeyBindings::Defaults();
    }
    input_->SetKeyBindings(baseKeys_);

    // Pictures are rasterised ahead of their first appearance, a few milliseconds a frame from
    // the first frame on, so that the first screen shows at once.
    warmStart_ = clock::now();
    if (renderer_ && !opt_.headless) warmer_ = std::make_unique<PictureWarmer>(e);
    last_ = clock::now();
    nextFrame_ = last_;
    FrameLoopCalls calls;
    calls.frame = [this, &e] { return Frame(e); };
    calls.pace = [this, &e] { Pace(e); };
    calls.finish = [this, &e] { return Finish(e); };
    // Headless online runs are paced in real time too: the other peer and the room service
    // live on the wall clock.
    calls.realTime = !opt_.headless || opt_.realTime;
    return RunFrameLoop(std::move(calls));
}

bool GameWindow::Frame(Engine& e) {
    if (e.quitRequested) return false;
    if (opt_.maxSeconds && e.Time() >= *opt_.maxSeconds - 1e-9) return false;
    const bool shot = !opt_.screenshot.empty();
    if (recorder_) recorder_->SetTime(e.RealTime());
    if (renderer_) {
        // Touches come in drawing pixels, which a page at a phone's pixel density has more of
        // than its window has units.
        int w = 0, h = 0;
        SDL_GetWindowSize(renderer_->Window(), &w, &h);
        if (w > 0 && renderer_->OutputWidth() > 0)
            input_->SetPixelScale(static_cast<float>(renderer_->OutputWidth()) / static_cast<float>(w));
    }
    PollEvents(e);
    input_->BeginFrame();
    if (renderer_) {
        SyncCamera(e, *renderer_);
        ui_->Layout(e, renderer_->OutputWidth(), renderer_->OutputHeight());
    } else {
        ui_->FitCanvases(e, opt_.width, opt_.height);  // nothing is drawn
    }
    ui_->HandleInput(e, *input_);
    auto now = clock::now();
    double dt = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    e.Tick(dt);
    // Counted on the unscaled clock: a paused match stops the game clock, and the shot
    // must still come (headless, frames of 1/60 s, so the same as game time unpaused).
    if (shot && e.RealTime() >= opt_.screenshotAt - 1e-9) {
        Render(e, false);
        std::string err;
        if (!WritePng(opt_.screenshot, renderer_->ReadPixels(), &err)) {
            LogError("cannot write the screenshot: " + err);
            result_ = 1;
        } else {
            result_ = 0;
        }
        return false;
    }
    if (renderer_ && !opt_.headless) {
        auto drawStart = clock::now();
        Render(e, true);
        double ms = std::chrono::duration<double, std::milli>(clock::now() - drawStart).count();
        lastDrawMs_ = ms;
        if (ms > 33 && Verbose())
            LogInfo("slow frame: drawing took " + std::to_string(static_cast<int>(ms)) + " ms");
    }
    ApplySettings();
    if (music_) music_->Update(*audio_, MusicPlayer::TrackForScene(e.SceneName()), MusicVolume());
    input_->EndFrame();
    if (frameShown) frameShown(e);
    SynthesizeSome(4.0);
    if (renderer_ && !opt_.headless) {
        // The pictures of the screens not shown yet are asked for when a scene starts and every
        // half second after (what is made already costs a look-up), and made textures a few
        // milliseconds a frame, so that a screen or a scene opens without a long frame.
        if (TextureCache::RasterisesAside() &&
            (e.SceneName() != prefetchedScene_ || ++framesSincePrefetch_ >= 30)) {
            prefetchedScene_ = e.SceneName();
            framesSincePrefetch_ = 0;
            ui_->PrefetchHidden(e, *renderer_);
        }
        renderer_->CollectPictures(3.0);
    }
    if (warmer_ && warmer_->Step(*renderer_)) {
        LogInfo("prepared " + std::to_string(warmer_->Prepared()) + " pictures by " +
                std::to_string(static_cast<int>(
                    std::chrono::duration<double, std::milli>(clock::now() - warmStart_).count())) +
                " ms after start");
        warmer_.reset();
    }
    return true;
}

void GameWindow::Pace(Engine& e) {
    // Frame-rate cap, on a schedule of frame deadlines so that sleeping a little long one frame
    // is made up the next; a frame that ran late starts a new schedule.
    const auto target = std::chrono::duration_cast<clock::duration>(
        std::chrono::duration<double>(1.0 / std::max(1, e.targetFrameRate)));
    nextFrame_ += target;
    const auto after = clock::now();
    if (nextFrame_ < after - target) nextFrame_ = after;
    std::this_thread::sleep_until(nextFrame_);
}

int GameWindow::Finish(Engine& e) {
    if (result_) return *result_;
    if (!opt_.screenshot.empty()) {
        LogError("the run ended before the screenshot time");
        return 1;
    }
    return e.exitCode;
}

}  // namespace platform
