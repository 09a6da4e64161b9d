// The program's version, as the banner, "ver", the UCI id line and the log show it.
#pragma once

inline constexpr const char* MIVO_VERSION = "0.0380";
