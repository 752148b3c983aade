// The level editor (scene "LevelEditor"): the campaign runner's capture offered as a tool. The
// level being made is the runner's Level; every change rebuilds the arena from it, so what
// the maker sees is what the level plays. Planets, spawners and resting asteroids are placed
// from the tool bar, dragged with a finger or the mouse and turned with the turn buttons; the
// panel of the selected item sets its fields; the top rows set the level's name, text, goal
// and rewards. PLAY tries the level at once in "FightTraining" and comes back here (a try-out
// records and earns nothing); SAVE captures the arena into "/level1.ffr" and LOAD reads it
// back; EXPORT writes the level as a level asset under the data folder's "Levels/", which the
// campaign book can name. UNDO steps back through the last changes. Buttons reach the
// operations through the interface actions "LevelEditor.<Operation>". Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "progress/LevelDescriptionRecord.h"

namespace platform {
class Engine;
class Object;
class InputField;
class Text;
template <class T>
class Fields;
}  // namespace platform
namespace flow {
class TrainingManager;
}

namespace menu {

/// The level in the editor and its undo steps, kept per engine while a try-out runs.
struct EditorSession {
    explicit EditorSession(platform::Engine&) {}
    bool active = false;
    progress::saved::LevelDescription level;
    std::vector<progress::saved::LevelDescription> undo;
};

class LevelEditor : public platform::Component {
  public:
    static constexpr std::size_t kUndoSteps = 40;
    /// An item's template path as a player names it ("Hazards/AsteroidBig1": "big asteroid").
    static std::string ItemName(const std::string& path);
    /// What the goal button says a level's criterion counts ("planets", "UFOs").
    static std::string GoalName(progress::saved::CampaignWinCriteria c);
    enum class Kind { None, Planet, Spawner, Asteroid };

    platform::Ref<flow::TrainingManager> runner;
    platform::Ref<platform::InputField> nameInput, descriptionInput, idInput;
    platform::Ref<platform::Text> goalLabel, winCountLabel, blueLabel, yellowLabel, unlockLabel;
    platform::Ref<platform::Text> selectionLabel, statusLabel;
    platform::Ref<platform::Object> planetPanel, spawnerPanel, asteroidPanel;

    static void Reflect(platform::Fields<LevelEditor>& f);
    void Start() override;
    void Update() override;

    // --- the tool bar ---
    void AddPlanet();
    void AddSpawner();
    void AddAsteroid();
    void DeleteSelected();
    void Turn(float degrees);
    // --- the selected planet ---
    void CyclePlanet(int step);
    void CycleSkin(int step);
    void ToggleHuman();
    void Lives(int step);
    void AutoRange(float step);
    void CoolDown(float step);
    // --- the selected spawner or asteroid ---
    void CycleTemplate(int step);
    void Pause(float step);
    void ToggleActive();
    void ToggleUfoAttack();
    void ToggleNormalSpeed();
    void ToggleMoving();
    // --- the level ---
    void SetName(const std::string& v);
    void SetDescription(const std::string& v);
    void SetId(const std::string& v);
    void CycleCriteria(int step);
    void WinCount(int step);
    void Blue(int step);
    void Yellow(int step);
    void CycleUnlock(int step);
    // --- the top row ---
    void Play();
    void Save();
    void Load();
    void Export();
    void Undo();
    void BackToMenu();

    /// Selects the item nearest to a world point within reach; false (nothing selected) when
    /// none is.
    bool SelectAt(platform::Vec2 world);
    /// What a player sees of an arena object in play, as a world box: a planet's body, the
    /// circle of its gun's muzzle, its lives and its bars; another object's collider circle.
    struct Footprint {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    };
    static Footprint SeenOf(platform::Object* o);
    /// Moves the selected item to a world point (inside the arena; wholly on the screen).
    void MoveSelectedTo(platform::Vec2 world);

    const progress::saved::LevelDescription& Model() const;
    Kind SelectedKind() const { return _kind; }
    int SelectedIndex() const { return _index; }
    std::size_t UndoSteps() const;

  private:
    progress::saved::LevelDescription& Edit();
    void Commit();
    void Rebuild();
    /// Moves every planet and resting asteroid of the level whose footprint in the arena
    /// reaches past the screen of play back inside it; true when one moved.
    bool KeepOnScreen();
    void Refresh();
    /// Shows s; the log gets logged instead when given (with the file's path).
    void Status(const std::string& s, const std::string& logged = "");
    std::vector<std::string> SpawnerTemplates() const;
    std::vector<std::string> AsteroidTemplates() const;
    progress::saved::PQuaternion* SelectedRotation();
    progress::saved::PVector* SelectedPosition();
    Kind _kind = Kind::None;
    int _index = -1;
    int _dragTouch = -1;
    bool _dragMoved = false;
};

/// Registers the editor and its interface actions.
void RegisterLevelEditor();

}  // namespace menu
