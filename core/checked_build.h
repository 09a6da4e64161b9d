// Whether this is a checked build (the sanitizer build): such builds verify the position record and the search's
// shortcuts at every step and stop the program at the first disagreement.
#pragma once

#ifdef MIVO_CHECKS
inline constexpr bool checked_build = true;
#else
inline constexpr bool checked_build = false;
#endif
