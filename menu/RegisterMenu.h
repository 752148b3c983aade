// Registers the main menu and shop components (LobbyUI, the planet lists and cards, the arrow
// carousel, the skin and skills shops) and their interface actions. Call once before the
// "Lobby" scene loads; calling again is harmless.
#pragma once

namespace platform {
class ComponentRegistry;
}

namespace menu {

/// The menus' components, with the flow's below them: the whole game's list.
void RegisterMenuComponents(platform::ComponentRegistry& r);

}  // namespace menu
