/*
 * Runs the game: it owns the objects, drives their components' lifecycle and keeps the clocks.
 * Tick is the heart of it: fixed steps with physics come first, then updates, routines, delayed
 * calls, late updates and visibility callbacks, and only then are destroyed objects removed and a
 * requested scene loaded. Destroying therefore has two stages, a mark that shows at once and a
 * removal in FlushDestroyed. Hook lists and the per-class index are kept sorted by object and
 * attach order, and removal leaves empty entries in them so that a pass under way keeps its
 * indices.
 */
#include "platform/core/Engine.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/core/Camera.h"
#include "platform/core/Log.h"
#include "platform/core/Physics.h"
#include "platform/core/Registry.h"
#include "platform/core/Renderer.h"
#include "platform/core/ResourceDir.h"
#include "platform/core/RoutineState.h"
#include "platform/core/Storage.h"
#include "platform/core/Template.h"

namespace platform {

namespace {
// Invariant: g_current is null or a live engine. Engines die in any order (two peers in one
// test), so nothing may keep a pointer to one that is gone: the live list and the scopes below
// are mended when an engine is destroyed.
Engine* g_current = nullptr;
std::vector<Engine*> g_live;  // in creation order

struct CurrentScope;
CurrentScope* g_innermost = nullptr;

// While an engine runs a frame or builds objects it is the current one, so that with two
// engines in one process the facades (Time, Sound, the game's services) reach the right one.
struct CurrentScope {
    explicit CurrentScope(Engine* e) : before(g_current), outer(g_innermost) {
        g_current = e;
        g_innermost = this;
    }
    ~CurrentScope() {
        // Not necessarily the engine saved on entry: Forget may have replaced it while this scope
        // was open.
        g_current = before;
        g_innermost = outer;
    }
    // A copy would restore g_current a second time and break the chain of scopes, which must
    // unwind innermost first.
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;
    Engine* before;
    CurrentScope* outer;
};

// The newest engine still alive: what becomes current when the current one goes.
Engine* NewestLive() { return g_live.empty() ? nullptr : g_live.back(); }

// Takes e off the live list first, so that NewestLive cannot hand it back to a scope. g_current is
// left alone: both callers set it themselves straight afterwards.
void Forget(Engine* e) {
    std::erase(g_live, e);
    for (CurrentScope* s = g_innermost; s; s = s->outer)
        if (s->before == e) s->before = NewestLive();
}
}  // namespace

Engine::Engine(EngineConfig cfg) : cfg_(std::move(cfg)), rng_(cfg_.seed) {
    if (cfg_.resourceDir.empty()) cfg_.resourceDir = FindResourceDir();
    if (cfg_.dataDir.empty()) cfg_.dataDir = DefaultDataDir();
    // On success the new engine stays current after the constructor returns; the old value is
    // needed only for the failure path.
    Engine* before = g_current;
    g_live.push_back(this);
    g_current = this;
    try {
        physics_ = std::make_unique<Physics>(*this);
        templates_ = std::make_unique<TemplateLibrary>(*this, cfg_.resourceDir);
        RegisterCoreComponents(ComponentRegistry::Get());
        std::string layers = cfg_.resourceDir + "/Physics.json";
        // The layer file is optional: it is opened here just to learn whether it exists, and
        // LoadLayerSettings then gets the path.
        if (std::FILE* f = std::fopen(layers.c_str(), "rb")) {
            std::fclose(f);
            physics_->LoadLayerSettings(layers);
        }
    } catch (...) {
        // A constructor that throws gets no destructor call, so the global list and pointer must
        // be put back here or they would keep pointing at a dead engine.
        Forget(this);
        g_current = before;
        throw;
    }
}

Engine::~Engine() {
    Engine* before = g_current;
    // OnDestroy hooks run below and may ask for the current engine, which has to be this one even
    // if another was current.
    g_current = this;
    // Tear down as if every object were destroyed, so OnDestroy runs and tokens expire.
    for (auto& o : objects_)
        if (o && !o->parent_) o->MarkDestroying();
    // Collected before anything is destroyed, because DestroyNow empties entries of objects_ and
    // hooks may add to it. Children need no entry of their own: DestroyNow goes down to them.
    std::vector<Object*> roots;
    for (auto& o : objects_)
        if (o && !o->parent_) roots.push_back(o.get());
    for (Object* r : roots) DestroyNow(r);
    // Objects went first, while services, templates and physics still existed for their OnDestroy
    // hooks. Keep that order when adding members here.
    objects_.clear();
    routines_.clear();
    invokes_.clear();
    realInvokes_.clear();
    serviceByKey_.clear();
    services_.clear();
    singletons_.clear();
    values_.clear();
    templates_.reset();
    physics_.reset();
    Forget(this);
    // If another engine was current it stays so; if this one was, the newest survivor takes over,
    // or none.
    g_current = before && before != this ? before : NewestLive();
}

Engine& Engine::Current() {
    // Needs a running engine. Code that may run without one asks HasCurrent or CurrentOrNull
    // instead.
    assert(g_current && "no engine is running");
    return *g_current;
}
bool Engine::HasCurrent() { return g_current != nullptr; }
Engine* Engine::CurrentOrNull() { return g_current; }

std::size_t Engine::NextSingletonKey() {
    // One counter for the whole process, shared by its engines; atomic because engines may run on
    // several threads.
    static std::atomic<std::size_t> next{1};
    return next++;
}

Object* Engine::CreateObject(std::string name, Object* parent) {
    auto o = std::unique_ptr<Object>(new Object(this, nextId_++, std::move(name)));
    Object* raw = o.get();
    // The object's index in objects_, taken before the append. DestroyNow uses it to find the
    // entry without a search, and CompactObjects renumbers it.
    raw->slot_ = objects_.size();
    objects_.push_back(std::move(o));
    live_.insert(raw);
    if (parent) raw->SetParent(parent, false);
    return raw;
}

void Engine::Destroy(Object* obj, double delay) {
    // A second request is ignored, so an object is queued for removal at most once by this path.
    if (!obj || obj->IsDestroying()) return;
    if (delay > 0) {
        Invoke inv;
        // A delayed destroy travels as a call without a function: due holds the delay until
        // PushInvoke turns it into a time, and the reference, not a raw pointer, lets RunInvokes
        // notice that the object has gone meanwhile.
        inv.hasOwner = false;
        inv.due = delay;
        inv.destroy = obj->ref();
        PushInvoke(std::move(inv), false);
        return;
    }
    // Tells UpdateVisibility that its filtered list is out of date.
    ++activityChanged_;
    // Mark the whole subtree so every Ref reports "destroying" from now on.
    std::vector<Object*> stack{obj};
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        o->MarkDestroying();
        for (auto& c : o->components_) c->MarkDestroying();
        for (Object* ch : o->children_) stack.push_back(ch);
    }
    // Only the top of the subtree is queued, as DestroyNow takes the children along. A child
    // destroyed earlier in the frame may be queued as well; FlushDestroyed checks live_ for that.
    pendingDestroy_.push_back(obj);
}

