/*
 * Builds game objects and scenes from JSON files in the resource folder. For a single template,
 * PrototypeOf builds the tree once through BuildTree and takes its objects out of the engine; Copy
 * then makes each instance from that prototype. BuildScene builds its objects straight into the
 * engine, with nested templates going through BuildTree as well. Both ways keep one order: create
 * the objects, point references at them, and wake the components last, so that nothing runs in a
 * half-built tree. Loaded files, prototypes, failed templates and scenes are remembered, so later
 * requests do not go back to the disk for them.
 */
#include "platform/core/Template.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unordered_map>

#include "platform/core/Engine.h"
#include "platform/core/JsonText.h"
#include "platform/core/Log.h"
#include "platform/core/Physics.h"
#include "platform/core/Registry.h"
#include "platform/core/Storage.h"

namespace platform {

namespace fs = std::filesystem;

TemplateLibrary::TemplateLibrary(Engine& e, std::string resourceDir)
    : engine_(e), dir_(std::move(resourceDir)) {}

// The ban on ".." holds anywhere in the text, so "a/../b" is refused and so is "a..b". Names are
// given without ".json", which FilePath adds.
void TemplateLibrary::CheckPath(std::string_view path, const std::string& where) {
    // Resource paths come from data: keep them inside the resource folder.
    bool ok = !path.empty() && path.front() != '/' && path.find('\\') == std::string_view::npos &&
              path.find("..") == std::string_view::npos && path.find(':') == std::string_view::npos;
    // The cast matters where char is signed: bytes of 0x80 and up, as in UTF-8 names, would be
    // negative and count as control characters.
    for (char ch : path) ok = ok && static_cast<unsigned char>(ch) >= 0x20;
    if (!ok) throw DataError(where + ": \"" + std::string(path) + "\" is not a valid resource path");
}

// Joins text and checks nothing, so CheckPath has to come before the result is used to open a
// file. "Scenes/Menu" becomes "<dir_>/Scenes/Menu.json".
std::string TemplateLibrary::FilePath(std::string_view path) const {
    return dir_ + "/" + std::string(path) + ".json";
}

// An invalid path is answered with false, where Load throws.
bool TemplateLibrary::Exists(std::string_view path) const {
    try {
        CheckPath(path, "");
    } catch (const DataError&) {
        return false;
    }
    return fs::exists(FilePath(path));
}

namespace {

// Parsed template files, shared by every engine of the process (a benchmark or a test plays
// many matches, each with an engine of its own): each engine still reads the file, and a text
// that is the same as when it was parsed is not parsed again. The trees are never changed.
std::shared_ptr<const Json> ParsedOnce(const std::string& file, const std::string& text) {
    struct Parsed {
        std::string text;
        std::shared_ptr<const Json> json;
    };
    static std::mutex mutex;
    static std::map<std::string, Parsed> parsed;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // The whole text is compared, not just the name, so a file that changed on disk is parsed
        // anew.
        if (auto it = parsed.find(file); it != parsed.end() && it->second.text == text)
            return it->second.json;
    }
    // Parsed outside the lock, so that other threads need not wait. Two threads may parse the same
    // text at once; the later result stays in the map and both are usable.
    auto json = std::make_shared<const Json>(ParseJsonText(text));
    const std::lock_guard<std::mutex> lock(mutex);
    // Replacing an entry does not end the old tree: a library that cached it holds it through its
    // own shared_ptr.
    parsed[file] = {text, json};
    return json;
}

}  // namespace

TemplateLibrary::~TemplateLibrary() = default;

// The tree belongs to cache_, so the reference outlasts the call; Scene keeps a pointer to it. A
// failed load caches nothing, and the next call tries again.
const Json& TemplateLibrary::Load(std::string_view path) {
    if (auto it = cache_.find(path); it != cache_.end()) return *it->second;
    CheckPath(path, "resource path");
    std::string file = FilePath(path);
    if (!fs::exists(file))
        throw DataError(file + ": no such template (resource path \"" + std::string(path) + "\")");
    std::string text, why;
    // The text in why already names the file, so it is passed on as it is.
    if (!ReadTextFile(file, text, kMaxTemplateFileBytes, &why)) throw DataError(why);
    std::shared_ptr<const Json> j;
    try {
        j = ParsedOnce(file, text);
    } catch (const JsonTextError& e) {
        throw DataError(file + ": not valid JSON: " + e.what());
    }
    if (!j->is_object()) throw DataError(file + ": expected an object at the top");
    return *cache_.emplace(std::string(path), std::move(j)).first->second;
}

