// Test helper: plays the desktop's liveness check against a program's window on the X
// server named by DISPLAY. Waits up to 30 s for a mapped top-level window whose
// _NET_WM_PID is the given process, then sends it <count> _NET_WM_PING messages,
// <interval-ms> apart, each to be answered (sent back to the root window) within
// <deadline-ms>, as a desktop does before it offers to force-quit the program.
//   x11_ping <pid> <count> <interval-ms> <deadline-ms>
// Prints what it saw; exit code 0 when every ping was answered in time, 1 when one was
// not, 2 when no such window appeared, 3 without an X server.
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t Atom(xcb_connection_t *connection, const char *name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t FindWindow(xcb_connection_t *connection, xcb_window_t root, xcb_atom_t pidAtom, uint32_t pid)
{
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &std::free);
    if (!tree)
        return XCB_WINDOW_NONE;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
            xcb_get_property_reply(connection,
                                   xcb_get_property(connection, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                                   nullptr),
            &std::free);
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]), nullptr),
            &std::free);
        if (property && xcb_get_property_value_length(property.get()) == 4 && attributes &&
            attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
            *static_cast<uint32_t *>(xcb_get_property_value(property.get())) == pid)
            return children[i];
    }
    return XCB_WINDOW_NONE;
}

// Waits for the answer to the ping with the given timestamp until the deadline.
bool AwaitPong(xcb_connection_t *connection, xcb_atom_t pingAtom, uint32_t stamp, Clock::time_point deadline)
{
    const int fd = xcb_get_file_descriptor(connection);
    while (Clock::now() < deadline) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            const bool pong = (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
                              reinterpret_cast<xcb_client_message_event_t *>(event)->data.data32[0] == pingAtom &&
                              reinterpret_cast<xcb_client_message_event_t *>(event)->data.data32[1] == stamp;
            std::free(event);
            if (pong)
                return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd wait{fd, POLLIN, 0};
        ::poll(&wait, 1, int(left > 0 ? left : 0));
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5)
        return 2;
    const uint32_t pid = uint32_t(std::strtoul(argv[1], nullptr, 10));
    const int count = std::atoi(argv[2]);
    const auto interval = std::chrono::milliseconds(std::atoi(argv[3]));
    const auto deadline = std::chrono::milliseconds(std::atoi(argv[4]));

    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 3;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // The answers go to the root window for whoever listens to its substructure.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t pidAtom = Atom(connection, "_NET_WM_PID");
    const xcb_atom_t protocolsAtom = Atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t pingAtom = Atom(connection, "_NET_WM_PING");

    xcb_window_t window = XCB_WINDOW_NONE;
    for (auto until = Clock::now() + std::chrono::seconds(30); window == XCB_WINDOW_NONE && Clock::now() < until;) {
        window = FindWindow(connection, root, pidAtom, pid);
        if (window == XCB_WINDOW_NONE)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (window == XCB_WINDOW_NONE) {
        std::printf("no window of process %u\n", pid);
        return 2;
    }

    int answered = 0;
    long slowest = 0;
    for (int i = 0; i < count; ++i) {
        std::this_thread::sleep_for(interval);
        const uint32_t stamp = uint32_t(1000 + i);
        xcb_client_message_event_t ping{};
        ping.response_type = XCB_CLIENT_MESSAGE;
        ping.format = 32;
        ping.window = window;
        ping.type = protocolsAtom;
        ping.data.data32[0] = pingAtom;
        ping.data.data32[1] = stamp;
        ping.data.data32[2] = window;
        const auto sent = Clock::now();
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&ping));
        xcb_flush(connection);
        if (AwaitPong(connection, pingAtom, stamp, sent + deadline)) {
            ++answered;
            slowest = std::max<long>(slowest, long(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                    Clock::now() - sent).count()));
        }
    }
    std::printf("answered %d of %d pings, slowest after %ld ms\n", answered, count, slowest);
    xcb_disconnect(connection);
    return answered == count ? 0 : 1;
}
