/*
 * Copies the main camera into the 2D renderer, queues the world's sprites and particles, and gets
 * pictures ready before they are needed. Painting is not a pure read: it updates each drawn
 * sprite's resize counter, and asking an emitter for its system advances the effect. World sizes
 * are divided by the shape's box from BoxOf to get the scale handed to the renderer. PictureWarmer
 * makes the same division for the sizes it collects from template and scene JSON, so that what it
 * prepares fits what PaintWorld later asks for. Its constructor only gathers the list; Step or
 * PrepareAll then hands it to a renderer.
 */
#include "platform/view/WorldPainter.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>

#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/Template.h"
#include "platform/gfx/Renderer2D.h"
#include "platform/gfx/TextureCache.h"
#include "platform/view/ParticleEmitter.h"
#include "platform/view/SpriteRenderer.h"
#include "platform/view/ViewResources.h"

namespace platform {

namespace {
// A side that is zero or negative becomes 1, so callers can divide by the result.
Float2 BoxOf(const Shape& s) { return {s.box.x > 0 ? s.box.x : 1.f, s.box.y > 0 ? s.box.y : 1.f}; }
}  // namespace

void SyncCamera(Engine& e, Renderer2D& r, float shakeX, float shakeY) {
    Camera* cam = Camera::Main(e);
    if (cam)
        r.SetViewWidening(cam->widestAspect, cam->fillBelowOrder, cam->sideShade);
    else
        r.SetViewWidening(0, 0);
    // Comes after the widening is set and before the two viewports are read, and runs without a
    // camera too. In that case the renderer's camera keeps its earlier values.
    r.UpdateViewport();
    ViewCamera& vc = r.MainCamera();
    const Viewport& vp = r.ArenaViewport();
    const Viewport& view = r.ViewViewport();
    if (!cam) return;
    vc.orthographicSize = cam->orthographicSize;
    Vec2 c = cam->Center();
    // The shake goes only into the renderer's camera; the component's own centre does not move.
    vc.position = {c.x + shakeX, c.y + shakeY};
    // Minus one on both axes is a half turn, not a mirror image.
    vc.scaleX = vc.scaleY = cam->flipped ? -1.f : 1.f;
    // The game sees the arena; the renderer may draw a wider view round it.
    cam->aspect = vp.h > 0 ? vp.w / vp.h : cam->aspect;
    // A viewport without height, as in a collapsed window, keeps the last aspect instead of
    // dividing by zero.
    vc.aspect = view.h > 0 ? view.w / view.h : cam->aspect;
    cam->viewport = {vp.x, vp.y, vp.w, vp.h};
}

void PaintWorld(Engine& e, Renderer2D& r) {
    ViewResources& res = ViewResources::Get(e);
    for (SpriteRenderer* s : e.FindAll<SpriteRenderer>()) {
        const Shape* shape = res.FindShape(s->sprite);
        if (!shape) continue;
        Object* o = s->object();
        Vec3 p = o->Position();
        Vec3 sc = o->LossyScale();
        // size is the picture's world size: the renderer scales the shape's own box.
        Float2 box = BoxOf(*shape);
        // For example, size 2 at scale 1.5 with a box 4 wide gives 2 * 1.5 / 4 = 0.75, and -0.75
        // when flipped.
        Float2 size{s->size.x * sc.x / box.x * (s->flipX ? -1.f : 1.f),
                    s->size.y * sc.y / box.y * (s->flipY ? -1.f : 1.f)};
        Color c = s->color;
        // A sprite whose size changed in the last half second is in a size animation.
        const Vec2 world{s->size.x * sc.x, s->size.y * sc.y};
        // The size compared leaves out the flips, so turning a picture over does not count as a
        // resize.
        if (world != s->drawnSize) {
            // A zero drawnSize means the sprite was never drawn; its first size is not a change,
            // and the counter keeps its high starting value.
            if (s->drawnSize != Vec2{}) s->framesSinceResize = 0;
            s->drawnSize = world;
        } else if (s->framesSinceResize < (1 << 20)) {
            // Stops at the cap so that the counter cannot overflow on a sprite that stays for
            // long.
            ++s->framesSinceResize;
        }
        const Rgba tint{c.r, c.g, c.b, c.a * s->animationOpacity * s->viewOpacity};
        // Every change sets the counter back to 0, so a growing sprite stays on the resizing path
        // and leaves it on the 30th frame in a row with the same size.
        if (s->framesSinceResize < 30)
            r.DrawResizingSprite(*shape, {p.x, p.y}, o->Rotation(), size, tint, s->sortingOrder);
        else
            r.DrawSprite(*shape, {p.x, p.y}, o->Rotation(), size, tint, s->sortingOrder);
    }
    for (ParticleEmitter* pe : e.FindAll<ParticleEmitter>()) {
        const ParticleSystem* sys = pe->System();
        if (!sys) continue;
        const Shape* shape = res.FindShape(sys->Def().shape);
        if (!shape) continue;
        Object* o = pe->object();
        Vec2 origin = o->Position().xy();
        float rot = o->Rotation();
        // The absolute value keeps a mirrored object from giving negative particle sizes. Only the
        // x scale counts, so particles keep their proportions on an unevenly scaled object.
        float scale = std::fabs(o->LossyScale().x) * pe->startScale;
        for (const Particle& p : sys->Particles()) {
            // Particle positions are relative to the object, so moving, turning or scaling it
            // carries along the particles already in flight.
            Vec2 wp = origin + Vec2{p.position.x, p.position.y}.Rotated(rot) * scale;
            // For example, a particle scale of 0.5, a definition size of 0.4 and an object scale
            // of 2 give 0.4 world units; with a box of 2 the renderer gets 0.2.
            float s = sys->ScaleOf(p) * sys->Def().size * scale;
            Float2 box = BoxOf(*shape);
            r.DrawParticle(*shape, {wp.x, wp.y}, p.rotation + rot, {s / box.x, s / box.y}, sys->ColorOf(p),
                           pe->sortingOrder);
        }
    }
}

}  // namespace platform

