#include "menu/ShieldIdUI.h"

#include "menu/ShieldManager.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Image.h"
#include "platform/view/Animator.h"
#include "platform/view/ParticleEmitter.h"
#include "progress/PrefabManager.h"
#include "progress/SettingsKeys.h"

namespace menu {

void ShieldIdUI::Reflect(platform::Fields<ShieldIdUI>& f) {
    f("shieldImage", &ShieldIdUI::shieldImage);
    f("animatedShield", &ShieldIdUI::animatedShield);
    f("locked", &ShieldIdUI::locked);
    f("id", &ShieldIdUI::id);
    f("planetImage", &ShieldIdUI::planetImage);
    f("isActive", &ShieldIdUI::isActive);
    f("playerIndex", &ShieldIdUI::playerIndex);
    f("shortDescription", &ShieldIdUI::shortDescription);
    f("uiHasParticles", &ShieldIdUI::uiHasParticles);
}

ShieldManager* ShieldIdUI::Manager() const {
    // The manager registered for the card's player; a list without one (the second variant)
    // answers for its own cards.
    if (ShieldManager* m = ShieldManager::ForPlayer(playerIndex)) return m;
    return object()->GetComponentInParent<ShieldManager>();
}

void ShieldIdUI::SetActive(bool isSplit) {
    ShieldManager* m = Manager();
    if (m)
        if (ShieldIdUI* prev = m->curShieldIdUI.get(); prev && prev != this) prev->SetInactive();
    int skinId = (isSplit && playerIndex >= 2 && playerIndex <= 4)
                     ? playerIndex
                     : progress::settings::Get(progress::settings::kSkin);
    progress::PrefabManager* pm = progress::PrefabManager::Instance.get();
    // The computer's list is player 2's: its card wears skin 2, as the computer's planet does
    // in the match, so the opponent chosen is the opponent met.
    if (const progress::SkinId* skin = pm ? pm->GetSkinById(skinId) : nullptr)
        if (platform::Image* img = planetImage.get()) img->sprite = skin->sprite;
    if (m) m->curShieldIdUI = platform::MakeRef(this);
    isActive = true;
}

void ShieldIdUI::PlayAnimated(const char* state) {
    platform::Object* anim = animatedShield.get();
    if (!anim) return;
    anim->SetActive(true);
    if (auto* a = anim->GetComponentInChildren<platform::Animator>()) a->Play(state);
}

void ShieldIdUI::Particles(bool play) {
    platform::Object* anim = animatedShield.get();
    // ShieldManager sets uiHasParticles from the planet after creating a card in the unlocked
    // list; in the opponent list the card keeps the value it was created with.
    if (!anim || !uiHasParticles) return;
    for (auto* p : anim->GetComponentsInChildren<platform::ParticleEmitter>()) {
        // A stopped emitter is a disabled one; playing restarts it.
        p->SetEnabled(play);
        if (play) p->Play();
    }
}

void ShieldIdUI::SetInactive() {
    isActive = false;
    // Undoes the enlargement from SetBig, since the card may lose its active state while still
    // big.
    object()->SetLocalScale({1, 1, 1});
    PlayAnimated("Stay");
    Particles(false);
}

void ShieldIdUI::SetBig() {
    // Only width and height grow; depth stays at 1.
    object()->SetLocalScale({kBigScale, kBigScale, 1});
    PlayAnimated("Move");
    Particles(true);
}

// Unlike SetInactive, this leaves isActive set, so later OnUpdateView passes go on sizing the
// card.
void ShieldIdUI::SetSmall() {
    object()->SetLocalScale({1, 1, 1});
    PlayAnimated("Stay");
}

void ShieldIdUI::SetLocked() {
    // A card with no lock object ignores both SetLocked and SetOpen.
    if (platform::Object* l = locked.get()) l->SetActive(true);
}

void ShieldIdUI::SetOpen() {
    if (platform::Object* l = locked.get()) l->SetActive(false);
}

}  // namespace menu
