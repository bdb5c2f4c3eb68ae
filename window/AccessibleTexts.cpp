// What assistive technology reads for the window's controls and the tiles:
// the game is played by the numbers the order grid shows.
#include "window/TForm1.h"

#include <algorithm>

void TForm1::NameControls()
{
    ComboBox1->SetAccessibleDescription(QStringLiteral("切割數"));
    ComboBox2->SetAccessibleDescription(QStringLiteral("圖片"));
    Label3->SetAccessibleDescription(QStringLiteral("圖塊順序"));
    Image2->SetAccessibleName(QStringLiteral("全圖預覽"));
}

void TForm1::DescribeTiles()
{
    const bool sliding = !Finished && !CheckBox3->Checked();
    for (int c = 0; c < Tiles->Count(); ++c) {
        auto* tile = static_cast<TControl*>(Tiles->GetObject(c));
        String text = QStringLiteral("第 %1 列第 %2 欄").arg(c / Cuts + 1).arg(c % Cuts + 1);
        if (sliding && std::find(Neighbours.begin(), Neighbours.end(), c) != Neighbours.end())
            text += QStringLiteral("，可滑入空格");
        if (tile == Picked)
            text += QStringLiteral("，已選取");
        tile->SetAccessibleName(QStringLiteral("圖塊 ") + Tiles->Get(c));
        tile->SetAccessibleDescription(text);
    }
}
