// The rules of the board: which cells may slide, the exchange of two cells,
// the hint text and the end of a game.
#include "window/TForm1.h"

void TForm1::FindNeighbours()
{
    const int b = BlankIndex;
    const int n = Cuts;
    // Left and right look at the column: b - 1 of a blank in the first column
    // is the end of the row above, not a neighbour.
    Neighbours[0] = b % n == 0 ? -1 : b - 1;
    Neighbours[1] = (b + 1) % n == 0 ? -1 : b + 1;
    Neighbours[2] = b / n == 0 ? -1 : b - n;
    Neighbours[3] = b / n == n - 1 ? -1 : b + n;
}

void TForm1::SwapTiles(int a, int b)
{
    const String labelA = Tiles->Get(a);
    auto* tileA = static_cast<TImage*>(Tiles->GetObject(a));
    auto* tileB = static_cast<TImage*>(Tiles->GetObject(b));
    // Places come from the tiles, not the cells, so a dragged tile must be
    // home before it is exchanged.
    const int leftA = tileA->Left(), topA = tileA->Top();
    const int leftB = tileB->Left(), topB = tileB->Top();
    Tiles->Put(a, Tiles->Get(b));
    Tiles->PutObject(a, tileB);
    Tiles->Put(b, labelA);
    Tiles->PutObject(b, tileA);
    tileB->SetLeft(leftA);
    tileB->SetTop(topA);
    tileA->SetLeft(leftB);
    tileA->SetTop(topB);
}

void TForm1::ShowTileOrder()
{
    String text;
    for (int i = 0; i < Tiles->Count(); ++i) {
        const String& label = Tiles->Get(i);
        if (label.size() == 1)
            text += QLatin1Char(' ');
        text += label;
        text += (i + 1) % Cuts == 0 ? QLatin1Char('\n') : QLatin1Char(' ');
    }
    Label3->SetCaption(text);
}

bool TForm1::TilesInOrder() const
{
    for (int i = 0; i < Tiles->Count(); ++i)
        if (Tiles->Get(i) != IntToStr(i + 1))
            return false;
    return true;
}

void TForm1::CheckFinished()
{
    if (!TilesInOrder())
        return;
    static_cast<TImage*>(Tiles->GetObject(BlankIndex))->Show();
    Neighbours.fill(-1);
    Timer1->SetEnabled(false);
    Finished = true;
    ShowMessage(QStringLiteral("恭喜您! 完成了!"));
}
