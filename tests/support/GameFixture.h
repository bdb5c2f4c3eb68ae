#pragma once
// The game most test programs play: a clock the test sets, every modal box
// recorded, the pictures in a stand-in folder and the window, with the
// player's mouse and keys on it.
#include "tests/support/TestSupport.h"

#include <QObject>
#include <QPoint>
#include <QWindow>

#include <memory>

class GameFixture : public QObject {
protected:
    FakeClock clock;
    RecordingUI ui;
    std::unique_ptr<GameFolder> folder;
    std::unique_ptr<TForm1> form;
    QWindow* window = nullptr; // set once the window is on screen

    // The window on screen; false when it never appeared.
    bool ShowGame();
    // The window made but never shown.
    void MakeGame();

    TForm1& F() { return *form; }

    void Click(const QPoint& at, Qt::MouseButton button = Qt::LeftButton);
    void Drag(const QPoint& from, const QPoint& to);
    void ClickBox(TCheckBox* box);
    void SetFreeMove(bool on);
    void NewGame(int n); // n tiles per side
};
