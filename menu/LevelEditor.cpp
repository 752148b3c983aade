/*
 * Lets the player build a campaign level on the arena itself. The level being made is held by the
 * runner, and a tool bar action or a drag changes it between Edit, which records the old state for
 * undo, and Commit, which copies the result to the engine-wide EditorSession and rebuilds the
 * arena from it. Because the session outlives the scene, a try-out through Play returns to the
 * same level and undo list. The selection is a kind plus an index into the matching list, and
 * Refresh checks it again after each rebuild. UI actions reach the methods through the names
 * registered at the end.
 */
#include "menu/LevelEditor.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "arena/CSpawner.h"
#include "battle/BattlePlanet.h"
#include "battle/BonusCanvas.h"
#include "battle/LifePanel.h"
#include "flow/NetworkManager.h"
#include "flow/TrainingManager.h"
#include "menu/CampaignLevel.h"
#include "platform/core/Camera.h"
#include "platform/core/Device.h"
#include "platform/core/Engine.h"
#include "platform/core/Installed.h"
#include "platform/core/Log.h"
#include "platform/core/Physics.h"
#include "platform/core/Reflect.h"
#include "platform/core/Registry.h"
#include "platform/core/Storage.h"
#include "platform/input/CurrentInput.h"
#include "platform/input/Input.h"
#include "platform/ui/Bar.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiActions.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/UiSystem.h"
#include "platform/view/SpriteRenderer.h"
#include "progress/LevelRecord.h"
#include "progress/PrefabManager.h"
#include "progress/SaveManager.h"

