// Parsing JSON that comes from files and scripts. Every data reader of the game walks the
// parsed tree recursively, so the nesting is bounded here, once, before anything walks it:
// a file nested thousands deep is refused with a message instead of exhausting the stack.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>

namespace platform {

/// Deeper than any file the game ships (templates nest children about ten levels).
inline constexpr int kMaxJsonNesting = 64;

/// Bad JSON text: the library's message, or "nested deeper than N levels".
class JsonTextError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// Parses text; throws JsonTextError on a syntax error, a number out of range or objects and
/// lists nested deeper than maxNesting.
nlohmann::json ParseJsonText(std::string_view text, int maxNesting = kMaxJsonNesting);

}  // namespace platform
