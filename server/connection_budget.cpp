/*
 * Keeps two tables of open connections, by client key and by network key, that change together:
 * Take raises both or neither, and each Give must undo one successful Take with the same keys.
 */
#include "server/connection_budget.h"

#include <cassert>

namespace server {

ConnectionBudget::ConnectionBudget(Limits limits) : limits_(limits) {}

bool ConnectionBudget::Take(const std::string& client, const std::string& network) {
    // Both limits are tested before either count changes, so a refusal has nothing to undo.
    if (Held(perClient_, client) >= limits_.perClient ||
        Held(perNetwork_, network) >= limits_.perNetwork) {
        return false;
    }
    ++perClient_[client];
    ++perNetwork_[network];
    return true;
}

void ConnectionBudget::Give(const std::string& client, const std::string& network) {
    Drop(perClient_, client);
    Drop(perNetwork_, network);
}

std::size_t ConnectionBudget::Held(const Counts& counts, const std::string& key) {
    const auto held = counts.find(key);
    return held == counts.end() ? 0 : held->second;
}

void ConnectionBudget::Drop(Counts& counts, const std::string& key) {
    const auto held = counts.find(key);
    assert(held != counts.end() && held->second > 0);
    // Erasing at zero keeps only keys with open connections.
    if (--held->second == 0) {
        counts.erase(held);
    }
}

}  // namespace server
