// A fresh board for a new game, with no window.
#pragma once
#include <functional>
#include <vector>

namespace rules {

struct Deal {
    std::vector<int> homeOfCell; // the home cell of the tile in each cell
    int blank = 0;               // the cell of the hidden tile, whose home is the last cell
};

// Shuffles n x n tiles from the finished board until sliding can win it
// and it is not already won. random(range) is uniform in [0, range): the
// same draws give the same board.
Deal DealBoard(int n, const std::function<int(int range)>& random);

} // namespace rules
