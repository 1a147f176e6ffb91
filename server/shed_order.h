#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

namespace server {

// The connections a front may let go to make room, each filed under its network: the next to go
// is the one filed longest ago in the network that has the most filed, so a crowd makes room
// from its own network before a client elsewhere loses anything. Of networks with as many filed,
// the one that came to that many last goes first. Filing, unfiling and finding the next take
// constant time (filing, that of a hash lookup of the network). Not thread-safe.
class ShedOrder {
    struct Group;

  public:
    // Where one connection is filed, kept by its owner for unfiling it. Made nowhere.
    class Place {
      public:
        bool Filed() const { return group_ != nullptr; }

      private:
        friend class ShedOrder;
        Group* group_ = nullptr;
        std::list<std::uint64_t>::iterator member_{};
    };

    ShedOrder() = default;
    ShedOrder(const ShedOrder&) = delete;
    ShedOrder& operator=(const ShedOrder&) = delete;

    // Files `connection` under `network` as its newest, at `place`, which must be nowhere.
    void File(Place& place, const std::string& network, std::uint64_t connection);
    // Takes out what is filed at `place` (nothing when it is nowhere); `place` is nowhere after.
    void Unfile(Place& place);
    // The connection to let go first, or none when nothing is filed.
    std::optional<std::uint64_t> Next() const;
    std::size_t Size() const { return size_; }

  private:
    struct Group {
        std::string network;
        // Oldest first.
        std::list<std::uint64_t> members;
        // Its place among the groups with as many members.
        std::list<Group*>::iterator rank;
    };

    void Rank(Group& group);

    // Node-based, so a Group stays where it is while others come and go.
    std::unordered_map<std::string, Group> groups_;
    // The groups with n members at [n], the latest to reach n first. A deque, so that growing it
    // moves none of the lists the groups' ranks point into.
    std::deque<std::list<Group*>> bySize_;
    // The most members any group has; 0 when there are none.
    std::size_t most_ = 0;
    std::size_t size_ = 0;
};

}  // namespace server
