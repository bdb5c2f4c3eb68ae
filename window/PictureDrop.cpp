// A picture file dropped on the window: a game of one's own, as if chosen
// with [自行選檔].
#include "window/TForm1.h"

void TForm1::FormDropFile(TObject* /*Sender*/, const String& FileName)
{
    // The dialog remembers it, loaded or not, as when chosen there, and
    // opens in its folder next time.
    OpenPictureDialog1->FileName = FileName;
    ComboBox2->SetItemIndex(ComboBox2->ItemCount() - 1); // [自行選檔]
    StartGame(FileName);
}
