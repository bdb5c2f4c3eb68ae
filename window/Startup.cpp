// Start-up: the window built with its first game, then the event loop.
#include "window/Startup.h"

#include "toolkit/Dispatch.h"
#include "window/TForm1.h"

int RunPuzzle()
{
    // Same words as the window's caption, with two blanks before the credit.
    Dispatch([] {
        Application->Initialize();
        Application->Title = QStringLiteral("拼圖樂  by its authors");
        Application->CreateForm(Form1);
        Application->Run();
    });
    return 0;
}