namespace platform {

namespace {
// Collects (shape, world size) of every SpriteRenderer in a template tree, with the node scales.
void CollectSprites(const Json& node, float sx, float sy,
                    std::set<std::pair<std::string, std::pair<float, float>>>& out) {
    if (!node.is_object()) return;
    // A scale is one number or an array, and multiplies the parent's: 2 above [0.5, 3] gives 1 and
    // 6. sx and sy are copies, so siblings do not affect each other.
    if (auto it = node.find("scale"); it != node.end()) {
        if (it->is_number()) {
            sx *= it->get<float>();
            sy *= it->get<float>();
        } else if (it->is_array() && it->size() >= 2 && (*it)[0].is_number() && (*it)[1].is_number()) {
            sx *= (*it)[0].get<float>();
            sy *= (*it)[1].get<float>();
        }
    }
    if (auto comps = node.find("components"); comps != node.end() && comps->is_array())
        for (const Json& c : *comps) {
            if (!c.is_object() || c.value("type", "") != "SpriteRenderer") continue;
            auto sprite = c.find("sprite");
            if (sprite == c.end() || !sprite->is_string()) continue;
            // The same default as SpriteRenderer::size, for sprites that leave it out.
            float w = 1, h = 1;
            if (auto size = c.find("size"); size != c.end() && size->is_array() && size->size() == 2 &&
                                            (*size)[0].is_number() && (*size)[1].is_number()) {
                w = (*size)[0].get<float>();
                h = (*size)[1].get<float>();
            }
            // Signs are dropped because a mirrored sprite has the same drawn size, and the set
            // merges equal pairs, so each picture is listed once per size.
            out.insert({sprite->get<std::string>(), {std::fabs(w * sx), std::fabs(h * sy)}});
        }
    if (auto kids = node.find("children"); kids != node.end() && kids->is_array())
        for (const Json& k : *kids) CollectSprites(k, sx, sy, out);
}
}  // namespace

PictureWarmer::PictureWarmer(Engine& e) : engine_(e) {
    TemplateLibrary& lib = e.Templates();
    std::set<std::pair<std::string, std::pair<float, float>>> wanted;
    for (const std::string& path : lib.AllTemplatePaths()) {
        try {
            CollectSprites(lib.Load(path), 1, 1, wanted);
        } catch (const std::exception&) {
            // A bad template is reported when it is created; warming just skips it.
        }
    }
    // The scenes' own sprites: a match's sky shows at once when its scene loads.
    std::error_code ec;
    // With the error code, a missing Scenes folder gives an empty loop instead of an exception.
    for (const auto& f : std::filesystem::directory_iterator(lib.ResourceDir() + "/Scenes", ec)) {
        if (f.path().extension() != ".json") continue;
        std::ifstream in(f.path());
        // Parsing with exceptions off turns a malformed file into a discarded value, which fails
        // the is_object() test below and is skipped.
        const Json scene = Json::parse(in, nullptr, false);
        if (auto objects = scene.find("objects");
            scene.is_object() && objects != scene.end() && objects->is_array())
            for (const Json& o : *objects) CollectSprites(o, 1, 1, wanted);
    }
    wanted_.assign(wanted.begin(), wanted.end());
}

// Meant to be called repeatedly: the first call queues everything, later ones only check whether
// textures are still waiting. prepared_ therefore counts pictures asked for, not those already
// finished.
bool PictureWarmer::Step(Renderer2D& r) {
    if (!asked_) {
        asked_ = true;
        ViewResources& res = ViewResources::Get(engine_);
        for (const auto& [name, size] : wanted_)
            if (const Shape* shape = res.Shapes().Find(name)) {
                Float2 box = BoxOf(*shape);
                r.Prefetch(*shape, {size.first / box.x, size.second / box.y});
                ++prepared_;
            }
    }
    return r.Textures().Waiting() == 0;
}

// Does the work before returning, unlike Step. Names the shape library does not know are passed
// over and not counted.
int PictureWarmer::PrepareAll(Renderer2D& r) {
    ViewResources& res = ViewResources::Get(engine_);
    for (const auto& [name, size] : wanted_)
        if (const Shape* shape = res.Shapes().Find(name)) {
            Float2 box = BoxOf(*shape);
            r.Prepare(*shape, {size.first / box.x, size.second / box.y});
            ++prepared_;
        }
    return prepared_;
}

int WarmPictures(Engine& e, Renderer2D& r) { return PictureWarmer(e).PrepareAll(r); }

}  // namespace platform
