// The board's rules, with no window: which cells may slide into the blank,
// the order text and whether the picture is whole. A board is given as the
// home cell of the tile standing in each cell, row-major, n x n cells; a
// tile's label is its home cell plus one.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace rules {

constexpr int NoCell = -1;

// The cells next to the blank at cell: left, right, up, down; NoCell where
// the board ends.
std::array<int, 4> NeighboursOf(int cell, int n);

// The labels in board order, a grid of two-character fields: one blank
// between fields, a line feed after each row.
std::string OrderText(const std::vector<int>& homeOfCell, int n);

// Every tile in its home cell.
bool InOrder(const std::vector<int>& homeOfCell);

} // namespace rules
