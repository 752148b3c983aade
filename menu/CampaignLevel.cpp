/*
 * Builds the campaign map from the campaign book and runs its level buttons. CampaignMap::Build
 * draws the trails, makes a button for each level that loads, links it to the levels that open it,
 * and finally has the active buttons work out their state. That state comes from the saved
 * progress and decides the picture shown and whether the button reacts. A click passes the level's
 * record to the network manager and opens the lobby's offer. The two text functions put a level's
 * goal and reward into words.
 */
#include "menu/CampaignLevel.h"

#include <map>

#include "battle/BattlePlanet.h"
#include "flow/NetworkManager.h"
#include "menu/LobbyUI.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Storage.h"
#include "platform/core/Template.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "progress/PrefabManager.h"
#include "progress/SaveManager.h"

namespace menu {

using progress::saved::CampaignWinCriteria;

void CampaignInfo::Reflect(platform::Fields<CampaignInfo>& f) {
    f("ui", &CampaignInfo::ui);
    f("title", &CampaignInfo::title);
    f("description", &CampaignInfo::description);
}

// The level record is not among these fields; Build sets it on the buttons it makes.
void CampaignLevel::Reflect(platform::Fields<CampaignLevel>& f) {
    f("isFirst", &CampaignLevel::isFirst);
    f("levelState", &CampaignLevel::levelState);
    f("previousLevels", &CampaignLevel::previousLevels);
    f("openImage", &CampaignLevel::openImage);
    f("closedImage", &CampaignLevel::closedImage);
    f("completeImage", &CampaignLevel::completeImage);
    f("myButton", &CampaignLevel::myButton);
    f("numberLabel", &CampaignLevel::numberLabel);
    f("nameLabel", &CampaignLevel::nameLabel);
}

void CampaignLevel::Awake() {
    // A button already assigned is kept; the one on the same object is just the fallback.
    if (!myButton)
        if (auto* b = object()->GetComponent<platform::Button>()) myButton = platform::MakeRef(b);
}

// Working the state out again on enabling picks up levels completed while the button was hidden.
void CampaignLevel::OnEnable() { CheckStatus(); }

// A level's own completion outranks everything else. Otherwise one completed predecessor is enough
// to open it: with two listed and just the second completed, the level is Open. Without a save
// manager nothing counts as completed, so a first level is Open and the others are Closed.
void CampaignLevel::CheckStatus() {
    progress::SaveManager* sm = progress::SaveManager::Instance.get();
    auto completed = [sm](const CampaignLevel* l) {
        return sm && l && l->myLevelRecord &&
               sm->HasLevelCompleteRecord(l->myLevelRecord->_levelDescription.id);
    };
    LevelState state = isFirst ? LevelState::Open : LevelState::Closed;
    if (completed(this)) {
        state = LevelState::Completed;
    } else {
        for (const auto& p : previousLevels)
            if (completed(p.get())) state = LevelState::Open;
    }
    SetStatus(state);
}

void CampaignLevel::SetStatus(LevelState ls) {
    // All three pictures are hidden first, so a change of state cannot leave the old one showing
    // beside the new one.
    for (auto* img : {openImage.get(), closedImage.get(), completeImage.get()})
        if (img) img->object()->SetActive(false);
    levelState = ls;
    platform::Image* shown = nullptr;
    bool interactable = true;
    switch (ls) {
        case LevelState::Closed:
            shown = closedImage.get();
            interactable = false;
            break;
        case LevelState::Completed:
            shown = completeImage.get();
            break;
        case LevelState::Open:
            shown = openImage.get();
            break;
        default:
            return;  // an unknown state shows nothing and leaves the button as it was
    }
    if (shown) shown->object()->SetActive(true);
    if (platform::Button* b = myButton.get()) b->interactable = interactable;
}

// A closed level or one without a record ignores the click. The record is stored in the network
// manager before the offer appears, and the offer is told whether the level was already completed.
void CampaignLevel::StartGame() {
    if (levelState == LevelState::Closed || !myLevelRecord) return;
    if (flow::NetworkManager* nm = flow::NetworkManager::Instance.get())
        nm->currentCampaignLevel = myLevelRecord;
    if (LobbyUI* lobby = LobbyUI::Instance.get())
        lobby->ShowLevelOffer(*myLevelRecord, levelState == LevelState::Completed);
}

// A count of 1 selects the singular: KillBot with 1 gives "Destroy the enemy planet", KillAsteroid
// with 5 gives "Destroy 5 asteroids". The crystal goal leaves the count out, and a criterion
// outside the list gives an empty text.
std::string LevelGoalText(const progress::saved::LevelDescription& l) {
    const std::string n = std::to_string(l.winCount);
    const bool one = l.winCount == 1;
    switch (l.criteria) {
        case CampaignWinCriteria::KillBot:
            return "Destroy " + (one ? std::string("the enemy planet") : n + " enemy planets");
        case CampaignWinCriteria::KillAsteroid:
            return "Destroy " + n + (one ? " asteroid" : " asteroids");
        case CampaignWinCriteria::KillCrystal:
            return "Collect crystals";
        case CampaignWinCriteria::KillTesla:
            return "Shoot down " + n + (one ? " Tesla" : " Teslas");
        case CampaignWinCriteria::KillUfo:
            return "Shoot down " + n + (one ? " UFO" : " UFOs");
        case CampaignWinCriteria::KillBonus:
            return "Hit " + n + (one ? " bonus" : " bonuses");
    }
    return "";
}

// Amounts of zero or less are left out, and a level with no reward gives an empty string.
std::string LevelRewardText(const progress::saved::LevelDescription& l) {
    std::vector<std::string> parts;
    if (l.winBlueCrystals > 0) parts.push_back(std::to_string(l.winBlueCrystals) + " blue crystals");
    if (l.winYellowCrystals > 0) parts.push_back(std::to_string(l.winYellowCrystals) + " yellow crystals");
    if (l.winShieldId != 0) {
        // The planet is named by its short description; when there is no catalogue or no such
        // planet, its id number stands in.
        const progress::PrefabManager* pm = progress::PrefabManager::Instance.get();
        const battle::BattlePlanet* p = pm ? pm->GetPlanetById(l.winShieldId) : nullptr;
        parts.push_back("the planet " + (p ? p->shortDescription : std::to_string(l.winShieldId)));
    }
    std::string out;
    // The last part is joined with "and", the earlier ones with commas: three parts give "A, B and
    // C", two give "A and B".
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return out;
}

// ------------------------------------------------------------------ the map

void CampaignMap::Reflect(platform::Fields<CampaignMap>& f) {
    f("campaign", &CampaignMap::campaign);
    f("buttonTemplate", &CampaignMap::buttonTemplate);
    f("mapArea", &CampaignMap::mapArea);
    f("titleLabel", &CampaignMap::titleLabel);
    f("cardTitle", &CampaignMap::cardTitle);
    f("cardText", &CampaignMap::cardText);
}

void CampaignMap::Awake() { Build(); }

void CampaignMap::Build() {
    if (_built) return;
    // Set before loading, so a failed build is not tried again by a later call.
    _built = true;
    std::vector<progress::CampaignDef> book;
    try {
        book = progress::LoadCampaignBook(engine().Templates().ResourceDir());
    } catch (const progress::LevelError& e) {
        platform::LogError(std::string("campaign map: ") + e.what());
        return;
    }
    // Campaigns count from 1, so campaign 1 is book[0]; a number outside the book leaves the map
    // empty.
    if (campaign < 1 || campaign > static_cast<int>(book.size())) return;
    const progress::CampaignDef& def = book[static_cast<std::size_t>(campaign - 1)];
    if (CampaignInfo* info = object()->GetComponent<CampaignInfo>()) {
        info->title = def.title;
        info->description = def.description;
        info->ui = def.picture;
    }
    for (auto* label : {titleLabel.get(), cardTitle.get()})
        if (label) label->text = def.title;
    if (platform::Text* t = cardText.get()) t->text = def.description;
    platform::Object* area = mapArea ? mapArea.get() : object();
    // The trail between each level and the ones that open it, under the buttons.
    std::map<std::string, const progress::MapLevel*> places;
    // The pointers refer into the book, which lives until Build returns.
    for (const progress::MapLevel& m : def.levels) places[m.asset] = &m;
    for (const progress::MapLevel& m : def.levels)
        for (const std::string& prev : m.previous) {
            auto it = places.find(prev);
            // A predecessor that is not on this map gets no trail.
            if (it == places.end()) continue;
            // The dots stand at 0.2, 0.4, 0.6 and 0.8 of the way, leaving both ends free for the
            // buttons. Between x = 0 and x = 100 they fall at 20, 40, 60 and 80.
            for (int k = 1; k <= 4; ++k) {
                const float t = static_cast<float>(k) / 5.0f;
                platform::Object* dot = engine().CreateObject("Trail", area);
                auto* rt = dot->AddComponent<platform::RectTransform>();
                rt->anchoredPosition = {it->second->x + (m.x - it->second->x) * t,
                                        it->second->y + (m.y - it->second->y) * t};
                rt->sizeDelta = {10, 10};
                auto* img = dot->AddComponent<platform::Image>();
                img->color = {0.6f, 0.8f, 1, 0.45f};
                // Half of the 10 by 10 size, which makes the dot round.
                img->cornerRadius = 5;
                // Keeps the decoration from taking clicks meant for a button.
                img->raycastTarget = false;
            }
        }
    std::map<std::string, CampaignLevel*> byAsset;
    int number = 0;
    for (const progress::MapLevel& m : def.levels) {
        std::shared_ptr<progress::LevelRecord> rec;
        try {
            rec = std::make_shared<progress::LevelRecord>(
                progress::LoadLevelAsset(m.asset, engine().Templates().ResourceDir(), platform::DataDir()));
        } catch (const progress::LevelError& e) {
            platform::LogError(std::string("campaign map: ") + e.what() + "; the level is left off the map");
            // A level that fails to load uses up no number: if the third of four is skipped, the
            // fourth is labelled 3.
            continue;
        }
        platform::Object* o = engine().Instantiate(buttonTemplate, {}, 0, area);
        CampaignLevel* level = o ? o->GetComponent<CampaignLevel>() : nullptr;
        if (!level) {
            if (o) engine().Destroy(o);
            platform::LogError("campaign map: \"" + buttonTemplate + "\" made no CampaignLevel");
            // The remaining levels would use the same template, so building stops here instead of
            // repeating the error.
            return;
        }
        // Made under a hidden screen, the button has not woken yet.
        if (!level->myButton)
            if (auto* b = o->GetComponent<platform::Button>()) level->myButton = platform::MakeRef(b);
        level->isFirst = m.isFirst;
        level->myLevelRecord = rec;
        // This links predecessors that already have a button; those later in the book are not in
        // byAsset yet and are added by the pass below.
        for (const std::string& prev : m.previous)
            if (auto it = byAsset.find(prev); it != byAsset.end())
                level->previousLevels.push_back(platform::MakeRef(it->second));
        if (auto* rt = o->GetComponent<platform::RectTransform>()) {
            // Anchoring to the parent's centre makes the book's coordinates offsets from the
            // middle of the map area.
            rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
            rt->anchoredPosition = {m.x, m.y};
        }
        if (platform::Text* t = level->numberLabel.get()) t->text = std::to_string(++number);
        if (platform::Text* t = level->nameLabel.get()) t->text = rec->_levelDescription.name;
        if (platform::Button* b = level->myButton.get()) {
            // The handler captures a reference that it checks at click time, rather than a bare
            // pointer to the level.
            platform::Ref<CampaignLevel> self = platform::MakeRef(level);
            b->onClick = [self] {
                if (CampaignLevel* l = self.get()) l->StartGame();
            };
        }
        byAsset[m.asset] = level;
        _levels.push_back(platform::MakeRef(level));
    }
    // A level may name one that comes later on the map.
    for (const progress::MapLevel& m : def.levels) {
        auto self = byAsset.find(m.asset);
        if (self == byAsset.end()) continue;
        for (const std::string& prev : m.previous) {
            auto it = byAsset.find(prev);
            if (it == byAsset.end()) continue;
            // Links made in the first pass are found again here, and this check keeps them from
            // being added twice. If A comes before B and names B, the first pass misses that link
            // and this one adds it.
            bool known = false;
            for (auto& r : self->second->previousLevels) known = known || r.get() == it->second;
            if (!known) self->second->previousLevels.push_back(platform::MakeRef(it->second));
        }
    }
    // Runs last because the state depends on the record, the first-level flag and the finished
    // links. Inactive buttons are skipped; their OnEnable does the same check when they appear.
    for (auto& l : _levels)
        if (CampaignLevel* c = l.get(); c && c->object()->ActiveInHierarchy()) c->CheckStatus();
}

}  // namespace menu