// Folders whose JSON files are not templates. A new folder of such data needs an entry here, or
// AllTemplatePaths lists its files as templates.
const char* const TemplateLibrary::kDataFolders[] = {"Scenes", "Shapes",     "Sounds",    "Music",
                                                     "Input",  "Animations", "Particles", "Levels"};

std::vector<std::string> TemplateLibrary::AllTemplatePaths() const {
    std::vector<std::string> out;
    if (!fs::exists(dir_)) return out;
    for (auto& e : fs::recursive_directory_iterator(dir_)) {
        if (!e.is_regular_file() || e.path().extension() != ".json") continue;
        // "<dir_>/Enemies/Ship.json" becomes "Enemies/Ship", the form Load takes.
        std::string rel = fs::relative(e.path(), dir_).replace_extension().generic_string();
        bool data = rel.find('/') == std::string::npos;  // top-level settings such as Physics.json
        // rfind from position 0 tests for a prefix. The added slash keeps a folder such as
        // "SoundsExtra" from passing for "Sounds".
        for (const char* folder : kDataFolders) data = data || rel.rfind(std::string(folder) + "/", 0) == 0;
        if (data) continue;
        out.push_back(rel);
    }
    // A directory is walked in no fixed order; sorting gives the same list each time.
    std::sort(out.begin(), out.end());
    return out;
}

// Takes a number from 0 to 31 or a layer name, for which a negative lookup result means unknown.
// The checks, here and in BuildNode, rely on ctx.Fail not returning: no value follows the last
// one.
static int LayerFrom(Engine& e, const Json& v, LoadContext& ctx, const std::string& w) {
    if (v.is_number_integer()) {
        int l = v.get<int>();
        if (l < 0 || l > 31) ctx.Fail(w, "layer must be 0 to 31");
        return l;
    }
    if (v.is_string()) {
        int l = e.physics().NameToLayer(v.get<std::string>());
        if (l < 0) ctx.Fail(w, "unknown layer name \"" + v.get<std::string>() + "\"");
        return l;
    }
    ctx.Fail(w, "expected a layer number or name");
}