void Engine::Destroy(Component* c) {
    // Components of an object being destroyed are marked already, so they are not queued
    // separately.
    if (!c || c->destroying_) return;
    c->MarkDestroying();
    pendingComponentDestroy_.push_back(c);
}

std::vector<Object*> Engine::Objects() const {
    std::vector<Object*> out;
    for (auto& o : objects_)
        if (o && !o->IsDestroying()) out.push_back(o.get());
    return out;
}

Object* Engine::FindObject(std::string_view name) const {
    // Looks at root objects only, in creation order, so of several with the same name the oldest
    // wins.
    for (auto& o : objects_)
        if (o && !o->parent_ && !o->IsDestroying() && o->name == name) return o.get();
    return nullptr;
}

Object* Engine::Instantiate(std::string_view path, Vec3 position, float rotationDeg, Object* parent) {
    // Awake hooks may run while the template is built, and they must find this engine as the
    // current one.
    CurrentScope current(this);
    return templates_->Instantiate(path, position, rotationDeg, parent);
}

void Engine::LoadScene(std::string name) {
    // Just noted here and carried out at the end of Tick, when no hook is running. Of several
    // requests in one frame the last one counts.
    pendingScene_ = std::move(name);
    sceneRequested_ = true;
}

void Engine::LoadSceneNow(const std::string& name) {
    CurrentScope current(this);
    const SceneDef& def = templates_->Scene(name);  // throws before anything is destroyed
    // Persistent roots stay, with everything below them. The list is made first and destroyed
    // afterwards.
    std::vector<Object*> doomed;
    for (auto& o : objects_)
        if (o && !o->parent_ && !o->persistent_) doomed.push_back(o.get());
    for (Object* o : doomed) Destroy(o);
    // The old objects are removed before the new ones are built, so their OnDestroy hooks run
    // before the new scene's Awake hooks.
    FlushDestroyed();
    sceneName_ = name;
    templates_->BuildScene(def);
    sceneLoaded.Emit(name);
}

void Engine::WakeComponent(Component* c) {
    if (c->awoken_) return;
    // Set before the call, so that an Awake which leads back here does not run twice.
    c->awoken_ = true;
    c->Awake();
    // Awake may have destroyed the component or switched its object off, as ClaimInstance does for
    // a second copy. OnEnable and Start then have to wait or never come.
    if (c->destroying_ || !c->object_->ActiveInHierarchy()) return;
    if (c->enabled_ && !c->enableCalled_) {
        c->enableCalled_ = true;
        c->OnEnable();
    }
    // A disabled component is queued too; RunPendingStarts drops it, and SetEnabled queues it
    // again later.
    if (!c->started_) QueueStart(c);
}

