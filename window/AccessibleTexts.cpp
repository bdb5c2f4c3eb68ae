// What assistive technology reads for the window's controls and the tiles,
// and what it is told as the game goes: the game is played by the numbers
// the order grid shows.
#include "rules/Board.h"
#include "toolkit/Accessibility.h"
#include "window/TForm1.h"

#include <algorithm>

namespace {

String Place(int cell, int cuts)
{
    return QStringLiteral("第 %1 列第 %2 欄").arg(cell / cuts + 1).arg(cell % cuts + 1);
}

} // namespace

void TForm1::NameControls()
{
    ComboBox1->SetAccessibleDescription(QStringLiteral("切割數"));
    ComboBox2->SetAccessibleDescription(QStringLiteral("圖片"));
    Label3->SetAccessibleDescription(QStringLiteral("圖塊順序"));
    Image2->SetAccessibleName(QStringLiteral("全圖預覽"));
    // The hidden blank is not read at all; this stands in its place.
    BlankMark = new TAccessibleMark(this);
    BlankMark->SetParent(this);
    BlankMark->SetAccessibleName(QStringLiteral("空格"));
    BlankMark->Hide();
}

// One word, so that a screen reader's word review steps a tile at a time.
String TForm1::TileName(int cell) const { return QStringLiteral("圖塊") + Tiles->Get(cell); }

void TForm1::DescribeTiles()
{
    const bool sliding = !Finished && !CheckBox3->Checked();
    String grid;
    for (int c = 0; c < Tiles->Count(); ++c) {
        auto* tile = static_cast<TControl*>(Tiles->GetObject(c));
        String text = Place(c, Cuts);
        if (sliding && std::find(Neighbours.begin(), Neighbours.end(), c) != Neighbours.end())
            text += QStringLiteral("，可滑入空格");
        if (tile == Picked)
            text += QStringLiteral("，已選取");
        // Only a text that changed reaches the screen reader.
        tile->SetAccessibleName(TileName(c));
        tile->SetAccessibleDescription(text);
        grid += sliding && c == BlankIndex ? QStringLiteral("空格") : Tiles->Get(c);
        grid += (c + 1) % Cuts == 0 ? QStringLiteral("\n") : QStringLiteral(" ");
    }
    Label3->SetAccessibleName(grid);
    BlankMark->SetVisible(sliding && Tiles->Count() > 0);
    if (sliding && Tiles->Count() > 0) {
        const auto* blank = static_cast<TControl*>(Tiles->GetObject(BlankIndex));
        BlankMark->SetLeft(blank->Left());
        BlankMark->SetTop(blank->Top());
        BlankMark->SetWidth(blank->Width());
        BlankMark->SetHeight(blank->Height());
    }
}

void TForm1::AnnounceSlide(int cell)
{
    String text = QStringLiteral("圖塊 %1 滑到%2").arg(Tiles->Get(cell), Place(cell, Cuts));
    if (!rules::InOrder(HomeOfCell())) {
        static const std::array<const char16_t*, 4> sides {u"左邊", u"右邊", u"上面", u"下面"};
        String slides;
        for (std::size_t i = 0; i < Neighbours.size(); ++i)
            if (Neighbours[i] != -1)
                slides += (slides.isEmpty() ? String() : QStringLiteral("、"))
                    + String::fromUtf16(sides[i]) + TileName(Neighbours[i]);
        text += QStringLiteral("，空格在%1，可滑入：%2").arg(Place(BlankIndex, Cuts), slides);
    }
    Announce(this, text);
}

void TForm1::AnnounceExchange(int a, int b)
{
    // Told after the exchange: a and b hold each other's tiles now.
    Announce(this, QStringLiteral("圖塊 %1 與圖塊 %2 交換").arg(Tiles->Get(b), Tiles->Get(a)));
}

void TForm1::AnnounceNewGame()
{
    String picture = PictureFile.mid(PictureFile.lastIndexOf(QLatin1Char('/')) + 1);
    if (const int dot = picture.lastIndexOf(QLatin1Char('.')); dot > 0)
        picture.truncate(dot);
    Announce(this, QStringLiteral("新遊戲：%1 x %1，%2").arg(Cuts).arg(picture));
}
