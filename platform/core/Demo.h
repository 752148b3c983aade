// Components of the engine's own demonstration scene ("EngineDemo"): balls that a timed
// routine launches in random directions, a spinning paddle, a trigger zone that counts
// what passes through it and a reporter that prints the state once per game second.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Physics.h"

namespace platform {

template <class T>
class Fields;

class DemoLauncher : public Component {
public:
    std::string ballTemplate = "Demo/Ball";
    int count = 6;
    float interval = 0.5f;
    float force = 400;
    static void Reflect(Fields<DemoLauncher>& f);
    void Start() override;

private:
    Routine Launch();
};

class DemoSpinner : public Component {
public:
    float degreesPerStep = 3;
    static void Reflect(Fields<DemoSpinner>& f);
    void FixedUpdate() override;
};

class DemoCounter : public Component {
public:
    int enters = 0;
    int inside = 0;
    static void Reflect(Fields<DemoCounter>& f);
    void OnTriggerEnter2D(Collider2D& other) override;
    void OnTriggerExit2D(Collider2D& other) override;
};

class DemoReporter : public Component {
public:
    Ref<DemoCounter> counter;
    static void Reflect(Fields<DemoReporter>& f);
    void Start() override;

private:
    Routine Report();
};

void RegisterDemoComponents(class ComponentRegistry& r);

}  // namespace platform