void Engine::QueueStart(Component* c) {
    if (c->startQueued_ || c->started_) return;
    c->startQueued_ = true;
    // pendingStart_ and startFrames_ run in parallel: entry i of one belongs to entry i of the
    // other, so they must change together.
    pendingStart_.push_back(MakeRef(c));
    startFrames_.push_back(frameCount_);
}

void Engine::RunPendingStarts() {
    // Only components queued before this frame start now: a component created during a
    // frame starts in the next one, before its first step or update.
    std::vector<Ref<Component>> later;
    std::vector<long long> laterFrames;
    std::vector<Ref<Component>> now;
    for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
        // Queued in frame 7, a component is held back for the rest of that frame and starts in
        // frame 8.
        if (startFrames_[i] < frameCount_) {
            now.push_back(pendingStart_[i]);
        } else {
            later.push_back(pendingStart_[i]);
            laterFrames.push_back(startFrames_[i]);
        }
    }
    // Put back before any Start runs, since a Start may create components and so append to these
    // lists.
    pendingStart_ = std::move(later);
    startFrames_ = std::move(laterFrames);
    for (auto& r : now) {
        Component* c = r.get();
        // An earlier Start in this batch may have destroyed this component, hence the check just
        // before its turn.
        if (!c || c->started_ || c->destroying_) continue;
        if (!c->IsActiveAndEnabled()) {
            c->startQueued_ = false;  // queued again when it is enabled
            continue;
        }
        // Marked and listed before the call, so the component takes part in the hook pass that
        // follows, and enabling it again inside Start does not queue it twice.
        c->started_ = true;
        c->startQueued_ = false;
        JoinHooks(c);
        c->Start();
    }
}

void Engine::JoinHooks(Component* c) {
    const HookEntry key{c->object_->Id(), c->attachOrder_, c};
    // List 0 drives FixedUpdate, 1 Update and 2 LateUpdate, the numbers that RunHook is called
    // with.
    for (int k = 0; k < 3; ++k) {
        const unsigned hook = kHooks[k];
        // Skips hooks the component has given up and lists it is in already, so it never appears
        // twice in one list.
        if (!c->Calls(hook) || (c->hooked_ & hook)) continue;
        auto& list = hookLists_[k].entries;
        // Components start in creation order far more often than not: mostly an append.
        if (list.empty() || list.back() < key)
            list.push_back(key);
        else
            list.insert(std::upper_bound(list.begin(), list.end(), key), key);
        c->hooked_ |= hook;
    }
}

void Engine::LeaveHooks(Component* c) {
    if (!c->hooked_) return;
    const HookEntry key{c->object_->Id(), c->attachOrder_, c};
    for (int k = 0; k < 3; ++k) {
        if (!(c->hooked_ & kHooks[k])) continue;
        auto& list = hookLists_[k];
        auto it = std::lower_bound(list.entries.begin(), list.entries.end(), key);
        if (it != list.entries.end() && it->c == c) {
            // Emptied rather than erased: a RunHook pass may be walking this list by index, and
            // erasing would make it skip a component. The next pass closes the gap.
            it->c = nullptr;
            list.holes = true;
        }
    }
    c->hooked_ = 0;
}

// Calls fn for the components in list k, in sorted order. Gaps are closed only here, before the
// walk begins; those that appear during it wait for the next pass.
template <class Fn>
void Engine::RunHook(int k, Fn fn) {
    HookList& list = hookLists_[k];
    const unsigned hook = kHooks[k];
    if (list.holes) {
        list.holes = false;
        list.entries.erase(std::remove_if(list.entries.begin(), list.entries.end(),
                                          [](const HookEntry& e) { return e.c == nullptr; }),
                           list.entries.end());
    }
    // Components join only when they start, never during a pass, so indices stay put; a
    // component destroyed at once during the pass (a scene loaded now) leaves a hole.
    const std::size_t n = list.entries.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list.entries[i].c;
        if (!c) continue;
        // A class that does not override the hook is called once: the default in Component notes
        // that there is none, and the next pass drops the entry here.
        if (!c->Calls(hook)) {
            c->hooked_ &= ~hook;
            list.entries[i].c = nullptr;
            list.holes = true;
            continue;
        }
        // Disabled or inactive components are passed over but stay listed, so they carry on
        // without joining again.
        if (c->IsEnabled() && !c->destroying_ && c->object_->ActiveInHierarchy()) fn(c);
    }
}

void Engine::FixedStep() {
    inFixed_ = true;
    // Starts come before the hook pass, so a component has had Start before its first FixedUpdate.
    // Physics steps last and sees what the hooks have just set.
    RunPendingStarts();
    RunHook(0, [](Component* c) { c->FixedUpdate(); });
    if (measurePhysics) {
        const auto t0 = std::chrono::steady_clock::now();
        physics_->Step(static_cast<float>(cfg_.fixedStep));
        physicsSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    } else {
        physics_->Step(static_cast<float>(cfg_.fixedStep));
    }
    fixedTime_ += cfg_.fixedStep;
    ++stepCount_;
    inFixed_ = false;
}

