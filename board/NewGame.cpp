// Building a new game: the picture fitted into the source square, the
// preview, the tiles cut from the square, and the shuffle.
#include "board/Solvability.h"
#include "window/TForm1.h"

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int SquareSize = 512;
constexpr int PreviewSize = 200;
constexpr int BoardTop = 50;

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
    RandSeed(GetTickCount());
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

    const int w = Image1->Width() / Cuts;
    const int h = Image1->Height() / Cuts;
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
            tile->SetLeft(column * w);
            tile->SetTop(row * h + BoardTop);
            tile->OnClick = std::bind_front(&TForm1::MyImageClick, this);
            tile->OnMouseDown = std::bind_front(&TForm1::ImageMouseDown, this);
            tile->OnMouseMove = std::bind_front(&TForm1::ImageMouseMove, this);
            tile->OnMouseUp = std::bind_front(&TForm1::ImageMouseUp, this);
            Tiles->AddObject(IntToStr(row * Cuts + column + 1), tile);
        }
    }

    BlankIndex = Cuts * Cuts - 1;
    static_cast<TControl*>(Tiles->GetObject(BlankIndex))->Hide();
    Shuffle();
    FindNeighbours();
    ShowTileOrder();
    CheckBox3Click(nullptr);
    Finished = false;
    StartTime = Now();
    StartTick = MonotonicMs();
    Timer1->SetEnabled(true);
    PictureFile = fileName;
}

void TForm1::Shuffle()
{
    const int cells = Tiles->Count();
    do {
        // The blank trades places with any cell drawn, near or far; about
        // half of such deals cannot be won by sliding, which the parity
        // exchange below mends.
        for (int i = 0; i < 8 * cells; ++i) {
            const int r = Random(cells);
            SwapTiles(BlankIndex, r);
            BlankIndex = r;
        }
        std::vector<int> homeOfCell(static_cast<size_t>(cells));
        std::vector<int> others;
        for (int c = 0; c < cells; ++c) {
            homeOfCell[static_cast<size_t>(c)] = Tiles->Get(c).toInt() - 1;
            if (c != BlankIndex)
                others.push_back(c);
        }
        if (!SolvableBySlides(homeOfCell, Cuts, BlankIndex)) {
            // One exchange of two tiles off the blank flips the parity.
            const size_t first = static_cast<size_t>(Random(static_cast<int>(others.size())));
            const int a = others[first];
            others.erase(others.begin() + static_cast<std::ptrdiff_t>(first));
            const int b = others[static_cast<size_t>(Random(static_cast<int>(others.size())))];
            SwapTiles(a, b);
        }
    } while (TilesInOrder()); // a deal that is already won is no game
}
