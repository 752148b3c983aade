// Errors in data files (templates, scenes, settings, scripts): the message names the file and
// the field, e.g. "resources/Projectiles/Shot1.json: components[1] (Projectile).speed: expected a number".
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

class DataError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace platform
