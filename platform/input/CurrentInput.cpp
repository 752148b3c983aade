/*
 * Holds one process-wide pointer to the current input, without owning it.
 */
#include "platform/input/CurrentInput.h"

namespace platform {

namespace {
Input* g_input = nullptr;
}

Input* CurrentInput() { return g_input; }
void SetCurrentInput(Input* input) { g_input = input; }

}  // namespace platform
