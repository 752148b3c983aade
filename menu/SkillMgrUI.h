// The skills shop: the three weapon-socket pictures of the chosen skin, the skill buttons
// (SkillUI), the buy dialog and the description label. Opening the screen rebuilds the socket
// assignment from the saved socket skills; closing forgets it. Skills are bought with yellow
// crystals and placed by the socket table of AddNewSkill. One live screen (Instance).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/PerEngine.h"
#include "platform/core/Ref.h"

namespace platform {
class Image;
class Text;
template <class T>
class Fields;
}  // namespace platform

namespace menu {

class SkillUI;

class SkillMgrUI : public platform::Component {
  public:
    static constexpr const char* kNoSocketsHint = "You should choose a skin with Weapon Sockets available";
    /// What the buy dialog adds when the yellow crystals do not pay for the skill.
    static constexpr const char* kTooFewCrystals = "Not enough yellow crystals";

    /// The description label before a skill is tapped: with no socket on the chosen skin it
    /// says whether a skin the player owns has sockets (choose it) or none does (buy one);
    /// with sockets it says how to fill them.
    static std::string SocketHint(int sockets, bool ownsSkinWithSockets);

    platform::Ref<platform::Text> skillDescriptionDisplay;
    platform::Ref<platform::Image> planetImage;
    static inline platform::PerEngineRef<SkillMgrUI> Instance;
    /// Socket pictures 0 to 2; sockets 1 and 2 each sit in a frame object of their own (the
    /// picture's parent).
    std::vector<platform::Ref<platform::Image>> selectedSkills;
    std::array<platform::Ref<SkillUI>, 3> activeSkills;
    std::vector<platform::Ref<SkillUI>> registeredSkills;
    platform::Ref<platform::Object> buySkillDialog;
    platform::Ref<platform::Image> buyPopUpImage;
    platform::Ref<platform::Text> buyPopUpText;
    platform::Ref<platform::Text> buyPopUpPrice;
    platform::Ref<SkillUI> skillToBuy;
    platform::Ref<platform::Text> blueCrystalDisplay;
    platform::Ref<platform::Text> yellowCrystalDisplay;

    static void Reflect(platform::Fields<SkillMgrUI>& f);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    /// The dialog's close button.
    void HideBuyDialog();
    /// The dialog's buy button: buys the skill, or, when the yellow crystals do not pay for it,
    /// keeps the dialog open and says so.
    void BuySkill();
    /// Opens the buy dialog for a skill.
    void ShowBuyDialog(SkillUI& skill);
    /// Socket pictures from activeSkills (opaque for a filled socket, transparent otherwise).
    void UpdateSkillImages();
    /// Empties every socket holding sk.
    void ClearSkill(SkillUI* sk);
    /// Places newSk by the socket count (see the table in the .cpp).
    void AddNewSkill(SkillUI* newSk);
    void RefreshCrystals();

  private:
    bool OwnsSkinWithSockets() const;
};

}  // namespace menu
