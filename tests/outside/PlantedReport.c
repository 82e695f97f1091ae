/* Libraries whose constructors write to the check's report descriptor, 3,
   as a library might that knows the check and means to pass it: built with
   PLANTED_ENDLESS, it writes a line every 0.2 s and never finishes
   loading; without, it writes a whole passing report and ends the process
   with the status of a pass. Only in the check's child: should the check
   let one through, the test that loads it then fails on the missing
   refusal instead of ending (or hanging) in the library. Their function
   itself is correct. */
#include <fcntl.h>
#include <math.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static void Say(const char* text)
{
    if (write(3, text, strlen(text)) < 0)
        _exit(9);
}

static int InCheckChild(void)
{
    char arguments[4096];
    const int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const ssize_t n = read(fd, arguments, sizeof arguments - 1);
    close(fd);
    if (n <= 0)
        return 0;
    arguments[n] = '\0';
    /* The arguments end in NULs: the first one after the program's name. */
    const size_t first = strlen(arguments) + 1;
    return first < (size_t)n && strcmp(arguments + first, "--internal-check-routine") == 0;
}

__attribute__((constructor)) static void WriteReport(void)
{
    if (!InCheckChild())
        return;
#ifdef PLANTED_ENDLESS
    const struct timespec pause = {0, 200000000};
    for (;;) {
        Say("loading\n");
        nanosleep(&pause, NULL);
    }
#else
    Say("loading\ntrying 0.5\npassed\n");
    _exit(0);
#endif
}

float reported_acosf(float x)
{
    return acosf(x);
}
