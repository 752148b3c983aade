/*
 * Binds every field of the picture to a scene data key of the same name, with the header's
 * initialisers as starting values.
 */
#include "platform/ui/Image.h"

#include "platform/core/Reflect.h"

namespace platform {

void Image::Reflect(Fields<Image>& f) {
    f("sprite", &Image::sprite);
    f("color", &Image::color);
    f("fillAmount", &Image::fillAmount);
    f("cornerRadius", &Image::cornerRadius);
    f("preserveAspect", &Image::preserveAspect);
    f("raycastTarget", &Image::raycastTarget);
    f("rotation", &Image::rotation);
}

}  // namespace platform
