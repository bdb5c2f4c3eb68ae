// The board's rules: neighbours, the order text, the finished test.
#include "rules/Board.h"

namespace rules {

std::array<int, 4> NeighboursOf(int cell, int n)
{
    // Left and right look at the column: cell - 1 of a cell in the first
    // column is the end of the row above, not a neighbour.
    return {cell % n == 0 ? NoCell : cell - 1, (cell + 1) % n == 0 ? NoCell : cell + 1,
            cell / n == 0 ? NoCell : cell - n, cell / n == n - 1 ? NoCell : cell + n};
}

std::string OrderText(const std::vector<int>& homeOfCell, int n)
{
    std::string text;
    for (std::size_t cell = 0; cell < homeOfCell.size(); ++cell) {
        const std::string label = std::to_string(homeOfCell[cell] + 1);
        if (label.size() == 1)
            text += ' ';
        text += label;
        text += (int(cell) + 1) % n == 0 ? '\n' : ' ';
    }
    return text;
}

bool InOrder(const std::vector<int>& homeOfCell)
{
    for (std::size_t cell = 0; cell < homeOfCell.size(); ++cell)
        if (homeOfCell[cell] != int(cell))
            return false;
    return true;
}

} // namespace rules
