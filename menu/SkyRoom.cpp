#include "menu/SkyRoom.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "menu/LobbyUI.h"
#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/core/Registry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/view/AmbientMotion.h"
#include "platform/view/SpriteRenderer.h"

namespace menu {

namespace {

struct Box {
    platform::Vec2 lo, hi;
};

float Gap(const Box& a, const Box& b) {
    const float dx = std::max({0.0f, a.lo.x - b.hi.x, b.lo.x - a.hi.x});
    const float dy = std::max({0.0f, a.lo.y - b.hi.y, b.lo.y - a.hi.y});
    return std::sqrt(dx * dx + dy * dy);
}

// Covered when an element it belongs to (itself or an ancestor inside the screen) draws a
// solid picture under its middle: a button, a card, an opaque panel.
bool OnSolid(platform::Object* textObject, platform::Object* screen, platform::Vec2 middle) {
    for (platform::Object* a = textObject; a && a != screen->Parent(); a = a->Parent()) {
        auto* img = a->GetComponent<platform::Image>();
        auto* rt = a->GetComponent<platform::RectTransform>();
        if (img && rt && img->IsEnabled() && img->color.a >= 0.85f && rt->Rect().Contains(middle))
            return true;
    }
    return false;
}

// Where a text's letters may be, canvas units: its element's rectangle narrowed to as wide as
// its characters can be (letters of the interface fonts average under 0.72 of the font size)
// and to as many lines as that width needs, placed as the text is aligned.
platform::UiRect Letters(const platform::Text& t, const platform::UiRect& r) {
    std::size_t chars = 0;
    for (unsigned char ch : t.text) chars += (ch & 0xC0) != 0x80;
    const float wide = (static_cast<float>(chars) * 0.72f + 0.2f) * t.fontSize;
    const float w = std::min(r.w, wide);
    const float lines = r.w > 0 ? std::max(1.0f, std::ceil(wide / r.w)) : 1.0f;
    const float h = lines * 1.25f * t.fontSize;
    const int col = static_cast<int>(t.alignment) % 3, row = static_cast<int>(t.alignment) / 3;
    const float x = col == 0 ? r.x : col == 1 ? r.x + 0.5f * (r.w - w) : r.x + r.w - w;
    const float y = row == 0 ? r.y : row == 1 ? r.y + 0.5f * (r.h - h) : r.y + r.h - h;
    return {x, y, w, h};
}

}  // namespace

void SkyRoom::Reflect(platform::Fields<SkyRoom>& f) {
    f("places", &SkyRoom::places);
    f("glideSeconds", &SkyRoom::glideSeconds);
}

void SkyRoom::Start() {
    home_.clear();
    for (auto& p : places) home_.push_back(p.get() ? p->LocalPosition() : platform::Vec3{});
    from_.assign(places.size(), {});
    to_.assign(places.size(), {});
    started_ = true;
}

void SkyRoom::MakeRoomFor(platform::Object* screen) {
    if (!started_) Start();
    roomFor_ = screen ? screen->ref() : platform::Ref<platform::Object>();
    for (std::size_t i = 0; i < places.size(); ++i) {
        const float k = glide_ * glide_ * (3 - 2 * glide_);
        from_[i] = from_[i] + (to_[i] - from_[i]) * k;
    }
    glide_ = 0;
    std::vector<Box> texts;
    const platform::Camera* cam = platform::Camera::Main(engine());
    auto* srt = screen ? screen->GetComponent<platform::RectTransform>() : nullptr;
    const platform::Canvas* canvas = srt ? srt->OwnerCanvas() : nullptr;
    if (cam && canvas && !canvas->worldSpace && cam->HalfHeight() > 0) {
        // The menu's canvas shows exactly the camera's view.
        const float k = canvas->referenceSize.y / (2 * cam->HalfHeight());
        const platform::Vec2 c = cam->Center(), half = canvas->referenceSize * 0.5f;
        for (platform::Text* t : screen->GetComponentsInChildren<platform::Text>()) {
            auto* rt = t->object()->GetComponent<platform::RectTransform>();
            if (!rt || !t->IsEnabled() || t->color.a < 0.3f) continue;
            // A label not filled yet (a name, a count) may come to fill its whole place.
            const platform::UiRect l = t->text.empty() ? rt->Rect() : Letters(*t, rt->Rect());
            if (OnSolid(t->object(), screen, l.Center())) continue;
            texts.push_back({{c.x + (l.x - half.x) / k, c.y - (l.y + l.h - half.y) / k},
                             {c.x + (l.x + l.w - half.x) / k, c.y - (l.y - half.y) / k}});
        }
    }
    for (std::size_t i = 0; i < places.size(); ++i) {
        to_[i] = {};
        platform::Object* place = places[i].get();
        if (!place || texts.empty()) continue;
        // The body's whole drift about its place, and its size.
        float radius = 0;
        platform::Vec2 drift{};
        for (auto* sr : place->GetComponentsInChildren<platform::SpriteRenderer>()) {
            radius = std::max(
                radius, 0.5f * std::max(sr->size.x, sr->size.y) * std::abs(sr->object()->LossyScale().x));
            if (auto* m = sr->object()->GetComponent<platform::AmbientMotion>())
                drift = {std::abs(m->drift.x), 0.5f * std::abs(m->drift.y)};
        }
        const platform::Vec2 at =
            place->Parent() ? place->Parent()->TransformPoint(home_[i].xy()) : home_[i].xy();
        auto clear = [&](platform::Vec2 off) {
            const Box sweep{at + off - drift, at + off + drift};
            return std::all_of(texts.begin(), texts.end(),
                               [&](const Box& t) { return Gap(sweep, t) >= radius; });
        };
        if (clear({})) continue;
        // The shortest way clear; of equal ways, the one most out toward the screen's edge.
        const platform::Vec2 out = (at - (cam ? cam->Center() : platform::Vec2{})).Normalized();
        float best = 1e9f, bestOut = -2;
        constexpr int kWays = 24;
        for (int w = 0; w < kWays; ++w) {
            const platform::Vec2 dir = platform::Vec2{1, 0}.Rotated(360.0f * static_cast<float>(w) / kWays);
            for (float d = 0.1f; d < std::min(best + 0.01f, 2 * radius + 6); d += 0.1f) {
                if (!clear(dir * d)) continue;
                const float o = dir.x * out.x + dir.y * out.y;
                if (d < best - 0.01f || o > bestOut) {
                    best = d;
                    bestOut = o;
                    to_[i] = dir * d;
                }
                break;
            }
        }
    }
}

void SkyRoom::Update() {
    if (!started_) Start();
    LobbyUI* lobby = LobbyUI::Instance.get();
    platform::Object* screen = lobby ? lobby->CurrentScreen() : nullptr;
    if (screen != roomFor_.get()) MakeRoomFor(screen);
    if (glide_ >= 1) return;
    const float dt = static_cast<float>(engine().UnscaledDeltaTime());
    glide_ = glideSeconds > 0 ? std::min(1.0f, glide_ + dt / glideSeconds) : 1.0f;
    const float k = glide_ * glide_ * (3 - 2 * glide_);
    for (std::size_t i = 0; i < places.size() && i < home_.size(); ++i)
        if (platform::Object* p = places[i].get()) {
            const platform::Vec2 off = from_[i] + (to_[i] - from_[i]) * k;
            p->SetLocalPosition({home_[i].x + off.x, home_[i].y + off.y, home_[i].z});
        }
}

void RegisterSkyRoom() { platform::ComponentRegistry::Get().Add<SkyRoom>("SkyRoom"); }

}  // namespace menu
