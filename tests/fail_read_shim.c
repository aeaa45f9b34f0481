/* Test shim, loaded with LD_PRELOAD into a program run: the Nth large read (DUVER_FAIL_READ=N,
 * counting reads of 1 MiB or more from 1) fails with EIO, so that a read failing after a good
 * open can be tested on real files. With DUVER_SHORT_READS set, every read hands over at most
 * half the bytes it asks for, as a network share or a loaded system may. With DUVER_GROW_FILE
 * naming a file, the first large read first appends DUVER_GROW_BYTES bytes to it, as another
 * program writing to a file the run has already looked at. With DUVER_HOLD_WRITE set, every write of
 * 1 MiB or more is held that many milliseconds before it is made, as on a slow medium, or never
 * returns when it says "forever", as on a hung network share; it says "write held" on stderr
 * first, so that a test knows the program is inside it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

enum { kLargeTransfer = 1 << 20 };

static int large_reads;

static int fails_now(size_t count) {
    const char* target = getenv("DUVER_FAIL_READ");
    if (target == NULL || count < kLargeTransfer) return 0;
    return ++large_reads == atoi(target);
}

static void grow_file_once(size_t count) {
    static int grown;
    const char* name = getenv("DUVER_GROW_FILE");
    const char* bytes = getenv("DUVER_GROW_BYTES");
    if (grown || name == NULL || bytes == NULL || count < kLargeTransfer) return;
    grown = 1;
    const int fd = open(name, O_WRONLY | O_APPEND);
    if (fd < 0) return;
    char block[4096];
    memset(block, 0x5A, sizeof block);
    for (long left = atol(bytes); left > 0; left -= (long)sizeof block)
        if (write(fd, block, left < (long)sizeof block ? (size_t)left : sizeof block) < 0) break;
    close(fd);
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
    static ssize_t (*real)(int, void*, size_t, off_t);
    if (!real) real = (ssize_t(*)(int, void*, size_t, off_t))dlsym(RTLD_NEXT, "pread64");
    grow_file_once(count);
    if (fails_now(count)) {
        errno = EIO;
        return -1;
    }
    if (getenv("DUVER_SHORT_READS") != NULL && count > 1) count /= 2;
    return real(fd, buffer, count, offset);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) { return pread64(fd, buffer, count, offset); }

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) {
    static ssize_t (*real)(int, const void*, size_t, off_t);
    if (!real) real = (ssize_t(*)(int, const void*, size_t, off_t))dlsym(RTLD_NEXT, "pwrite64");
    const char* hold = getenv("DUVER_HOLD_WRITE");
    if (hold != NULL && count >= kLargeTransfer) {
        static const char held[] = "write held\n";
        if (write(STDERR_FILENO, held, sizeof held - 1) < 0) return -1;
        if (strcmp(hold, "forever") == 0)
            for (;;) sleep(1000);
        usleep((useconds_t)atoi(hold) * 1000);
    }
    return real(fd, buffer, count, offset);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) { return pwrite64(fd, buffer, count, offset); }
