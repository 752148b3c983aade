// Shared set-up of the interface tests: an engine with a screen canvas, an Input fed with
// recorded events, and frames that run the interface pass the way the window loop does.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

namespace uitest {

using platform::InputEvent;
using platform::InputEventType;
using platform::Vec2;

struct Rig {
    explicit Rig(int w = 540, int h = 960) : width(w), height(h), input(w, h) {
        platform::RegisterCoreComponents(platform::ComponentRegistry::Get());
        platform::RegisterUiComponents(platform::ComponentRegistry::Get());
        platform::EngineConfig cfg;
        cfg.resourceDir = SPINSHOT_TEST_DATA "/ui";
        engine = std::make_unique<platform::Engine>(cfg);
        canvasObject = engine->CreateObject("Canvas");
        canvas = canvasObject->AddComponent<platform::Canvas>();
        canvas->referenceSize = {540, 960};
    }

    /// A child element with a fixed size, centred at (cx, cy) canvas units.
    platform::Object* Element(const std::string& name, Vec2 center, Vec2 size,
                              platform::Object* parent = nullptr) {
        platform::Object* o = engine->CreateObject(name, parent ? parent : canvasObject);
        auto* rt = o->AddComponent<platform::RectTransform>();
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->anchoredPosition = center;
        rt->sizeDelta = size;
        return o;
    }

    /// One frame: feeds the events, lays out, handles input and ticks the engine.
    void Frame(std::initializer_list<InputEvent> events = {}) {
        input.EndFrame();
        for (const InputEvent& e : events) input.Feed(e);
        input.BeginFrame();
        ui.Layout(*engine, width, height);
        ui.HandleInput(*engine, input);
        engine->Tick(engine->Config().frameStep);
    }

    InputEvent Touch(InputEventType type, Vec2 px, int id = 0) const {
        return InputEvent::Touch(type, id, px.x / width, px.y / height);
    }
    void Down(Vec2 px, int id = 0) { Frame({Touch(InputEventType::TouchDown, px, id)}); }
    void Move(Vec2 px, int id = 0) { Frame({Touch(InputEventType::TouchMove, px, id)}); }
    void Up(Vec2 px, int id = 0) { Frame({Touch(InputEventType::TouchUp, px, id)}); }
    void Tap(Vec2 px, int id = 0) {
        Down(px, id);
        Up(px, id);
    }

    int width, height;
    std::unique_ptr<platform::Engine> engine;
    platform::UiSystem ui;
    platform::Input input;
    platform::Object* canvasObject = nullptr;
    platform::Canvas* canvas = nullptr;
};

}  // namespace uitest
