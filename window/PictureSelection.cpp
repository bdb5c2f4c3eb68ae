// The choice of tiles per side and of the picture.
#include "window/BuiltInPictures.h"
#include "window/TForm1.h"

namespace {

constexpr int OwnFileItem = int(BuiltInPictures.size()); // [自行選檔] follows the pictures

} // namespace

String TForm1::BuiltInPicture(int level) const
{
    return ExtractFilePath(Application->ExeName())
        + String::fromUtf8(BuiltInPictures[std::size_t(level)].file);
}

void TForm1::ShowChoicesOfCurrentGame()
{
    if (PictureFile.isEmpty())
        return; // no game yet: start-up ends anyway
    for (int i = 0; i < ComboBox1->ItemCount(); ++i)
        if (ComboBox1->Item(i).startsWith(IntToStr(Cuts)))
            ComboBox1->SetItemIndex(i);
    int item = OwnFileItem;
    for (int level = 0; level < OwnFileItem; ++level)
        if (PictureFile == BuiltInPicture(level))
            item = level;
    ComboBox2->SetItemIndex(item);
}

void TForm1::StartGame(const String& fileName)
{
    try {
        SplitPicture(fileName);
    } catch (...) {
        ShowChoicesOfCurrentGame();
        throw;
    }
}

void TForm1::ComboBox1Change(TObject* /*Sender*/) { StartGame(PictureFile); }

void TForm1::ComboBox2Change(TObject* Sender)
{
    const int index = ComboBox2->ItemIndex();
    if (index >= 0 && index < OwnFileItem) {
        StartGame(BuiltInPicture(index));
        LastLevel = index;
    } else if (OpenPictureDialog1->Execute()) {
        StartGame(OpenPictureDialog1->FileName);
    } else {
        // Cancelled: back to the last built-in picture, as a fresh game.
        ComboBox2->SetItemIndex(LastLevel);
        ComboBox2Change(Sender);
    }
}
