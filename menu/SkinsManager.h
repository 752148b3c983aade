// The skin shop: a grid of skin buttons (SkinIdUI) built from the save's offer each time the
// screen opens, the player's blue and yellow crystals, and the purchase offer for a skin not
// owned yet. Choosing an owned skin stores it under "Skin" and sets the weapon sockets it
// gives; buying spends blue crystals. One live shop (Instance). Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/PerEngine.h"
#include "platform/core/Ref.h"

namespace platform {
class Button;
class Image;
class Text;
template <class T>
class Fields;
}  // namespace platform

namespace menu {

class SkinIdUI;

class SkinsManager : public platform::Component {
  public:
    platform::Ref<platform::Object> container;  // holds the skin buttons
    std::string skinPrefab;                     // template of one SkinIdUI button
    platform::Ref<platform::Object> buyMePopup;
    platform::Ref<platform::Button> okButton;  // disabled while the offer is shown
    std::vector<platform::Ref<SkinIdUI>> _skinIdUis;
    platform::Ref<SkinIdUI> curSkinIdUI;
    platform::Ref<SkinIdUI> buyingSkinId;
    int curSkinId = 1;
    static inline platform::PerEngineRef<SkinsManager> Instance;
    bool interactable = true;
    platform::Ref<platform::Text> costDisplay;
    platform::Ref<platform::Image> planetImage;
    platform::Ref<platform::Text> popupDescription;
    std::vector<platform::Ref<platform::Object>> slots;  // socket pictures of the offer, 0 to 2
    platform::Ref<platform::Text> blueCrystalDisplay;
    platform::Ref<platform::Text> yellowCrystalDisplay;
    /// The offer's BUY button, dimmed when the crystals do not reach the price, and the
    /// line under it that says why.
    platform::Ref<platform::Button> buyButton;
    platform::Ref<platform::Text> buyHint;
    /// Canvas units between the offer's socket pictures; the shown ones are centred.
    float slotSpacing = 70;
    /// Grid of the buttons inside container: columns and the cell of one button.
    int columns = 3;
    platform::Vec2 cellSize{160, 190};

    static void Reflect(platform::Fields<SkinsManager>& f);

    void OnEnable() override;

    /// curSkinId from "Skin" (1 when absent).
    void LoadPrefs();
    /// Rebuilds the buttons from the save's offer (every catalogue skin when the offer is
    /// empty), then selects curSkinId.
    void LoadSkins();
    void ChooseActiveSkinId(int id);
    /// A tap on a skin button.
    void ChooseMe(SkinIdUI& button);
    /// Opens the offer for buyingSkinId.
    void BuyMePopUp();
    /// The offer's close button.
    void HideBuyPopup();
    /// The offer's buy button.
    void Buy();
    /// Shows both crystal counts.
    void RefreshCrystals();
    /// The offer's socket text for a socket count ("" for 0; nothing for counts out of 0..3).
    static const char* SocketText(int sockets);
};

}  // namespace menu
