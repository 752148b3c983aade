/*
 * Lists the label's fields for reflection and pairs every TextAnchor value with a string, so
 * alignment can be named by text as well as by number.
 */
#include "platform/ui/Text.h"

#include "platform/core/Reflect.h"

namespace platform {

// An enumerator added to TextAnchor needs a pair here too, or it has no name.
template <>
struct EnumNames<TextAnchor> {
    static constexpr std::pair<const char*, TextAnchor> values[] = {
        {"UpperLeft", TextAnchor::UpperLeft},       {"UpperCenter", TextAnchor::UpperCenter},
        {"UpperRight", TextAnchor::UpperRight},     {"MiddleLeft", TextAnchor::MiddleLeft},
        {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
        {"LowerLeft", TextAnchor::LowerLeft},       {"LowerCenter", TextAnchor::LowerCenter},
        {"LowerRight", TextAnchor::LowerRight}};
};

void Text::Reflect(Fields<Text>& f) {
    f("text", &Text::text);
    f("fontSize", &Text::fontSize);
    f("color", &Text::color);
    f("alignment", &Text::alignment);
    f("bold", &Text::bold);
    f("shadow", &Text::shadow);
}

}  // namespace platform
