// What the machine can give: the memory a new allocation can have now.
#pragma once

#include <cstddef>

// The memory a new allocation can be given now, in bytes (0 when it cannot be read).
std::size_t available_memory();
