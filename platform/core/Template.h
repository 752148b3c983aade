// Templates and scenes as data. A template is a JSON file under resources/ addressed by its
// resource path without extension ("Projectiles/Shot1" is resources/Projectiles/Shot1.json);
// a scene is resources/Scenes/<Name>.json. Both describe object trees: see resources/README.md.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Reflect.h"

namespace platform {

class Engine;
class Object;

struct SceneDef {
    std::string name;
    std::string file;
    const Json* json = nullptr;
};

class TemplateLibrary {
  public:
    TemplateLibrary(Engine& e, std::string resourceDir);
    ~TemplateLibrary();

    /// The parsed file of a resource path; throws DataError naming the file.
    const Json& Load(std::string_view path);
    /// Creates the template; on bad data reports the error once and returns null.
    Object* Instantiate(std::string_view path, Vec3 position, float rotationDeg, Object* parent);
    /// As Instantiate, but throws DataError (tests and tools use this to check data).
    Object* InstantiateOrThrow(std::string_view path, Vec3 position, float rotationDeg, Object* parent);
    /// Whether a template file exists at the resource path.
    bool Exists(std::string_view path) const;
    /// Builds the template without waking anything and removes it again: whether it can be
    /// created, with the DataError's message in error when not.
    bool CanBuild(std::string_view path, std::string* error = nullptr);

    const SceneDef& Scene(const std::string& name);
    void BuildScene(const SceneDef& def);

    std::string FilePath(std::string_view path) const;
    const std::string& ResourceDir() const { return dir_; }
    /// Folders of resources/ that hold other data than templates: scenes, shapes, sound
    /// recipes, key bindings, animation sets, particle effects and campaign levels.
    static const char* const kDataFolders[8];
    /// Every template's resource path (files of the data folders and top-level settings excluded), sorted.
    std::vector<std::string> AllTemplatePaths() const;

  private:
    // A template built once from its file and kept out of the game (never woken, in no list of
    // the engine); creating the template copies it, so no file is read and no field parsed or
    // reference looked up again. Objects are in creation order, each with its parent's index.
    struct Prototype {
        std::vector<std::unique_ptr<Object>> objects;
        std::vector<int> parents;
        std::vector<std::vector<const struct ComponentType*>> types;
        std::size_t root = 0;
        std::string error;  // the template cannot be built: the DataError's message
        // Each object's place in objects, for mapping the references of a copy's fields.
        std::unordered_map<const Object*, std::size_t> index;
    };
    class PrototypeMap;
    const Prototype& PrototypeOf(std::string_view path);
    Object* Copy(const Prototype& p, std::vector<Object*>& made);
    Object* BuildTree(std::string_view path, std::vector<Object*>& created);
    Object* BuildNode(const Json& node, LoadContext& ctx, const std::string& where, Object* parent,
                      std::vector<Object*>& created);
    void ApplyOverrides(Object* root, const Json& set, LoadContext& ctx, const std::string& where);
    void Wake(const std::vector<Object*>& created);
    void Discard(std::vector<Object*>& created);
    static void CheckPath(std::string_view path, const std::string& where);

    Engine& engine_;
    std::string dir_;
    std::map<std::string, std::shared_ptr<const Json>, std::less<>> cache_;  // parsed files, by resource path
    std::map<std::string, SceneDef, std::less<>> scenes_;
    std::map<std::string, std::unique_ptr<Prototype>, std::less<>> prototypes_;
    std::map<std::string, bool, std::less<>> reported_;
    int depth_ = 0;
};

}  // namespace platform
