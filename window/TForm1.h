// The game's one window, TForm1: its controls, the board's state and its methods.
#pragma once
#include "toolkit/Accessibility.h"
#include "toolkit/Classes.h"
#include "toolkit/Dialogs.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/Forms.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/SysUtils.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The one window of the game. The board's state lives here beside the
// controls; its rules are plain code in rules/ (Board.h, Deal.h), which the
// board's methods here apply to the tiles; window/ holds the handlers.
class TForm1 : public TForm {
public: // components of the layout, stored by name when it is read
    TOpenPictureDialog* OpenPictureDialog1 = nullptr;
    TLabel* Label1 = nullptr;
    TComboBox* ComboBox1 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label2 = nullptr;
    TTimer* Timer1 = nullptr;
    TImage* Image1 = nullptr;
    TImage* Image2 = nullptr;
    TCheckBox* CheckBox1 = nullptr;
    TCheckBox* CheckBox2 = nullptr;
    TCheckBox* CheckBox3 = nullptr;
    TCheckBox* CheckBox4 = nullptr;
    TComboBox* ComboBox2 = nullptr;

    // Handlers, bound by name from the layout or by code to the tiles.
    void ComboBox1Change(TObject* Sender);
    void ComboBox2Change(TObject* Sender);
    void MyImageClick(TObject* Sender);
    void Timer1Timer(TObject* Sender);
    void CheckBox1Click(TObject* Sender);
    void CheckBox2Click(TObject* Sender);
    void ImageMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ImageMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void ImageMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void FormMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void CheckBox3Click(TObject* Sender);
    void FormDropFile(TObject* Sender, const String& FileName);
    void FormAfterMonitorDpiChanged(TObject* Sender, int OldDPI, int NewDPI);

private:
    // One entry per cell, row-major: the label of the tile standing there
    // and the tile itself. Refers to the tiles; the form owns them.
    std::unique_ptr<TStringList> Tiles;
    std::int32_t BlankIndex = 0;
    std::int32_t Cuts = 0;
    // Cells that may slide into the blank: left, right, up, down; -1 = none.
    std::array<std::int32_t, 4> Neighbours {};
    TDateTime StartTime = 0;
    // Counts the clock from the start of the game, immune to clock changes.
    std::int64_t StartTick = 0;
    String PictureFile;
    // The picture the game was dealt from, its file kept open for the game's
    // life: a new screen's pictures are drawn from it whatever became of the
    // file's name.
    std::unique_ptr<TBitmap> Picture;
    // Whether the game on the board was fitted into the square (auto-scale)
    // or cut from the picture's corner.
    bool PictureScaled = true;
    std::int32_t LastLevel = 0;
    bool Dragging = false;
    std::int32_t DragIndex = 0;
    std::int32_t GrabX = 0, GrabY = 0;
    std::int32_t HomeLeft = 0, HomeTop = 0;
    bool DropPending = false;
    // Whether the pointer moved the pressed tile since its press: a screen
    // reader's click (press and release in one place) does not.
    bool DragMoved = false;
    bool Finished = false;
    // In free-move mode, the tile a press without the mouse (assistive
    // technology's) picked, to be exchanged with the next one pressed.
    TObject* Picked = nullptr;
    // Read as 空格 at the blank's place in slide mode, where the hidden tile
    // is not read at all.
    TAccessibleMark* BlankMark = nullptr;

    void FindNeighbours();
    // What assistive technology reads: the window's controls once, the
    // tiles (number, place, whether it slides, picked) after every change.
    void NameControls();
    void DescribeTiles();
    String TileName(int cell) const;
    // Told to assistive technology once each, without moving the focus.
    void AnnounceSlide(int cell);
    void AnnounceExchange(int a, int b);
    void AnnounceNewGame();
    void PickOrExchange(TObject* tile);
    // The held tile back where it was pressed, and the drag over.
    void EndDrag(TControl* tile);
    void SwapTiles(int a, int b);
    void ShowTileOrder();
    void CheckFinished();
    void SplitPicture(const String& FileName);
    // The picture drawn into a new square at the screen's resolution;
    // raises, changing nothing, if its file cannot be read.
    std::unique_ptr<TBitmap> DrawSquare(const TBitmap& picture, bool scaled) const;
    // The square on the board (hidden beneath the tiles) and the preview.
    void ShowSquare(const TBitmap* drawn);
    // A tile's picture: its home's part of the square, framed.
    void CutTile(TImage* tile, int home);

    // The home cell of the tile in each cell, read from the labels.
    std::vector<int> HomeOfCell() const;
    String BuiltInPicture(int level) const;
    // A new game from the file; if it fails, both lists go back to what the
    // game still on the board was built from, and the error travels on.
    void StartGame(const String& fileName);
    void ShowChoicesOfCurrentGame();

    friend struct TForm1Inspector; // tests read the board through it

public:
    explicit TForm1(TComponent* Owner);
    ~TForm1() override;
};

extern TForm1* Form1;