void Engine::Tick(double realDt) {
    CurrentScope current(this);
    beforeFrame.Emit();
    ++frameCount_;
    // Headless runs ignore the real time and advance by a constant step, which keeps them
    // repeatable. Otherwise a stall counts for at most a tenth of a second: after a 2 s hang the
    // frame lasts 0.1 s.
    unscaledDelta_ = cfg_.headless ? cfg_.frameStep : std::clamp(realDt, 0.0, 0.1);
    realTime_ += unscaledDelta_;
    // A negative, infinite or NaN scale would corrupt the clocks for good, so it becomes a pause.
    if (timeScale < 0 || !std::isfinite(timeScale)) timeScale = 0;
    deltaTime_ = unscaledDelta_ * timeScale;
    accumulator_ += deltaTime_;
    int steps = 0;
    // With a fixed step of 0.02 s, a delta of 0.05 s runs two steps and carries 0.01 s over to the
    // next frame. The small tolerance keeps rounding from postponing a step that is due, and
    // timeScale is read each time round because a step may pause the game.
    while (timeScale > 0 && accumulator_ >= cfg_.fixedStep - 1e-9) {
        if (steps == cfg_.maxStepsPerFrame) {
            // At the limit the backlog is thrown away: the game slows down for a moment instead of
            // needing ever more steps to catch up.
            accumulator_ = 0;
            break;
        }
        accumulator_ -= cfg_.fixedStep;
        FixedStep();
        ++steps;
    }
    time_ += deltaTime_;
    // A frame may have had no fixed step, and then nothing has been started yet. After a step this
    // finds the old entries already done.
    RunPendingStarts();
    RunHook(1, [](Component* c) { c->Update(); });
    RunRoutines();
    RunInvokes();
    RunHook(2, [](Component* c) { c->LateUpdate(); });
    UpdateVisibility();
    FlushDestroyed();
    if (sceneRequested_) {
        // Cleared before loading, so a scene requested by the new scene's own Awake is kept for
        // the next frame.
        sceneRequested_ = false;
        std::string name = std::move(pendingScene_);
        try {
            LoadSceneNow(name);
        } catch (const std::exception& e) {
            // A failure is logged and the loop goes on. A name that is not found leaves the old
            // scene standing, since it is looked up before anything is destroyed.
            LogError(std::string("cannot load scene \"") + name + "\": " + e.what());
        }
    }
}

void Engine::RunFor(double gameSeconds) {
    double end = time_ + gameSeconds;
    long long guard = 0;
    while (time_ < end - 1e-9 && !quitRequested) {
        Tick(cfg_.frameStep);
        // A paused clock would never reach the end: real time bounds the run too.
        if (timeScale <= 0 && ++guard > static_cast<long long>(gameSeconds / cfg_.frameStep) + 1) break;
    }
}

// ---------------------------------------------------------------- routines

RoutineHandle Engine::StartRoutine(Component* owner, Routine r) {
    auto s = std::make_shared<RoutineState>();
    s->h = r.Release();
    if (!s->h) return {};
    // The weak token shows when the owner has gone. For a routine without an owner it is expired
    // from the start, so ownerPtr must be tested first to tell the two apart.
    s->owner = owner ? owner->Token() : std::weak_ptr<LifeToken>();
    s->ownerPtr = owner;
    // Never cleared: it lets StopRoutines skip the search for components that have had no routine.
    if (owner) owner->ranRoutines_ = true;
    routines_.push_back(s);
    // Runs on the spot up to the first wait, so the handle returned may already belong to a
    // finished routine.
    Resume(s);
    return RoutineHandle(s);
}

void Engine::StartChild(std::shared_ptr<RoutineState> parent, Routine::Handle child) {
    auto s = std::make_shared<RoutineState>();
    s->h = child;
    if (parent) {
        // The child shares the parent's owner, so it stops with that component too.
        s->owner = parent->owner;
        s->ownerPtr = parent->ownerPtr;
        // Set before the child runs. Even if the child finishes at once, the parent goes on only
        // when a RunRoutines pass finds it ready.
        parent->h.promise().wait = {WaitCondition::Kind::Child, 0, 0, {}, s};
    }
    routines_.push_back(s);
    Resume(s);
}

void Engine::StopRoutines(Component* owner) {
    if (owner && !owner->ranRoutines_) return;  // most components never own one
    // Entries are only stopped here and stay in the list until RunRoutines sweeps it, which may be
    // in the middle of its pass. A null owner stops the routines that have none.
    for (auto& s : routines_)
        if (s->ownerPtr == owner) s->Stop();
}

