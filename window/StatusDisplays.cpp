// The status displays' handlers: the clock's tick, and the check boxes that
// show or hide the order grid and the preview.
#include "window/TForm1.h"

void TForm1::Timer1Timer(TObject* /*Sender*/)
{
    // Time spent, from a clock that clock changes and daylight saving
    // cannot move; StartTime keeps the wall-clock start for reference.
    const double elapsedDays = static_cast<double>(MonotonicMs() - StartTick) / 86'400'000.0;
    Label2->SetCaption(FormatElapsed(elapsedDays));
}

void TForm1::CheckBox1Click(TObject* /*Sender*/) { Label3->SetVisible(CheckBox1->Checked()); }

void TForm1::CheckBox2Click(TObject* /*Sender*/) { Image2->SetVisible(CheckBox2->Checked()); }
