#include "platform/core/JsonText.h"

#include <string>

namespace platform {

namespace {

struct TooDeep {};

// The library's own tree builder, with the depth bound checked where a list or an object is
// entered (the top is depth 0): the same tree as a plain parse, without a callback for every
// value of the text.
class BoundedBuilder {
  public:
    using Json = nlohmann::json;
    BoundedBuilder(Json& out, int maxNesting) : dom_(out), maxNesting_(maxNesting) {}
    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) { return dom_.number_float(v, s); }
    bool string(Json::string_t& v) { return dom_.string(v); }
    bool binary(Json::binary_t& v) { return dom_.binary(v); }
    bool start_object(std::size_t n) {
        Enter();
        return dom_.start_object(n);
    }
    bool key(Json::string_t& k) { return dom_.key(k); }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t n) {
        Enter();
        return dom_.start_array(n);
    }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t at, const std::string& token, const Exception& e) {
        return dom_.parse_error(at, token, e);
    }

  private:
    void Enter() {
        if (depth_ >= maxNesting_) throw TooDeep{};
        ++depth_;
    }
    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    int maxNesting_;
    int depth_ = 0;
};

}  // namespace

nlohmann::json ParseJsonText(std::string_view text, int maxNesting) {
    // The parser reads a NUL byte as the end of the text and would take what follows for
    // nothing; a JSON text never holds one (a string escapes it), so one is refused.
    if (auto at = text.find('\0'); at != std::string_view::npos)
        throw JsonTextError("a NUL byte at offset " + std::to_string(at) +
                            " (nothing may follow the JSON text)");
    nlohmann::json out;
    BoundedBuilder builder(out, maxNesting);
    try {
        nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const TooDeep&) {
        throw JsonTextError("nested deeper than " + std::to_string(maxNesting) + " levels");
    } catch (const nlohmann::json::exception& e) {
        throw JsonTextError(e.what());
    }
    return out;
}

}  // namespace platform
