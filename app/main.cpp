// The program's entry point: the application object, then the game.
#include "toolkit/Forms.h"
#include "window/Startup.h"

int main(int argc, char* argv[])
{
    TApplication application(argc, argv, PUZZLE_DESKTOP_ENTRY);
    return RunPuzzle();
}
