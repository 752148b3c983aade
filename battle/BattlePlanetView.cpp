// What players see of a planet beyond the rules: hit marks, the dead planet's look, the
// four-player layout and which way its texts face. Nothing here changes the match.
#include <cmath>
#include <string>

#include "battle/BattlePlanet.h"
#include "battle/BonusCanvas.h"
#include "battle/DamageText.h"
#include "battle/LifePanel.h"
#include "battle/MatchContext.h"
#include "battle/PlayerColor.h"
#include "battle/Shield.h"
#include "battle/UfoRoute.h"
#include "platform/core/Engine.h"
#include "platform/core/Template.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/view/Animator.h"
#include "platform/view/SpriteRenderer.h"

namespace battle {

namespace {
constexpr const char* kDamageText = "Texts/DamageText";

void SetViewOpacity(platform::Object* o, float k) {
    if (!o) return;
    if (auto* sr = o->GetComponent<platform::SpriteRenderer>()) sr->viewOpacity = k;
    for (auto* sr : o->GetComponentsInChildren<platform::SpriteRenderer>(true)) sr->viewOpacity = k;
}
}  // namespace

float BattlePlanet::SeatRotation() const { return facesOpponentSeat ? readerSeat : object()->Rotation(); }

void BattlePlanet::FaceHudToReader() {
    if (!facesOpponentSeat || _hudFacesReader) return;
    _hudFacesReader = true;
    const platform::Vec2 up = platform::Vec2{0, 1}.Rotated(readerSeat);
    const platform::Vec2 right = platform::Vec2{1, 0}.Rotated(readerSeat);
    const platform::Vec2 at = object()->Position().xy();
    // In the reader's frame: above a planet in the upper half (like the planet opposite the
    // reader's), below one in the lower half; the lives beside the bars toward the middle.
    const float vertical = at.x * up.x + at.y * up.y >= 0 ? 1.0f : -1.0f;
    const float side = at.x * right.x + at.y * right.y < -0.5f ? 1.0f : -1.0f;
    auto place = [&](platform::Object* o, float x, float y) {
        const platform::Vec2 w = at + right * x + up * y;
        o->SetPosition({w.x, w.y, o->Position().z});
        o->SetRotation(readerSeat);
    };
    if (auto* bc = bonusCanvas.get()) {
        platform::Object* o = bc->object();
        place(o, 0, vertical * std::abs(o->LocalPosition().y));
    }
    if (auto* lp = LifePanel.get())
        for (auto& l : lp->lifes)
            if (platform::Object* o = l.get())
                place(o, side * std::abs(o->LocalPosition().x), vertical * std::abs(o->LocalPosition().y));
}

std::string BattlePlanet::HitMark(int damage) {
    return damage > 0 ? "HIT -" + std::to_string(damage) : "GRAZED";
}

void BattlePlanet::ShowHit(platform::Object* at, int damage, platform::Color clr) {
    if (!at) return;
    const platform::Vec3 pos = at->Position();
    MatchContext::MakeBurst(engine(), pos, at->Rotation(), clr, 0.7f);
    MatchContext::MakeSparks(engine(), pos, clr);
    if (auto* a = animator.get(); a && !(a->IsPlaying() && a->CurrentState() == "Explosion")) a->Play("Hit");
    ShowMark(pos, at->Layer(), HitMark(damage), clr);
}

void BattlePlanet::ShowBlocked(platform::Object* at, platform::Color clr) {
    if (at) ShowMark(at->Position(), at->Layer(), "BLOCKED", clr);
}

void BattlePlanet::ShowOwnMark(const std::string& text, platform::Color clr) {
    if (!engine().Templates().Exists(kDamageText)) return;
    // Toward the arena from the planet, as its reader sees it: clear of the screen's edge.
    const platform::Vec2 up = platform::Vec2{0, 1}.Rotated(SeatRotation());
    const platform::Vec3 at = object()->Position();
    const platform::Vec3 pos{at.x + up.x * 1.9f, at.y + up.y * 1.9f, at.z};
    if (platform::Object* o = engine().Instantiate(kDamageText, pos, SeatRotation()))
        if (auto* t = o->GetComponent<DamageText>()) {
            t->clearOf = object()->ref();
            t->Show(text, clr);
        }
}

void BattlePlanet::ShowMark(platform::Vec3 pos, int shooterLayer, const std::string& text,
                            platform::Color clr) {
    if (!engine().Templates().Exists(kDamageText)) return;
    // Written the way the shooter reads it: the mark is their feedback on the timing.
    float rot = SeatRotation();
    bool found = false;
    for (BattlePlanet* p : MatchContext::LocalPlanets(engine()))
        if (p && p != this && p->layer == shooterLayer) {
            rot = p->SeatRotation();
            found = true;
        }
    // A match without the local match's list (a campaign level) still knows its planets.
    if (!found)
        for (BattlePlanet* p : engine().FindAll<BattlePlanet>())
            if (p != this && p->layer == shooterLayer) rot = p->SeatRotation();
    if (platform::Object* o = engine().Instantiate(kDamageText, pos, rot))
        if (auto* t = o->GetComponent<DamageText>()) {
            t->clearOf = object()->ref();
            t->Show(text, clr);
        }
}

void BattlePlanet::SetDeadLook(bool dead) {
    const float k = dead ? 0.0f : 1.0f;
    if (auto* bc = bonusCanvas.get())
        if (auto* c = bc->object()->GetComponent<platform::Canvas>()) c->SetEnabled(!dead);
    for (auto& s : shields)
        if (Shield* sh = s.get()) SetViewOpacity(sh->object(), k);
    if (auto* r = planetImageRenderer.get()) r->viewOpacity = k;
    if (auto* r = gunImageRenderer.get()) r->viewOpacity = k;
    if (auto* g = gunJoint.get()) SetViewOpacity(g->Find("AimLine"), k);
}

void BattlePlanet::ArrangeHudBeside(float side) {
    // Bars over the planet toward the arena, where no screen edge is near; the score badge and
    // the lives beside it toward the screen's middle, clear of the edge and of the clock.
    if (auto* bc = bonusCanvas.get()) {
        platform::Object* o = bc->object();
        o->SetLocalPosition({0, 1.38f, o->LocalPosition().z});
        o->SetLocalScale({0.85f, 0.85f, 1});
    }
    if (auto* sd = scoreDisplay.get()) {
        if (platform::Object* badge = sd->object()->Parent())
            badge->SetLocalPosition({side * 1.72f, 0.3f, badge->LocalPosition().z});
        // The badge in the player's colour says whose score it is.
        if (auto* img = sd->object()->GetComponent<platform::Image>()) {
            const platform::Color c = PlayerColor(layer);
            img->color = {c.r * 0.45f, c.g * 0.45f, c.b * 0.45f, 0.85f};
        }
    }
    // The drone patrols above the bars and beside them toward the middle, never over the HUD
    // nor past the screen edge the planet sits at.
    if (UfoRoute* route = ufoRoute.get()) {
        const platform::Vec2 kDronePoints[] = {{-0.15f, 2.2f}, {0.9f, 2.25f}, {2.0f, 1.55f}};
        std::size_t i = 0;
        for (auto& r : route->botRoutePoints)
            if (platform::Object* o = r.get(); o && i < std::size(kDronePoints)) {
                const platform::Vec2 at = kDronePoints[i++];
                o->SetLocalPosition({side * at.x, at.y, o->LocalPosition().z});
            }
    }
    if (auto* lp = LifePanel.get()) {
        float x = 1.32f;
        for (auto& l : lp->lifes) {
            if (platform::Object* o = l.get()) o->SetLocalPosition({side * x, 0.85f, o->LocalPosition().z});
            x += 0.44f;
        }
    }
}

}  // namespace battle
