// Components of the engine's own demonstration scene ("EngineDemo"): asteroids that a timed
// routine launches in random directions (and a tap or the Launch button launches towards the
// finger), a spinning shield, a planet whose trigger counts what passes through it, and a
// reporter that prints the state once per game second and shows it on screen.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Physics.h"

namespace platform {

template <class T>
class Fields;
class Text;
class Button;
class InputField;
class ComponentRegistry;

class DemoLauncher : public Component {
  public:
    std::string ballTemplate = "Demo/Ball";
    int count = 6;
    float interval = 0.5f;
    float force = 400;
    Ref<Button> launchButton;
    static void Reflect(Fields<DemoLauncher>& f);
    void Start() override;
    void Update() override;
    /// Launches one ball from the launcher along heading (degrees).
    void LaunchAt(float heading);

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

class DemoBall : public Component {
  public:
    static void Reflect(Fields<DemoBall>& f);
    void OnCollisionEnter2D(Collider2D& other) override;
};

class DemoReporter : public Component {
  public:
    Ref<DemoCounter> counter;
    Ref<Text> label;
    Ref<InputField> nameField;
    static void Reflect(Fields<DemoReporter>& f);
    void Start() override;
    void Update() override;

  private:
    Routine Report();
};

void RegisterDemoComponents(ComponentRegistry& r);

}  // namespace platform
