#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

namespace server {

// How many connections each client and each network holds (keys as ClientAddress makes them),
// against a limit for each: a crowd spread over many addresses of one network holds no more than
// that network may. Not thread-safe: the front's loop thread owns it.
class ConnectionBudget {
  public:
    struct Limits {
        std::size_t perClient;
        std::size_t perNetwork;
    };

    explicit ConnectionBudget(Limits limits);

    // Counts a connection of `client` in `network` and returns true; false, counting nothing,
    // when the client or the network holds its limit already.
    bool Take(const std::string& client, const std::string& network);
    // Gives back a connection that Take counted.
    void Give(const std::string& client, const std::string& network);

  private:
    using Counts = std::unordered_map<std::string, std::size_t>;

    static std::size_t Held(const Counts& counts, const std::string& key);
    static void Drop(Counts& counts, const std::string& key);

    Limits limits_;
    Counts perClient_;
    Counts perNetwork_;
};

}  // namespace server
