// Messages for people: errors and warnings go to standard error, info only when the current
// engine is verbose (EngineConfig::verbose, --verbose).
#pragma once

#include <string_view>

namespace platform {

void LogError(std::string_view msg);
void LogWarning(std::string_view msg);
void LogInfo(std::string_view msg);
/// Prints a warning only the first time the current engine sees this exact text (every time
/// when no engine is alive).
void LogWarningOnce(std::string_view msg);
/// Whether the current engine prints LogInfo (false when no engine is alive).
bool Verbose();

}  // namespace platform
