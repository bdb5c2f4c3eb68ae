// The window on a screen of another resolution: its pictures drawn anew for
// it, the game on the board unchanged.
#include "window/TForm1.h"

void TForm1::FormAfterMonitorDpiChanged(TObject* Sender, int OldDPI, int NewDPI)
{
    (void)Sender, (void)OldDPI, (void)NewDPI;
    if (!Picture)
        return;
    // Where the picture's file was written since the game began or can no
    // longer be read, the pictures drawn for the old screen stay, scaled to
    // the new one: a move of the window is no reason for an error box.
    std::unique_ptr<TBitmap> drawn;
    try {
        drawn = DrawSquare(*Picture, PictureScaled);
    } catch (const Exception&) {
        return;
    }
    ShowSquare(drawn.get());
    drawn.reset();
    const std::vector<int> homes = HomeOfCell();
    for (int c = 0; c < Tiles->Count(); ++c)
        CutTile(static_cast<TImage*>(Tiles->GetObject(c)), homes[static_cast<std::size_t>(c)]);
}
