// Building a new game: the picture fitted into the source square, the
// preview, the tiles cut from the square, and the deal.
#include "rules/Deal.h"
#include "rules/Geometry.h"
#include "window/TForm1.h"

#include <functional>
#include <memory>
#include <vector>

using rules::BoardTop;
using rules::PreviewSize;
using rules::SquareSize;
using rules::TileFrameWidth;

namespace {

int CutsFromChoice(const String& text)
{
    if (text.isEmpty() || !text.front().isDigit())
        return 3;
    return text.front().digitValue();
}

} // namespace

std::unique_ptr<TBitmap> TForm1::DrawSquare(const TBitmap& picture, bool scaled) const
{
    auto drawn = std::make_unique<TBitmap>();
    drawn->SetSize(SquareSize, SquareSize);
    const TRect whole = Rect(0, 0, SquareSize, SquareSize);
    if (scaled)
        drawn->Canvas()->StretchDraw(whole, &picture);
    else
        drawn->Canvas()->CopyRect(whole, picture.Canvas(), whole);
    return drawn;
}

void TForm1::ShowSquare(const TBitmap* drawn)
{
    Image1->Canvas()->Draw(0, 0, drawn);
    Image2->Canvas()->StretchDraw(Rect(0, 0, PreviewSize, PreviewSize),
                                  Image1->Picture()->Graphic());
}

void TForm1::CutTile(TImage* tile, int home)
{
    const int w = Image1->Width() / Cuts;
    const int h = Image1->Height() / Cuts;
    const int row = home / Cuts, column = home % Cuts;
    TCanvas* canvas = tile->Canvas();
    canvas->CopyRect(Rect(0, 0, w, h), Image1->Canvas(),
                     Rect(column * w, row * h, (column + 1) * w, (row + 1) * h));
    canvas->Brush()->Color = clSilver;
    canvas->FrameRect(Rect(0, 0, w, h), TileFrameWidth);
}

void TForm1::SplitPicture(const String& FileName)
{
    const String fileName = FileName; // callers may pass PictureFile itself
    const int cuts = CutsFromChoice(ComboBox1->Text());
    const bool scaled = CheckBox4->Checked();

    // Load and draw before touching anything: a picture that fails to load,
    // even halfway through its pixels, leaves the game on the board exactly
    // as it was, and no square is shown before it is whole.
    auto picture = std::make_unique<TBitmap>();
    picture->LoadFromFile(fileName);
    std::unique_ptr<TBitmap> drawn = DrawSquare(*picture, scaled);

    Cuts = cuts;
    PictureScaled = scaled;
    for (int i = 0; i < Tiles->Count(); ++i)
        delete Tiles->GetObject(i);
    Tiles->Clear();
    // A drag of the old board means nothing on the new one.
    Dragging = false;
    DropPending = false;
    Picked = nullptr;

    ShowSquare(drawn.get());
    drawn.reset();

    RandSeed(GetTickCount());
    const rules::Deal deal = rules::DealBoard(Cuts, Random);

    // Cut in home order, so that later tiles lie above earlier ones as
    // always, then placed where the deal puts them.
    const int w = Image1->Width() / Cuts;
    const int h = Image1->Height() / Cuts;
    std::vector<TImage*> tileAtHome;
    for (int home = 0; home < Cuts * Cuts; ++home) {
        auto* tile = new TImage(this);
        tile->SetParent(this);
        tile->SetWidth(w);
        tile->SetHeight(h);
        CutTile(tile, home);
        tile->SetAccessibleRole(arButton);
        tile->OnClick = std::bind_front(&TForm1::MyImageClick, this);
        tile->OnMouseDown = std::bind_front(&TForm1::ImageMouseDown, this);
        tile->OnMouseMove = std::bind_front(&TForm1::ImageMouseMove, this);
        tile->OnMouseUp = std::bind_front(&TForm1::ImageMouseUp, this);
        tileAtHome.push_back(tile);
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
    Finished = false;
    FindNeighbours();
    ShowTileOrder();
    CheckBox3Click(nullptr);
    // The clock counts from StartTick; the wall-clock start is kept by
    // design, as the game's record of when it began.
    StartTime = Now();
    StartTick = MonotonicMs();
    Timer1->SetEnabled(true);
    PictureFile = fileName;
    Picture = std::move(picture);
    AnnounceNewGame();
}
