// The game's start-up, for the entry point.
#pragma once

// Builds the window with its first game and runs it until it is closed.
// Needs a TApplication; returns the program's exit code, 0 in every case
// it handles (a first picture that fails to load included).
int RunPuzzle();
