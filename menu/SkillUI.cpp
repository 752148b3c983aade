/*
 * Handles a tap on a skill button and keeps three records of it in step: the button's own look and
 * isActive, the socket table in SkillMgrUI, and the flags in SaveManager. Switch branches to the
 * buy dialog, to placing or to removal. Control passes back and forth, since placing a skill
 * through SkillMgrUI can call Deactivate on the button it displaces.
 */
#include "menu/SkillUI.h"

#include "menu/SkillMgrUI.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace menu {

namespace {

void ShowImage(const platform::Ref<platform::Image>& img, bool on) {
    if (platform::Image* i = img.get()) i->SetEnabled(on);
}

// A type for which SkillFlag gives null is skipped without a write.
void SetFlag(progress::SaveManager::SkillList& list, progress::SaveManager::SkillType t, bool v) {
    if (bool* flag = progress::SaveManager::SkillFlag(list, t)) *flag = v;
}

}  // namespace

void SkillUI::Reflect(platform::Fields<SkillUI>& f) {
    f("isActive", &SkillUI::isActive);
    f("cost", &SkillUI::cost);
    f("isAcquired", &SkillUI::isAcquired);
    f("priceTag", &SkillUI::priceTag);
    f("priceDisplay", &SkillUI::priceDisplay);
    f("skillType", &SkillUI::skillType);
    f("activeImage", &SkillUI::activeImage);
    f("passiveImage", &SkillUI::passiveImage);
    f("description", &SkillUI::description);
}

void SkillUI::OnEnable() {
    if (platform::Text* t = priceDisplay.get()) t->text = std::to_string(cost);
    progress::SaveManager* sm = progress::SaveManager::Instance.get();
    // A skill missing from the save keeps the isAcquired value it had.
    if (sm && progress::SaveManager::HasSkill(sm->acquiredSkills, skillType)) {
        isAcquired = true;
        if (platform::Object* tag = priceTag.get()) tag->SetActive(false);
    }
}

void SkillUI::OnDisable() {
    ShowImage(activeImage, false);
    ShowImage(passiveImage, true);
}

void SkillUI::Switch() {
    if (!isAcquired) {
        ShowDialog();
        return;
    }
    progress::SaveManager* sm = progress::SaveManager::Instance.get();
    // Without a socket nothing can be placed, so the tap ends before a flag or look changes.
    if (!sm || sm->sockets == 0) return;
    if (isActive) {
        ResetSkill();
        FullDeactivate();
    } else {
        SetSkill();
        Activate();
    }
    // Saved last, so that the flag cleared on a displaced skill is stored together with this
    // one's.
    sm->SaveProgress();
}

void SkillUI::ShowDialog() {
    if (SkillMgrUI* mgr = SkillMgrUI::Instance.get()) mgr->ShowBuyDialog(*this);
}

void SkillUI::BuyMe() {
    progress::SaveManager* sm = progress::SaveManager::Instance.get();
    // The exact price is enough: with cost 50, a balance of 50 goes to 0 and 49 changes nothing.
    if (!sm || sm->yellowCrystalsCount < cost) return;
    sm->yellowCrystalsCount -= cost;
    isAcquired = true;
    if (platform::Object* tag = priceTag.get()) tag->SetActive(false);
    SetFlag(sm->acquiredSkills, skillType, true);
    sm->SaveProgress();
}

void SkillUI::SetSkill() {
    if (progress::SaveManager* sm = progress::SaveManager::Instance.get())
        SetFlag(sm->skillList, skillType, true);
}

void SkillUI::ResetSkill() {
    if (progress::SaveManager* sm = progress::SaveManager::Instance.get())
        SetFlag(sm->skillList, skillType, false);
}

void SkillUI::Activate() {
    if (SkillMgrUI* mgr = SkillMgrUI::Instance.get()) mgr->AddNewSkill(this);
    Highlight();
}

void SkillUI::Highlight() {
    if (SkillMgrUI* mgr = SkillMgrUI::Instance.get())
        if (platform::Text* t = mgr->skillDescriptionDisplay.get()) t->text = description;
    ShowImage(activeImage, true);
    ShowImage(passiveImage, false);
    isActive = true;
}

// Also runs on a skill pushed out by AddNewSkill, so it clears the saved flag itself; the
// displaced button's Switch has no part in that case.
void SkillUI::Deactivate() {
    ShowImage(activeImage, false);
    ShowImage(passiveImage, true);
    if (SkillMgrUI* mgr = SkillMgrUI::Instance.get()) mgr->ClearSkill(this);
    isActive = false;
    ResetSkill();
}

void SkillUI::FullDeactivate() {
    if (SkillMgrUI* mgr = SkillMgrUI::Instance.get())
        if (platform::Text* t = mgr->skillDescriptionDisplay.get()) t->text.clear();
    Deactivate();
}

}  // namespace menu
