/*
 * Shows a number as a row of markers by switching each one on or off.
 */
#include "battle/ShotDisplay.h"

#include "platform/core/Reflect.h"

namespace battle {

void ShotDisplay::Reflect(platform::Fields<ShotDisplay>& f) { f("shots", &ShotDisplay::shots); }

void ShotDisplay::UpdateDisplay(int value) {
    // The index is compared as a signed int, so a negative value hides all markers; a value above
    // the count shows all.
    for (std::size_t i = 0; i < shots.size(); ++i)
        if (auto* m = shots[i].get()) m->SetActive(static_cast<int>(i) < value);
}

}  // namespace battle
