/*
 * Holds only data: the table exposes both point lists by name.
 */
#include "battle/UfoRoute.h"

#include "platform/core/Reflect.h"

namespace battle {

void UfoRoute::Reflect(platform::Fields<UfoRoute>& f) {
    f("ufoRoutePoints", &UfoRoute::ufoRoutePoints);
    f("botRoutePoints", &UfoRoute::botRoutePoints);
}

}  // namespace battle
