// The board's numbers: the square, where it lies, the preview.
#pragma once

// Where the game's pictures lie, in the window's own pixels: the square the
// picture is fitted into, which is also the board, below the two lists at
// the top; and the preview beside it.
namespace rules {

constexpr int SquareSize = 512;
constexpr int BoardTop = 50;
constexpr int PreviewSize = 200;
// The width of the line along the inside of each tile (its colour is
// CutTile's).
constexpr int TileFrameWidth = 1;

// Tiles are square; the strip the division leaves at the right and bottom
// lies under no tile.
constexpr int TileSide(int n) { return SquareSize / n; }

} // namespace rules
