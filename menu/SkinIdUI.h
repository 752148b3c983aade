// One button of the skin shop: the skin's picture, a selection frame and a price tag that
// shows while the skin is not owned. A tap (ChooseMe) selects an owned skin or opens the
// shop's purchase offer. SetImage shows the stored skin ("Skin") and serves the main menu's
// skin picture. Main thread only.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace platform {
class Image;
class Text;
template <class T>
class Fields;
}  // namespace platform

namespace menu {

class SkinIdUI : public platform::Component {
  public:
    platform::Ref<platform::Image> _spriteRenderer;  // the skin picture
    platform::Ref<platform::Image> selector;         // selection frame
    int id = 0;
    platform::Ref<platform::Object> pricePlaceholder;  // price tag, shown while not owned
    platform::Ref<platform::Text> priceDisplay;
    platform::Ref<platform::Text> socketsDisplay;  // how many weapon sockets the skin gives

    static void Reflect(platform::Fields<SkinIdUI>& f);

    /// The button's tap: selects an owned skin, offers one not owned (through SkinsManager).
    void ChooseMe();
    /// Opens the live shop's purchase offer for this button.
    void BuyMePopup();
    /// Shows the picture of the stored skin ("Skin", 1 when absent).
    void SetImage();
    /// Shows or hides the selection frame.
    void ShowSelector(bool on);
};

}  // namespace menu
