// The board's methods of the window: each applies what the rules compute to
// Tiles and the tile controls.
#include "rules/Board.h"
#include "window/TForm1.h"

void TForm1::FindNeighbours()
{
    const std::array<int, 4> cells = rules::NeighboursOf(BlankIndex, Cuts);
    std::copy(cells.begin(), cells.end(), Neighbours.begin());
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

std::vector<int> TForm1::HomeOfCell() const
{
    std::vector<int> homes(static_cast<std::size_t>(Tiles->Count()));
    for (int c = 0; c < Tiles->Count(); ++c)
        homes[static_cast<std::size_t>(c)] = Tiles->Get(c).toInt() - 1;
    return homes;
}

void TForm1::ShowTileOrder()
{
    Label3->SetCaption(String::fromStdString(rules::OrderText(HomeOfCell(), Cuts)));
    DescribeTiles();
}

void TForm1::CheckFinished()
{
    if (!rules::InOrder(HomeOfCell()))
        return;
    static_cast<TImage*>(Tiles->GetObject(BlankIndex))->Show();
    Neighbours.fill(-1);
    Timer1->SetEnabled(false);
    Finished = true;
    DescribeTiles();
    ShowMessage(QStringLiteral("恭喜您! 完成了!"));
}
