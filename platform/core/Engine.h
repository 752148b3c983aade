// The engine: owns every object, runs frames and physics steps, timed routines and delayed
// calls, and loads scenes and templates. One Engine is current at a time (Engine::Current):
// the one running a frame, else the newest one alive; the facades Time, Physics, Scenes and the
// component helpers reach it from game code.
//
// A frame (Tick) runs, in order: physics steps for the scaled time that has accumulated
// (each: pending Starts, FixedUpdate, the Box2D step, trigger and collision callbacks),
// pending Starts, Update, routines and delayed calls, LateUpdate, visibility, and last the
// deferred work: destruction of the objects marked this frame and a requested scene load.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_set>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Random.h"
#include "platform/core/Signal.h"

namespace platform {

class Physics;
class Renderer;
class TemplateLibrary;
struct RoutineState;

struct EngineConfig {
    bool headless = true;  // simulated time: every frame lasts exactly frameStep
    double frameStep = 1.0 / 60.0;
    double fixedStep = 0.02;   // physics step in scaled seconds
    int maxStepsPerFrame = 8;  // a slow frame slows the game rather than spiralling
    std::uint64_t seed = 1;
    std::string resourceDir;  // defaults to the build's resource folder
    /// Progress, settings and analytics (created on first write); empty: DefaultDataDir().
    std::string dataDir;
    bool verbose = false;  // LogInfo prints (engine messages and analytics events)
    /// The network client's simulated bad network, "LATENCY_MS[,JITTER_MS[,LOSS]]" (empty: none).
    std::string netSim;
};

class Engine {
  public:
    explicit Engine(EngineConfig cfg = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The engine being run; asserts that one exists.
    static Engine& Current();
    static bool HasCurrent();

    const EngineConfig& Config() const { return cfg_; }
    /// Turns LogInfo on or off for this engine (a test that reads the log of one step).
    void SetVerbose(bool v) { cfg_.verbose = v; }

    // --- objects ---
    /// Creates an empty active root object (optionally under parent).
    Object* CreateObject(std::string name, Object* parent = nullptr);
    /// Marks obj (and its subtree) for destruction at the end of this frame, or after delay
    /// seconds of scaled time. Null or already destroyed objects are ignored.
    void Destroy(Object* obj, double delay = 0);
    void Destroy(Component* c);
    /// All live (not yet destroyed) objects, in creation order.
    std::vector<Object*> Objects() const;
    /// All components of type T on live objects; by default only active and enabled ones.
    /// In object creation order, then in the order of each object's components.
    template <class T>
    std::vector<T*> FindAll(bool includeInactive = false) const {
        std::vector<T*> out;
        FindAllInto(out, includeInactive);
        return out;
    }
    /// FindAll into out (emptied first), which keeps its room for the next call.
    template <class T>
    void FindAllInto(std::vector<T*>& out, bool includeInactive = false) const {
        const std::vector<std::size_t>& slots = SlotsOf<T>();
        std::vector<Component*>& found = findFound_;
        std::vector<std::size_t>& runs = findRuns_;  // where each class's run of found starts
        found.clear();
        runs.clear();
        for (std::size_t slot : slots) {
            runs.push_back(found.size());
            for (const Indexed& e : byType_[slot].entries) {
                Component* c = e.c;
                if (!c) continue;
                const Object* o = c->object();
                if (o->IsDestroying()) continue;
                if (!includeInactive && (!o->ActiveInHierarchy() || !c->IsEnabled())) continue;
                found.push_back(c);
            }
        }
        MergeRuns();
        out.clear();
        out.reserve(found.size());
        for (Component* c : found) out.push_back(detail::ComponentAs<T>(c));
    }
    template <class T>
    T* FindFirst(bool includeInactive = false) const {
        return FindFirstWhere<T>([](const T&) { return true; }, includeInactive);
    }
    /// The first component FindAll would list for which pred holds, without listing them all.
    template <class T, class Pred>
    T* FindFirstWhere(Pred pred, bool includeInactive = false) const {
        Component* best = nullptr;
        for (std::size_t slot : SlotsOf<T>())
            for (const Indexed& e : byType_[slot].entries) {
                Component* c = e.c;
                if (!c) continue;
                if (best && !IndexOrder(c, best)) break;  // each list is in IndexOrder
                const Object* o = c->object();
                if (o->IsDestroying()) continue;
                if (!includeInactive && (!o->ActiveInHierarchy() || !c->IsEnabled())) continue;
                if (!pred(*detail::ComponentAs<T>(c))) continue;
                best = c;
                break;
            }
        return best ? detail::ComponentAs<T>(best) : nullptr;
    }
    /// A root object by name, or nullptr.
    Object* FindObject(std::string_view name) const;

    // --- templates and scenes ---
    TemplateLibrary& Templates() { return *templates_; }
    /// Creates the template at a resource path ("Projectiles/Shot1"). Returns null and
    /// reports the error on a missing or bad template.
    Object* Instantiate(std::string_view path, Vec3 position, float rotationDeg, Object* parent = nullptr);
    Object* Instantiate(std::string_view path) { return Instantiate(path, {}, 0, nullptr); }
    /// Requests a scene change; it happens at the end of this frame. Everything not marked
    /// persistent is destroyed, then the scene's objects are created.
    void LoadScene(std::string name);
    /// Loads a scene at once (start-up and tests). Throws DataError on a bad scene file.
    void LoadSceneNow(const std::string& name);
    const std::string& SceneName() const { return sceneName_; }
    /// Emitted after every scene load with the scene's name.
    Signal<const std::string&> sceneLoaded;

    // --- time ---
    double timeScale = 1.0;
    double Time() const { return time_; }  // scaled game clock
    double FixedTime() const { return fixedTime_; }
    double RealTime() const { return realTime_; }  // real seconds since start
    double DeltaTime() const { return inFixed_ ? cfg_.fixedStep : deltaTime_; }
    double UnscaledDeltaTime() const { return unscaledDelta_; }
    double FixedDeltaTime() const { return cfg_.fixedStep; }
    /// Real seconds one physics step lasts at the current time scale (0 when paused).
    double FixedUnscaledDeltaTime() const { return timeScale > 0 ? cfg_.fixedStep / timeScale : 0; }
    long long FrameCount() const { return frameCount_; }
    long long StepCount() const { return stepCount_; }
    /// Frame-rate cap for windowed runs (frames per second).
    int targetFrameRate = 60;

    /// Runs one frame lasting realDt real seconds (headless: pass Config().frameStep).
    /// beforeFrame runs first.
    void Tick(double realDt);
    /// The pumps run between frames, before each Tick's physics steps: the network client and a
    /// room service the game serves join it, so what arrives is delivered there, never in the
    /// middle of a frame. Lower orders pump first.
    Signal<> beforeFrame;
    /// A service that the game serves itself pumps before the clients, so that what it sends
    /// them arrives in the same round.
    static constexpr int kServicePump = 0, kClientPump = 10;
    /// Runs headless frames until gameSeconds of scaled time passed (or stop()).
    void RunFor(double gameSeconds);
    bool quitRequested = false;
    int exitCode = 0;
    /// While on, the physics steps are timed: the Box2D step, trigger detection and the
    /// contact callbacks, with the game's hit handlers that run in them (benchmarks use it).
    bool measurePhysics = false;
    /// Real seconds spent in timed physics steps so far.
    double PhysicsSeconds() const { return physicsSeconds_; }

    // --- subsystems ---
    Physics& physics() { return *physics_; }
    Rng& random() { return rng_; }

    /// Per-engine services of other modules (made with T(Engine&) on first use, gone with the engine).
    template <class T>
    T& Service() {
        // Asked for many times a frame: a made service is found by a number of its type's own,
        // without comparing type names in the map.
        static const std::size_t key = NextServiceKey();
        if (key < serviceByKey_.size() && serviceByKey_[key]) return *static_cast<T*>(serviceByKey_[key]);
        auto& p = services_[std::type_index(typeid(T))];
        if (!p) p = std::make_shared<T>(*this);
        if (key >= serviceByKey_.size()) serviceByKey_.resize(key + 1, nullptr);
        serviceByKey_[key] = p.get();
        return *static_cast<T*>(p.get());
    }
    /// The service T if it was made, else nullptr (makes nothing).
    template <class T>
    T* FindService() const {
        auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    /// The engine's one-per-engine handles (PerEngineRef): a slot per handle, by its key.
    struct Singleton {
        void* ptr = nullptr;
        std::weak_ptr<LifeToken> token;
    };
    const Singleton* FindSingletonSlot(std::size_t key) const {
        return key < singletons_.size() ? &singletons_[key] : nullptr;
    }
    Singleton& SingletonSlot(std::size_t key) {
        if (key >= singletons_.size()) singletons_.resize(key + 1);
        return singletons_[key];
    }
    /// The slot of a PerEngine value, by its key (empty until the value is first made).
    std::shared_ptr<void>& ValueSlot(std::size_t key) {
        if (key >= values_.size()) values_.resize(key + 1);
        return values_[key];
    }
    /// A fresh key for a PerEngineRef or PerEngine (never 0).
    static std::size_t NextSingletonKey();
    /// The current engine (see Current), or nullptr when none is alive.
    static Engine* CurrentOrNull();

    /// Optional visibility test (set by the renderer): whether obj is seen by the main camera.
    std::function<bool(const Object&)> visibilityTest;

    // --- used by Component and routines ---
    RoutineHandle StartRoutine(Component* owner, Routine r);
    void StopRoutines(Component* owner);
    void InvokeLater(const std::shared_ptr<LifeToken>& owner, double delay, std::function<void()> fn,
                     bool realTime = false);
    void QueueStart(Component* c);
    void StartChild(std::shared_ptr<RoutineState> parentState, Routine::Handle child);
    RoutineState* RunningRoutine() const { return running_; }

  private:
    friend class Object;
    friend class Component;
    friend class TemplateLibrary;
    void FixedStep();
    void RunPendingStarts();
    void RunRoutines();
    void RunInvokes();
    void UpdateVisibility();
    void FlushDestroyed();
    void DestroyNow(Object* o);
    // Drops the emptied slots of objects_ and renumbers the objects' places.
    void CompactObjects();
    void Resume(const std::shared_ptr<RoutineState>& s);
    void WakeComponent(Component* c);
    // The index of components by concrete class, each list in creation order of the objects
    // and then of the components, so that finding every T reads only the lists of T's classes.
    void IndexComponent(Component* c);
    void UnindexComponent(Component* c);
    static bool IndexOrder(const Component* a, const Component* b) {
        const std::uint64_t ia = a->object()->Id(), ib = b->object()->Id();
        return ia != ib ? ia < ib : a->AttachOrder() < b->AttachOrder();
    }
    // An entry of the index keeps the keys of IndexOrder beside the component, so that one
    // removed leaves a hole (c null) where it was instead of moving the rest of a long list
    // (a busy arena loses hundreds of parts a frame); the holes go when they are half a list.
    struct Indexed {
        std::uint64_t object, attach;
        Component* c;
    };
    struct TypeList {
        std::vector<Indexed> entries;
        std::size_t holes = 0;
    };
    std::vector<TypeList> byType_;
    std::uint64_t nextAttach_ = 1;
    // The slots of byType_ in the order each first held a component.
    std::vector<std::size_t> filledSlots_;
    std::vector<bool> slotFilled_;
    // Per type searched with FindAll: which of the filled slots hold its classes. A slot that
    // was empty again when first looked at is decided when it next holds a component.
    struct KindSlots {
        std::size_t looked = 0;  // entries of filledSlots_ looked at
        std::vector<std::size_t> yes, undecided;
    };
    mutable std::vector<KindSlots> kinds_;
    template <class T>
    const std::vector<std::size_t>& SlotsOf() const {
        static const std::size_t key = NextKindKey();
        if (key >= kinds_.size()) kinds_.resize(key + 1);
        KindSlots& k = kinds_[key];
        auto decide = [&](std::size_t slot) {
            const auto& list = byType_[slot].entries;
            auto live =
                std::find_if(list.begin(), list.end(), [](const Indexed& e) { return e.c != nullptr; });
            if (live == list.end()) return false;
            if (detail::ComponentAs<T>(live->c)) k.yes.push_back(slot);
            return true;
        };
        if (!k.undecided.empty())
            k.undecided.erase(std::remove_if(k.undecided.begin(), k.undecided.end(), decide),
                              k.undecided.end());
        for (; k.looked < filledSlots_.size(); ++k.looked)
            if (!decide(filledSlots_[k.looked])) k.undecided.push_back(filledSlots_[k.looked]);
        return k.yes;
    }
    static std::size_t NextKindKey();
    // Merges the sorted runs of findFound_ (starting at findRuns_[i]) into one list in
    // IndexOrder. FindAll's working lists are kept, so that a warm search allocates nothing
    // but its answer (FindAll calls no game code, so one set serves every search).
    void MergeRuns() const;
    mutable std::vector<Component*> findFound_, findMerged_;
    mutable std::vector<std::size_t> findRuns_, findBounds_, findNext_;
    // Every renderer of a live object (FindAll with the inactive ones), kept until a renderer
    // is added or removed; each frame's pass picks the active and enabled ones from it.
    std::vector<Renderer*> visibilityAll_, visibilityList_;
    std::uint64_t renderersChanged_ = 1, visibilityAllAt_ = 0;
    // Counts every change of an object's activity in the hierarchy, of a component's enabled
    // flag and every object marked for destruction: while it and renderersChanged_ stay, the
    // last pass's list of active renderers is the list FindAll would make.
    std::uint64_t activityChanged_ = 1, visibilityListAt_ = 0;

    // The components that may still have FixedUpdate, Update or LateUpdate work, one list per
    // hook, in the order the hooks run (objects in creation order, then attach order). A
    // component joins when it starts and leaves when it is destroyed or turns out to have no
    // such hook, so that objects with nothing to do per frame cost nothing per frame. A gone
    // component leaves a hole (its key stays, for the binary search) until the next pass.
    struct HookEntry {
        std::uint64_t object, attach;
        Component* c;
        bool operator<(const HookEntry& o) const {
            return object != o.object ? object < o.object : attach < o.attach;
        }
    };
    struct HookList {
        std::vector<HookEntry> entries;
        bool holes = false;
    };
    static constexpr unsigned kHooks[3] = {Component::kNoFixedUpdate, Component::kNoUpdate,
                                           Component::kNoLateUpdate};
    HookList hookLists_[3];
    void JoinHooks(Component* c);
    void LeaveHooks(Component* c);
    template <class Fn>
    void RunHook(int list, Fn fn);

    EngineConfig cfg_;
    std::vector<std::unique_ptr<Object>> objects_;
    bool holes_ = false;                      // objects_ has null slots left by destruction
    int holesFrames_ = 0;                     // compactions put off since the last one
    std::unordered_set<const Object*> live_;  // the objects in objects_, to test without touching them
    std::vector<Object*> pendingDestroy_;
    std::vector<Component*> pendingComponentDestroy_;
    std::vector<Ref<Component>> pendingStart_;
    std::vector<long long> startFrames_;
    std::vector<std::shared_ptr<RoutineState>> routines_;
    // Delayed calls wait in two heaps (scaled and real time), earliest due on top, so that a
    // frame looks only at the calls that fall due. A delayed destroy needs no function.
    struct Invoke {
        std::weak_ptr<LifeToken> owner;
        bool hasOwner;
        double due;
        std::uint64_t seq;
        std::function<void()> fn;
        Ref<Object> destroy;
        // The heap order: the later call sinks.
        bool operator>(const Invoke& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    void PushInvoke(Invoke inv, bool realTime);
    std::vector<Invoke> invokes_, realInvokes_;
    std::uint64_t nextId_ = 1, invokeSeq_ = 0;
    std::map<std::type_index, std::shared_ptr<void>> services_;
    std::vector<void*> serviceByKey_;  // the made services by NextServiceKey, for Service
    static std::size_t NextServiceKey();
    std::vector<Singleton> singletons_;
    std::vector<std::shared_ptr<void>> values_;
    std::unique_ptr<Physics> physics_;
    std::unique_ptr<TemplateLibrary> templates_;
    Rng rng_;
    std::string sceneName_, pendingScene_;
    bool sceneRequested_ = false;
    double physicsSeconds_ = 0;
    double time_ = 0, fixedTime_ = 0, realTime_ = 0, deltaTime_ = 0, unscaledDelta_ = 0, accumulator_ = 0;
    long long frameCount_ = 0, stepCount_ = 0;
    std::uint64_t treeStamps_ = 0;  // the last Object::TreeStamp given out
    bool inFixed_ = false;
    RoutineState* running_ = nullptr;
};

/// Game-side facade over the current engine's clock.
struct Time {
    static double time() { return Engine::Current().Time(); }
    static double realtimeSinceStartup() { return Engine::Current().RealTime(); }
    static double deltaTime() { return Engine::Current().DeltaTime(); }
    static double unscaledDeltaTime() { return Engine::Current().UnscaledDeltaTime(); }
    static double fixedDeltaTime() { return Engine::Current().FixedDeltaTime(); }
    static double fixedUnscaledDeltaTime() { return Engine::Current().FixedUnscaledDeltaTime(); }
    static double timeScale() { return Engine::Current().timeScale; }
    static void setTimeScale(double s) { Engine::Current().timeScale = s < 0 ? 0 : s; }
    static long long frameCount() { return Engine::Current().FrameCount(); }
};

}  // namespace platform
