// The campaign map: one CampaignLevel per level button, the CampaignInfo of each campaign and
// the CampaignMap that lays a campaign's buttons out from the campaign book.
//
// A button works out its state each time it is enabled, from the save's completion records
// alone: Completed when its level was won, Open when any level of previousLevels was won (or
// it is the campaign's first), Closed otherwise. A tap on an open or completed button makes
// its level the current one and opens the menu's level offer. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"
#include "progress/LevelRecord.h"

namespace platform {
class Button;
class Image;
class Text;
}  // namespace platform

namespace menu {

/// What the menu shows about one campaign.
class CampaignInfo : public platform::Component {
  public:
    /// Template of the campaign's picture.
    std::string ui;
    std::string title;
    std::string description;
    static void Reflect(platform::Fields<CampaignInfo>& f);
};

class CampaignLevel : public platform::Component {
  public:
    enum class LevelState : std::int32_t { Open = 0, Completed = 1, Closed = 2 };

    bool isFirst = false;
    LevelState levelState = LevelState::Closed;
    std::shared_ptr<const progress::LevelRecord> myLevelRecord;
    std::vector<platform::Ref<CampaignLevel>> previousLevels;
    platform::Ref<platform::Image> openImage, closedImage, completeImage;
    platform::Ref<platform::Button> myButton;
    /// The level's place on the map ("1", "2", ...) and its name under the button.
    platform::Ref<platform::Text> numberLabel, nameLabel;

    static void Reflect(platform::Fields<CampaignLevel>& f);
    /// Without a myButton in data, the button on the same object.
    void Awake() override;
    void OnEnable() override;

    void CheckStatus();
    void SetStatus(LevelState ls);
    /// The button's tap: offers the level unless it is closed.
    void StartGame();
};

/// Lays out the buttons of campaign `campaign` (1 for the first of the book) on its map screen
/// when it wakes, and fills the screen's CampaignInfo from the book. A level asset that cannot
/// be read is reported once and left off the map.
class CampaignMap : public platform::Component {
  public:
    int campaign = 1;
    std::string buttonTemplate = "Menu/LevelButton";
    /// Parent of the buttons; its centre is the map's origin.
    platform::Ref<platform::Object> mapArea;
    /// Labels filled from the book: the map's title and the campaign's card in the choice.
    platform::Ref<platform::Text> titleLabel, cardTitle, cardText;

    static void Reflect(platform::Fields<CampaignMap>& f);
    void Awake() override;
    /// Lays the map out once (the menu calls it for maps that start hidden).
    void Build();

    /// The buttons in map order.
    const std::vector<platform::Ref<CampaignLevel>>& Levels() const { return _levels; }

  private:
    std::vector<platform::Ref<CampaignLevel>> _levels;
    bool _built = false;
};

/// The goal of a level as the offer shows it ("Destroy 2 planets").
std::string LevelGoalText(const progress::saved::LevelDescription& level);
/// A level's first-win reward as the offer shows it ("10 blue crystals, planet Fortress"), or
/// "" when it gives nothing.
std::string LevelRewardText(const progress::saved::LevelDescription& level);

}  // namespace menu

template <>
struct platform::EnumNames<menu::CampaignLevel::LevelState> {
    using T = menu::CampaignLevel::LevelState;
    static constexpr std::pair<const char*, T> values[] = {
        {"Open", T::Open}, {"Completed", T::Completed}, {"Closed", T::Closed}};
};
