// Shared helpers of the engine tests: a component that records its lifecycle, and an
// engine set up on the test data folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Physics.h"
#include "platform/core/Registry.h"

namespace test {

// One list for the whole process: a static inside an inline function is shared by the source files
// that include this header.
inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

// Writes its lifecycle calls to Log as "label:hook", so a test can check their order across
// several objects. Trigger and collision calls are counted on the component instead.
class TestProbe : public platform::Component {
  public:
    std::string label = "probe";
    float speed = 1;
    platform::Ref<platform::Object> target;
    platform::Color color{};
    int triggerEnters = 0, triggerExits = 0, collisions = 0;
    std::vector<std::string> touched;

    // Names the fields that a template may set; the counters and the touched list are not offered
    // and start out empty.
    static void Reflect(platform::Fields<TestProbe>& f) {
        f("label", &TestProbe::label);
        f("speed", &TestProbe::speed);
        f("target", &TestProbe::target);
        f("color", &TestProbe::color);
    }
    void Rec(const char* what) { Log().push_back(label + ":" + what); }
    void Awake() override { Rec("Awake"); }
    void OnEnable() override { Rec("OnEnable"); }
    void Start() override { Rec("Start"); }
    void FixedUpdate() override { Rec("FixedUpdate"); }
    void Update() override { Rec("Update"); }
    void OnDisable() override { Rec("OnDisable"); }
    void OnDestroy() override { Rec("OnDestroy"); }
    // An object that enters twice is listed twice, in order of entry.
    void OnTriggerEnter2D(platform::Collider2D& o) override {
        ++triggerEnters;
        touched.push_back(o.object()->name);
    }
    void OnTriggerExit2D(platform::Collider2D&) override { ++triggerExits; }
    void OnCollisionEnter2D(platform::Collider2D&) override { ++collisions; }
};

class TestSingleton : public platform::Component {
  public:
    static inline platform::Ref<TestSingleton> Instance;
    std::string label;
    static void Reflect(platform::Fields<TestSingleton>& f) { f("label", &TestSingleton::label); }
    // Only the component that wins the claim makes its object outlive scene changes; a later one
    // leaves the first in place.
    void Awake() override {
        if (platform::ClaimInstance(Instance, this)) object()->DontDestroyOnLoad();
    }
};

// Runs for every MakeEngine call, so the registry must put up with the same names being added
// again.
inline void RegisterTestComponents() {
    auto& r = platform::ComponentRegistry::Get();
    r.Add<TestProbe>("TestProbe");
    r.Add<TestSingleton>("TestSingleton");
}

inline std::unique_ptr<platform::Engine> MakeEngine(std::uint64_t seed = 1) {
    // The component types must be known before a template or scene is loaded that mentions them.
    RegisterTestComponents();
    Log().clear();
    platform::EngineConfig cfg;
    cfg.seed = seed;
    cfg.resourceDir = SPINSHOT_TEST_DATA "/core";
    return std::make_unique<platform::Engine>(cfg);
}

/// Runs n headless frames.
inline void Frames(platform::Engine& e, int n) {
    // Time moves by the configured step and not by the clock, so n frames cover the same game time
    // on every run.
    for (int i = 0; i < n; ++i) e.Tick(e.Config().frameStep);
}

}  // namespace test
