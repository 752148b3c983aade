// Where the game's templates, scenes, shapes and sounds are read from.
#pragma once

#include <string>

namespace platform {

/// The resource folder of this copy of the game: an installed copy keeps it in
/// <prefix>/share/spinshot/resources beside <prefix>/bin; a copy run from its build folder uses
/// the source tree it was built from.
std::string FindResourceDir();

/// The installed-copy rule alone, for a program at exePath; empty when there is no such folder.
std::string InstalledResourceDirFor(const std::string& exePath);

}  // namespace platform
