// The window's construction from its layout, with its first game.
#include "window/TForm1.h"

#include "rules/Geometry.h"
#include "toolkit/Layout.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* Owner) : TForm(Owner)
{
    TPublished published;
    published.Field("OpenPictureDialog1", OpenPictureDialog1);
    published.Field("Label1", Label1);
    published.Field("ComboBox1", ComboBox1);
    published.Field("Label3", Label3);
    published.Field("Label2", Label2);
    published.Field("Timer1", Timer1);
    published.Field("Image1", Image1);
    published.Field("Image2", Image2);
    published.Field("CheckBox1", CheckBox1);
    published.Field("CheckBox2", CheckBox2);
    published.Field("CheckBox3", CheckBox3);
    published.Field("CheckBox4", CheckBox4);
    published.Field("ComboBox2", ComboBox2);
    published.Method("ComboBox1Change", this, &TForm1::ComboBox1Change);
    published.Method("ComboBox2Change", this, &TForm1::ComboBox2Change);
    published.Method("Timer1Timer", this, &TForm1::Timer1Timer);
    published.Method("CheckBox1Click", this, &TForm1::CheckBox1Click);
    published.Method("CheckBox2Click", this, &TForm1::CheckBox2Click);
    published.Method("FormMouseMove", this, &TForm1::FormMouseMove);
    published.Method("CheckBox3Click", this, &TForm1::CheckBox3Click);
    ReadLayout(QStringLiteral(":/res/TForm1.dfm"), published);
    OnDropFile = std::bind_front(&TForm1::FormDropFile, this);
    OnAfterMonitorDpiChanged = std::bind_front(&TForm1::FormAfterMonitorDpiChanged, this);

    Tiles = std::make_unique<TStringList>();

    Image1->SetWidth(rules::SquareSize);
    Image1->SetHeight(rules::SquareSize);
    Image1->SetTop(rules::BoardTop);
    Image1->SetLeft(0);
    Image1->Hide();
    NameControls();

    // Selecting from code raises no change event: the one game below is
    // the only one built during construction.
    ComboBox1->SetItemIndex(0);
    ComboBox2->SetItemIndex(0);
    CheckBox1Click(nullptr);
    CheckBox2Click(nullptr);
    ComboBox2Change(nullptr);
    SetDoubleBuffered(true);
}

// The tiles go with the form's components; Tiles only refers to them.
TForm1::~TForm1() = default;
