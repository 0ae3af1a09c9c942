// Test helper: swaps two entries of a folder again and again, as another user racing a
// run as the administrator would (a real folder or file and a link to somewhere else).
//
//   link_flipper FOLDER NAME_A NAME_B
//       Prints "ready", then exchanges NAME_A and NAME_B in FOLDER in one step each time
//       (renameat2 with RENAME_EXCHANGE), until its standard input closes. Prints the
//       number of exchanges made and ends with 0; 1 when an exchange fails.
//
// A wrong command line ends with 2.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

bool InputClosed()
{
    pollfd input {STDIN_FILENO, POLLIN, 0};
    return ::poll(&input, 1, 0) > 0; // readable: data or end of input, both mean stop
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    const int folder = ::open(argv[1], O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    long long exchanges = 0;
    for (;;) {
        // Look at the input only now and then, so the swaps come thick and fast.
        if (exchanges % 64 == 0 && InputClosed())
            break;
        if (::renameat2(folder, argv[2], folder, argv[3], RENAME_EXCHANGE) != 0) {
            std::printf("failed %s\n", std::strerror(errno));
            return 1;
        }
        ++exchanges;
    }
    std::printf("%lld\n", exchanges);
    return 0;
}
