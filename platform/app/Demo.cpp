/*
 * Runs a small physics scene through engine callbacks and two coroutines. DemoLauncher has three
 * ways to release a ball (a timed routine, a button, a tap) and sends them all through LaunchAt,
 * which places, turns and pushes it. DemoCounter keeps two plain tallies from trigger callbacks,
 * and DemoReporter reads them through a Ref, each frame for the label and once a second for the
 * console. RegisterDemoComponents hands the five classes to the registry by name.
 */
#include "platform/app/Demo.h"

#include <cstdio>

#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/core/Sound.h"
#include "platform/input/CurrentInput.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

namespace platform {

void DemoLauncher::Reflect(Fields<DemoLauncher>& f) {
    f("ballTemplate", &DemoLauncher::ballTemplate);
    f("count", &DemoLauncher::count);
    f("interval", &DemoLauncher::interval);
    f("force", &DemoLauncher::force);
    f("launchButton", &DemoLauncher::launchButton);
}
void DemoSpinner::Reflect(Fields<DemoSpinner>& f) { f("degreesPerStep", &DemoSpinner::degreesPerStep); }
void DemoCounter::Reflect(Fields<DemoCounter>& f) {}
void DemoBall::Reflect(Fields<DemoBall>& f) {}
void DemoReporter::Reflect(Fields<DemoReporter>& f) {
    f("counter", &DemoReporter::counter);
    f("label", &DemoReporter::label);
    f("nameField", &DemoReporter::nameField);
}

void DemoLauncher::Start() {
    // Without a button the routine and the taps still launch. The button draws its heading from a
    // 140-degree fan, the routine from the full circle.
    if (Button* b = launchButton.get()) b->onClick = [this] { LaunchAt(Random::Range(200, 340)); };
    StartRoutine(Launch());
}

void DemoLauncher::LaunchAt(float heading) {
    // Released objects head along their negative local x axis.
    Object* ball = engine().Instantiate(ballTemplate, object()->Position(), heading + 180);
    if (!ball) return;
    // The half turn given to Instantiate and the minus sign here cancel out: heading 0 turns the
    // ball by 180, its Right() becomes (-1, 0), and the push goes along (1, 0).
    if (auto* rb = ball->GetComponent<Rigidbody2D>()) rb->AddForce(-ball->Right() * force);
    Sound::Play(engine(), "PlanetShot", 0.6f);
}

void DemoLauncher::Update() {
    // A tap in the arena (not on the interface) sends a ball towards the finger.
    Input* in = CurrentInput();
    Camera* cam = Camera::Main(engine());
    if (!in || !cam) return;
    UiSystem* ui = UiSystem::Current();
    for (const Touch& t : in->Touches()) {
        // Without a UiSystem no touch counts as consumed. GameWindow::Run feeds the interface
        // before Engine::Tick, so the answer is for this frame's touches.
        if (t.phase != TouchPhase::Began || (ui && ui->TouchConsumed(t.id))) continue;
        Vec2 target = cam->ScreenToWorld({t.x, t.y});
        Vec2 d = target - object()->Position().xy();
        // A tap within 0.001 units of the launcher gives no usable direction and is dropped.
        if (d.SqrLength() > 1e-6f) LaunchAt(Vec2::SignedAngle({1, 0}, d));
    }
}

Routine DemoLauncher::Launch() {
    for (int i = 0; i < count; ++i) {
        LaunchAt(Random::Range(0, 360));
        co_await WaitSeconds{interval};
    }
}

// Turns per fixed step, not per frame, so the frame rate does not alter the speed; at 3 degrees a
// full turn takes 120 steps.
void DemoSpinner::FixedUpdate() { object()->Rotate(degreesPerStep); }

void DemoCounter::OnTriggerEnter2D(Collider2D&) {
    ++enters;
    // Goes back down in OnTriggerExit2D, while enters only grows. The collider is not examined, so
    // whatever enters is counted.
    ++inside;
    Sound::Play(engine(), "HitShield", 0.5f);
}
void DemoCounter::OnTriggerExit2D(Collider2D&) { --inside; }

void DemoBall::OnCollisionEnter2D(Collider2D&) { Sound::Play(engine(), "HitAsteroid", 0.25f); }

void DemoReporter::Start() { StartRoutine(Report()); }

void DemoReporter::Update() {
    Text* t = label.get();
    if (!t) return;
    DemoCounter* c = counter.get();
    std::string name = nameField ? nameField->text : std::string();
    // An empty name gives "Core hits: 3", the name Ann gives "Ann's core hits: 3"; a missing
    // counter shows 0.
    t->text = (name.empty() ? std::string("Core hits: ") : name + "'s core hits: ") +
              std::to_string(c ? c->enters : 0);
}

Routine DemoReporter::Report() {
    for (;;) {
        co_await WaitSeconds{1};
        int balls = 0;
        double sx = 0, sy = 0;
        // Balls are found by object name, so one renamed from "Ball" drops out of the count and
        // the centre.
        for (Object* o : engine().Objects())
            if (o->name == "Ball") {
                ++balls;
                sx += o->Position().x;
                sy += o->Position().y;
            }
        DemoCounter* c = counter.get();
        std::printf("t=%.2f steps=%lld balls=%d centre=(%.4f, %.4f) enters=%d inside=%d\n", engine().Time(),
                    engine().StepCount(), balls, balls ? sx / balls : 0.0, balls ? sy / balls : 0.0,
                    c ? c->enters : 0, c ? c->inside : 0);
        // Output to a pipe or file is block-buffered, so without the flush the lines would arrive
        // late and in bursts.
        std::fflush(stdout);
    }
}

void RegisterDemoComponents(ComponentRegistry& r) {
    r.Add<DemoLauncher>("DemoLauncher");
    r.Add<DemoSpinner>("DemoSpinner");
    r.Add<DemoCounter>("DemoCounter");
    r.Add<DemoBall>("DemoBall");
    r.Add<DemoReporter>("DemoReporter");
}

}  // namespace platform
