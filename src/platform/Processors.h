#pragma once

namespace tintora {

// The processors this process may run on: those of its affinity (a container's or `taskset`'s
// share of the machine), not all the machine has, so that workers are not started for cores
// the process never gets. At least 1; asked once.
unsigned UsableProcessors();

} // namespace tintora