// Builds one node and, by calling itself, its children. Each object goes into created as soon as
// it exists, so that Discard can find it after a failure, and a parent goes in before its
// children, which Copy depends on. where grows with the depth, as in
// "root.children[0].components[1]", and tells the reader of an error which node is meant.
Object* TemplateLibrary::BuildNode(const Json& node, LoadContext& ctx, const std::string& where,
                                   Object* parent, std::vector<Object*>& created) {
    if (!node.is_object()) ctx.Fail(where, "expected an object");
    // A key outside this list is an error, so a misspelt field is reported instead of ignored.
    // "comment" is accepted and not read. A new field needs an entry here as well as a block
    // below.
    static const char* known[] = {"name",     "tag",   "layer",      "active",     "position",
                                  "rotation", "scale", "persistent", "components", "children",
                                  "template", "set",   "comment"};
    for (auto& item : node.items()) {
        // A named copy: clang before 16 cannot capture a structured binding in a lambda.
        const std::string& k = item.key();
        if (std::find_if(std::begin(known), std::end(known), [&](const char* s) { return k == s; }) ==
            std::end(known))
            ctx.Fail(where + "." + k, "unknown field");
    }

    Object* o = nullptr;
    if (node.contains("template")) {
        if (!node["template"].is_string()) ctx.Fail(where + ".template", "expected a resource path");
        std::string path = node["template"].get<std::string>();
        try {
            // The nested file gets a LoadContext of its own, so its references are looked up
            // inside its own tree and are settled before this returns. It also adds its objects to
            // created, which is why only the other branch does so here.
            o = BuildTree(path, created);
        } catch (const DataError& e) {
            // Reported again with this node's place, so the message names both the inner problem
            // and the node that asked for the template.
            ctx.Fail(where + ".template", e.what());
        }
        if (parent) o->SetParent(parent, false);
    } else {
        o = engine_.CreateObject(node.value("name", std::string("Object")), parent);
        created.push_back(o);
    }
    // From here on the node's fields are laid over what exists. On a nested template they change
    // its root, and a field left out keeps the template's value.
    if (node.contains("name")) {
        if (!node["name"].is_string()) ctx.Fail(where + ".name", "expected a text");
        o->name = node["name"].get<std::string>();
    }
    if (node.contains("tag")) ReadField(o->tag, node["tag"], ctx, where + ".tag");
    if (node.contains("layer")) o->SetLayer(LayerFrom(engine_, node["layer"], ctx, where + ".layer"));
    if (node.contains("position")) {
        Vec3 p;
        ReadField(p, node["position"], ctx, where + ".position");
        o->SetLocalPosition(p);
    }
    if (node.contains("rotation")) {
        float r = 0;
        ReadField(r, node["rotation"], ctx, where + ".rotation");
        o->SetLocalRotation(r);
    }
    if (node.contains("scale")) {
        const Json& s = node["scale"];
        if (s.is_number()) {
            // One number scales x and y and leaves z at 1: 2 gives {2, 2, 1}.
            float k = s.get<float>();
            o->SetLocalScale({k, k, 1});
        } else {
            Vec3 v{1, 1, 1};
            ReadField(v, s, ctx, where + ".scale");
            // [2, 3] names x and y only, so z is set to 1 whatever reading the field left there.
            if (s.size() == 2) v.z = 1;
            o->SetLocalScale(v);
        }
    }
    if (node.contains("persistent")) {
        bool p = false;
        ReadField(p, node["persistent"], ctx, where + ".persistent");
        if (p) o->DontDestroyOnLoad();
    }
    if (node.contains("components")) {
        const Json& comps = node["components"];
        if (!comps.is_array()) ctx.Fail(where + ".components", "expected a list");
        for (std::size_t i = 0; i < comps.size(); ++i) {
            std::string w = where + ".components[" + std::to_string(i) + "]";
            const Json& cj = comps[i];
            if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                ctx.Fail(w, "expected an object with a \"type\"");
            std::string type = cj["type"].get<std::string>();
            const ComponentType* t = ComponentRegistry::Get().Find(type);
            if (!t) ctx.Fail(w + ".type", "unknown component type \"" + type + "\"");
            // Attached without waking; Wake does that once the whole tree stands.
            Component* c = o->AttachComponent(t->create(), false);
            t->read(*c, cj, ctx, w + " (" + type + ")");
        }
    }
    if (node.contains("children")) {
        const Json& kids = node["children"];
        if (!kids.is_array()) ctx.Fail(where + ".children", "expected a list");
        for (std::size_t i = 0; i < kids.size(); ++i)
            BuildNode(kids[i], ctx, where + ".children[" + std::to_string(i) + "]", o, created);
    }
    // Comes after the children and components, so that a key can name any of them and its values
    // win over those read before.
    if (node.contains("set")) ApplyOverrides(o, node["set"], ctx, where + ".set");
    if (node.contains("active")) {
        bool a = true;
        ReadField(a, node["active"], ctx, where + ".active");
        o->SetActive(a);
    }
    return o;
}

void TemplateLibrary::ApplyOverrides(Object* root, const Json& set, LoadContext& ctx,
                                     const std::string& where) {
    // "set": {"Projectile": {...}, "Gun/FirePoint:SpriteRenderer": {...}} changes fields of
    // components inside a nested template instance.
    if (!set.is_object()) ctx.Fail(where, "expected an object");
    for (auto& [key, fields] : set.items()) {
        std::string path, type = key;
        // Split at the last colon: "Gun/FirePoint:SpriteRenderer" gives the path "Gun/FirePoint"
        // and the type "SpriteRenderer". Without a colon the path stays empty and root itself is
        // meant.
        if (auto colon = key.rfind(':'); colon != std::string::npos) {
            path = key.substr(0, colon);
            type = key.substr(colon + 1);
        }
        Object* target = path.empty() ? root : root->Find(path);
        if (!target) ctx.Fail(where + "." + key, "no child object \"" + path + "\"");
        const ComponentType* t = ComponentRegistry::Get().Find(type);
        if (!t) ctx.Fail(where + "." + key, "unknown component type \"" + type + "\"");
        Component* comp = nullptr;
        // Takes the first component of that type; a second one of the same type on the object is
        // not reached.
        for (auto& c : target->Components())
            if (c->TypeName() == type) {
                comp = c.get();
                break;
            }
        if (!comp) ctx.Fail(where + "." + key, "the object has no " + type);
        t->read(*comp, fields, ctx, where + "." + key);
    }
}