void Engine::Resume(const std::shared_ptr<RoutineState>& s) {
    if (s->done || s->stopped || !s->h) return;
    if (s->ownerPtr && s->owner.expired()) {
        s->Stop();
        return;
    }
    // Resumes nest: a routine can start another, which runs inside it, so the outer one is
    // restored afterwards.
    RoutineState* prev = running_;
    running_ = s.get();
    s->running = true;
    // Has to come before resume, because the next await fills in a new wait during that call;
    // clearing it later would lose it.
    s->h.promise().wait = {};
    s->h.resume();
    s->running = false;
    running_ = prev;
    if (s->h.done()) {
        // Rethrown only to read its message. A failed routine then counts as done, so a parent
        // waiting for it continues.
        if (auto ex = s->h.promise().exception) {
            try {
                std::rethrow_exception(ex);
            } catch (const std::exception& e) {
                LogError(std::string("a timed routine failed: ") + e.what());
            } catch (...) {
                LogError("a timed routine failed");
            }
        }
        s->done = true;
    }
    // A routine may stop itself while it runs, and a coroutine may be destroyed only when
    // suspended. Its release therefore waits until resume has returned.
    if (s->done || s->stopped) s->Release();
}

void Engine::RunRoutines() {
    // The routines started during this pass wait for the next one. They are added at the end
    // and nothing is removed before the pass is over, so the first n are this pass's; only a
    // routine that resumes is held on to (what it starts may move the list).
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineState* s = routines_[i].get();
        if (s->done || s->stopped || !s->h) continue;
        if (s->ownerPtr && s->owner.expired()) {
            s->Stop();
            continue;
        }
        // Refers into the coroutine's own promise, so it is not read again once the routine has
        // been resumed.
        const WaitCondition& w = s->h.promise().wait;
        bool ready = false;
        switch (w.kind) {
            case WaitCondition::Kind::None:
                ready = true;
                break;
            case WaitCondition::Kind::Scaled:
                ready = time_ >= w.until - 1e-9;
                break;
            case WaitCondition::Kind::Real:
                ready = realTime_ >= w.until - 1e-9;
                break;
            case WaitCondition::Kind::Frame:
                // A wait begun in frame 7 is over in frame 8 at the earliest.
                ready = frameCount_ > w.frame;
                break;
            case WaitCondition::Kind::Until:
                // An empty predicate never becomes ready: such a routine waits until it is
                // stopped.
                ready = w.pred && w.pred();
                break;
            case WaitCondition::Kind::Child:
                // A stopped child releases its parent just as a finished one does.
                ready = !w.child || w.child->done || w.child->stopped;
                break;
        }
        if (ready) {
            const std::shared_ptr<RoutineState> held = routines_[i];
            Resume(held);
        }
    }
    routines_.erase(
        std::remove_if(routines_.begin(), routines_.end(),
                       [](const std::shared_ptr<RoutineState>& s) { return s->done || s->stopped; }),
        routines_.end());
}

void Engine::PushInvoke(Invoke inv, bool realTime) {
    // On entry due is a delay, afterwards a point on the chosen clock: 0.5 s asked for at time 3
    // becomes 3.5. Negative delays count as zero.
    inv.due = (realTime ? realTime_ : time_) + std::max(0.0, inv.due);
    inv.seq = invokeSeq_++;
    auto& heap = realTime ? realInvokes_ : invokes_;
    heap.push_back(std::move(inv));
    // std::greater turns the standard max-heap round, so the front is the call due first.
    // RunInvokes must pop with the same comparison.
    std::push_heap(heap.begin(), heap.end(), std::greater<>());
}

void Engine::InvokeLater(const std::shared_ptr<LifeToken>& owner, double delay, std::function<void()> fn,
                         bool realTime) {
    Invoke inv;
    // Kept apart from the weak pointer, since an expired one looks like none: without the flag, a
    // call whose owner has died would run as if it had never had an owner.
    inv.hasOwner = owner != nullptr;
    if (owner) inv.owner = owner;
    inv.due = delay;
    inv.fn = std::move(fn);
    PushInvoke(std::move(inv), realTime);
}

void Engine::RunInvokes() {
    // Due calls run in the order they fall due; calls added meanwhile wait for a later frame.
    auto isDue = [](const std::vector<Invoke>& heap, double now) {
        return !heap.empty() && now >= heap.front().due - 1e-9;
    };
    if (!isDue(invokes_, time_) && !isDue(realInvokes_, realTime_)) return;
    // Due calls leave the heaps before any of them runs, so a call that asks for another with no
    // delay cannot keep this loop going.
    std::vector<Invoke> due;
    for (auto [heap, now] : {std::pair{&invokes_, time_}, std::pair{&realInvokes_, realTime_}})
        while (isDue(*heap, now)) {
            std::pop_heap(heap->begin(), heap->end(), std::greater<>());
            due.push_back(std::move(heap->back()));
            heap->pop_back();
        }
    // Scaled and real calls due in the same frame run by their due times, as one list.
    std::sort(due.begin(), due.end(), [](const Invoke& a, const Invoke& b) { return b > a; });
    for (auto& inv : due) {
        if (inv.hasOwner) {
            // Checked just before each call, because an earlier one in the same batch may have
            // destroyed the owner.
            auto tok = inv.owner.lock();
            if (!tok || tok->destroying) continue;
        }
        // An entry without a function is a delayed Destroy; if its object has gone already,
        // nothing happens.
        if (inv.fn)
            inv.fn();
        else if (Object* o = inv.destroy.get())
            Destroy(o);
    }
}

