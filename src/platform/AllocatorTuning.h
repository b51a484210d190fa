#pragma once

namespace tintora {

// Lets the C library keep memory it was given back for the next drawing instead of returning
// it to the system at once: a batch makes and frees the same large buffers for every drawing,
// and a fresh page costs a fault and a clearing each time. Peak memory is unchanged. Does
// nothing where the C library offers no such setting.
void KeepFreedMemoryForReuse();

} // namespace tintora