Object* TemplateLibrary::BuildTree(std::string_view path, std::vector<Object*>& created) {
    // Counts the templates open inside one another: 16 are allowed and the 17th throws, which
    // stops a template that contains itself. The count is taken back by hand because the guard
    // that does so on the other ways out does not exist yet.
    if (++depth_ > 16) {
        --depth_;
        throw DataError(FilePath(path) + ": templates nest too deep (a template that contains itself?)");
    }
    struct DepthGuard {
        int& d;
        ~DepthGuard() { --d; }
    } guard{depth_};
    const Json& j = Load(path);
    LoadContext ctx;
    ctx.file = FilePath(path);
    Object* root = nullptr;
    // root is captured by reference because it is still null here. Lookups find nothing until
    // BuildNode has returned.
    ctx.find = [&root](std::string_view p) -> Object* { return root ? root->Find(p) : nullptr; };
    root = BuildNode(j, ctx, "root", nullptr, created);
    // Run when the tree is complete, so that a reference can point at an object that comes later
    // in the file.
    for (auto& d : ctx.deferred) d();
    return root;
}

void TemplateLibrary::Wake(const std::vector<Object*>& created) {
    // Waking one object may destroy others in the list. A Ref turns null when its object is gone,
    // where a plain pointer would dangle, so each is looked up again just before its turn.
    std::vector<Ref<Object>> refs;
    for (Object* o : created) refs.push_back(o->ref());
    for (auto& r : refs) {
        Object* o = r.get();
        if (!o || o->IsDestroying() || !o->ActiveInHierarchy()) continue;
        // The size and the element are read anew on each turn, because a component that wakes may
        // add others to the same object and move the list.
        for (std::size_t i = 0; i < o->Components().size(); ++i) {
            Component* c = o->Components()[i].get();
            if (!c->IsDestroying()) engine_.WakeComponent(c);
        }
    }
}

void TemplateLibrary::Discard(std::vector<Object*>& created) {
    // Nothing woke yet: remove the half-built objects without any callbacks.
    std::vector<Object*> roots;
    // A root here is an object with no parent, or with one that is not in created. DestroyNow is
    // called on those alone, since a child goes with its parent.
    for (Object* o : created)
        if (!o->Parent() || std::find(created.begin(), created.end(), o->Parent()) == created.end())
            roots.push_back(o);
    for (Object* r : roots) engine_.DestroyNow(r);
    engine_.CompactObjects();
    // The pointers are dead now; emptying the list keeps the caller from using them.
    created.clear();
}

// Turns a pointer into the prototype into the matching pointer in one copy, and gives null for
// anything outside the prototype. made[i] has to be the copy of the prototype's object i. Both
// lists are held by reference, so the map must not outlive them.
class TemplateLibrary::PrototypeMap : public CloneMap {
  public:
    // The prototype's index is made once with it, not for every copy.
    PrototypeMap(const Prototype& p, const std::vector<Object*>& made) : made_(made), index_(p.index) {}
    Object* Map(const Object* original) const override {
        auto it = index_.find(original);
        return it == index_.end() ? nullptr : made_[it->second];
    }
    Component* Map(const Component* original) const override {
        Object* mine = Map(original->object());
        if (!mine) return nullptr;
        const auto& from = original->object()->Components();
        // Components are matched by position: the third on the original answers to the third on
        // the copy. This holds because Copy attaches them in the prototype's order.
        for (std::size_t k = 0; k < from.size() && k < mine->Components().size(); ++k)
            if (from[k].get() == original) return mine->Components()[k].get();
        return nullptr;
    }