// ---------------------------------------------------------------- visibility

void Engine::UpdateVisibility() {
    // Only objects with a renderer: the first renderer of each object decides.
    std::vector<Renderer*>& renderers = visibilityList_;
    // Two levels of cache: the full list is fetched again only when renderers come or go, while a
    // change of activity merely filters it anew. Code that alters either must raise its counter,
    // or this pass works from an old list.
    if (visibilityAllAt_ != renderersChanged_ || visibilityListAt_ != activityChanged_) {
        if (visibilityAllAt_ != renderersChanged_) FindAllInto(visibilityAll_, true);
        visibilityAllAt_ = renderersChanged_;
        visibilityListAt_ = activityChanged_;
        // As FindAll would list them now: one destroyed since the list was made is left out.
        renderers.clear();
        for (Renderer* r : visibilityAll_) {
            const Object* o = r->object();
            if (!o->IsDestroying() && o->ActiveInHierarchy() && r->IsEnabled()) renderers.push_back(r);
        }
    }
    if (renderers.empty()) return;
    Camera* cam = Camera::Main(*this);
    // The view is worked out once, and again after callbacks (which may move the camera).
    Camera::View view{};
    bool viewKnown = false;
    for (Renderer* r : renderers) {
        Object* o = r->object();
        // Earlier callbacks of this pass may have switched things off.
        if (o->IsDestroying() || !o->ActiveInHierarchy()) continue;
        // Of several renderers on one object only the first counts, and none before it has
        // started.
        if (o->GetComponent<Renderer>() != r || !r->IsEnabled() || !r->Started()) continue;
        bool v = false;
        // An installed test replaces the camera altogether. With neither a test nor a camera,
        // everything counts as invisible.
        if (visibilityTest) {
            v = visibilityTest(*o);
        } else if (cam) {
            if (!viewKnown) view = cam->Seen();
            viewKnown = true;
            v = view.Sees(*r);
        }
        // Callbacks come only when the state changes, and isVisible is set before them.
        if (v == r->isVisible) continue;
        r->isVisible = v;
        viewKnown = false;
        const auto& comps = o->Components();
        // Walked by index with the size read afresh, since a callback may attach a component and
        // so move the array.
        for (std::size_t k = 0; k < comps.size(); ++k) {
            if (v)
                comps[k]->OnBecameVisible();
            else
                comps[k]->OnBecameInvisible();
        }
    }
}

// ---------------------------------------------------------------- component index

void Engine::IndexComponent(Component* c) {
    c->attachOrder_ = nextAttach_++;
    // typeid gives the concrete class only once the object is fully constructed, so this cannot be
    // called from a Component constructor.
    if (c->typeSlot_ < 0) c->typeSlot_ = ComponentTypeSlot(typeid(*c));
    const auto slot = static_cast<std::size_t>(c->typeSlot_);
    if (slot >= byType_.size()) byType_.resize(slot + 1);
    if (slot >= slotFilled_.size()) slotFilled_.resize(slot + 1, false);
    // filledSlots_ names each class that has ever had an entry, once, so that a search need not
    // visit the empty slots.
    if (!slotFilled_[slot]) {
        slotFilled_[slot] = true;
        filledSlots_.push_back(slot);
    }
    auto& list = byType_[slot].entries;
    const Indexed entry{c->object()->Id(), c->attachOrder_, c};
    // Object first, then attach order. UnindexComponent searches by the same two keys, so the two
    // comparisons must agree.
    auto after = [](const Indexed& a, const Indexed& b) {
        return a.object != b.object ? a.object < b.object : a.attach < b.attach;
    };
    // Mostly the newest object's: an append.
    if (list.empty() || after(list.back(), entry))
        list.push_back(entry);
    else
        list.insert(std::upper_bound(list.begin(), list.end(), entry, after), entry);
    // Makes UpdateVisibility fetch its list of renderers again.
    if (detail::ComponentAs<Renderer>(c)) ++renderersChanged_;
}

std::size_t Engine::NextServiceKey() {
    static std::atomic<std::size_t> next{0};
    return next++;
}

std::size_t Engine::NextKindKey() {
    static std::atomic<std::size_t> next{0};
    return next++;
}

