/*
 * Counts the processors set in the affinity mask, falls back to the standard library's count when
 * that query fails, and keeps the first answer for later calls.
 */
#include "Processors.h"

#include <algorithm>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

namespace tintora {

namespace {

unsigned AskProcessors() {
#ifdef _WIN32
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        unsigned n = 0;
        // Each pass clears the lowest set bit: binary 1011 goes to 1010, 1000, 0, giving 3.
        for (; process != 0; process &= process - 1) ++n;
        return n;
    }
#elif defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    // This may be 0 when the count is unknown; UsableProcessors raises it to 1.
    return std::thread::hardware_concurrency();
}

} // namespace

unsigned UsableProcessors() {
    static const unsigned processors = std::max(1u, AskProcessors());
    return processors;
}

} // namespace tintora
