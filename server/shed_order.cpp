/*
 * Keeps groups of connections in buckets by size, so the next to let go is read off the front of
 * the biggest bucket. File and Unfile take a group out of its bucket before its member count
 * changes, because that count is what finds the bucket; Rank then puts it into the one for its new
 * size, unless it was emptied and is erased. The pointer and iterator in a Place spare Unfile any
 * search.
 */
#include "server/shed_order.h"

#include <algorithm>
#include <cassert>
#include <iterator>

namespace server {

void ShedOrder::File(Place& place, const std::string& network, std::uint64_t connection) {
    assert(!place.Filed());
    const auto [found, added] = groups_.try_emplace(network);
    Group& group = found->second;
    if (added) {
        group.network = network;
    } else {
        bySize_[group.members.size()].erase(group.rank);
    }
    group.members.push_back(connection);
    Rank(group);
    place.group_ = &group;
    place.member_ = std::prev(group.members.end());
    ++size_;
}

void ShedOrder::Unfile(Place& place) {
    if (!place.Filed()) {
        return;
    }
    Group& group = *place.group_;
    const std::size_t members = group.members.size();
    bySize_[members].erase(group.rank);
    group.members.erase(place.member_);
    // The group now holds one fewer, so when it was the only one this big, the biggest are one
    // smaller (or there are none).
    if (most_ == members && bySize_[members].empty()) {
        --most_;
    }
    if (group.members.empty()) {
        // Copied first, since the group that holds the name is destroyed by the erase.
        const std::string network = group.network;
        groups_.erase(network);
    } else {
        Rank(group);
    }
    place = Place{};
    --size_;
}

std::optional<std::uint64_t> ShedOrder::Next() const {
    if (most_ == 0) {
        return std::nullopt;
    }
    return bySize_[most_].front()->members.front();
}

void ShedOrder::Rank(Group& group) {
    const std::size_t members = group.members.size();
    // Size n sits at index n, so a group reaching 3 members needs at least 4 lists.
    while (bySize_.size() <= members) {
        bySize_.emplace_back();
    }
    bySize_[members].push_front(&group);
    group.rank = bySize_[members].begin();
    most_ = std::max(most_, members);
}

}  // namespace server
