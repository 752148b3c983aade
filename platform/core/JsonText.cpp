#include "platform/core/JsonText.h"

#include <string>

namespace platform {

namespace {
struct TooDeep {};
}  // namespace

nlohmann::json ParseJsonText(std::string_view text, int maxNesting) {
    using Json = nlohmann::json;
    // The callback sees the depth of each object or list before it is entered (the top is 0).
    auto bound = [maxNesting](int depth, Json::parse_event_t ev, Json&) {
        if ((ev == Json::parse_event_t::object_start || ev == Json::parse_event_t::array_start) &&
            depth >= maxNesting)
            throw TooDeep{};
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), bound);
    } catch (const TooDeep&) {
        throw JsonTextError("nested deeper than " + std::to_string(maxNesting) + " levels");
    } catch (const Json::exception& e) {
        throw JsonTextError(e.what());
    }
}

}  // namespace platform
