// The player's mouse on the tiles: slides in slide mode, drags and drops in
// free-move mode.
//
// How a drop is decided: the release puts the dragged tile back home and
// sets DropPending; the toolkit then delivers a mouse move to whatever lies
// under the pointer. A tile there exchanges itself with DragIndex; the
// window's background or a control that cancels (FormMouseMove) clears the
// drop. So the tile under the pointer at the release is the one swapped.
#include "window/TForm1.h"

#include <algorithm>

void TForm1::MyImageClick(TObject* Sender)
{
    if (Finished)
        return;
    if (CheckBox3->Checked()) {
        // The mouse's click comes inside its drag, which does the moving; a
        // click with no press before it is assistive technology's. A screen
        // reader clicks too, with no move between its press and release: while
        // one listens, that click is a press and the drag it began is none.
        if (Dragging && !DragMoved && AssistiveTechnologyActive())
            EndDrag(static_cast<TControl*>(Sender));
        if (!Dragging)
            PickOrExchange(Sender);
        return;
    }
    const int c = Tiles->IndexOfObject(Sender);
    if (c == -1 || std::find(Neighbours.begin(), Neighbours.end(), c) == Neighbours.end())
        return;
    const int blank = BlankIndex;
    SwapTiles(BlankIndex, c);
    BlankIndex = c;
    FindNeighbours();
    ShowTileOrder();
    AnnounceSlide(blank);
    CheckFinished();
}

void TForm1::PickOrExchange(TObject* tile)
{
    const int c = Tiles->IndexOfObject(tile);
    const int picked = Tiles->IndexOfObject(Picked);
    if (c == -1)
        return;
    if (picked == -1 || picked == c) {
        Picked = picked == c ? nullptr : tile;
        DescribeTiles();
        Announce(this, (Picked ? QStringLiteral("已選取") : QStringLiteral("放下")) + TileName(c));
        return;
    }
    Picked = nullptr;
    SwapTiles(picked, c);
    ShowTileOrder();
    AnnounceExchange(picked, c);
    CheckFinished();
}

void TForm1::ImageMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Finished || !CheckBox3->Checked() || Button != mbLeft)
        return;
    auto* tile = static_cast<TControl*>(Sender);
    Dragging = true;
    // The tile hangs from its centre, wherever it was pressed: the tile it
    // is dropped on is then the one under its centre, as the player sees it.
    GrabX = tile->Width() / 2;
    GrabY = tile->Height() / 2;
    DragIndex = Tiles->IndexOfObject(Sender);
    HomeLeft = tile->Left();
    HomeTop = tile->Top();
    tile->BringToFront();
    ImageMouseMove(Sender, Shift, X, Y);
    DragMoved = false;
}

void TForm1::ImageMouseMove(TObject* Sender, TShiftState /*Shift*/, int X, int Y)
{
    if (Finished || !CheckBox3->Checked())
        return;
    auto* tile = static_cast<TControl*>(Sender);
    if (Dragging) {
        tile->SetLeft(tile->Left() + X - GrabX);
        tile->SetTop(tile->Top() + Y - GrabY);
        DragMoved = true;
    }
    if (DropPending) {
        const int t = Tiles->IndexOfObject(Sender);
        SwapTiles(DragIndex, t);
        DropPending = false;
        ShowTileOrder();
        if (t != DragIndex)
            AnnounceExchange(DragIndex, t);
        CheckFinished();
    }
}

void TForm1::ImageMouseUp(TObject* Sender, TMouseButton Button, TShiftState /*Shift*/, int /*X*/,
                          int /*Y*/)
{
    // A release that ends no drag (its press came in slide mode) drops nothing.
    if (Finished || !CheckBox3->Checked() || Button != mbLeft || !Dragging)
        return;
    EndDrag(static_cast<TControl*>(Sender));
    DropPending = true;
}

void TForm1::EndDrag(TControl* tile)
{
    tile->SetLeft(HomeLeft);
    tile->SetTop(HomeTop);
    Dragging = false;
}

void TForm1::FormMouseMove(TObject* /*Sender*/, TShiftState /*Shift*/, int /*X*/, int /*Y*/)
{
    DropPending = false;
}

void TForm1::CheckBox3Click(TObject* /*Sender*/)
{
    // A switch of mode while a tile is held (Space on the focused box) ends
    // that press: the tile goes home, and its release neither slides,
    // drops nor exchanges anything.
    if (Dragging)
        EndDrag(static_cast<TControl*>(Tiles->GetObject(DragIndex)));
    DropPending = false;
    Picked = nullptr;
    TControl::CancelPress();
    static_cast<TControl*>(Tiles->GetObject(BlankIndex))->SetVisible(CheckBox3->Checked());
    DescribeTiles();
}