  private:
    const std::vector<Object*>& made_;
    const std::unordered_map<const Object*, std::size_t>& index_;
};

// Returns the finished tree for path, building it on the first request. A template that fails is
// remembered too, and later requests throw its error again.
const TemplateLibrary::Prototype& TemplateLibrary::PrototypeOf(std::string_view path) {
    auto it = prototypes_.find(path);
    if (it == prototypes_.end()) {
        auto p = std::make_unique<Prototype>();
        // The prototype takes no object numbers or attach places from the game: objects made
        // afterwards are numbered as if it did not exist.
        const std::uint64_t nextId = engine_.nextId_, nextAttach = engine_.nextAttach_;
        std::vector<Object*> created;
        try {
            Object* root = BuildTree(path, created);
            std::unordered_map<const Object*, int> index;
            // Moves each object from the engine to the prototype: its components leave the index,
            // it leaves the live set, and ownership goes from the engine's slot to p. The empty
            // slots left behind are holes, which CompactObjects closes afterwards.
            for (Object* o : created) {
                index.emplace(o, static_cast<int>(p->objects.size()));
                for (auto& c : o->components_) engine_.UnindexComponent(c.get());
                engine_.live_.erase(o);
                auto& slots = engine_.objects_;
                std::size_t at = o->slot_;
                // slot_ is tried first and checked; if another object sits there, the whole list
                // is searched.
                if (at >= slots.size() || slots[at].get() != o)
                    at = static_cast<std::size_t>(
                        std::find_if(slots.begin(), slots.end(), [o](auto& u) { return u.get() == o; }) -
                        slots.begin());
                p->objects.push_back(std::move(slots[at]));
                engine_.holes_ = true;
                // Looked up once and kept beside the components, so that Copy need not search the
                // registry by name for each instance.
                std::vector<const ComponentType*> types;
                for (auto& c : o->components_) types.push_back(ComponentRegistry::Get().Find(c->TypeName()));
                p->types.push_back(std::move(types));
            }
            // Parents are kept as positions in objects, with -1 for none: a root, its child and
            // its grandchild give -1, 0, 1. A second loop, because all positions must be known
            // first.
            for (Object* o : created) p->parents.push_back(o->parent_ ? index.at(o->parent_) : -1);
            p->root = static_cast<std::size_t>(index.at(root));
            for (std::size_t i = 0; i < p->objects.size(); ++i) p->index.emplace(p->objects[i].get(), i);
        } catch (const DataError& e) {
            Discard(created);
            // A fresh, empty prototype that holds just the message replaces the half-filled one.
            p = std::make_unique<Prototype>();
            p->error = e.what();
        } catch (...) {
            // Any other exception is not remembered: the counters go back and the next request
            // builds again.
            Discard(created);
            engine_.nextId_ = nextId;
            engine_.nextAttach_ = nextAttach;
            throw;
        }
        engine_.CompactObjects();
        engine_.nextId_ = nextId;
        engine_.nextAttach_ = nextAttach;
        it = prototypes_.emplace(std::string(path), std::move(p)).first;
    }
    if (!it->second->error.empty()) throw DataError(it->second->error);
    return *it->second;
}

// Makes made[i] from objects[i]. Since a parent stands before its children in the prototype, made
// already holds it when a child asks for it.
Object* TemplateLibrary::Copy(const Prototype& p, std::vector<Object*>& made) {
    made.reserve(p.objects.size());
    for (std::size_t i = 0; i < p.objects.size(); ++i) {
        const Object& from = *p.objects[i];
        Object* o = engine_.CreateObject(
            from.name, p.parents[i] >= 0 ? made[static_cast<std::size_t>(p.parents[i])] : nullptr);
        made.push_back(o);
        o->tag = from.tag;
        o->layer_ = from.layer_;
        o->persistent_ = from.persistent_;
        o->SetLocalPosition(from.localPos_);
        o->SetLocalRotation(from.localRot_);
        o->SetLocalScale(from.localScale_);
        if (!from.activeSelf_) o->SetActive(false);  // nothing woke yet: no callbacks
        for (const ComponentType* t : p.types[i]) o->AttachComponent(t->create(), false);
    }
    // Fields last, when every part of the copy exists for the references to point at.
    PrototypeMap map(p, made);
    for (std::size_t i = 0; i < p.objects.size(); ++i) {
        const auto& from = p.objects[i]->components_;
        // Type, source and target share the same i and k, so the loop above must attach exactly
        // the prototype's components, in its order.
        for (std::size_t k = 0; k < from.size(); ++k)
            p.types[i][k]->copy(*made[i]->components_[k], *from[k], map);
    }
    return made[p.root];
}

