#pragma once
// Renders a SynthRecipe into an AudioClip at 44100 Hz. Deterministic: the same
// recipe always gives the same samples (noise comes from the recipe's seeds).

#include "platform/audio/AudioClip.h"
#include "platform/audio/SynthRecipe.h"

namespace platform {

/// Renders `recipe` (already validated by ParseSynthRecipe). The clip has
/// round(length * 44100) frames and `channels` channels; pure, no side effects.
AudioClip Synthesize(const SynthRecipe& recipe);

}  // namespace platform
