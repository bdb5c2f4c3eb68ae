// The deal of a new game's board.
#include "rules/Deal.h"

#include "rules/Board.h"
#include "rules/Solvability.h"

#include <utility>

namespace rules {

Deal DealBoard(int n, const std::function<int(int)>& random)
{
    const int cells = n * n;
    Deal deal;
    deal.homeOfCell.resize(std::size_t(cells));
    for (int c = 0; c < cells; ++c)
        deal.homeOfCell[std::size_t(c)] = c;
    deal.blank = cells - 1;
    auto swap = [&](int a, int b) {
        std::swap(deal.homeOfCell[std::size_t(a)], deal.homeOfCell[std::size_t(b)]);
    };
    do {
        // The blank trades places with any cell drawn, near or far; about
        // half of such deals cannot be won by sliding, which the parity
        // exchange below mends.
        for (int i = 0; i < 8 * cells; ++i) {
            const int r = random(cells);
            swap(deal.blank, r);
            deal.blank = r;
        }
        if (!SolvableBySlides(deal.homeOfCell, n, deal.blank)) {
            // One exchange of two tiles off the blank flips the parity.
            std::vector<int> others;
            for (int c = 0; c < cells; ++c)
                if (c != deal.blank)
                    others.push_back(c);
            const std::size_t first = std::size_t(random(int(others.size())));
            const int a = others[first];
            others.erase(others.begin() + std::ptrdiff_t(first));
            swap(a, others[std::size_t(random(int(others.size())))]);
        }
    } while (InOrder(deal.homeOfCell)); // a deal that is already won is no game
    return deal;
}

} // namespace rules
