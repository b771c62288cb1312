// The version the three tools print for --version.
#pragma once

namespace carrier::tools {

inline constexpr const char* kVersion = "0.1.0";

}  // namespace carrier::tools
