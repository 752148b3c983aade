// Registers the match flow's components (NetworkManager, GameManagerLocal2, F2lScreenUI) and
// connects the battle's flow hooks (mode flags, slow motion, end of match, the local planets)
// to them. Safe to call again.
#pragma once

namespace flow {

/// The match flow's components, with the progress' below them.
void RegisterFlowComponents();

}  // namespace flow
