// The TCP listeners that stand in for the catalogue's servers on loopback. Each closes the connections
// it gets after its own delay, as far as a peer can tell the time a server at that distance takes to
// answer; the handshake itself completes in the kernel at loopback speed whatever the listener does.
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace devserver {

class ProbeListeners {
public:
    // Opens one listener on 127.0.0.1 (an ephemeral port) per delay; throws std::runtime_error when a
    // socket cannot be opened.
    explicit ProbeListeners(const std::vector<std::chrono::milliseconds>& delays);
    ~ProbeListeners();
    ProbeListeners(const ProbeListeners&) = delete;
    ProbeListeners& operator=(const ProbeListeners&) = delete;

    // The port of the i-th listener, in the order of the delays given.
    uint16_t port(std::size_t index) const { return listeners_.at(index).port; }

private:
    struct Listener {
        int socket = -1;
        uint16_t port = 0;
        std::chrono::milliseconds delay{0};
    };
    struct Held {
        int socket = -1;
        std::chrono::steady_clock::time_point closeAt;
    };

    void run();
    void acceptAll(const Listener& listener);

    std::vector<Listener> listeners_;
    // Connections accepted and not yet closed; touched only by the thread.
    std::vector<Held> held_;
    // Written once by the destructor to wake the thread and make it return.
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::thread thread_;
};

} // namespace devserver