// Sorts findFound_, which consists of sorted runs starting at the offsets in findRuns_, by merging
// neighbours until one run is left. The work lists are members so that their memory is reused from
// call to call.
void Engine::MergeRuns() const {
    // Each class's list is in IndexOrder already: merging keeps that order without a sort.
    std::vector<Component*>& found = findFound_;
    std::vector<std::size_t>& bounds = findBounds_;
    bounds.clear();
    for (std::size_t r : findRuns_)
        if (r < found.size() && (bounds.empty() || bounds.back() != r)) bounds.push_back(r);
    if (bounds.size() < 2) return;
    bounds.push_back(found.size());
    std::vector<Component*>& merged = findMerged_;
    merged.resize(found.size());
    // Starts {0, 3, 5} with end 9 give bounds {0, 3, 5, 9}. The first round merges 0-3 with 3-5
    // and copies 5-9, leaving {0, 5, 9}; the second leaves {0, 9}, and the loop ends.
    while (bounds.size() > 2) {
        std::vector<std::size_t>& next = findNext_;
        next.clear();
        std::size_t i = 0;
        for (; i + 2 < bounds.size(); i += 2) {
            next.push_back(bounds[i]);
            std::merge(found.begin() + static_cast<std::ptrdiff_t>(bounds[i]),
                       found.begin() + static_cast<std::ptrdiff_t>(bounds[i + 1]),
                       found.begin() + static_cast<std::ptrdiff_t>(bounds[i + 1]),
                       found.begin() + static_cast<std::ptrdiff_t>(bounds[i + 2]),
                       merged.begin() + static_cast<std::ptrdiff_t>(bounds[i]), IndexOrder);
        }
        if (i + 1 < bounds.size()) {  // an odd run left over
            next.push_back(bounds[i]);
            std::copy(found.begin() + static_cast<std::ptrdiff_t>(bounds[i]),
                      found.begin() + static_cast<std::ptrdiff_t>(bounds[i + 1]),
                      merged.begin() + static_cast<std::ptrdiff_t>(bounds[i]));
        }
        next.push_back(found.size());
        // The merged data becomes the source of the next round, so the result always ends up in
        // findFound_.
        found.swap(merged);
        bounds.swap(next);
    }
}

void Engine::UnindexComponent(Component* c) {
    if (c->typeSlot_ < 0 || static_cast<std::size_t>(c->typeSlot_) >= byType_.size()) return;
    TypeList& type = byType_[static_cast<std::size_t>(c->typeSlot_)];
    auto& list = type.entries;
    const std::uint64_t object = c->object()->Id(), attach = c->attachOrder_;
    auto it = std::lower_bound(list.begin(), list.end(), std::pair{object, attach},
                               [](const Indexed& e, const std::pair<std::uint64_t, std::uint64_t>& k) {
                                   return e.object != k.first ? e.object < k.first : e.attach < k.second;
                               });
    // A template's parts take numbers that the game's objects take again afterwards: a hole
    // may share the keys of the entry looked for.
    for (; it != list.end() && it->object == object && it->attach == attach; ++it) {
        if (it->c != c) continue;
        // The emptied entry keeps its keys, so the list stays sorted and the binary search above
        // still works.
        it->c = nullptr;
        if (detail::ComponentAs<Renderer>(c)) ++renderersChanged_;
        // Closed up once more than half the list is empty: of 5 entries, the third removal
        // triggers it. This spreads the cost of moving entries over many removals.
        if (++type.holes * 2 > list.size()) {
            list.erase(
                std::remove_if(list.begin(), list.end(), [](const Indexed& e) { return e.c == nullptr; }),
                list.end());
            type.holes = 0;
        }
        break;
    }
}

// ---------------------------------------------------------------- destruction

void Engine::DestroyNow(Object* o) {
    // A copy, because each child takes itself out of children_ as it goes. Children are destroyed
    // before their parent, the last one first.
    std::vector<Object*> kids = o->children_;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) DestroyNow(*it);
    // Read once, so that an OnDisable which changes the object does not affect its remaining
    // components.
    bool active = o->ActiveInHierarchy();
    for (std::size_t k = 0; k < o->components_.size(); ++k) {
        Component* c = o->components_[k].get();
        c->MarkDestroying();
        // Routines end before the hooks run. OnDisable then comes only if OnEnable did, and
        // OnDestroy only if Awake did.
        StopRoutines(c);
        if (c->enableCalled_ && active) {
            c->enableCalled_ = false;
            c->OnDisable();
        }
        if (c->awoken_) c->OnDestroy();
    }
    if (o->parent_) {
        auto& sib = o->parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
        o->parent_->TouchTree();
        o->parent_ = nullptr;
        o->RefreshActiveInHierarchy();
        o->InvalidateSubtree();
    }
    // A second loop, after all the hooks: while one component's OnDestroy runs, its siblings are
    // still in the index.
    for (auto& c : o->components_) {
        UnindexComponent(c.get());
        LeaveHooks(c.get());
    }
    // FlushDestroyed looks here before it touches a queued pointer, so this must happen before the
    // object is freed.
    live_.erase(o);
    holes_ = true;
    // The tokens die here: every Ref to o or its components reads absent.
    if (o->slot_ < objects_.size() && objects_[o->slot_].get() == o) {
        // The entry is emptied, not erased, which keeps the other objects' slot numbers valid.
        objects_[o->slot_].reset();
        return;
    }
    // Reached only if the slot number does not match; the object is then searched for.
    for (auto& slot : objects_)
        if (slot.get() == o) {
            slot.reset();
            break;
        }
}

