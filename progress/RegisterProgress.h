// Registers the catalogue's components (PrefabManager, SoundManager, ScoreText, BonusText)
// and connects the battle's catalogue, effect and sound hooks to them. Safe to call again.
#pragma once

namespace progress {

/// The progress' components (catalogue, save and statistics managers), with the arena's below.
void RegisterProgressComponents();

}  // namespace progress
