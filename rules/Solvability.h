// Whether sliding can win a position.
#pragma once
#include <vector>

// Whether sliding tiles into the blank can bring every tile home.
// homeOfCell[c] is the home cell of the tile standing in cell c (a
// permutation of 0..n*n-1); blankCell holds the hidden tile.
//
// Each slide is one transposition of the permutation and moves the blank
// one step, so the permutation's parity and the blank's distance from its
// home change together; a position is winnable exactly when the two agree.
bool SolvableBySlides(const std::vector<int>& homeOfCell, int n, int blankCell);

// Parity of a permutation: true when odd.
bool OddPermutation(const std::vector<int>& permutation);
