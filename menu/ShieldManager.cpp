/*
 * Builds a horizontal strip of planet cards and makes the card nearest the marker the stored
 * choice. OnEnable registers the manager, loads the choice and fills the strip; the PlaceList
 * routine then positions it and lets Update run. OnUpdateView measures each card's distance to the
 * marker and sets curShieldId, and TargetX turns curShieldId back into a strip position. Update
 * glides towards that position whenever no finger is down, so a released strip settles on its
 * chosen card.
 */
#include "menu/ShieldManager.h"

#include <algorithm>
#include <cmath>

#include "battle/BattlePlanet.h"
#include "menu/ShieldIdUI.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
#include "platform/input/CurrentInput.h"
#include "platform/input/Input.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "progress/PrefabManager.h"
#include "progress/SaveLinks.h"
#include "progress/SettingsKeys.h"

namespace menu {

void ShieldManager::Reflect(platform::Fields<ShieldManager>& f) {
    f("skinImage", &ShieldManager::skinImage);
    f("shieldDescriptionDisplay", &ShieldManager::shieldDescriptionDisplay);
    f("emptyPrefab", &ShieldManager::emptyPrefab);
    f("container", &ShieldManager::container);
    f("shieldPrefab", &ShieldManager::shieldPrefab);
    f("curShieldId", &ShieldManager::curShieldId);
    f("checker", &ShieldManager::checker);
    f("playerIndex", &ShieldManager::playerIndex);
    f("isSplit", &ShieldManager::isSplit);
    f("showAllShields", &ShieldManager::showAllShields);
    f("showRadius", &ShieldManager::showRadius);
}

// Cards use this to find their manager. A number outside 1 to 4 gives null, and the card then
// searches its parents instead.
ShieldManager* ShieldManager::ForPlayer(int player) {
    switch (player) {
        case 1:
            return Instance1.get();
        case 2:
            return Instance2.get();
        case 3:
            return Instance3.get();
        case 4:
            return Instance4.get();
        default:
            return nullptr;
    }
}

void ShieldManager::OnEnable() {
    // Holds Update back until PlaceList has positioned the rebuilt strip.
    loaded = false;
    switch (playerIndex) {
        case 1:
            // The last manager enabled for a player number replaces any earlier one.
            Instance1 = platform::MakeRef(this);
            break;
        case 2:
            Instance2 = platform::MakeRef(this);
            break;
        case 3:
            Instance3 = platform::MakeRef(this);
            break;
        case 4:
            Instance4 = platform::MakeRef(this);
            break;
        default:
            break;
    }
    // The choice must be loaded before the list is built, because the strip's starting position is
    // worked out from curShieldId.
    LoadPrefs();
    LoadPlanets();
}

// The opponent list and the players' own lists remember their choice under different keys, so the
// mode decides which one is read.
void ShieldManager::LoadPrefs() {
    curShieldId = showAllShields ? progress::settings::Get(progress::settings::kPlanetsUnlocked1)
                                 : progress::settings::Get(progress::settings::PlayerPlanetKey(playerIndex));
}

// The player's key is written in both modes; the opponent list also writes the key that LoadPrefs
// reads back for it.
void ShieldManager::SavePrefs(int id) {
    progress::settings::Set(progress::settings::PlayerPlanetKey(playerIndex), id);
    if (showAllShields) progress::settings::Set(progress::settings::kPlanetsUnlocked1, id);
}

platform::RectTransform* ShieldManager::Content() const {
    platform::Object* c = container.get();
    return c ? c->GetComponent<platform::RectTransform>() : nullptr;
}

// Fills one slot with an empty object, used as a margin before the first card and after the last.
void ShieldManager::AddSpacer(int slot) {
    platform::Object* box = container.get();
    platform::Object* o = box ? engine().Instantiate(emptyPrefab, {}, 0, box) : nullptr;
    if (!o) return;
    o->SetLocalScale({kSpacerScale, kSpacerScale, 1});
    if (auto* rt = o->GetComponent<platform::RectTransform>()) {
        rt->anchorMin = rt->anchorMax = {0, 0.5f};
        rt->pivot = {0.5f, 0.5f};
        // Positions are measured from the strip's left edge to the middle of the slot: slot 0 is
        // centred at 0.5 * kSlot and slot 3 at 3.5 * kSlot. AddCard uses the same formula, so
        // spacers and cards line up.
        rt->anchoredPosition = {kSlot * (static_cast<float>(slot) + 0.5f), 0};
    }
}

ShieldIdUI* ShieldManager::AddCard(const battle::BattlePlanet& planet, int slot) {
    platform::Object* box = container.get();
    platform::Object* o = box ? engine().Instantiate(shieldPrefab, {}, 0, box) : nullptr;
    ShieldIdUI* card = o ? o->GetComponent<ShieldIdUI>() : nullptr;
    if (!card) {
        platform::LogWarningOnce("planet list: \"" + shieldPrefab + "\" made no ShieldIdUI");
        // An object without the card component is removed, so it does not stay in the strip as a
        // stray child.
        if (o) engine().Destroy(o);
        return nullptr;
    }
    if (platform::Image* img = card->shieldImage.get()) img->sprite = planet.shieldImage;
    // Until the card becomes active it shows the planet kind's own picture.
    if (platform::Image* img = card->planetImage.get()) img->sprite = planet.planetImage;
    if (planet.animatedShield)
        platform::LogWarningOnce(
            "planet list: animated planet pictures are not copied; the still picture of planet " +
            std::to_string(planet.id) + " is shown");
    card->id = planet.id;
    card->shortDescription = planet.shortDescription;
    o->SetLocalScale({1, 1, 1});
    if (auto* rt = o->GetComponent<platform::RectTransform>()) {
        rt->anchorMin = rt->anchorMax = {0, 0.5f};
        rt->pivot = {0.5f, 0.5f};
        rt->anchoredPosition = {kSlot * (static_cast<float>(slot) + 0.5f), 0};
    }
    // The card looks up its manager by this number, so it has to be set before the first SetActive
    // call.
    card->playerIndex = playerIndex;
    // OnUpdateView considers only the cards in this list, so spacers can never be chosen.
    _shieldIdUis.push_back(platform::MakeRef(card));
    return card;
}

void ShieldManager::LoadPlanets() {
    platform::Object* box = container.get();
    if (!box) return;
    // Loops over a copy of the child list, so removing children cannot disturb the iteration. Each
    // child is hidden first and is out of sight even if its removal comes later.
    for (platform::Object* child : std::vector<platform::Object*>(box->Children())) {
        child->SetActive(false);
        engine().Destroy(child);
    }
    _shieldIdUis.clear();
    // The old active card is among the children just destroyed, so the reference to it is dropped
    // as well.
    curShieldIdUI.reset();
    AddSpacer(0);
    progress::PrefabManager* pm = progress::PrefabManager::Instance.get();
    const std::vector<int> unlocked = progress::SaveLinks::AvailablePlanets(engine());
    int slot = 1;
    if (!showAllShields) {
        // The strip is as wide as its cards plus the two spacers: 5 unlocked planets give 7 *
        // kSlot.
        if (auto* rt = Content())
            rt->sizeDelta = {static_cast<float>(unlocked.size()) * kSlot + 2 * kSlot, kHeight};
        for (int id : unlocked) {
            const battle::BattlePlanet* planet = pm ? pm->GetShieldById(id) : nullptr;
            if (!planet) {
                platform::LogWarningOnce("planet list: unlocked planet " + std::to_string(id) +
                                         " is not in the catalogue");
                // Skipping before slot++ lets the next card close up instead of leaving a gap.
                continue;
            }
            if (ShieldIdUI* card = AddCard(*planet, slot++)) card->uiHasParticles = planet->uiHasParticles;
        }
    } else {
        // Collected before any card is made, because the strip's width depends on how many planets
        // pass the filter.
        std::vector<const battle::BattlePlanet*> offered;
        if (pm)
            for (auto& ref : pm->battlePlanets)
                if (const battle::BattlePlanet* p = ref.get(); p && p->showInAIChallenge)
                    offered.push_back(p);
        if (auto* rt = Content())
            rt->sizeDelta = {static_cast<float>(offered.size()) * kSlot + 2 * kSlot, kHeight};
        for (const battle::BattlePlanet* planet : offered) {
            ShieldIdUI* card = AddCard(*planet, slot++);
            if (!card) continue;
            // Each card starts locked and is opened only if its planet is among the unlocked ones,
            // so the lock never depends on how the prefab was saved.
            card->SetLocked();
            if (std::find(unlocked.begin(), unlocked.end(), planet->id) != unlocked.end()) card->SetOpen();
        }
    }
    // By now slot is one past the last card: three cards fill slots 1 to 3 and this spacer takes
    // slot 4.
    AddSpacer(slot);
    StartRoutine(PlaceList());
    LoadSkin();
}

float ShieldManager::FirstPlacementX() const {
    // The opponent list starts where its glide leads, so the stored opponent is under the
    // marker from the first frame.
    if (showAllShields) return TargetX();
    progress::PrefabManager* pm = progress::PrefabManager::Instance.get();
    const int order = pm ? pm->GetPlanetOrder(curShieldId) : 1;
    // This is the same formula as in TargetX, so the strip starts at its target and has nothing to
    // glide. Without a catalogue, order 1 is assumed.
    return -541.0f - kSlot * static_cast<float>(order);
}

// The strip position that brings the chosen planet under the marker; a higher number moves the
// strip further left. The opponent list counts slots by the planet's id, so id 3 gives -181 - 3 *
// kSlot, while the other lists use the planet's place in the catalogue order.
float ShieldManager::TargetX() const {
    if (showAllShields) return -181.0f - kSlot * static_cast<float>(curShieldId);
    progress::PrefabManager* pm = progress::PrefabManager::Instance.get();
    const int order = pm ? pm->GetPlanetOrder(curShieldId) : 1;
    return -541.0f - kSlot * static_cast<float>(order);
}

platform::Routine ShieldManager::PlaceList() {
    co_await platform::WaitSeconds{0.01};
    if (platform::RectTransform* rt = Content()) rt->anchoredPosition.x = FirstPlacementX();
    OnUpdateView();
    // Set last, so Update cannot glide before the strip is placed and the first card chosen.
    loaded = true;
}

void ShieldManager::LoadSkin() {
    int skinId = progress::settings::Get(progress::settings::kSkin);
    // Follows the same seat rule as ShieldIdUI::SetActive, here for the manager's own skin
    // picture.
    if (isSplit && playerIndex >= 2 && playerIndex <= 4) skinId = playerIndex;
    progress::PrefabManager* pm = progress::PrefabManager::Instance.get();
    if (const progress::SkinId* skin = pm ? pm->GetSkinById(skinId) : nullptr)
        if (platform::Image* img = skinImage.get()) img->sprite = skin->sprite;
}

// Returns the squared distance, which saves a square root; callers must compare it with squared
// limits.
float ShieldManager::DistanceSq(const ShieldIdUI& card) const {
    platform::Object* mark = checker.get();
    // With no marker every card counts as very far away, so none is chosen.
    if (!mark) return 1e30f;
    auto* crt = card.object()->GetComponent<platform::RectTransform>();
    auto* mrt = mark->GetComponent<platform::RectTransform>();
    if (!crt || !mrt) {
        platform::Vec2 d = card.object()->Position().xy() - mark->Position().xy();
        return d.x * d.x + d.y * d.y;
    }
    platform::Vec2 d = crt->PivotPoint() - mrt->PivotPoint();
    // Dividing by the canvas scale turns screen distance into layout units, so the limits mean the
    // same at any canvas size: 60 apart at scale 2 counts as 30, or 900 squared. A zero scale is
    // skipped to avoid dividing by it.
    const platform::Vec2 k = crt->ParentCanvasScale();
    if (k.x != 0) d.x /= k.x;
    if (k.y != 0) d.y /= k.y;
    return d.x * d.x + d.y * d.y;
}

void ShieldManager::OnUpdateView() {
    // Works on a copy of the list, so a change to the original during the loop cannot invalidate
    // the iteration.
    for (auto& ref : std::vector<platform::Ref<ShieldIdUI>>(_shieldIdUis)) {
        ShieldIdUI* card = ref.get();
        if (!card) continue;
        const float d = DistanceSq(*card);
        // Hidden cards stay in the list and are measured on each pass, so they reappear when they
        // come back within the radius. A radius of 0 turns this hiding off.
        if (showRadius > 0) card->object()->SetActive(d < showRadius * showRadius);
        // If two cards are within reach in the same pass, the later one in the list ends up
        // chosen.
        if (d < kChooseSq) {
            if (platform::Text* t = shieldDescriptionDisplay.get()) t->text = card->shortDescription;
            card->SetActive(isSplit);
            // Saving only when the id changes avoids a settings write on each frame of a glide.
            if (card->id != curShieldId) SavePrefs(card->id);
            curShieldId = card->id;
        }
        // Tested after the choice above, so a newly chosen card gets its size in the same pass. If
        // no card is close enough, the last one chosen stays active and only shrinks.
        if (card->isActive) {
            if (d < kBigSq)
                card->SetBig();
            else
                card->SetSmall();
        }
    }
}

void ShieldManager::Update() {
    if (!loaded) return;
    // While a finger is down the player may be dragging the strip, and the glide would pull
    // against it.
    if (const platform::Input* in = platform::CurrentInput(); in && in->FingersDown() > 0) return;
    platform::RectTransform* rt = Content();
    if (!rt) return;
    const float target = TargetX();
    const float x = rt->anchoredPosition.x;
    // The exact comparison is reliable because the last step assigns the target itself rather than
    // a sum close to it.
    if (x == target) return;
    // Unscaled time keeps the glide going at normal speed when game time is slowed or stopped.
    const float step = kGlideSpeed * static_cast<float>(engine().UnscaledDeltaTime());
    // With a target of -700 and a step of 30, -500 moves to -530, while -690 is within one step
    // and lands on -700, so the strip never overshoots and swings back.
    rt->anchoredPosition.x = std::abs(target - x) <= step ? target : x + (target > x ? step : -step);
    // Moving the strip can bring another card under the marker, which changes curShieldId and
    // therefore the target worked out next frame.
    OnUpdateView();
}

}  // namespace menu
