// A planet list for one player: planet cards (ShieldIdUI) in a horizontal scroll content that
// moves under a fixed centre marker; the card at the marker is the player's choice, stored in
// the player's planet key ("PlanetId", "PlanetId2", ...) as soon as it changes. The normal
// list shows the unlocked planets; with showAllShields it shows every planet offered as an
// opponent, locked ones with their lock. Enabling rebuilds the list; after release the list
// glides the chosen card back under the marker. Distances are measured in the list's own
// units (canvas units before the scale of the list's ancestors).
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/PerEngine.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace platform {
class Image;
class Text;
class RectTransform;
template <class T>
class Fields;
}  // namespace platform
namespace battle {
class BattlePlanet;
}

namespace menu {

class ShieldIdUI;

class ShieldManager : public platform::Component {
  public:
    /// One slot of the list (a card or a spacer), the content's height and the glide speed.
    static constexpr float kSlot = 360;
    static constexpr float kHeight = 435;
    static constexpr float kGlideSpeed = 600;
    static constexpr float kSpacerScale = 0.7f;
    /// Squared distances from the marker: the choice below kChooseSq, a big card below kBigSq.
    static constexpr float kChooseSq = 15000;
    static constexpr float kBigSq = 1000;

    platform::Ref<platform::Image> skinImage;
    platform::Ref<platform::Text> shieldDescriptionDisplay;
    std::string emptyPrefab;                    // spacer template
    platform::Ref<platform::Object> container;  // the scrolling content
    std::string shieldPrefab;                   // card template
    std::vector<platform::Ref<ShieldIdUI>> _shieldIdUis;
    platform::Ref<ShieldIdUI> curShieldIdUI;
    int curShieldId = 1;
    static inline platform::PerEngineRef<ShieldManager> Instance1, Instance2, Instance3, Instance4;
    platform::Ref<platform::Object> checker;  // centre marker
    int playerIndex = 1;
    bool isSplit = false;
    bool showAllShields = false;
    bool loaded = false;
    /// Scene data: cards farther than this from the marker (list units, sideways) are hidden,
    /// for lists too narrow to show their neighbours; 0 shows every card.
    float showRadius = 0;

    static void Reflect(platform::Fields<ShieldManager>& f);
    /// The manager registered for player 1 to 4, or null.
    static ShieldManager* ForPlayer(int player);

    void OnEnable() override;
    void Update() override;

    void LoadPrefs();
    void SavePrefs(int id);
    void LoadPlanets();
    void LoadSkin();
    /// The scroll control calls this whenever the list moves.
    void OnUpdateView();

    /// Squared distance of a card from the marker, in list units.
    float DistanceSq(const ShieldIdUI& card) const;
    /// Content position that puts the chosen card under the marker (glide target).
    float TargetX() const;
    /// Content position of the first placement after loading.
    float FirstPlacementX() const;
    platform::RectTransform* Content() const;

  protected:
    platform::Routine PlaceList();
    void AddSpacer(int slot);
    ShieldIdUI* AddCard(const battle::BattlePlanet& planet, int slot);
};

}  // namespace menu
