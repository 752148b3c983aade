// One button of the skills shop: a skill with its price in yellow crystals, its description,
// and two looks (in a socket and out of it). A tap (Switch) offers a skill not owned yet, and
// puts an owned skill into a weapon socket or takes it out again (through SkillMgrUI). Every
// change is saved at once. Main thread only.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "progress/SaveManager.h"

namespace platform {
class Image;
class Text;
template <class T>
class Fields;
}  // namespace platform

namespace menu {

class SkillUI : public platform::Component {
  public:
    bool isActive = false;  // sits in a socket
    int cost = 0;           // yellow crystals
    bool isAcquired = false;
    platform::Ref<platform::Object> priceTag;
    platform::Ref<platform::Text> priceDisplay;
    progress::SaveManager::SkillType skillType = progress::SaveManager::SkillType::ObsoletePlasma;
    platform::Ref<platform::Image> activeImage;
    platform::Ref<platform::Image> passiveImage;
    std::string description;

    static void Reflect(platform::Fields<SkillUI>& f);

    void OnEnable() override;
    void OnDisable() override;

    /// The button's tap.
    void Switch();
    /// Opens the shop's buy dialog for this skill.
    void ShowDialog();
    /// Buys the skill when the yellow crystals suffice (not placed in a socket).
    void BuyMe();
    /// Sets / clears this skill's flag among the socket skills.
    void SetSkill();
    void ResetSkill();
    /// Places the skill in a socket and highlights it.
    void Activate();
    /// Shows the description and the socket look.
    void Highlight();
    /// Out of every socket, flag cleared, plain look.
    void Deactivate();
    /// Deactivate and empty the description.
    void FullDeactivate();
};

}  // namespace menu
