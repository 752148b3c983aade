#pragma once
// Error for bad input data files (key bindings, input scripts). The message
// names the file, the line where there is one, and the field.

#include <stdexcept>
#include <string>

namespace platform {

class InputDataError : public std::runtime_error {
  public:
    explicit InputDataError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace platform
