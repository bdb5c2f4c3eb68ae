// Building a new game: the picture fitted into the source square, the
// preview, the tiles cut from the square, and the deal.
#include "board/Deal.h"
#include "board/Geometry.h"
#include "window/TForm1.h"

#include <functional>
#include <memory>
#include <vector>

using board::BoardTop;
using board::PreviewSize;
using board::SquareSize;

namespace {

int CutsFromChoice(const String& text)
{
    if (text.isEmpty() || !text.front().isDigit())
        return 3;
    return text.front().digitValue();
}

} // namespace

void TForm1::SplitPicture(const String& FileName)
{
    const String fileName = FileName; // callers may pass PictureFile itself
    const int cuts = CutsFromChoice(ComboBox1->Text());

    // Load and draw before touching anything: a picture that fails to load,
    // even halfway through its pixels, leaves the game on the board exactly
    // as it was, and no square is shown before it is whole.
    auto picture = std::make_unique<TBitmap>();
    picture->LoadFromFile(fileName);
    auto drawn = std::make_unique<TBitmap>();
    drawn->SetSize(SquareSize, SquareSize);
    const TRect whole = Rect(0, 0, SquareSize, SquareSize);
    if (CheckBox4->Checked())
        drawn->Canvas()->StretchDraw(whole, picture.get());
    else
        drawn->Canvas()->CopyRect(whole, picture->Canvas(), whole);
    picture.reset();

    Cuts = cuts;
    for (int i = 0; i < Tiles->Count(); ++i)
        delete Tiles->GetObject(i);
    Tiles->Clear();
    // A drag of the old board means nothing on the new one.
    Dragging = false;
    DropPending = false;

    TCanvas* square = Image1->Canvas();
    square->Draw(0, 0, drawn.get());
    drawn.reset();
    Image2->Canvas()->StretchDraw(Rect(0, 0, PreviewSize, PreviewSize),
                                  Image1->Picture()->Graphic());

    RandSeed(GetTickCount());
    const board::Deal deal = board::DealBoard(Cuts, Random);

    // Cut in home order, so that later tiles lie above earlier ones as
    // always, then placed where the deal puts them.
    const int w = Image1->Width() / Cuts;
    const int h = Image1->Height() / Cuts;
    std::vector<TImage*> tileAtHome;
    for (int row = 0; row < Cuts; ++row) {
        for (int column = 0; column < Cuts; ++column) {
            auto* tile = new TImage(this);
            tile->SetParent(this);
            tile->SetWidth(w);
            tile->SetHeight(h);
            TCanvas* canvas = tile->Canvas();
            canvas->CopyRect(Rect(0, 0, w, h), square,
                             Rect(column * w, row * h, (column + 1) * w, (row + 1) * h));
            canvas->Brush()->Color = clSilver;
            canvas->FrameRect(Rect(0, 0, w, h));
            tile->OnClick = std::bind_front(&TForm1::MyImageClick, this);
            tile->OnMouseDown = std::bind_front(&TForm1::ImageMouseDown, this);
            tile->OnMouseMove = std::bind_front(&TForm1::ImageMouseMove, this);
            tile->OnMouseUp = std::bind_front(&TForm1::ImageMouseUp, this);
            tileAtHome.push_back(tile);
        }
    }
    tileAtHome.back()->Hide(); // the blank tile
    for (int c = 0; c < Cuts * Cuts; ++c) {
        const int home = deal.homeOfCell[static_cast<std::size_t>(c)];
        TImage* tile = tileAtHome[static_cast<std::size_t>(home)];
        tile->SetLeft(c % Cuts * w);
        tile->SetTop(c / Cuts * h + BoardTop);
        Tiles->AddObject(IntToStr(home + 1), tile);
    }
    BlankIndex = deal.blank;
    FindNeighbours();
    ShowTileOrder();
    CheckBox3Click(nullptr);
    Finished = false;
    // The clock counts from StartTick; the wall-clock start is kept by
    // design, as the game's record of when it began.
    StartTime = Now();
    StartTick = MonotonicMs();
    Timer1->SetEnabled(true);
    PictureFile = fileName;
}
