/*
 * Plays a small scene out of routines and hooks. The launcher and the reporter each start an
 * endless or counted routine from Start, and the engine resumes it when its wait is over. The
 * counter changes only through trigger contacts, and the reporter reads it through a Ref beside
 * its own count of the live objects named "Ball".
 */
#include "platform/core/Demo.h"

#include <cstdio>

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"

namespace platform {

void DemoLauncher::Reflect(Fields<DemoLauncher>& f) {
    f("ballTemplate", &DemoLauncher::ballTemplate);
    f("count", &DemoLauncher::count);
    f("interval", &DemoLauncher::interval);
    f("force", &DemoLauncher::force);
}
void DemoSpinner::Reflect(Fields<DemoSpinner>& f) { f("degreesPerStep", &DemoSpinner::degreesPerStep); }
void DemoCounter::Reflect(Fields<DemoCounter>& f) {}
void DemoReporter::Reflect(Fields<DemoReporter>& f) { f("counter", &DemoReporter::counter); }

void DemoLauncher::Start() { StartRoutine(Launch()); }

Routine DemoLauncher::Launch() {
    for (int i = 0; i < count; ++i) {
        float angle = Random::Range(0, 360);
        // Released objects head along their negative local x axis.
        Object* ball = engine().Instantiate(ballTemplate, object()->Position(), angle);
        // A ball that is null or has no body gets no push, but it still uses up one launch and its
        // wait.
        if (ball)
            if (auto* rb = ball->GetComponent<Rigidbody2D>()) rb->AddForce(-ball->Right() * force);
        // With count 6 and interval 0.5 the launches are due at 0, 0.5, ... 2.5 seconds after
        // Start.
        co_await WaitSeconds{interval};
    }
}

void DemoSpinner::FixedUpdate() { object()->Rotate(degreesPerStep); }

void DemoCounter::OnTriggerEnter2D(Collider2D&) {
    ++enters;
    ++inside;
}
void DemoCounter::OnTriggerExit2D(Collider2D&) { --inside; }

void DemoReporter::Start() { StartRoutine(Report()); }

Routine DemoReporter::Report() {
    for (;;) {
        co_await WaitSeconds{1};
        int balls = 0;
        double sx = 0, sy = 0;
        for (Object* o : engine().Objects())
            if (o->name == "Ball") {
                ++balls;
                sx += o->Position().x;
                sy += o->Position().y;
            }
        // Fetched anew each round, because the counter may be destroyed between two reports; then
        // zeros are printed.
        DemoCounter* c = counter.get();
        std::printf("t=%.2f steps=%lld balls=%d centre=(%.4f, %.4f) enters=%d inside=%d\n", engine().Time(),
                    engine().StepCount(), balls, balls ? sx / balls : 0.0, balls ? sy / balls : 0.0, c ? c->enters : 0,
                    c ? c->inside : 0);
        std::fflush(stdout);
    }
}

void RegisterDemoComponents(ComponentRegistry& r) {
    r.Add<DemoLauncher>("DemoLauncher");
    r.Add<DemoSpinner>("DemoSpinner");
    r.Add<DemoCounter>("DemoCounter");
    r.Add<DemoReporter>("DemoReporter");
}

}  // namespace platform
