// Messages for people: errors and warnings go to standard error, info only with --verbose.
#pragma once

#include <string_view>

namespace platform {

void LogError(std::string_view msg);
void LogWarning(std::string_view msg);
void LogInfo(std::string_view msg);
/// Prints a warning only the first time this exact text is seen.
void LogWarningOnce(std::string_view msg);
void SetVerbose(bool v);
bool Verbose();

}  // namespace platform
