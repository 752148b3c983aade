// The game's window: owns the renderer, the input, the sound device and the sound bank, and
// runs the frame around Engine::Tick. Headless runs open no window unless a screenshot is
// asked for, in which case the offscreen video driver and the software renderer draw it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/app/WindowSettings.h"
#include "platform/core/Options.h"
#include "platform/input/KeyBindings.h"

namespace platform {

class Engine;
class Renderer2D;
class Input;
class InputPlayer;
class InputRecorder;
class AudioDevice;
class SoundBank;
class MusicPlayer;
class GameControllers;
class UiSystem;
class PictureWarmer;
class SettingsStore;

class GameWindow {
  public:
    /// The sound effects' and the music's volume from the settings store, 0 to 1.
    static float SoundVolume();
    static float MusicVolume();

    /// Opens what the options ask for. Throws std::runtime_error with a message for the user.
    explicit GameWindow(const Options& opt);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    /// Runs the game until it quits or --max-seconds pass; returns the exit code. In the
    /// browser it never returns (see RunFrameLoop): e and this window must outlive it.
    int Run(Engine& e);

    Input& GetInput() { return *input_; }
    /// The drawing path in use ("software", "opengl", ...; "" without a window).
    std::string RendererName() const;
    /// Milliseconds the last frame took to draw and show (0 headless).
    double LastDrawMs() const { return lastDrawMs_; }
    /// The window's renderer (null without a window): benchmarks read its counts.
    Renderer2D* WindowRenderer() const { return renderer_.get(); }

    /// Called after every frame of Run, once it is drawn and shown (benchmarks and tools
    /// measure with it; it may set the engine's quitRequested).
    std::function<void(Engine&)> frameShown;

  private:
    using clock = std::chrono::steady_clock;
    /// One frame; false once the run is over (result_ holds a screenshot's exit code).
    bool Frame(Engine& e);
    /// Sleeps until the next frame is due (the frame-rate cap of real-time runs).
    void Pace(Engine& e);
    int Finish(Engine& e);
    void PollEvents(Engine& e);
    void Render(Engine& e, bool present);
    // Makes queued sounds and music for about budgetMs (at least one clip when any is left).
    void SynthesizeSome(double budgetMs);
    void Shake();
    /// Follows the settings screen: full screen and the seats' own fire keys. A full screen the
    /// window cannot take is turned off again (and so stored).
    void ApplySettings();
    /// Without --size: the first window at most 90 % of its display's height, same shape.
    void FitFirstWindow();

    // The engine's sound output and screen while this window lives.
    struct Outputs;
    std::unique_ptr<Outputs> outputs_;
    Options opt_;
    std::unique_ptr<Renderer2D> renderer_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<InputPlayer> player_;
    std::unique_ptr<InputRecorder> recorder_;
    std::unique_ptr<AudioDevice> audio_;
    std::unique_ptr<SoundBank> sounds_;
    std::unique_ptr<MusicPlayer> music_;
    std::unique_ptr<GameControllers> pads_;
    KeyBindings baseKeys_;
    std::string appliedKeys_ = "-";
    const SettingsStore* keysStore_ = nullptr;  // the store and its stamp appliedKeys_ was read at
    std::uint64_t keysStamp_ = 0;
    int appliedFullscreen_ = 0;
    bool commandLineScreenTaken_ = false;
    int windowedW_ = 0, windowedH_ = 0;  // the window's size before it went full screen
    std::unique_ptr<UiSystem> ui_;
    double shakeUntil_ = 0;
    double lastDrawMs_ = 0;
    // The start-up synthesis, a little each frame: how many frames it took and its longest share.
    struct Synthesis {
        bool done = false;
        int frames = 0;
        double totalMs = 0, longestMs = 0;
    } synthesis_;
    bool screenshotDone_ = false;
    std::unique_ptr<PictureWarmer> warmer_;
    std::string prefetchedScene_;
    int framesSincePrefetch_ = 0;
    clock::time_point warmStart_, last_, nextFrame_;
    std::optional<int> result_;
};

}  // namespace platform
