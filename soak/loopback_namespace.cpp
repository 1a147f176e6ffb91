#include "soak/loopback_namespace.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace soak {

namespace {

// The kernel's in6_ifreq, which its own header would bring with definitions that clash with
// the C library's.
struct Ipv6InterfaceAddress {
    in6_addr address;
    std::uint32_t prefixLength;
    int interfaceIndex;
};

std::string Failed(const char* step) {
    return std::string(step) + ": " + std::strerror(errno);
}

}  // namespace

std::string LoopbackNamespace::Enter() {
    if (unshare(CLONE_NEWNET) != 0) {
        return Failed("unshare(CLONE_NEWNET)");
    }
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq loopback{};
    std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
    std::string problem;
    if (fd < 0 || ioctl(fd, SIOCGIFFLAGS, &loopback) != 0) {
        problem = Failed("reading the loopback's flags");
    } else {
        loopback.ifr_flags = static_cast<short>(loopback.ifr_flags | IFF_UP);
        if (ioctl(fd, SIOCSIFFLAGS, &loopback) != 0) {
            problem = Failed("bringing the loopback up");
        }
    }
    if (fd >= 0) {
        close(fd);
    }
    return problem;
}

std::string LoopbackNamespace::Add(const in6_addr& address) {
    const int fd = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    Ipv6InterfaceAddress request{address, 128, static_cast<int>(if_nametoindex("lo"))};
    std::string problem;
    if (fd < 0 || ioctl(fd, SIOCSIFADDR, &request) != 0) {
        problem = Failed("adding an IPv6 address to the loopback");
    }
    if (fd >= 0) {
        close(fd);
    }
    return problem;
}

}  // namespace soak
