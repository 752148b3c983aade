/*
 * Switches the life icons on or off and gives them a skin's picture, skipping empty references.
 */
#include "battle/LifePanel.h"

#include "battle/MatchContext.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Image.h"
#include "platform/view/SpriteRenderer.h"

namespace battle {

void LifePanel::Reflect(platform::Fields<LifePanel>& f) { f("lifes", &LifePanel::lifes); }

void LifePanel::SetLife(int value) {
    // With three icons and value 2, icons 0 and 1 show and 2 hides; zero or less hides them all.
    for (std::size_t i = 0; i < lifes.size(); ++i)
        if (auto* icon = lifes[i].get()) icon->SetActive(static_cast<int>(i) < value);
}

void LifePanel::SetPlanetImage(int id) {
    std::string sprite = MatchContext::SkinSprite(engine(), id);
    for (auto& r : lifes) {
        auto* icon = r.get();
        if (!icon) continue;
        // An icon may carry either component, so whichever is present gets the picture.
        if (auto* img = icon->GetComponent<platform::Image>()) img->sprite = sprite;
        if (auto* sr = icon->GetComponent<platform::SpriteRenderer>()) sr->sprite = sprite;
    }
}

}  // namespace battle
