// Stand-ins for the system's flush calls, preloaded into tintora-cli by bench/run.sh to measure
// what flushing costs: with TINTORA_NO_FLUSH nothing is flushed at all; without it only syncfs is
// refused, so that a batch flushes each file on its own.

#include <cerrno>

extern "C" {

#ifdef TINTORA_NO_FLUSH
int fdatasync(int) {
    return 0;
}

int fsync(int) {
    return 0;
}
#endif

int syncfs(int) {
#ifdef TINTORA_NO_FLUSH
    return 0;
#else
    errno = ENOSYS;
    return -1;
#endif
}
}
