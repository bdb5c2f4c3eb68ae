/*
 * Builds and drives the game window for tests: MakeGame makes the folder and the form, and
 * ShowGame also waits until the window is exposed and keeps its QWindow. Click, Drag and ClickBox
 * send their mouse events to that window.
 */
#include "tests/support/GameFixture.h"

bool GameFixture::ShowGame()
{
    MakeGame();
    form->Show();
    if (!QTest::qWaitForWindowExposed(form->Widget()))
        return false;
    window = form->Widget()->windowHandle();
    return true;
}

void GameFixture::MakeGame()
{
    folder = std::make_unique<GameFolder>();
    form = std::make_unique<TForm1>(Application);
}

void GameFixture::Click(const QPoint& at, Qt::MouseButton button)
{
    QTest::mouseClick(window, button, {}, at);
}

void GameFixture::Drag(const QPoint& from, const QPoint& to)
{
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    // One stop halfway, so the window sees motion between press and release rather than a single
    // jump.
    QTest::mouseMove(window, (from + to) / 2);
    QTest::mouseMove(window, to);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
}

void GameFixture::ClickBox(TCheckBox* box) { Click(QPoint(box->Left() + 6, box->Top() + 8)); }

void GameFixture::SetFreeMove(bool on)
{
    if (F().CheckBox3->Checked() != on)
        ClickBox(F().CheckBox3);
    QCOMPARE(F().CheckBox3->Checked(), on);
}

void GameFixture::NewGame(int n) { ChooseWithKeyboard(F().ComboBox1, CutsItem(n)); }
