/* Loaded into a program under test with LD_PRELOAD: the program stops itself (SIGSTOP)
 * right before it deletes an entry whose name is the text of QX_STOP_AT_UNLINK, so that a
 * test can kill it at exactly that point. Every other deletion goes on as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

static void StopWhenNamed(const char *path)
{
    const char *name = getenv("QX_STOP_AT_UNLINK");
    if (!name || !*name || !path)
        return;
    const char *slash = strrchr(path, '/');
    if (strcmp(slash ? slash + 1 : path, name) == 0)
        raise(SIGSTOP);
}

int unlink(const char *path)
{
    static int (*real)(const char *);
    if (!real)
        real = (int (*)(const char *))dlsym(RTLD_NEXT, "unlink");
    StopWhenNamed(path);
    return real(path);
}

int unlinkat(int folder, const char *path, int flags)
{
    static int (*real)(int, const char *, int);
    if (!real)
        real = (int (*)(int, const char *, int))dlsym(RTLD_NEXT, "unlinkat");
    StopWhenNamed(path);
    return real(folder, path, flags);
}
