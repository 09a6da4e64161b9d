#include "core/memory.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

std::size_t available_memory() {
  // MemAvailable counts the free memory plus what the system can reclaim at once (caches); it is what a new
  // allocation can really be given without another process being pushed out.
  if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
    char name[64];
    unsigned long long kilobytes = 0;
    std::size_t found = 0;
    while (std::fscanf(f, "%63s %llu kB", name, &kilobytes) == 2) {
      if (std::strcmp(name, "MemAvailable:") == 0) {
        found = static_cast<std::size_t>(kilobytes) * 1024;
        break;
      }
    }
    std::fclose(f);
    if (found != 0) return found;
  }
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<std::size_t>(pages) * static_cast<std::size_t>(page_size);
}