Object* TemplateLibrary::InstantiateOrThrow(std::string_view path, Vec3 position, float rotationDeg,
                                            Object* parent) {
    const Prototype& p = PrototypeOf(path);
    std::vector<Object*> created;
    Object* root = Copy(p, created);
    // Parent, position and rotation are set before Wake, so that a waking component already finds
    // its object in place. The arguments replace the position and rotation the template gives its
    // root.
    if (parent) root->SetParent(parent, false);
    root->SetPosition(position);
    root->SetRotation(rotationDeg);
    Wake(created);
    return root;
}

// Builds the prototype but no instance, so asking adds nothing to the game, and after true a later
// Instantiate finds the prototype ready. Errors other than DataError pass through.
bool TemplateLibrary::CanBuild(std::string_view path, std::string* error) {
    try {
        PrototypeOf(path);
    } catch (const DataError& e) {
        if (error) *error = e.what();
        return false;
    }
    return true;
}

Object* TemplateLibrary::Instantiate(std::string_view path, Vec3 position, float rotationDeg,
                                     Object* parent) {
    try {
        return InstantiateOrThrow(path, position, rotationDeg, parent);
    } catch (const DataError& e) {
        // The first failure of a path is logged and later ones return null quietly, so a template
        // asked for again and again does not fill the log.
        if (!reported_[std::string(path)]) {
            reported_[std::string(path)] = true;
            LogError(e.what());
        }
        return nullptr;
    }
}

const SceneDef& TemplateLibrary::Scene(const std::string& name) {
    if (auto it = scenes_.find(name); it != scenes_.end()) return it->second;
    CheckPath(name, "scene name");
    // CheckPath lets a slash through, but a scene lies directly in the Scenes folder.
    if (name.find('/') != std::string::npos) throw DataError("\"" + name + "\" is not a scene name");
    std::string path = "Scenes/" + name;
    std::string file = FilePath(path);
    // Asked before Load so that the message speaks of a missing scene, not of a missing template.
    if (!Exists(path)) throw DataError(file + ": no such scene \"" + name + "\"");
    const Json& j = Load(path);
    if (!j.contains("objects") || !j["objects"].is_array())
        throw DataError(file + ": objects: expected a list of objects");
    // Points into the tree that cache_ owns; the definition is good as long as that entry stays.
    SceneDef d{name, file, &j};
    return scenes_.emplace(name, d).first->second;
}

void TemplateLibrary::BuildScene(const SceneDef& def) {
    std::vector<Object*> created;
    std::vector<Object*> roots;
    LoadContext ctx;
    ctx.file = def.file;
    // The first part of the path picks a root by name and the rest is searched below it:
    // "Player/Gun" takes the root "Player" and asks it for "Gun". With two roots of one name the
    // first decides.
    ctx.find = [&roots](std::string_view p) -> Object* {
        auto slash = p.find('/');
        std::string_view first = p.substr(0, slash);
        for (Object* r : roots)
            if (r->name == first) return slash == std::string_view::npos ? r : r->Find(p.substr(slash + 1));
        return nullptr;
    };
    const Json& objs = (*def.json)["objects"];
    try {
        for (std::size_t i = 0; i < objs.size(); ++i)
            roots.push_back(BuildNode(objs[i], ctx, "objects[" + std::to_string(i) + "]", nullptr, created));
        // Only after the last root, so that one object can refer to another further down the list.
        for (auto& d : ctx.deferred) d();
    } catch (...) {
        // One bad object takes the whole scene with it: all that was built is removed and the
        // error goes on to the caller.
        Discard(created);
        throw;
    }
    // By now the whole scene exists, so a component that wakes can look for any other object in
    // it.
    Wake(created);
}

}  // namespace platform
