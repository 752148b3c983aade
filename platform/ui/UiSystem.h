// The per-frame interface pass, run by the window loop: Layout fits screen canvases to the
// window, HandleInput turns touches, typing and navigation keys into clicks, focus, text and
// scrolling, Draw submits every active canvas (with a ring round the keyboard's focus). Touches that begin
// over an interface element belong to the interface; the arena's tap zones ask TouchOverInterface /
// TouchConsumed to skip them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace platform {

class Engine;
class Input;
class Renderer2D;
class ShapeLibrary;
class ComponentRegistry;
class Object;
class Button;
class InputField;
class ScrollRect;
class Canvas;
class Component;
enum class NavAction;
struct UiDrawList;

/// Registers RectTransform, Canvas, Text, Image, Bar, Button, InputField and ScrollRect.
void RegisterUiComponents(ComponentRegistry& r);

class UiSystem {
  public:
    /// shapes: the pictures Image and Bar sprites name (may be set later; null draws none).
    explicit UiSystem(const ShapeLibrary* shapes = nullptr);
    ~UiSystem();
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    /// The most recently created live interface system, or null.
    static UiSystem* Current();

    void SetShapes(const ShapeLibrary* shapes) { shapes_ = shapes; }

    /// Fits every screen canvas to a window of windowW x windowH pixels and moves the
    /// elements' transforms to their places.
    void Layout(Engine& engine, int windowW, int windowH);
    /// Fits every screen canvas to the window without moving any transform: all that touch
    /// handling reads. A run that draws nothing (headless) needs no more, since drawing and
    /// touches work from the elements' rectangles and game rules never read the transforms
    /// of interface elements.
    void FitCanvases(Engine& engine, int windowW, int windowH);
    /// Reads this frame's touches, typed text, backspaces and navigation keys (between
    /// Input's BeginFrame and EndFrame). Arrows, Tab/Shift+Tab and a controller's D-pad move
    /// the focus among the buttons and text inputs a tap could reach, Enter or A presses the
    /// focused one, Escape or B the `cancel` button on top; the keys it acts on are taken
    /// from the frame (Input::ConsumeKey), the others left to the game.
    void HandleInput(Engine& engine, Input& input);
    /// The button or text input the focus is on, while it shows (from the first navigation
    /// key until the next touch); null otherwise.
    Object* FocusedElement() const;
    /// While `owner` lives and is active, navigation leaves every key to it (a screen waiting
    /// for a key to bind). Null ends it.
    void CaptureKeys(Component* owner);
    /// Whether an interface element that takes touches lies under a window pixel.
    bool TouchOverInterface(Engine& engine, Vec2 windowPx);
    /// Whether the touch with this id began over the interface (true until it ends).
    bool TouchConsumed(int touchId) const;
    /// Draws every active canvas; call between the renderer's BeginFrame and EndFrame.
    void Draw(Engine& engine, Renderer2D& renderer);
    /// Asks the renderer ahead for the pictures of the hidden elements of the active canvases
    /// (screens and dialogs not open yet) at the sizes they would be drawn once shown, so
    /// that opening them costs no long frame (Renderer2D::PrefetchScreenSprite).
    void PrefetchHidden(Engine& engine, Renderer2D& renderer);

    /// Finger movement (window pixels) after which a press on a scroll area becomes a drag.
    float dragThreshold = 10.0f;

  private:
    std::vector<Canvas*> canvases_;  // FitCanvases' list, kept between frames
    struct Press {
        Ref<Button> button;
        Ref<InputField> field;
        Ref<ScrollRect> scroll;
        Ref<Canvas> canvas;
        Vec2 start, last;  // window pixels
        bool dragging = false;
        bool overInterface = false;
        bool finished = false;  // ended or cancelled; dropped at the next HandleInput
    };
    struct RenderCache;

  public:
    /// A button or text input the keys can reach (UiFocus.cpp).
    struct Focusable;

  private:
    std::vector<Focusable> Focusables(Engine& engine);
    bool Reachable(Engine& engine, const Focusable& f);
    void MoveFocus(Focusable* to);
    bool Act(Engine& engine, NavAction action);
    void Navigate(Engine& engine, Input& input);
    bool FocusReachable(Engine& engine);

    Object* HitTest(Engine& engine, Vec2 windowPx, Canvas** canvasOut = nullptr);
    /// Draws a list, or with prefetch only asks for its pictures.
    void Submit(Renderer2D& renderer, const UiDrawList& list, bool prefetch);
    Vec2 ToCanvas(Engine& engine, const Canvas& c, Vec2 windowPx) const;
    void Began(Engine& engine, int id, Vec2 px);
    void Moved(Engine& engine, Press& p, Vec2 px);
    void Ended(Engine& engine, Press& p, Vec2 px);

    const ShapeLibrary* shapes_;
    std::map<int, Press> presses_;
    std::unique_ptr<RenderCache> cache_;
    Ref<Object> focus_;
    bool focusShown_ = false;
    Ref<Component> keyCapture_;
    UiSystem* previous_ = nullptr;
    static inline UiSystem* current_ = nullptr;
};

}  // namespace platform
