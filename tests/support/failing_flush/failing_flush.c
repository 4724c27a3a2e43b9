// Preloaded into a back end by a test: a disk that fails just as a file is named in a folder.
// Once a rename has put a file (a recording, a side file) into the folder VIMLO_FAIL_FLUSH_OF names, the next fsync of a
// descriptor of that folder answers EIO, as a failing disk does, and from then on every rename
// answers ENOSPC, as the disk gone full does. Everything else goes to the C library as it is.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static atomic_int named;  // a file was renamed into the folder
static atomic_int failed; // its flush answered EIO

static char const* the_folder(void)
{
    return getenv("VIMLO_FAIL_FLUSH_OF");
}

// The path of the folder of descriptor `fd`, or of the working folder for AT_FDCWD.
static int folder_path(int fd, char* path, size_t size)
{
    if (fd == AT_FDCWD)
        return getcwd(path, size) ? 0 : -1;
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t const length = readlink(link, path, size - 1);
    if (length < 0)
        return -1;
    path[length] = '\0';
    return 0;
}

// Whether `name`, relative to the folder of `fd`, is a file (not a folder: a session's work
// folder takes its name there as it starts) in the folder.
static int is_file_in_the_folder(int fd, char const* name)
{
    char const* folder = the_folder();
    char path[PATH_MAX];
    if (!folder)
        return 0;
    if (name[0] == '/') {
        snprintf(path, sizeof path, "%s", name);
    } else {
        char base[PATH_MAX];
        if (folder_path(fd, base, sizeof base) != 0)
            return 0;
        snprintf(path, sizeof path, "%s/%s", base, name);
    }
    struct stat status;
    if (stat(path, &status) != 0 || !S_ISREG(status.st_mode))
        return 0;
    char* slash = strrchr(path, '/');
    if (!slash)
        return 0;
    *slash = '\0';
    return strcmp(path, folder) == 0;
}

static int is_the_folder(int fd)
{
    char const* folder = the_folder();
    struct stat status;
    char path[PATH_MAX];
    if (!folder || fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode) || folder_path(fd, path, sizeof path) != 0)
        return 0;
    return strcmp(path, folder) == 0;
}

int fsync(int fd)
{
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    if (atomic_load(&named) && !atomic_load(&failed) && is_the_folder(fd)) {
        atomic_store(&failed, 1);
        errno = EIO;
        return -1;
    }
    return real(fd);
}

// A rename once the disk has failed is refused; a file renamed into the folder before that arms
// the fault.
#define RENAME(to_folder, to, ...)                                                                                     \
    do {                                                                                                               \
        if (atomic_load(&failed)) {                                                                                    \
            errno = ENOSPC;                                                                                            \
            return -1;                                                                                                 \
        }                                                                                                              \
        int const result = real(__VA_ARGS__);                                                                          \
        if (result == 0 && is_file_in_the_folder(to_folder, to))                                                            \
            atomic_store(&named, 1);                                                                                   \
        return result;                                                                                                 \
    } while (0)

int rename(char const* from, char const* to)
{
    static int (*real)(char const*, char const*);
    if (!real)
        real = (int (*)(char const*, char const*))dlsym(RTLD_NEXT, "rename");
    RENAME(AT_FDCWD, to, from, to);
}

int renameat(int from_folder, char const* from, int to_folder, char const* to)
{
    static int (*real)(int, char const*, int, char const*);
    if (!real)
        real = (int (*)(int, char const*, int, char const*))dlsym(RTLD_NEXT, "renameat");
    RENAME(to_folder, to, from_folder, from, to_folder, to);
}

int renameat2(int from_folder, char const* from, int to_folder, char const* to, unsigned int flags)
{
    static int (*real)(int, char const*, int, char const*, unsigned int);
    if (!real)
        real = (int (*)(int, char const*, int, char const*, unsigned int))dlsym(RTLD_NEXT, "renameat2");
    RENAME(to_folder, to, from_folder, from, to_folder, to, flags);
}
