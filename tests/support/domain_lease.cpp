#include "support/domain_lease.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "support/wait.hpp"

namespace mervick::test {
namespace {

// The highest domain that a lease gives, below the highest that Cyclone can open: a domain's ports
// start at 7400 + 250 * id, so above this one they are ephemeral ports, which any socket may happen
// to hold.
constexpr int32_t kHighestLeasedDomain = 100;
constexpr int32_t kHostDomain = 42;

// The lease is a name in the abstract socket namespace, which the kernel frees however the process
// ends. That namespace has the same reach as the loopback interface.
bool tryLease(int socket, int32_t domain) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = "mervick-dds-domain-" + std::to_string(domain);
  name.copy(address.sun_path + 1, name.size());
  return bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

int32_t leaseDomain() {
  const int lease = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);  // Closed by the process's end.
  int32_t domain = getpid();
  const bool leased = eventually([&] {
    domain = domain % kHighestLeasedDomain + 1;
    return domain != kHostDomain && tryLease(lease, domain);
  });
  if (!leased) throw std::runtime_error("no DDS domain is free");
  return domain;
}

}  // namespace mervick::test