void Engine::CompactObjects() {
    if (!holes_) return;  // nothing went this frame: the list and its slots are as they were
    // Gaps are cheap to step over: close them once they are a good part of the list, not
    // every frame in which something went.
    if (++holesFrames_ < 16 && objects_.size() > 64) return;
    holesFrames_ = 0;
    holes_ = false;
    objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
    for (std::size_t i = 0; i < objects_.size(); ++i) objects_[i]->slot_ = i;
}

void Engine::FlushDestroyed() {
    // OnDestroy may destroy more: loop until nothing is pending.
    for (int guard = 0; guard < 64 && (!pendingDestroy_.empty() || !pendingComponentDestroy_.empty());
         ++guard) {
        std::vector<Component*> comps;
        // Swapped out, so that hooks can queue more while this batch is worked through. Components
        // come before objects, as their object_ pointers must still be valid.
        comps.swap(pendingComponentDestroy_);
        for (Component* c : comps) {
            Object* o = c->object_;
            if (!o || o->IsDestroying()) continue;  // goes with its object
            StopRoutines(c);
            if (c->enableCalled_ && o->ActiveInHierarchy()) {
                c->enableCalled_ = false;
                c->OnDisable();
            }
            if (c->awoken_) c->OnDestroy();
            // The index and the hook lists hold raw pointers, so both have to let go before the
            // erase below frees the component.
            UnindexComponent(c);
            LeaveHooks(c);
            auto& list = o->components_;
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [c](const std::unique_ptr<Component>& p) { return p.get() == c; }),
                       list.end());
            o->TouchTree();
        }
        std::vector<Object*> objs;
        objs.swap(pendingDestroy_);
        for (Object* o : objs)
            if (live_.count(o)) DestroyNow(o);  // not gone with an ancestor already
    }
    CompactObjects();
}

// ---------------------------------------------------------------- Component helpers

void Component::SetEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    if (object_) ++object_->engine().activityChanged_;
    // Before Awake, or on an inactive object, only the flag changes; WakeComponent reads it when
    // the time comes.
    if (!object_ || !object_->ActiveInHierarchy() || !awoken_) return;
    // enableCalled_ keeps the two hooks in pairs, and is set first so that a nested call does not
    // repeat one.
    if (e && !enableCalled_) {
        enableCalled_ = true;
        OnEnable();
        if (!started_) engine().QueueStart(this);
    } else if (!e && enableCalled_) {
        enableCalled_ = false;
        OnDisable();
    }
}

RoutineHandle Component::StartRoutine(Routine r) {
    // Nothing runs for a destroyed component or an inactive object: the caller gets an empty
    // handle.
    if (token_->destroying || !object_->ActiveInHierarchy()) return {};
    return engine().StartRoutine(this, std::move(r));
}

void Component::StopAllRoutines() { engine().StopRoutines(this); }

void Component::Invoke(std::function<void()> fn, double delay) {
    // Passing the token lets RunInvokes drop the call once the component is marked as destroyed.
    engine().InvokeLater(token_, delay, std::move(fn));
}

// ---------------------------------------------------------------- awaiters

void WaitSeconds::await_suspend(Routine::Handle h) const {
    // Stores a point in time, not a duration: 2 s awaited at time 10 ends at 12. The clock is the
    // current engine's, so a routine has to be resumed while its own engine is current.
    h.promise().wait = {WaitCondition::Kind::Scaled, Engine::Current().Time() + seconds, 0, {}, {}};
}
void WaitRealSeconds::await_suspend(Routine::Handle h) const {
    // Uses the unscaled clock, so this wait also ends while the game is paused.
    h.promise().wait = {WaitCondition::Kind::Real, Engine::Current().RealTime() + seconds, 0, {}, {}};
}
void NextFrame::await_suspend(Routine::Handle h) const {
    h.promise().wait = {WaitCondition::Kind::Frame, 0, Engine::Current().FrameCount(), {}, {}};
}
void Routine::ChildAwaiter::await_suspend(Handle parent) {
    Engine& e = Engine::Current();
    RoutineState* running = e.RunningRoutine();
    // The parent is whichever routine Resume is running now. Its shared pointer is needed because
    // the list holds states that way; outside a routine it is null, and the child starts without
    // an owner.
    std::shared_ptr<RoutineState> ps = running ? running->shared_from_this() : nullptr;
    (void)parent;
    e.StartChild(ps, child->Release());
}

bool RoutineHandle::Running() const {
    // The handle does not keep the state alive: once the routine has been swept from the list and
    // its state freed, this reads as not running and Stop does nothing.
    auto s = s_.lock();
    return s && !s->done && !s->stopped;
}
void RoutineHandle::Stop() {
    if (auto s = s_.lock()) s->Stop();
}

}  // namespace platform
