/* Test shim, loaded with LD_PRELOAD into a program run: the Nth large read (DUVER_FAIL_READ=N,
 * counting reads of 1 MiB or more from 1) fails with EIO, so that a read failing after a good
 * open can be tested on real files. With DUVER_SHORT_READS set, every read hands over at most
 * half the bytes it asks for, as a network share or a loaded system may. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/types.h>

enum { kLargeRead = 1 << 20 };

static int large_reads;

static int fails_now(size_t count) {
    const char* target = getenv("DUVER_FAIL_READ");
    if (target == NULL || count < kLargeRead) return 0;
    return ++large_reads == atoi(target);
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
    static ssize_t (*real)(int, void*, size_t, off_t);
    if (!real) real = (ssize_t(*)(int, void*, size_t, off_t))dlsym(RTLD_NEXT, "pread64");
    if (fails_now(count)) {
        errno = EIO;
        return -1;
    }
    if (getenv("DUVER_SHORT_READS") != NULL && count > 1) count /= 2;
    return real(fd, buffer, count, offset);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) { return pread64(fd, buffer, count, offset); }
