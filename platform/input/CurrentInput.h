// The input of the running game: the window (or a test) sets it, game components read the
// touches and keys of the frame from it. Null when nothing feeds input.
#pragma once

#include "platform/input/Input.h"

namespace platform {

Input* CurrentInput();
void SetCurrentInput(Input* input);

}  // namespace platform
