#pragma once

#include <string>

namespace brimtol {

// One entry of the online leaderboard.
class PlayerLeaderboardData {
  public:
    PlayerLeaderboardData() = default;

    const std::string& Name() const { return name; }
    int Level() const { return level; }
    void SetName(std::string value) { name = std::move(value); }
    void SetLevel(int value) { level = value; }

  private:
    std::string name;
    int level = 0;
};

// Orders the board by level, highest first.
class PlayerLeaderboardDataComparer {
  public:
    // 1 when x ranks below y (lower level), -1 when above, 0 on equal levels.
    int Compare(const PlayerLeaderboardData& x, const PlayerLeaderboardData& y) const {
        if (x.Level() < y.Level()) {
            return 1;
        }
        return x.Level() > y.Level() ? -1 : 0;
    }
};

}  // namespace brimtol
