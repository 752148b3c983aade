#include "menu/SkillMgrUI.h"

#include <string>

#include "menu/SkillUI.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progress/PrefabManager.h"
#include "progress/SaveManager.h"
#include "progress/SettingsKeys.h"

namespace menu {

void SkillMgrUI::Reflect(platform::Fields<SkillMgrUI>& f) {
    f("skillDescriptionDisplay", &SkillMgrUI::skillDescriptionDisplay);
    f("planetImage", &SkillMgrUI::planetImage);
    f("selectedSkills", &SkillMgrUI::selectedSkills);
    f("registeredSkills", &SkillMgrUI::registeredSkills);
    f("buySkillDialog", &SkillMgrUI::buySkillDialog);
    f("buyPopUpImage", &SkillMgrUI::buyPopUpImage);
    f("buyPopUpText", &SkillMgrUI::buyPopUpText);
    f("buyPopUpPrice", &SkillMgrUI::buyPopUpPrice);
    f("blueCrystalDisplay", &SkillMgrUI::blueCrystalDisplay);
    f("yellowCrystalDisplay", &SkillMgrUI::yellowCrystalDisplay);
}

void SkillMgrUI::Awake() {
    platform::ClaimInstance(Instance, this);
    // Every skill button starts in its plain look (out of a socket).
    for (auto& ref : registeredSkills)
        if (SkillUI* sk = ref.get()) {
            if (platform::Image* a = sk->activeImage.get()) a->SetEnabled(false);
            if (platform::Image* p = sk->passiveImage.get()) p->SetEnabled(true);
        }
}

void SkillMgrUI::RefreshCrystals() {
    progress::SaveManager* sm = progress::SaveManager::Instance.get();
    if (platform::Text* t = blueCrystalDisplay.get()) t->text = std::to_string(sm ? sm->crystalsCount : 0);
    if (platform::Text* t = yellowCrystalDisplay.get())
        t->text = std::to_string(sm ? sm->yellowCrystalsCount : 0);
}

void SkillMgrUI::OnEnable() {
    RefreshCrystals();
    progress::PrefabManager* pm = progress::PrefabManager::Instance.get();
    if (const progress::SkinId* skin =
            pm ? pm->GetSkinById(progress::settings::Get(progress::settings::kSkin)) : nullptr)
        if (platform::Image* img = planetImage.get()) img->sprite = skin->sprite;
    progress::SaveManager* sm = progress::SaveManager::Instance.get();
    if (!sm) return;
    sm->UpdateSkillsOnSocketsCountChange();
    for (std::size_t k = 1; k < selectedSkills.size() && k <= 2; ++k)
        if (platform::Image* img = selectedSkills[k].get())
            if (platform::Object* frame = img->object()->Parent())
                frame->SetActive(static_cast<int>(k) < sm->sockets);
    // Socket 0's frame stays, but faint when the skin has no socket at all, so that it does not
    // contradict the hint below it.
    if (!selectedSkills.empty())
        if (platform::Image* img = selectedSkills[0].get())
            if (platform::Object* frame = img->object()->Parent())
                if (auto* ring = frame->GetComponent<platform::Image>())
                    ring->color.a = sm->sockets == 0 ? 0.25f : 1.0f;
    // The buttons remember their socket from the last opening; the trimming above may have
    // taken the skill out since, and a tap on it must then place it, not take it out.
    for (auto& ref : registeredSkills)
        if (SkillUI* sk = ref.get()) sk->isActive = false;
    int j = 0;
    if (j < sm->sockets) {
        for (auto& ref : registeredSkills) {
            SkillUI* sk = ref.get();
            if (sk && progress::SaveManager::HasSkill(sm->skillList, sk->skillType) && j < 3) {
                activeSkills[static_cast<std::size_t>(j)] = ref;
                sk->Highlight();
                ++j;
            }
            if (j == sm->sockets) break;
        }
    }
    UpdateSkillImages();
    // The hint follows the skins the player owns; a skill in a socket shows its own words.
    if (j == 0 || sm->sockets == 0)
        if (platform::Text* t = skillDescriptionDisplay.get())
            t->text = SocketHint(sm->sockets, OwnsSkinWithSockets());
    sm->SaveProgress();
}

void SkillMgrUI::OnDisable() {
    for (auto& s : activeSkills) s.reset();
}

void SkillMgrUI::HideBuyDialog() {
    if (platform::Object* d = buySkillDialog.get()) d->SetActive(false);
}

void SkillMgrUI::ShowBuyDialog(SkillUI& skill) {
    if (platform::Object* d = buySkillDialog.get()) d->SetActive(true);
    if (platform::Text* t = buyPopUpPrice.get()) t->text = std::to_string(skill.cost);
    if (platform::Text* t = buyPopUpText.get()) t->text = skill.description;
    if (platform::Image* img = buyPopUpImage.get())
        if (platform::Image* pic = skill.activeImage.get()) img->sprite = pic->sprite;
    skillToBuy = platform::MakeRef(&skill);
}

std::string SkillMgrUI::SocketHint(int sockets, bool ownsSkinWithSockets) {
    if (sockets > 0) return "Tap a skill to buy it or to put it in a weapon socket";
    if (ownsSkinWithSockets)
        return "Your skin has no weapon sockets: choose one of yours that has them in SKINS";
    return kNoSocketsHint;
}

bool SkillMgrUI::OwnsSkinWithSockets() const {
    progress::SaveManager* sm = progress::SaveManager::Instance.get();
    progress::PrefabManager* pm = progress::PrefabManager::Instance.get();
    if (!sm || !pm) return false;
    for (int id : sm->acquiredSkins)
        if (const progress::SkinId* skin = pm->GetSkinById(id); skin && skin->sockets > 0) return true;
    return false;
}

void SkillMgrUI::BuySkill() {
    SkillUI* sk = skillToBuy.get();
    progress::SaveManager* sm = progress::SaveManager::Instance.get();
    if (sk && sm && sm->yellowCrystalsCount < sk->cost) {
        // A refused purchase keeps the offer open and says why, instead of closing as a
        // purchase would.
        if (platform::Text* t = buyPopUpText.get()) t->text = sk->description + "\n\n" + kTooFewCrystals;
        return;
    }
    if (sk) sk->BuyMe();
    HideBuyDialog();
    RefreshCrystals();
}

void SkillMgrUI::UpdateSkillImages() {
    for (std::size_t k = 0; k < selectedSkills.size() && k < 3; ++k) {
        platform::Image* img = selectedSkills[k].get();
        if (!img) continue;
        SkillUI* sk = activeSkills[k].get();
        platform::Image* pic = sk ? sk->activeImage.get() : nullptr;
        img->sprite = pic ? pic->sprite : std::string();
        img->color = pic ? platform::Color{1, 1, 1, 1} : platform::Color{1, 1, 1, 0};
    }
}

void SkillMgrUI::ClearSkill(SkillUI* sk) {
    for (auto& s : activeSkills)
        if (s.get() == sk) s.reset();
    UpdateSkillImages();
}

// Placement by the skin's socket count:
//   3: the first empty socket among 0 and 1, else socket 2 (its skill deactivated first);
//   2: socket 0 if empty, else socket 1 (its skill deactivated first when taken);
//   1: socket 0 (its skill deactivated first); any other count places nothing.
void SkillMgrUI::AddNewSkill(SkillUI* newSk) {
    progress::SaveManager* sm = progress::SaveManager::Instance.get();
    const int sockets = sm ? sm->sockets : 0;
    auto place = [&](std::size_t k) {
        if (SkillUI* old = activeSkills[k].get(); old && old != newSk) old->Deactivate();
        activeSkills[k] = platform::MakeRef(newSk);
    };
    if (sockets == 3) {
        if (!activeSkills[0])
            place(0);
        else if (!activeSkills[1])
            place(1);
        else
            place(2);
    } else if (sockets == 2) {
        if (!activeSkills[0])
            place(0);
        else
            place(1);
    } else if (sockets == 1) {
        place(0);
    }
    UpdateSkillImages();
}

}  // namespace menu