namespace menu {

using progress::saved::AsteroidDescription;
using progress::saved::CampaignWinCriteria;
using progress::saved::LevelDescription;
using progress::saved::PlanetDescription;
using progress::saved::PQuaternion;
using progress::saved::PVector;
using progress::saved::SpawnerDescription;

namespace {

// The arena a level plays in (the camera of "FightTraining").
constexpr float kHalfW = 4.5f, kHalfH = 8.0f;
// Farthest distance from an item's centre, in world units, at which a tap still picks it. Planets
// get a wider reach than spawners and asteroids; SelectAt applies these.
constexpr float kReachPlanet = 1.0f, kReachOther = 0.7f;

// Levels store rotations as plain quaternions while the editing code thinks in degrees about z.
// This converts one way and AngleOf the other, so Turn can read an angle, add to it and write it
// back.
PQuaternion AboutZ(float deg) {
    const platform::Quat q = platform::Quat::AboutZ(deg);
    return {q.x, q.y, q.z, q.w};
}
float AngleOf(const PQuaternion& q) { return platform::Quat{q.x, q.y, q.z, q.w}.AngleZ(); }

// Steps through a list and wraps at both ends. A current value that is not in the list counts as
// the first entry, so a step of 1 then gives the second one. An empty list gives the current value
// back unchanged.
template <class T>
T Cycle(const std::vector<T>& list, const T& current, int step) {
    if (list.empty()) return current;
    auto it = std::find(list.begin(), list.end(), current);
    const int n = static_cast<int>(list.size());
    const int at = it == list.end() ? 0 : static_cast<int>(it - list.begin());
    // The remainder of a negative number is negative in C++, hence the added n. With n = 5, at = 0
    // and step = -1 this is (-1 + 5) % 5 = 4, the last entry.
    return list[static_cast<std::size_t>(((at + step) % n + n) % n)];
}

// The level a fresh editing session begins with: the player's planet at the bottom facing up, one
// computer planet at the top turned to face it, and a goal of one destroyed planet, so it has both
// sides from the start.
LevelDescription StarterLevel() {
    LevelDescription l;
    l.name = "My level";
    l.id = "my_level";
    l.description = "Made in the level editor.";
    l.criteria = CampaignWinCriteria::KillBot;
    l.winCount = 1;
    PlanetDescription me;
    me.id = 1;
    me.skinID = 1;
    me.isHuman = true;
    me.isCampaignPlayer = true;
    me.autoCoolDown = 1;
    me.autoRange = 10;
    // Layer 6 is the player's and 7 the computer planets'. ToggleHuman and AddPlanet keep to the
    // same pair, so a change here has to be made there too.
    me.layer = 6;
    me.position = {0, -5.6f, 0};
    me.rotation = AboutZ(0);
    // The computer planet begins as a copy, so a field that is not overwritten below is the same
    // for both planets.
    PlanetDescription bot = me;
    bot.id = 2;
    bot.skinID = 2;
    bot.isHuman = false;
    bot.isCampaignPlayer = false;
    bot.autoCoolDown = 1.5f;
    bot.autoRange = 20;
    bot.layer = 7;
    bot.position = {0, 5.4f, 0};
    bot.rotation = AboutZ(180);
    l.planets = {me, bot};
    return l;
}

std::string OnOff(bool v) { return v ? "on" : "off"; }

// Tells whether an arena object stands where the level puts an item. Position is the link
// KeepOnScreen uses between the two, and the small tolerance absorbs float rounding on the way
// through the arena.
bool Near(const PVector& p, platform::Vec2 at) {
    return std::fabs(p.x - at.x) < 1e-3f && std::fabs(p.y - at.y) < 1e-3f;
}

// How far a box reaching from lo to hi must move to lie inside [-half, half] (0 when it does).
float IntoView(float lo, float hi, float half) {
    // Example with half = 4.5: a box from -5 to -3 must move by 0.5, one from 3 to 5 by -0.5. One
    // from -4 to 6 is 10 wide, more than the 9 available, so it moves by -1 and sticks out equally
    // on both sides.
    if (hi - lo > 2 * half) return -0.5f * (lo + hi);  // wider than the view: centred
    if (lo < -half) return -half - lo;
    if (hi > half) return half - hi;
    return 0;
}

}  // namespace

// Measures the box an object covers on the screen by growing it around circles and points:
// collider or sprite, and for a planet also the gun's sweep, the visible lives and the bars. If
// nothing is added, x0 stays above x1, which KeepOnScreen reads as nothing to measure.
LevelEditor::Footprint LevelEditor::SeenOf(platform::Object* o) {
    Footprint f;
    // Widens the box to take in a circle of radius r around c. A radius of 0 adds a single point,
    // as the bar corners do.
    auto add = [&f](platform::Vec2 c, float r) {
        f.x0 = std::min(f.x0, c.x - r), f.y0 = std::min(f.y0, c.y - r);
        f.x1 = std::max(f.x1, c.x + r), f.y1 = std::max(f.y1, c.y + r);
    };
    const platform::Vec2 at = o->Position().xy();
    // Only the x scale is used, so radii come out right for objects scaled evenly. The absolute
    // value keeps a mirrored object from giving a negative radius.
    const float scale = std::fabs(o->LossyScale().x);
    if (auto* c = o->GetComponent<platform::CircleCollider2D>()) add(at, c->radius * scale);
    // The sprite counts only when there is no collider at all, since a collider is the better
    // measure of the body. The larger side gives the radius: a 1.2 by 0.8 sprite at scale 0.5 adds
    // a circle of 0.3.
    if (auto* sr = o->GetComponent<platform::SpriteRenderer>();
        sr && !o->GetComponent<platform::Collider2D>())
        add(at, 0.5f * std::max(sr->size.x, sr->size.y) * scale);
    auto* p = o->GetComponent<battle::BattlePlanet>();
    if (!p) return f;
    // The gun turns all the way round: its muzzle's circle.
    if (platform::Object* muzzle = p->firePoint.get()) add(at, (muzzle->Position().xy() - at).Length());
    if (battle::LifePanel* lives = p->LifePanel.get())
        for (auto& l : lives->lifes)
            if (platform::Object* d = l.get(); d && d->ActiveInHierarchy())
                if (auto* sr = d->GetComponent<platform::SpriteRenderer>())
                    add(d->Position().xy(), 0.5f * sr->size.x * std::fabs(d->LossyScale().x));
    // The bars, on the planet's own world canvas.
    if (battle::BonusCanvas* hud = p->bonusCanvas.get())
        if (auto* canvas = hud->object()->GetComponent<platform::Canvas>()) {
            // Bar rectangles are in canvas units, so the canvas placement (origin, rotation, world
            // size of a unit) is needed to bring them into the world.
            const platform::UiCanvasPlacement cp = platform::PlacementOf(*canvas);
            for (platform::Object* bar : hud->object()->Children()) {
                auto* rt = bar->GetComponent<platform::RectTransform>();
                // Only bars that are switched on count; other children of the canvas may be larger
                // than what is seen and would push the planet inward for no reason.
                if (!rt || !bar->GetComponent<platform::Bar>() || !bar->ActiveSelf()) continue;
                const platform::UiRect r = rt->Rect();
                // All four corners are added because the canvas can be rotated, and then any of
                // them may be the outermost.
                for (platform::Vec2 c : {platform::Vec2{r.x, r.y}, platform::Vec2{r.x + r.w, r.y + r.h},
                                         platform::Vec2{r.x + r.w, r.y}, platform::Vec2{r.x, r.y + r.h}}) {
                    // Measures from the canvas centre and flips y, which runs downward in the
                    // canvas. With a 200 by 100 reference size and a unit of 0.01, the corner
                    // (150, 25) becomes (0.5, 0.25), right of and above the centre.
                    const platform::Vec2 local{(c.x - 0.5f * cp.referenceSize.x) * cp.unit.x,
                                               -(c.y - 0.5f * cp.referenceSize.y) * cp.unit.y};
                    add(cp.origin + local.Rotated(cp.rotation), 0);
                }
            }
        }
    return f;
}

// Pulls planets and resting asteroids whose footprint leaves the view back inside, and returns
// whether anything had to move. It changes positions in the level only, not the arena objects, so
// the caller must reload before the move shows or can be measured again. Spawners are left out, as
// they may stand outside the view.
bool LevelEditor::KeepOnScreen() {
    if (!runner) return false;
    LevelDescription& l = runner->Level;
    bool moved = false;
    // Shifts an item's stored position by what its footprint lacks on each axis. An object with
    // nothing measurable is left where it is.
    auto pull = [&](platform::Object* o, PVector& p) {
        const Footprint f = SeenOf(o);
        if (f.x0 > f.x1) return;
        const float dx = IntoView(f.x0, f.x1, kHalfW), dy = IntoView(f.y0, f.y1, kHalfH);
        if (dx == 0 && dy == 0) return;
        p.x += dx;
        p.y += dy;
        moved = true;
    };
    // Marks the entries already paired with an object. Without it, two planets on the same spot
    // would both be matched to the first entry and the second would never be looked at.
    std::vector<bool> planetDone(l.planets.size()), rockDone(l.asteroids.size());
    for (battle::BattlePlanet* bp : engine().FindAll<battle::BattlePlanet>(true)) {
        platform::Object* o = bp->object();
        for (std::size_t i = 0; i < l.planets.size(); ++i)
            if (!planetDone[i] && Near(l.planets[i].position, o->Position().xy())) {
                planetDone[i] = true;
                pull(o, l.planets[i].position);
                break;
            }
    }
    // Resting asteroids: the arena's objects made from the level's asteroid templates.
    for (std::size_t i = 0; i < l.asteroids.size(); ++i)
        for (platform::Collider2D* c : engine().FindAll<platform::Collider2D>()) {
            platform::Object* o = c->object();
            // Planets have colliders too, so they are ruled out here; otherwise a planet standing
            // on an asteroid's spot could be measured in its place.
            if (o->GetComponent<battle::BattlePlanet>() || !Near(l.asteroids[i].position, o->Position().xy()))
                continue;
            if (!rockDone[i]) pull(o, l.asteroids[i].position);
            rockDone[i] = true;
            break;
        }
    return moved;
}

namespace {
// A template by its own name, without its folder ("Hazards/Mine1" -> "Mine1"): the line
// under the tool bar has room for one line only.
std::string ShortName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

// Gives the word shown after "Goal: ". KillCrystal has a name here although CycleCriteria does not
// offer it, because a loaded level may still carry it.
std::string LevelEditor::GoalName(progress::saved::CampaignWinCriteria c) {
    using C = progress::saved::CampaignWinCriteria;
    switch (c) {
        case C::KillBot:
            return "planets";
        case C::KillAsteroid:
            return "asteroids";
        case C::KillCrystal:
            return "crystals";
        case C::KillTesla:
            return "Teslas";
        case C::KillUfo:
            return "UFOs";
        case C::KillBonus:
            return "bonuses";
    }
    // Reached for a value that matches none of the cases, which an enum converted from a number
    // can hold.
    return "?";
}

// Turns a template path into words for the player. "Hazards/AsteroidBig1" loses its folder and
// digit, splits at the capitals into "asteroid" and "big", and comes out as "big asteroid". A path
// without a slash is used whole, since the failed search plus one wraps to 0.
std::string LevelEditor::ItemName(const std::string& path) {
    // What a player calls an arena item: "AsteroidBig1" is a big asteroid, "UfoSmall" a small
    // UFO, "PierceShot" a pierce shot; the numbers of look variants say nothing.
    std::string name = ShortName(path);
    while (!name.empty() && name.back() >= '0' && name.back() <= '9') name.pop_back();
    std::vector<std::string> words;
    for (char c : name) {
        // A capital opens a new word, and so does the first character whatever its case, so that
        // back() below has a word to append to.
        if (words.empty() || (c >= 'A' && c <= 'Z')) words.emplace_back();
        words.back() += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    // Puts the size before the noun, and only in two-word names; "PierceShot" stays "pierce shot"
    // because neither word is a size.
    if (words.size() == 2 && (words[1] == "big" || words[1] == "small")) std::swap(words[0], words[1]);
    std::string out;
    for (std::string w : words) {
        if (w == "ufo") w = "UFO";
        if (!out.empty()) out += ' ';
        out += w;
    }
    // A name made of nothing but digits has been stripped to nothing by now, so it gets a general
    // word instead.
    return out.empty() ? "item" : out;
}

namespace {

// One decimal for the selection line: 1.5 gives "1.5" and 10 gives "10.0".
std::string Fixed(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
    return buf;
}

}  // namespace

// Ties each field to the name the reflection knows it by. These strings are separate from the C++
// names, so renaming a field does not rename its entry here.
void LevelEditor::Reflect(platform::Fields<LevelEditor>& f) {
    f("runner", &LevelEditor::runner);
    f("nameInput", &LevelEditor::nameInput);
    f("descriptionInput", &LevelEditor::descriptionInput);
    f("idInput", &LevelEditor::idInput);
    f("goalLabel", &LevelEditor::goalLabel);
    f("winCountLabel", &LevelEditor::winCountLabel);
    f("blueLabel", &LevelEditor::blueLabel);
    f("yellowLabel", &LevelEditor::yellowLabel);
    f("unlockLabel", &LevelEditor::unlockLabel);
    f("selectionLabel", &LevelEditor::selectionLabel);
    f("statusLabel", &LevelEditor::statusLabel);
    f("planetPanel", &LevelEditor::planetPanel);
    f("spawnerPanel", &LevelEditor::spawnerPanel);
    f("asteroidPanel", &LevelEditor::asteroidPanel);
}

// The runner's level is the one being edited; the session holds a copy of it. The runner is used
// unchecked, so it has to be set before this is called.
const LevelDescription& LevelEditor::Model() const { return runner->Level; }

// The number of steps that can be undone now, not the limit kUndoSteps.
std::size_t LevelEditor::UndoSteps() const { return engine().Service<EditorSession>().undo.size(); }

// Opens the editor scene. The first visit creates the starter level and an empty undo list; a
// later one finds the session active and goes on with the level and undo steps kept there.
void LevelEditor::Start() {
    EditorSession& session = engine().Service<EditorSession>();
    if (!session.active) {
        session.active = true;
        session.level = StarterLevel();
        session.undo.clear();
    }
    if (flow::NetworkManager* nm = flow::NetworkManager::Instance.get()) {
        // Back from a try-out: the next level played from the menu goes back there.
        nm->trainingReturnScene = "Lobby";
        nm->isPlaying = false;
    }
    // Without a runner there is no arena to edit, so the labels and input fields are left alone as
    // well.
    if (!runner) return;
    // The session's copy replaces whatever level the runner had, and this must come before
    // Rebuild, which builds from the runner.
    runner->Level = session.level;
    Rebuild();
    Status("editing \"" + Model().name + "\"");
    if (platform::InputField* in = nameInput.get()) in->SetText(Model().name);
    if (platform::InputField* in = descriptionInput.get()) in->SetText(Model().description);
    if (platform::InputField* in = idInput.get()) in->SetText(Model().id);
}

// ------------------------------------------------------------------ editing

LevelDescription& LevelEditor::Edit() {
    // Called before a change: it saves the level as it is now as an undo step and returns the live
    // level for the caller to modify, with Commit to follow. Callers check their preconditions
    // first, because a call that then changes nothing would still leave a step behind.
    EditorSession& session = engine().Service<EditorSession>();
    session.undo.push_back(runner->Level);
    // Drops the oldest step once the limit is passed, so the list does not grow with each edit.
    if (session.undo.size() > kUndoSteps) session.undo.erase(session.undo.begin());
    return runner->Level;
}

// Closes a change begun with Edit. The session gets its copy first, then the arena is rebuilt; a
// correction made by KeepOnScreen during the rebuild is copied to the session there.
void LevelEditor::Commit() {
    engine().Service<EditorSession>().level = runner->Level;
    Rebuild();
}

// Builds the arena from the runner's level, corrects what sticks out, stills the planets, marks
// the spawners and refreshes the labels. It records no undo step, so a correction belongs to the
// edit that led to it and Undo can call this freely.
void LevelEditor::Rebuild() {
    if (!runner) return;
    if (!runner->ReLoadLevel()) {
        // The level as it stands cannot be built (say, no planet left): say why, keep editing.
        runner->Clean();
        Status(runner->RefusedBecause());
    }
    // What would reach past the screen in play is pulled inside it (a level from a file too);
    // the bars and lives of a planet follow its place, so it is looked at again once moved.
    bool pulled = false;
    // Each pass moves items, stores the level and reloads, because the footprints can be measured
    // again only on rebuilt objects. It stops when nothing moves; the limit of three ends it if an
    // item never settles.
    for (int pass = 0; pass < 3 && KeepOnScreen(); ++pass) {
        pulled = true;
        engine().Service<EditorSession>().level = runner->Level;
        if (!runner->ReLoadLevel()) runner->Clean();
    }
    if (pulled) Status("kept inside the screen");
    // Nothing in the arena acts while a level is made: the guns stand still and never fire.
    for (battle::BattlePlanet* p : engine().FindAll<battle::BattlePlanet>()) p->SetEnabled(false);
    // Spawners have no picture of their own in play; in the editor they get a marker.
    for (arena::CSpawner* s : engine().FindAll<arena::CSpawner>(true)) {
        // A child of the spawner, so it takes on the spawner's place and rotation without being
        // tracked separately.
        platform::Object* mark = engine().CreateObject("Marker", s->object());
        // The arrow points where the spawner releases (its local up).
        mark->SetLocalRotation(180);
        auto* sr = mark->AddComponent<platform::SpriteRenderer>();
        sr->sprite = "ui_marker";
        sr->size = {0.9f, 0.9f};
        // A spawner that starts inactive is drawn faint, so it can still be seen and selected.
        if (!s->object()->ActiveSelf()) sr->color = {1, 1, 1, 0.4f};
    }
    // Comes last so that the selection is checked against the level as it finally stands.
    Refresh();
}

// Writes the level and the selected item into the labels and shows the panel for the selected
// kind. It also clears a selection that no longer exists, which is why each rebuild ends here.
void LevelEditor::Refresh() {
    const LevelDescription& l = Model();
    // A label that is not set is skipped, so a scene may leave some of them out.
    auto set = [](const platform::Ref<platform::Text>& t, const std::string& s) {
        if (platform::Text* label = t.get()) label->text = s;
    };
    set(goalLabel, "Goal: " + GoalName(l.criteria));
    set(winCountLabel, std::to_string(l.winCount));
    set(blueLabel, std::to_string(l.winBlueCrystals));
    set(yellowLabel, std::to_string(l.winYellowCrystals));
    const progress::PrefabManager* pm = progress::PrefabManager::Instance.get();
    // Id 0 means no reward. An id the catalogue does not know also yields null, and both read
    // "Unlocks nothing".
    const battle::BattlePlanet* unlock = pm && l.winShieldId ? pm->GetPlanetById(l.winShieldId) : nullptr;
    set(unlockLabel, unlock ? "Unlocks " + unlock->shortDescription : "Unlocks nothing");
    std::string what = "Tap an item to select it";
    // The index may have outlived its item: after undoing the addition of a third planet, index 2
    // points past a list of two. The branch is then not taken and the selection is cleared at the
    // end of the chain.
    if (_kind == Kind::Planet && _index < static_cast<int>(l.planets.size())) {
        const PlanetDescription& p = l.planets[static_cast<std::size_t>(_index)];
        const battle::BattlePlanet* kind = pm ? pm->GetPlanetById(p.id) : nullptr;
        what = std::string(p.isHuman ? "Player" : "Computer") + " planet " +
               (kind ? kind->shortDescription : "?") + ", skin " + std::to_string(p.skinID) + ", " +
               std::to_string(p.maxHealth) + " lives, aim " + Fixed(p.autoRange) + ", reload " +
               Fixed(p.autoCoolDown);
    } else if (_kind == Kind::Spawner && _index < static_cast<int>(l.spawners.size())) {
        const SpawnerDescription& s = l.spawners[static_cast<std::size_t>(_index)];
        // Only the first template is named, even when the spawner's list holds more.
        what = "Spawner of " + (s.prefabs.empty() ? std::string("nothing") : ItemName(s.prefabs.front())) +
               " every " + Fixed(s.pause) + " s, active " + OnOff(s.isActive) + ", UFO attack " +
               OnOff(s.ufoAttacksPlayer);
    } else if (_kind == Kind::Asteroid && _index < static_cast<int>(l.asteroids.size())) {
        const AsteroidDescription& a = l.asteroids[static_cast<std::size_t>(_index)];
        what = "Resting " + ItemName(a.prefab) + ", moving " + OnOff(a.isMoving);
    } else {
        _kind = Kind::None;
        _index = -1;
    }
    set(selectionLabel, what);
    if (platform::Object* o = planetPanel.get()) o->SetActive(_kind == Kind::Planet);
    if (platform::Object* o = spawnerPanel.get()) o->SetActive(_kind == Kind::Spawner);
    if (platform::Object* o = asteroidPanel.get()) o->SetActive(_kind == Kind::Asteroid);
}

// With one text, the same words go to the screen and the log; a second text replaces the first in
// the log only, for details such as file paths.
void LevelEditor::Status(const std::string& s, const std::string& logged) {
    // The screen says what happened; where the files went is for the log.
    if (platform::Text* t = statusLabel.get()) t->text = s;
    platform::LogInfo("editor: " + (logged.empty() ? s : logged));
}

// Joins the catalogue lists a spawner may release from: asteroids first, then objects, good and
// bad bonuses. The order matters, because AddSpawner takes the first entry and CycleTemplate steps
// through them. Empty without a catalogue.
std::vector<std::string> LevelEditor::SpawnerTemplates() const {
    std::vector<std::string> out;
    if (const progress::PrefabManager* pm = progress::PrefabManager::Instance.get()) {
        for (const auto* list : {&pm->asteroidPrefabs, &pm->objects, &pm->goodBonuses, &pm->badBonuses})
            out.insert(out.end(), list->begin(), list->end());
    }
    return out;
}

// Templates for resting asteroids: the regular ones, then the small ones, which SpawnerTemplates
// does not offer.
std::vector<std::string> LevelEditor::AsteroidTemplates() const {
    std::vector<std::string> out;
    if (const progress::PrefabManager* pm = progress::PrefabManager::Instance.get()) {
        out = pm->asteroidPrefabs;
        out.insert(out.end(), pm->smallAsteroids.begin(), pm->smallAsteroids.end());
    }
    return out;
}

// Returns a pointer into the live level, or null when nothing valid is selected, so the editing
// methods also use it as their check. Adding or erasing items in the list can leave the pointer
// dangling, so it should not be kept across such a change.
PVector* LevelEditor::SelectedPosition() {
    LevelDescription& l = runner->Level;
    // An index of -1 becomes a huge unsigned number here and fails each of the size checks below.
    const auto i = static_cast<std::size_t>(_index);
    if (_kind == Kind::Planet && i < l.planets.size()) return &l.planets[i].position;
    if (_kind == Kind::Spawner && i < l.spawners.size()) return &l.spawners[i].position;
    if (_kind == Kind::Asteroid && i < l.asteroids.size()) return &l.asteroids[i].position;
    return nullptr;
}

// The same lookup and the same rules as SelectedPosition, for the rotation.
PQuaternion* LevelEditor::SelectedRotation() {
    LevelDescription& l = runner->Level;
    const auto i = static_cast<std::size_t>(_index);
    if (_kind == Kind::Planet && i < l.planets.size()) return &l.planets[i].rotation;
    if (_kind == Kind::Spawner && i < l.spawners.size()) return &l.spawners[i].rotation;
    if (_kind == Kind::Asteroid && i < l.asteroids.size()) return &l.asteroids[i].rotation;
    return nullptr;
}

// ------------------------------------------------------------------ touches

bool LevelEditor::SelectAt(platform::Vec2 w) {
    // Selects the item nearest to the point among those within reach and returns whether there was
    // one. A tap on empty ground clears the selection and hides the panels.
    const LevelDescription& l = Model();
    float best = 1e9f;
    Kind kind = Kind::None;
    int index = -1;
    auto consider = [&](Kind k, std::size_t i, const PVector& p, float reach) {
        const float d = std::hypot(p.x - w.x, p.y - w.y);
        // Strictly nearer wins, so at equal distance the kind tried first is kept: planets, then
        // spawners, then asteroids. A tap 0.8 from a planet and 0.6 from a spawner picks the
        // spawner, while one 0.8 from an asteroid alone picks nothing.
        if (d <= reach && d < best) {
            best = d;
            kind = k;
            index = static_cast<int>(i);
        }
    };
    for (std::size_t i = 0; i < l.planets.size(); ++i)
        consider(Kind::Planet, i, l.planets[i].position, kReachPlanet);
    for (std::size_t i = 0; i < l.spawners.size(); ++i)
        consider(Kind::Spawner, i, l.spawners[i].position, kReachOther);
    for (std::size_t i = 0; i < l.asteroids.size(); ++i)
        consider(Kind::Asteroid, i, l.asteroids[i].position, kReachOther);
    _kind = kind;
    _index = index;
    Refresh();
    return kind != Kind::None;
}

void LevelEditor::MoveSelectedTo(platform::Vec2 w) {
    if (!SelectedPosition()) return;
    // Spawners may sit just outside the arena, where they release things into it.
    const float margin = _kind == Kind::Spawner ? 1.0f : 0.0f;
    Edit();
    PVector* p = SelectedPosition();
    p->x = std::clamp(w.x, -kHalfW - margin, kHalfW + margin);
    p->y = std::clamp(w.y, -kHalfH - margin, kHalfH + margin);
    Commit();
}

// Turns touches into selecting and dragging. Began selects and may start a drag, Moved shifts the
// item and rebuilds the arena at once, and Ended or Canceled lets go while the item stays
// selected.
void LevelEditor::Update() {
    platform::Input* input = platform::CurrentInput();
    platform::Camera* cam = platform::Camera::Main(engine());
    if (!input || !cam || !runner) return;
    platform::UiSystem* ui = platform::UiSystem::Current();
    for (const platform::Touch& t : input->Touches()) {
        if (ui && ui->TouchConsumed(t.id)) continue;  // a tap on a button
        const platform::Vec2 w = cam->ScreenToWorld({t.x, t.y});
        if (t.phase == platform::TouchPhase::Began) {
            // The touch that began last owns the drag, and -1 means no drag. A touch that hits
            // nothing leaves no owner, so its later moves are ignored.
            _dragTouch = SelectAt(w) ? t.id : -1;
            _dragMoved = false;
        } else if (t.id == _dragTouch && t.phase == platform::TouchPhase::Moved) {
            // One undo step per drag: the first move records it, the rest follow it.
            if (PVector* p = SelectedPosition()) {
                // Edit copies the level into the undo list without touching the level's own lists,
                // so p, taken just before, remains valid.
                if (!_dragMoved) Edit();
                _dragMoved = true;
                const float margin = _kind == Kind::Spawner ? 1.0f : 0.0f;
                p->x = std::clamp(w.x, -kHalfW - margin, kHalfW + margin);
                p->y = std::clamp(w.y, -kHalfH - margin, kHalfH + margin);
                Commit();
            }
        } else if (t.id == _dragTouch &&
                   (t.phase == platform::TouchPhase::Ended || t.phase == platform::TouchPhase::Canceled)) {
            _dragTouch = -1;
        }
    }
}

// ------------------------------------------------------------------ the tool bar

void LevelEditor::AddPlanet() {
    // Adds a computer planet in the middle of the arena, turned and armed like the starter level's
    // opponent, and selects it so that the planet panel opens on it.
    LevelDescription& l = Edit();
    PlanetDescription p;
    p.id = 1;
    p.skinID = 3;
    p.isHuman = false;
    p.autoCoolDown = 1.5f;
    p.autoRange = 20;
    p.layer = 7;
    p.position = {0, 0, 0};
    p.rotation = AboutZ(180);
    l.planets.push_back(p);
    _kind = Kind::Planet;
    // The new item is the last in its list. The selection is set before Commit because the refresh
    // inside it reads the selection.
    _index = static_cast<int>(l.planets.size()) - 1;
    Commit();
}

// Adds a spawner just beyond the left edge, releasing the first catalogue template every 4
// seconds, and selects it. The catalogue is checked before Edit, so a refusal leaves no undo step.
void LevelEditor::AddSpawner() {
    const std::vector<std::string> templates = SpawnerTemplates();
    if (templates.empty()) {
        Status("the catalogue lists nothing a spawner could release");
        return;
    }
    LevelDescription& l = Edit();
    SpawnerDescription s;
    s.pause = 4;
    s.prefabs = {templates.front()};
    // This gives x = -5, half a unit outside the arena and within the margin of 1 that dragging
    // allows a spawner.
    s.position = {-kHalfW - 0.5f, 0, 0};
    s.rotation = AboutZ(-90);  // releasing to the right, across the arena
    l.spawners.push_back(s);
    _kind = Kind::Spawner;
    _index = static_cast<int>(l.spawners.size()) - 1;
    Commit();
}

// Adds a resting asteroid of the first template a little off the centre, where it does not land on
// a newly added planet's spot, and selects it.
void LevelEditor::AddAsteroid() {
    const std::vector<std::string> templates = AsteroidTemplates();
    if (templates.empty()) {
        Status("the catalogue has no asteroid templates yet");
        return;
    }
    LevelDescription& l = Edit();
    AsteroidDescription a;
    a.prefab = templates.front();
    a.position = {1.5f, 1.0f, 0};
    a.rotation = AboutZ(0);
    l.asteroids.push_back(a);
    _kind = Kind::Asteroid;
    _index = static_cast<int>(l.asteroids.size()) - 1;
    Commit();
}

// Removes the selected item. The later items move down by one index, so the selection is cleared;
// kept, it would point at a neighbour.
void LevelEditor::DeleteSelected() {
    if (!SelectedPosition()) return;
    LevelDescription& l = Edit();
    const auto i = static_cast<std::size_t>(_index);
    if (_kind == Kind::Planet) l.planets.erase(l.planets.begin() + static_cast<long>(i));
    if (_kind == Kind::Spawner) l.spawners.erase(l.spawners.begin() + static_cast<long>(i));
    if (_kind == Kind::Asteroid) l.asteroids.erase(l.asteroids.begin() + static_cast<long>(i));
    _kind = Kind::None;
    _index = -1;
    Commit();
}

// Turns the selected item by the given degrees; positive is counter-clockwise. The rotation is
// rebuilt from its z angle alone, so any tilt about another axis is dropped.
void LevelEditor::Turn(float degrees) {
    if (!SelectedRotation()) return;
    Edit();
    PQuaternion* q = SelectedRotation();
    *q = AboutZ(AngleOf(*q) + degrees);
    Commit();
}

// ------------------------------------------------------------------ the selected item

void LevelEditor::CyclePlanet(int step) {
    // Gives the selected planet the next or previous catalogue kind. Only the id changes; skin,
    // place, lives and aiming stay as set.
    if (_kind != Kind::Planet || !SelectedPosition()) return;
    const progress::PrefabManager* pm = progress::PrefabManager::Instance.get();
    if (!pm) return;
    std::vector<int> ids;
    // The catalogue list may hold empty entries, which have no id to offer.
    for (const auto& p : pm->battlePlanets)
        if (p) ids.push_back(p->id);
    PlanetDescription& p = Edit().planets[static_cast<std::size_t>(_index)];
    p.id = Cycle(ids, p.id, step);
    Commit();
}

void LevelEditor::CycleSkin(int step) {
    // Steps through the ids of all skins in the catalogue, whatever the planet's kind, and wraps
    // at the ends.
    if (_kind != Kind::Planet || !SelectedPosition()) return;
    const progress::PrefabManager* pm = progress::PrefabManager::Instance.get();
    if (!pm) return;
    std::vector<int> ids;
    for (const auto& s : pm->allSkins) ids.push_back(s.id);
    PlanetDescription& p = Edit().planets[static_cast<std::size_t>(_index)];
    p.skinID = Cycle(ids, p.skinID, step);
    Commit();
}

void LevelEditor::ToggleHuman() {
    // Hands the selected planet to the player or back to the computer. Making it the player's
    // demotes the others; handing it back changes this planet alone, so a level can be left
    // without a human planet.
    if (_kind != Kind::Planet || !SelectedPosition()) return;
    LevelDescription& l = Edit();
    PlanetDescription& p = l.planets[static_cast<std::size_t>(_index)];
    p.isHuman = !p.isHuman;
    // One player: the planet made the player's takes over the campaign player's part and layer.
    for (PlanetDescription& other : l.planets) {
        if (&other == &p) continue;
        if (p.isHuman) {
            other.isHuman = false;
            other.isCampaignPlayer = false;
            // Only the player's layer is taken away from the others; a planet on some other layer
            // keeps it.
            if (other.layer == 6) other.layer = 7;
        }
    }
    p.isCampaignPlayer = p.isHuman;
    p.layer = p.isHuman ? 6 : 7;
    Commit();
}

void LevelEditor::Lives(int step) {
    // Changes the lives by step within 1 to 9. A press at the limit leaves the value as it is.
    if (_kind != Kind::Planet || !SelectedPosition()) return;
    PlanetDescription& p = Edit().planets[static_cast<std::size_t>(_index)];
    p.maxHealth = std::clamp(p.maxHealth + step, 1, 9);
    Commit();
}

void LevelEditor::AutoRange(float step) {
    if (_kind != Kind::Planet || !SelectedPosition()) return;
    PlanetDescription& p = Edit().planets[static_cast<std::size_t>(_index)];
    p.autoRange = std::clamp(p.autoRange + step, 0.0f, 90.0f);
    Commit();
}

void LevelEditor::CoolDown(float step) {
    if (_kind != Kind::Planet || !SelectedPosition()) return;
    PlanetDescription& p = Edit().planets[static_cast<std::size_t>(_index)];
    // The lower bound stays above zero, so the reload time cannot be stepped down to nothing or
    // below.
    p.autoCoolDown = std::clamp(p.autoCoolDown + step, 0.2f, 10.0f);
    Commit();
}

// Changes what the selected spawner releases or which template the selected asteroid uses. With a
// planet or nothing selected, it does nothing.
void LevelEditor::CycleTemplate(int step) {
    if (_kind == Kind::Spawner && SelectedPosition()) {
        SpawnerDescription& s = Edit().spawners[static_cast<std::size_t>(_index)];
        const std::string current = s.prefabs.empty() ? std::string() : s.prefabs.front();
        // The whole list is replaced by one template, so a spawner that came from a file with
        // several keeps only the newly chosen one.
        s.prefabs = {Cycle(SpawnerTemplates(), current, step)};
        Commit();
    } else if (_kind == Kind::Asteroid && SelectedPosition()) {
        AsteroidDescription& a = Edit().asteroids[static_cast<std::size_t>(_index)];
        a.prefab = Cycle(AsteroidTemplates(), a.prefab, step);
        Commit();
    }
}

void LevelEditor::Pause(float step) {
    if (_kind != Kind::Spawner || !SelectedPosition()) return;
    SpawnerDescription& s = Edit().spawners[static_cast<std::size_t>(_index)];
    // Seconds between releases, kept from half a second to a minute.
    s.pause = std::clamp(s.pause + step, 0.5f, 60.0f);
    Commit();
}

void LevelEditor::ToggleActive() {
    if (_kind != Kind::Spawner || !SelectedPosition()) return;
    SpawnerDescription& s = Edit().spawners[static_cast<std::size_t>(_index)];
    s.isActive = !s.isActive;
    Commit();
}

void LevelEditor::ToggleUfoAttack() {
    if (_kind != Kind::Spawner || !SelectedPosition()) return;
    SpawnerDescription& s = Edit().spawners[static_cast<std::size_t>(_index)];
    s.ufoAttacksPlayer = !s.ufoAttacksPlayer;
    Commit();
}

void LevelEditor::ToggleNormalSpeed() {
    if (_kind != Kind::Spawner || !SelectedPosition()) return;
    SpawnerDescription& s = Edit().spawners[static_cast<std::size_t>(_index)];
    s.setNormalAsteroidSpeed = !s.setNormalAsteroidSpeed;
    Commit();
}

void LevelEditor::ToggleMoving() {
    if (_kind != Kind::Asteroid || !SelectedPosition()) return;
    AsteroidDescription& a = Edit().asteroids[static_cast<std::size_t>(_index)];
    a.isMoving = !a.isMoving;
    Commit();
}

// ------------------------------------------------------------------ the level

void LevelEditor::SetName(const std::string& v) {
    // An unchanged text returns early, so it neither fills the undo list nor rebuilds the arena.
    // SetDescription and SetId do the same.
    if (v == Model().name) return;
    Edit().name = v;
    Commit();
}

void LevelEditor::SetDescription(const std::string& v) {
    if (v == Model().description) return;
    Edit().description = v;
    Commit();
}

void LevelEditor::SetId(const std::string& v) {
    if (v == Model().id) return;
    Edit().id = v;
    Commit();
}

// Steps through the goals the editor offers. A loaded level whose goal is not in the list counts
// as standing at the first entry, so a step of 1 gives the second.
void LevelEditor::CycleCriteria(int step) {
    // KillCrystal is left out: nothing counts it, so such a level could never be won.
    static const std::vector<int> kCriteria = {0, 1, 3, 4, 5};
    LevelDescription& l = Edit();
    // Cycle works on plain numbers here, so the criterion is converted to int and back. The list
    // must therefore match the enum's numeric values.
    l.criteria = static_cast<CampaignWinCriteria>(Cycle(kCriteria, static_cast<int>(l.criteria), step));
    Commit();
}

void LevelEditor::WinCount(int step) {
    LevelDescription& l = Edit();
    l.winCount = std::clamp(l.winCount + step, 0, 99);
    Commit();
}

void LevelEditor::Blue(int step) {
    LevelDescription& l = Edit();
    l.winBlueCrystals = std::clamp(l.winBlueCrystals + step, 0, 500);
    Commit();
}

void LevelEditor::Yellow(int step) {
    LevelDescription& l = Edit();
    l.winYellowCrystals = std::clamp(l.winYellowCrystals + step, 0, 500);
    Commit();
}

// Steps through the planets that winning can unlock. The leading 0 stands for no reward, so it is
// part of the round and stays available even without a catalogue.
void LevelEditor::CycleUnlock(int step) {
    std::vector<int> ids{0};
    if (const progress::PrefabManager* pm = progress::PrefabManager::Instance.get())
        for (const auto& p : pm->battlePlanets)
            if (p) ids.push_back(p->id);
    LevelDescription& l = Edit();
    l.winShieldId = Cycle(ids, l.winShieldId, step);
    Commit();
}

// ------------------------------------------------------------------ the top row

void LevelEditor::Undo() {
    // Goes back to the state before the last recorded change. The state being left is not stored
    // anywhere, so an undo cannot itself be undone.
    EditorSession& session = engine().Service<EditorSession>();
    if (session.undo.empty()) {
        Status("nothing to undo");
        return;
    }
    runner->Level = session.undo.back();
    session.undo.pop_back();
    // The session must follow the runner here because Undo does not pass through Commit.
    session.level = runner->Level;
    Rebuild();
}

// Writes the level through the runner and reports the outcome; the screen shows the short text,
// the log also the file.
void LevelEditor::Save() {
    if (!runner) return;
    // The capture writes the arena as it stands; the editor's arena is the level itself.
    if (runner->SaveLevel())
        Status("saved", "saved to " + flow::TrainingManager::LevelFilePath());
    else
        Status("the level could not be saved; the old file is kept");
    // Copied after the save, whether or not it worked, so the session matches the level the runner
    // holds at this point.
    engine().Service<EditorSession>().level = runner->Level;
}

// Replaces the level with the saved one. The level from before is kept aside: on failure it is put
// back and the arena rebuilt, on success it becomes an undo step, so a load can be undone.
void LevelEditor::Load() {
    if (!runner) return;
    const std::string file = flow::TrainingManager::LevelFilePath();
    if (!platform::FileExists(file)) {
        Status("no saved level yet", "no saved level yet (" + file + ")");
        return;
    }
    const LevelDescription before = runner->Level;
    if (!runner->LoadLevel()) {
        runner->Level = before;
        Rebuild();
        // Set after Rebuild, which may write a status of its own that would otherwise replace this
        // one.
        Status("the saved level could not be read; see the message above");
        return;
    }
    EditorSession& session = engine().Service<EditorSession>();
    session.undo.push_back(before);
    session.level = runner->Level;
    // The old index would point at an unrelated item of the new level, so the selection is dropped
    // before the rebuild refreshes the labels.
    _kind = Kind::None;
    Rebuild();
    if (platform::InputField* in = nameInput.get()) in->SetText(Model().name);
    if (platform::InputField* in = descriptionInput.get()) in->SetText(Model().description);
    if (platform::InputField* in = idInput.get()) in->SetText(Model().id);
    Status("loaded \"" + Model().name + "\"", "loaded \"" + Model().name + "\" from " + file);
}

// Writes the level as a JSON asset named after its id and, where the device can hand over files,
// offers it for download. The asset stays written even if the download fails, and the status tells
// the two outcomes apart.
void LevelEditor::Export() {
    const LevelDescription& l = Model();
    // The id names the asset file, so it must be a plain file name.
    const bool plain = !l.id.empty() && std::all_of(l.id.begin(), l.id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    });
    if (!plain) {
        Status("give the level an id of letters, digits, _ and - to export it");
        return;
    }
    const std::string file = platform::DataDir() + "/Levels/" + l.id + ".json";
    try {
        progress::WriteLevelAsset(file, l);
        // Where the device hands files to the player (a web page), the asset is offered too.
        platform::DeviceFiles& files = platform::Use<platform::DeviceFiles>(engine());
        std::vector<std::uint8_t> bytes;
        // Filled by whichever step fails, the reading back or the offer, and shown in the last
        // status. The read is limited to 1 MiB.
        std::string why;
        if (!files.CanExchange())
            Status("exported as Levels/" + l.id, "exported as Levels/" + l.id + " (" + file + ")");
        else if (platform::ReadFile(file, bytes, std::size_t{1} << 20, &why) &&
                 files.Offer(l.id + ".json", bytes, why))
            Status("exported as Levels/" + l.id + " and offered as the download " + l.id + ".json");
        else
            Status("exported as Levels/" + l.id + "; the download failed: " + why);
    } catch (const std::exception& e) {
        // An error thrown while writing ends up in the status line instead of leaving the editor.
        Status(std::string("the level could not be exported: ") + e.what());
    }
}

// Tries the level out in the fight scene. The session is updated first, because Start restores the
// level from there on the way back.
void LevelEditor::Play() {
    flow::NetworkManager* nm = flow::NetworkManager::Instance.get();
    if (!nm || !runner) return;
    engine().Service<EditorSession>().level = runner->Level;
    // The fight gets a record with its own copy of the level, so the level in the editor is not
    // tied to what happens to that record.
    auto rec = std::make_shared<progress::LevelRecord>();
    rec->source = "the level editor";
    rec->_levelDescription = runner->Level;
    nm->currentCampaignLevel = rec;
    // Brings the player back here after the fight; Start then resets it to the lobby for levels
    // played from the menu.
    nm->trainingReturnScene = "LevelEditor";
    nm->ChangeScene("FightTraining");
}

// Leaves for the lobby's mode selection. The session stays active with the level in it, so opening
// the editor again continues the work.
void LevelEditor::BackToMenu() {
    engine().Service<EditorSession>().level = runner ? runner->Level : LevelDescription{};
    progress::SaveManager::RestartValue->StartScreen = progress::StartScreen::ModeSelectScreen;
    if (flow::NetworkManager* nm = flow::NetworkManager::Instance.get()) {
        // Drops a record left by a try-out, so the lobby does not start out with the editor's
        // level as the current one.
        nm->currentCampaignLevel.reset();
        nm->ChangeScene("Lobby");
    }
}

// Registers the component and connects action names to its methods. An action's argument arrives
// as text and is turned into a number or a direction first. This has to run before a scene or
// button uses these names.
void RegisterLevelEditor() {
    using platform::UiActions;
    using Fn = std::function<void(LevelEditor&, const std::string&)>;
    platform::ComponentRegistry::Get().Add<LevelEditor>("LevelEditor");
    // Text that is not a number, including none at all, counts as 0. stof reads as far as it can,
    // so "15deg" gives 15.
    const auto number = [](const std::string& s) {
        try {
            return std::stof(s);
        } catch (const std::exception&) {
            return 0.0f;
        }
    };
    // Reduces an argument to a direction: anything below zero is -1, the rest is 1, so "5", "0"
    // and a missing argument all step forward by one. It holds its own copy of number, and the
    // actions copy both, since these locals end with this function.
    const auto step = [number](const std::string& s) { return number(s) < 0 ? -1 : 1; };
    UiActions::Register<LevelEditor>("LevelEditor.AddPlanet", &LevelEditor::AddPlanet);
    UiActions::Register<LevelEditor>("LevelEditor.AddSpawner", &LevelEditor::AddSpawner);
    UiActions::Register<LevelEditor>("LevelEditor.AddAsteroid", &LevelEditor::AddAsteroid);
    UiActions::Register<LevelEditor>("LevelEditor.DeleteSelected", &LevelEditor::DeleteSelected);
    UiActions::Register<LevelEditor>(
        "LevelEditor.Turn", Fn([number](LevelEditor& e, const std::string& a) { e.Turn(number(a)); }));
    UiActions::Register<LevelEditor>(
        "LevelEditor.CyclePlanet",
        Fn([step](LevelEditor& e, const std::string& a) { e.CyclePlanet(step(a)); }));
    UiActions::Register<LevelEditor>(
        "LevelEditor.CycleSkin", Fn([step](LevelEditor& e, const std::string& a) { e.CycleSkin(step(a)); }));
    UiActions::Register<LevelEditor>("LevelEditor.ToggleHuman", &LevelEditor::ToggleHuman);
    UiActions::Register<LevelEditor>("LevelEditor.Lives",
                                     Fn([step](LevelEditor& e, const std::string& a) { e.Lives(step(a)); }));
    // Passes the full amount rather than a direction, as do Turn, CoolDown and Pause, so the size
    // of the step is chosen by whoever triggers the action.
    UiActions::Register<LevelEditor>(
        "LevelEditor.AutoRange",
        Fn([number](LevelEditor& e, const std::string& a) { e.AutoRange(number(a)); }));
    UiActions::Register<LevelEditor>(
        "LevelEditor.CoolDown",
        Fn([number](LevelEditor& e, const std::string& a) { e.CoolDown(number(a)); }));
    UiActions::Register<LevelEditor>(
        "LevelEditor.CycleTemplate",
        Fn([step](LevelEditor& e, const std::string& a) { e.CycleTemplate(step(a)); }));
    UiActions::Register<LevelEditor>(
        "LevelEditor.Pause", Fn([number](LevelEditor& e, const std::string& a) { e.Pause(number(a)); }));
    UiActions::Register<LevelEditor>("LevelEditor.ToggleActive", &LevelEditor::ToggleActive);
    UiActions::Register<LevelEditor>("LevelEditor.ToggleUfoAttack", &LevelEditor::ToggleUfoAttack);
    UiActions::Register<LevelEditor>("LevelEditor.ToggleNormalSpeed", &LevelEditor::ToggleNormalSpeed);
    UiActions::Register<LevelEditor>("LevelEditor.ToggleMoving", &LevelEditor::ToggleMoving);
    UiActions::Register<LevelEditor>("LevelEditor.SetName",
                                     Fn([](LevelEditor& e, const std::string& a) { e.SetName(a); }));
    UiActions::Register<LevelEditor>("LevelEditor.SetDescription",
                                     Fn([](LevelEditor& e, const std::string& a) { e.SetDescription(a); }));
    UiActions::Register<LevelEditor>("LevelEditor.SetId",
                                     Fn([](LevelEditor& e, const std::string& a) { e.SetId(a); }));
    UiActions::Register<LevelEditor>(
        "LevelEditor.CycleCriteria",
        Fn([step](LevelEditor& e, const std::string& a) { e.CycleCriteria(step(a)); }));
    UiActions::Register<LevelEditor>(
        "LevelEditor.WinCount", Fn([step](LevelEditor& e, const std::string& a) { e.WinCount(step(a)); }));
    UiActions::Register<LevelEditor>("LevelEditor.Blue", Fn([number](LevelEditor& e, const std::string& a) {
                                         // Crystals also change by the given amount, cut to a
                                         // whole number: "25" adds 25, "-10" takes 10 away and
                                         // "0.5" changes nothing.
                                         e.Blue(static_cast<int>(number(a)));
                                     }));
    UiActions::Register<LevelEditor>("LevelEditor.Yellow", Fn([number](LevelEditor& e, const std::string& a) {
                                         e.Yellow(static_cast<int>(number(a)));
                                     }));
    UiActions::Register<LevelEditor>(
        "LevelEditor.CycleUnlock",
        Fn([step](LevelEditor& e, const std::string& a) { e.CycleUnlock(step(a)); }));
    UiActions::Register<LevelEditor>("LevelEditor.Play", &LevelEditor::Play);
    UiActions::Register<LevelEditor>("LevelEditor.Save", &LevelEditor::Save);
    UiActions::Register<LevelEditor>("LevelEditor.Load", &LevelEditor::Load);
    UiActions::Register<LevelEditor>("LevelEditor.Export", &LevelEditor::Export);
    UiActions::Register<LevelEditor>("LevelEditor.Undo", &LevelEditor::Undo);
    UiActions::Register<LevelEditor>("LevelEditor.BackToMenu", &LevelEditor::BackToMenu);
}

}  // namespace menu
