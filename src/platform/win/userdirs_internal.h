// Helpers shared by the layer's per-user services (not for the program).
#pragma once

#include <string>

namespace win::userdirs_internal {

// Creates the host directory and its missing parents; true when it exists afterwards.
bool MakeHostDirectories(const std::string& dir);

}  // namespace win::userdirs_internal
