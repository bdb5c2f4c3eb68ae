// Whether sliding can win a position, by the parity of its permutation.
#include "rules/Solvability.h"

#include <cstdlib>

bool OddPermutation(const std::vector<int>& permutation)
{
    // A permutation of k elements in c cycles takes k - c transpositions.
    std::vector<bool> seen(permutation.size(), false);
    size_t transpositions = 0;
    for (size_t start = 0; start < permutation.size(); ++start) {
        size_t length = 0;
        for (size_t i = start; !seen[i]; i = static_cast<size_t>(permutation[i])) {
            seen[i] = true;
            ++length;
        }
        if (length > 0)
            transpositions += length - 1;
    }
    return transpositions % 2 == 1;
}

bool SolvableBySlides(const std::vector<int>& homeOfCell, int n, int blankCell)
{
    const int home = homeOfCell[static_cast<size_t>(blankCell)];
    const int distance = std::abs(blankCell / n - home / n) + std::abs(blankCell % n - home % n);
    return OddPermutation(homeOfCell) == (distance % 2 == 1);
}
