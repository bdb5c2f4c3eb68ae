// The toolkit's own contracts: the dispatch point and its error box, the
// string list, reading a layout description, and a new bitmap's white.
#include "tests/support/TestSupport.h"

#include "toolkit/Dispatch.h"
#include "toolkit/Layout.h"

#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryFile>
#include <QTimer>
#include <QWindow>

#include <type_traits>

namespace {

// Objects own what they hold (a bitmap its pixels, a canvas its target, a
// component its widget): a copy would share that with the original.
// Kept by hand: clang-format 14 mangles the fold expression.
// clang-format off
template <class... T>
constexpr bool kNoneCopyable = ((!std::is_copy_constructible_v<T> && !std::is_copy_assignable_v<T>) && ...);
// clang-format on
static_assert(kNoneCopyable<TObject, TStringList, TBitmap, TCanvas, TPicture, TComponent, TLabel,
                            TTimer, TForm, TOpenPictureDialog>);

// A form whose layout comes from a test file, with one field and one handler.
class TLayoutForm : public TForm {
public:
    // Filled from the layout through its published name; a layout with no matching TLabel raises
    // an error instead.
    TLabel* Label1 = nullptr;
    // Number of times the Clicked handler ran.
    int clicks = 0;
    QStringList events; // what the label heard, in order
    void Clicked(TObject*)
    {
        ++clicks;
        events << "click";
    }
    // Records the button number, a double flag when ssDouble is in the shift state, and the point
    // relative to the control: a press at 15,15 in the window, on a label at 10,10, is heard as
    // 5,5.
    void Down(TObject*, TMouseButton b, TShiftState s, int x, int y)
    {
        events
            << QString("down %1%2 %3,%4").arg(b).arg(s & ssDouble ? " double" : "").arg(x).arg(y);
    }
    // Records only the button and the point; the shift state is ignored.
    void Up(TObject*, TMouseButton b, TShiftState, int x, int y)
    {
        events << QString("up %1 %2,%3").arg(b).arg(x).arg(y);
    }

    // Fields and handlers are published under the names a layout uses, and only then is the layout
    // read, because binding looks them up by those names; reading errors leave the constructor as
    // EReadError, which the refusal tests catch.
    TLayoutForm(TComponent* owner, const QString& file) : TForm(owner)
    {
        TPublished published;
        published.Field("Label1", Label1);
        published.Method("Clicked", this, &TLayoutForm::Clicked);
        published.Method("Down", this, &TLayoutForm::Down);
        published.Method("Up", this, &TLayoutForm::Up);
        ReadLayout(file, published);
    }
};

// A label that reports its presses, releases and clicks.
const char* const ClickableLabel =
    "object F: TLayoutForm\n  ClientWidth = 300\n  ClientHeight = 200\n"
    "  object Label1: TLabel\n    Left = 10\n    Top = 10\n    Width = 50\n"
    "    Height = 20\n    AutoSize = False\n    OnClick = Clicked\n"
    "    OnMouseDown = Down\n    OnMouseUp = Up\n  end\nend\n";

// Writes the text to the same file name inside `dir`, so the file lasts as long as that directory
// object.
QString LayoutFile(QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = dir.filePath(QStringLiteral("layout.dfm"));
    WriteFile(path, text);
    return path;
}

} // namespace

// Every test builds what it needs itself; the layout tests read a file written into a temporary
// directory and show the form so that real mouse events reach it.
class TestToolkit : public QObject {
    Q_OBJECT
private slots:
    void errorBoxAddsFullStop_data()
    {
        // A full stop is appended only when the last character's code is above the full stop's:
        // letters, digits, the slash and Chinese text gain one, while a closing bracket, an
        // exclamation mark, a full stop and an empty message stay as they are.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Cannot open file /a/b"
                                << "Cannot open file /a/b.";
        QTest::newRow("digit") << "List index out of bounds (5"
                               << "List index out of bounds (5.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("bracket sorts before") << "List index out of bounds (5)"
                                              << "List index out of bounds (5)";
        QTest::newRow("exclamation") << "Oops!"
                                     << "Oops!";
        QTest::newRow("slash sorts after") << "path/"
                                           << "path/.";
        QTest::newRow("chinese") << QString::fromUtf8("完成") << QString::fromUtf8("完成.");
        QTest::newRow("empty") << ""
                               << "";
    }
    void errorBoxAddsFullStop()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        RecordingUI ui;
        // Dispatch runs the code and turns the thrown Exception into one error box, which the
        // RecordingUI in scope records; the box's caption is the application title.
        Dispatch([&] { throw Exception(message); });
        QCOMPARE(ui.errors.size(), size_t(1));
        QCOMPARE(ui.errors[0].text, shown);
        QCOMPARE(ui.errors[0].caption, Application->Title);
    }

    void theBoxesShowTheirIconAndTheirWholeCaption_data()
    {
        QTest::addColumn<bool>("error");
        QTest::newRow("error box: a stop icon") << true;
        QTest::newRow("message: no icon") << false;
    }
    // Here a real box is shown, so the single-shot timer, which runs once the box's own event loop
    // is going, waits for the modal box, reads its icon and width, and then closes it.
    void theBoxesShowTheirIconAndTheirWholeCaption()
    {
        QFETCH(bool, error);
        QMessageBox::Icon icon = QMessageBox::Question;
        int width = 0, captionWidth = 0;
        QTimer::singleShot(0, [&] {
            // QTRY_VERIFY retries until the active modal widget is a message box.
            QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            icon = box->icon();
            width = box->width();
            // The caption's width is measured in a bold copy of the box's font.
            QFont bold = box->font();
            bold.setBold(true);
            captionWidth = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
            box->accept();
        });
        // The completion message is short, its caption long by comparison.
        const String title = Application->Title;
        // A long caption next to a short text, so a box sized for its text alone would be narrower
        // than its caption.
        Application->Title = QString::fromUtf8("拼圖樂  by its authors");
        if (error)
            Dispatch([] { throw Exception(QStringLiteral("Oops")); });
        else
            ShowMessage(QString::fromUtf8("恭喜您! 完成了!"));
        // Restored so that later tests see the usual title.
        Application->Title = title;
        // An error box carries the critical icon; a plain message carries none.
        QCOMPARE(icon, error ? QMessageBox::Critical : QMessageBox::NoIcon);
        // The box must be more than 60 pixels wider than its caption.
        QVERIFY2(width > captionWidth + 60,
                 qPrintable(QString("%1 px for a caption of %2 px").arg(width).arg(captionWidth)));
    }

    void nothingButTheBoxLeavesTheDispatchPoint()
    {
        RecordingUI ui;
        // A standard exception's message gets the same full stop, and a thrown int also yields a
        // box, while code that throws nothing yields none: two boxes in all.
        Dispatch([] { throw std::runtime_error("low level"); });
        Dispatch([] { throw 42; });
        Dispatch([] {});
        QCOMPARE(ui.errors.size(), size_t(2));
        QCOMPARE(ui.errors[0].text, QStringLiteral("low level."));
    }

    void stringListIndexErrors()
    {
        TStringList list;
        TObject a, b;
        list.AddObject(QStringLiteral("1"), &a);
        list.AddObject(QStringLiteral("2"), &b);
        // Objects are found by identity, and a null pointer matches none of them.
        QCOMPARE(list.IndexOfObject(&b), 1);
        QCOMPARE(list.IndexOfObject(nullptr), -1);
        // Once cell 0 also holds b, IndexOfObject gives 0, the first match.
        list.PutObject(0, &b);
        // Changing the string leaves the object in place.
        list.Put(0, QStringLiteral("x"));
        QCOMPARE(list.Get(0), QStringLiteral("x"));
        QCOMPARE(list.IndexOfObject(&b), 0);
        // Index 2 equals the count, one past the end; each bad index raises EStringListError with
        // that index in its message, such as "List index out of bounds (7)".
        for (int bad : {-1, 2, 7}) {
            try {
                list.GetObject(bad);
                QFAIL("no error for a bad index");
            } catch (const EStringListError& e) {
                QCOMPARE(e.Message(), QStringLiteral("List index out of bounds (%1)").arg(bad));
            }
        }
        list.Clear();
        // Clear empties the list, after which even index 0 is out of range.
        QCOMPARE(list.Count(), 0);
        QVERIFY_THROWS_EXCEPTION(EStringListError, list.Get(0));
    }

    void parsesEveryKindOfValue()
    {
        // The caption joins quoted parts: a doubled quote stands for one quote, a #number for the
        // character with that code, and + continues the text on the next line.
        const TLayoutObject root =
            ParseLayout(QString::fromUtf8("object Form1: TForm1\n"
                                          "  Caption = 'it''s'#65' '#25340 +\n"
                                          "    ' joined'\n"
                                          "  Left = -12\n"
                                          "  BorderIcons = [biSystemMenu, biMinimize]\n"
                                          "  Position = poScreenCenter\n"
                                          "  object Box: TComboBox\n"
                                          "    Items.Strings = (\n"
                                          "      'a b'\n"
                                          "      '拼')\n"
                                          "  end\n"
                                          "end\n"));
        QCOMPARE(root.name, QStringLiteral("Form1"));
        QCOMPARE(root.className, QStringLiteral("TForm1"));
        // Properties keep their written order: a bracketed set gives items, a bare identifier
        // gives text, and a bracketed list of quoted strings gives items on the nested object.
        QCOMPARE(root.properties.size(), size_t(4));
        // The #65 part becomes 'A', as the expected text shows.
        QCOMPARE(root.properties[0].second.text, QString::fromUtf8("it'sA 拼 joined"));
        QCOMPARE(root.properties[1].second.number, -12);
        QCOMPARE(root.properties[2].second.items, QStringList({"biSystemMenu", "biMinimize"}));
        QCOMPARE(root.properties[3].second.text, QStringLiteral("poScreenCenter"));
        QCOMPARE(root.children.size(), size_t(1));
        QCOMPARE(root.children[0].properties[0].second.items,
                 QStringList({"a b", QString::fromUtf8("拼")}));
    }

    void malformedLayoutsNameTheirLine_data()
    {
        // Each error must begin with the number of the faulty line, counting from 1.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("no colon") << QByteArray("object Form1 TForm1\nend\n") << "Layout line 1:";
        QTest::newRow("no equals")
            << QByteArray("object F: TForm\n  Left 3\nend\n") << "Layout line 2:";
        QTest::newRow("open text")
            << QByteArray("object F: TForm\n\n  Caption = 'abc\nend\n") << "Layout line 3:";
        QTest::newRow("no end") << QByteArray("object F: TForm\n  Left = 3\n") << "Layout line 3:";
        // A second end after the one closing the form is reported on its own line.
        QTest::newRow("trailing") << QByteArray("object F: TForm\nend\nend\n") << "Layout line 3:";
    }
    void malformedLayoutsNameTheirLine()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        try {
            ParseLayout(QString::fromUtf8(text));
            QFAIL("malformed layout accepted");
        } catch (const EReadError& e) {
            // Only the start is compared; the rest of the message follows the line number and is
            // printed on failure.
            QVERIFY2(e.Message().startsWith(error), qPrintable(e.Message()));
        }
    }

    void layoutBindsFieldsAndHandlersByName()
    {
        QTemporaryDir dir;
        const QString file =
            LayoutFile(dir,
                       "object F: TLayoutForm\n"
                       "  ClientWidth = 300\n  ClientHeight = 200\n"
                       "  object Label1: TLabel\n    Left = 7\n    Top = 9\n    Caption = 'hi'\n"
                       "    OnClick = Clicked\n  end\nend\n");
        TLayoutForm form(Application, file);
        QVERIFY(form.Label1);
        QCOMPARE(form.Label1->Left(), 7);
        QCOMPARE(form.Label1->Caption(), QStringLiteral("hi"));
        form.Show();
        QVERIFY(QTest::qWaitForWindowExposed(form.Widget()));
        // Point 9,11 in the window is two pixels inside the label placed at 7,9.
        QTest::mouseClick(form.Widget()->windowHandle(), Qt::LeftButton, {}, QPoint(9, 11));
        QCOMPARE(form.clicks, 1);
    }

    void clicksComeBeforeTheReleaseAndOnlyOverTheControl()
    {
        QTemporaryDir dir;
        const QString file = LayoutFile(dir, ClickableLabel);
        TLayoutForm form(Application, file);
        form.Show();
        QVERIFY(QTest::qWaitForWindowExposed(form.Widget()));
        QWindow* w = form.Widget()->windowHandle();
        // 15,15 lies inside the 50 x 20 label at 10,10.
        const QPoint inside(15, 15);

        QTest::mouseClick(w, Qt::LeftButton, {}, inside);
        // The click comes between the press and the release, and the points are relative to the
        // label.
        QCOMPARE(form.events, QStringList({"down 0 5,5", "click", "up 0 5,5"}));
        form.events.clear();
        QTest::mouseDClick(w, Qt::LeftButton, {}, inside);
        // The second press of a double click carries the double flag and gives no further click.
        QCOMPARE(form.events,
                 QStringList({"down 0 5,5", "click", "up 0 5,5", "down 0 double 5,5", "up 0 5,5"}));
        form.events.clear();
        // Let go elsewhere: the label keeps the mouse, but there is no click.
        QTest::mousePress(w, Qt::LeftButton, {}, inside);
        QTest::mouseMove(w, QPoint(200, 150));
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(200, 150));
        // The release goes to the label that took the press, at 190,140 relative to it.
        QCOMPARE(form.events, QStringList({"down 0 5,5", "up 0 190,140"}));
        form.events.clear();
        QTest::mouseClick(w, Qt::RightButton, {}, inside);
        // The right button is 1; its press and release reach the label but give no click.
        QCOMPARE(form.events, QStringList({"down 1 5,5", "up 1 5,5"}));
        form.events.clear();
        // Without capture, another button's release over the window is not the label's.
        QTest::mousePress(w, Qt::MiddleButton, {}, inside);
        QTest::mouseRelease(w, Qt::MiddleButton, {}, QPoint(200, 150));
        // The middle button is 2; only its press is heard.
        QCOMPARE(form.events, QStringList({"down 2 5,5"}));
        form.Label1->Hide();
        form.events.clear();
        QTest::mouseClick(w, Qt::LeftButton, {}, inside);
        QVERIFY(form.events.isEmpty()); // a hidden control hears nothing
    }

    void layoutTakesWhatItOffers()
    {
        QTemporaryDir dir;
        const QString file =
            LayoutFile(dir,
                       "object F: TLayoutForm\n  ClientWidth = 300\n  ClientHeight = 200\n"
                       "  object Label1: TLabel\n    AutoSize = False\n    Width = 40\n    Caption "
                       "= 'long text'\n"
                       "    Font.Color = 255\n    Font.Charset = 136\n    Font.Style = []\n  end\n"
                       "  object A: TCheckBox\n    Checked = True\n  end\n"
                       "  object B: TCheckBox\n    State = cbChecked\n    Checked = False\n  end\n"
                       "  object C: TCheckBox\n    State = cbChecked\n  end\n"
                       "  object T: TTimer\n    Enabled = False\n    Interval = 5\n  end\nend\n");
        TLayoutForm form(Application, file);
        // AutoSize False keeps the written width of 40 despite a longer caption.
        QVERIFY(!form.Label1->AutoSize());
        QCOMPARE(form.Label1->Width(), 40);
        QCOMPARE(form.ClientWidth(), 300);
        auto* a = dynamic_cast<TCheckBox*>(form.FindComponent("A"));
        auto* b = dynamic_cast<TCheckBox*>(form.FindComponent("B"));
        auto* c = dynamic_cast<TCheckBox*>(form.FindComponent("C"));
        auto* t = dynamic_cast<TTimer*>(form.FindComponent("T"));
        QVERIFY(a && b && c && t);
        // A's Checked = True checks it.
        QVERIFY(a->Checked());
        // B's later Checked = False overrides its earlier State = cbChecked, while C's State alone
        // checks it.
        QVERIFY(!b->Checked());
        QVERIFY(c->Checked());
        QVERIFY(!t->Enabled());
        QCOMPARE(t->Interval(), 5);
    }

    // Moved while being shown, a window is exposed again on an X server,
    // and its first frame comes a round of exposure later.
    void aCentredFormIsPlacedBeforeItIsShown()
    {
        QTemporaryDir dir;
        const QString file =
            LayoutFile(dir,
                       "object F: TLayoutForm\n  ClientWidth = 300\n  ClientHeight = 200\n"
                       "  Position = poScreenCenter\n"
                       "  object Label1: TLabel\n  end\nend\n");
        TLayoutForm form(Application, file);
        // Counts the Move events the widget receives while visible; returning false lets every
        // event through unchanged.
        struct MovesWhileVisible : QObject {
            int count = 0;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                if (e->type() == QEvent::Move && static_cast<QWidget*>(o)->isVisible())
                    ++count;
                return false;
            }
        } moves;
        form.Widget()->installEventFilter(&moves);
        form.Show();
        QVERIFY(QTest::qWaitForWindowExposed(form.Widget()));
        const QRect screen = form.Widget()->screen()->availableGeometry();
        // Centred on the screen's available area, not on the whole screen.
        QCOMPARE(form.Widget()->geometry().center(), screen.center());
        // No move once the window is visible means its position was set before it was shown.
        QCOMPARE(moves.count, 0);
    }

    // At a large scale a small screen cannot hold the window: centred, its
    // title bar would lie above the screen, out of the player's reach.
    void aFormLargerThanTheScreenStartsAtItsTopLeft()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QTemporaryDir dir;
        // The client area is 100 pixels taller than the available screen area, so centring cannot
        // fit it.
        const QString file = LayoutFile(
            dir,
            QStringLiteral("object F: TLayoutForm\n  ClientWidth = %1\n  ClientHeight = %2\n"
                           "  Position = poScreenCenter\n"
                           "  object Label1: TLabel\n  end\nend\n")
                .arg(screen.width() / 2)
                .arg(screen.height() + 100)
                .toUtf8());
        TLayoutForm form(Application, file);
        form.Show();
        QVERIFY(QTest::qWaitForWindowExposed(form.Widget()));
        // The frame, title bar included, starts at the available area's top-left corner.
        QCOMPARE(form.Widget()->frameGeometry().topLeft(), screen.topLeft());
    }

    void aPressTheWindowSystemEndsGetsOneReleaseAwayFromTheControl_data()
    {
        QTest::addColumn<bool>("hide"); // else the pointer comes back with the button up
        QTest::newRow("window hidden") << true;
        QTest::newRow("release lost elsewhere") << false;
    }
    void aPressTheWindowSystemEndsGetsOneReleaseAwayFromTheControl()
    {
        QFETCH(bool, hide);
        QTemporaryDir dir;
        const QString file = LayoutFile(dir, ClickableLabel);
        TLayoutForm form(Application, file);
        form.Show();
        QVERIFY(QTest::qWaitForWindowExposed(form.Widget()));
        QWindow* w = form.Widget()->windowHandle();
        const QPoint inside(15, 15);
        QTest::mousePress(w, Qt::LeftButton, {}, inside);
        if (hide) {
            form.Widget()->hide();
            // Hiding the window ends the press, and the label receives a release at -1,-1.
            QCOMPARE(form.events, QStringList({"down 0 5,5", "up 0 -1,-1"}));
            form.Show();
            QVERIFY(QTest::qWaitForWindowExposed(form.Widget()));
        } else {
            // Sent straight to the window with no buttons, as when the button went up outside it;
            // the label receives its release at the pointer, 190,140 relative to itself.
            QMouseEvent move(QEvent::MouseMove, QPointF(200, 150),
                             w->mapToGlobal(QPointF(200, 150)), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(w, &move);
            QCOMPARE(form.events, QStringList({"down 0 5,5", "up 0 190,140"}));
        }
        // Its own release, should it come after all, is no one's.
        QTest::mouseRelease(w, Qt::LeftButton, {}, inside);
        // The late release adds nothing to the two events already recorded.
        QCOMPARE(form.events.size(), 2);
        form.events.clear();
        QTest::mouseClick(w, Qt::LeftButton, {}, inside);
        // A fresh click afterwards works as usual.
        QCOMPARE(form.events, QStringList({"down 0 5,5", "click", "up 0 5,5"}));
    }

    // A new bitmap is white wherever nothing opaque has been drawn, however
    // much of it a drawing covered before.
    void aNewBitmapIsWhiteWhereNothingCoversIt_data()
    {
        // The drawing key chooses what is drawn before the check; "nothing" leaves the new bitmap
        // untouched.
        QTest::addColumn<QString>("drawing");
        QTest::newRow("nothing") << "nothing";
        QTest::newRow("opaque, part") << "part";
        QTest::newRow("opaque, whole, then framed") << "whole framed";
        QTest::newRow("a cut of a picture in memory") << "cut";
        QTest::newRow("transparent, whole") << "transparent";
        QTest::newRow("resized after a drawing") << "resized";
    }
    void aNewBitmapIsWhiteWhereNothingCoversIt()
    {
        QFETCH(QString, drawing);
        QTemporaryDir dir;
        // Each pixel's colour depends on x and y, so a shifted or misplaced copy shows up.
        auto colour = [](int x, int y) { return qRgb(30 * x, 40 * y, 200); };
        // Writes the bytes into the temporary directory and loads a new bitmap from that file.
        auto load = [&](const char* name, const QByteArray& bytes) {
            auto bitmap = std::make_unique<TBitmap>();
            WriteFile(dir.filePath(name), bytes);
            bitmap->LoadFromFile(dir.filePath(name));
            return bitmap;
        };
        const auto whole = load("whole.bmp", MakeBmp24(6, 4, colour));
        const auto small = load("small.bmp", MakeBmp24(3, 2, colour));
        const auto large = load("large.bmp", MakeBmp24(8, 6, colour));
        // RLE8: the bottom row one red run, the rest left out by the end.
        const auto holes =
            load("holes.bmp", MakeBmp(6, 4, 8, 1, {qRgb(255, 0, 0)}, Bytes({6, 0, 0, 1})));

        TBitmap bitmap;
        bitmap.SetSize(6, 4);
        TCanvas* canvas = bitmap.Canvas();
        // The expected picture starts all white, and only the drawn parts are painted into it.
        QImage expected(6, 4, QImage::Format_RGB32);
        expected.fill(Qt::white);
        if (drawing == "part") {
            // The 3 x 2 bitmap drawn at 2,1 covers x 2 to 4 and y 1 to 2.
            canvas->Draw(2, 1, small.get());
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x)
                    expected.setPixel(2 + x, 1 + y, colour(x, y));
        } else if (drawing == "whole framed") {
            canvas->Draw(0, 0, whole.get());
            canvas->Brush()->Color = clSilver;
            canvas->FrameRect(Rect(0, 0, 6, 4), 1);
            // clSilver is expected as 192,192,192. A 1-pixel frame round 6 x 4 takes the columns
            // where x % 5 == 0 (0 and 5) and the rows where y % 3 == 0 (0 and 3).
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 6; ++x)
                    expected.setPixel(
                        x, y, x % 5 == 0 || y % 3 == 0 ? qRgb(192, 192, 192) : colour(x, y));
        } else if (drawing == "cut") {
            TBitmap inMemory; // drawn on, as a square on the board is
            inMemory.SetSize(8, 6);
            inMemory.Canvas()->Draw(0, 0, large.get());
            // Copies the 6 x 4 area starting at 1,1 of the in-memory bitmap to 0,0, so pixel x,y
            // gets colour(x + 1, y + 1).
            canvas->CopyRect(Rect(0, 0, 6, 4), inMemory.Canvas(), Rect(1, 1, 7, 5));
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 6; ++x)
                    expected.setPixel(x, y, colour(x + 1, y + 1));
        } else if (drawing == "transparent") {
            // The run-length bitmap paints only its bottom row red; the rest stays white.
            canvas->Draw(0, 0, holes.get());
            for (int x = 0; x < 6; ++x)
                expected.setPixel(x, 3, qRgb(255, 0, 0));
        } else if (drawing == "resized") {
            canvas->Draw(0, 0, whole.get());
            // Setting the size again after drawing must leave a white bitmap, since the expected
            // image stays all white.
            bitmap.SetSize(6, 4);
        }
        QCOMPARE(bitmap.Width(), 6);
        QCOMPARE(bitmap.Height(), 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                const QRgb want = expected.pixel(x, y);
                const TColor got = canvas->Pixels(x, y);
                // A TColor keeps red in the low byte and blue in the third byte, so the expected
                // RGB value is repacked before comparing; a failure prints the pixel and its
                // colour in hex.
                QVERIFY2(got == (qRed(want) | qGreen(want) << 8 | qBlue(want) << 16),
                         qPrintable(QString("%1,%2: %3").arg(x).arg(y).arg(got, 6, 16)));
            }
    }

    // A frame is as wide as it is asked, in whole device pixels on every
    // side, drawn on pixels or on a cut-out alike.
    void aFrameIsItsWidthOnEverySide_data()
    {
        // Three widths each, drawn on a new bitmap's own pixels and on one that has just been the
        // target of a CopyRect.
        QTest::addColumn<bool>("cutout");
        QTest::addColumn<int>("width");
        for (const bool cutout : {false, true})
            for (const int width : {1, 2, 3})
                QTest::addRow("%s, %d wide", cutout ? "a cut-out" : "pixels", width)
                    << cutout << width;
    }
    void aFrameIsItsWidthOnEverySide()
    {
        QFETCH(bool, cutout);
        QFETCH(int, width);
        // The source is a new, white bitmap, so the copy leaves the target white and only the
        // frame differs.
        TBitmap source;
        source.SetSize(12, 10);
        TBitmap bitmap;
        bitmap.SetSize(12, 10);
        if (cutout)
            bitmap.Canvas()->CopyRect(Rect(0, 0, 12, 10), source.Canvas(), Rect(0, 0, 12, 10));
        bitmap.Canvas()->Brush()->Color = clSilver;
        // The rectangle's right and bottom edges are exclusive: at ratio 1 the frame covers x 1 to
        // 10 and y 2 to 8.
        bitmap.Canvas()->FrameRect(Rect(1, 2, 11, 9), width);
        const qreal ratio = bitmap.PixelRatio();
        // The frame's corners are scaled to device pixels, with the right and bottom edges made
        // inclusive.
        const QRect frame(QPoint(qRound(1 * ratio), qRound(2 * ratio)),
                          QPoint(qRound(11 * ratio) - 1, qRound(9 * ratio) - 1));
        // The width in device pixels, never less than one; width 1 at ratio 1.5 gives 2.
        const int across = std::max(1, qRound(width * ratio));
        const QImage image = bitmap.Canvas()->Image();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // At ratio 1 and width 2, columns 1, 2, 9 and 10 and rows 2, 3, 7 and 8 inside the
                // frame are silver; every other pixel must be white.
                const bool onFrame = frame.contains(x, y)
                    && (x < frame.left() + across || x > frame.right() - across
                        || y < frame.top() + across || y > frame.bottom() - across);
                const QRgb want = onFrame ? qRgb(192, 192, 192) : qRgb(255, 255, 255);
                QVERIFY2(
                    image.pixel(x, y) == want,
                    qPrintable(QString("%1,%2: %3").arg(x).arg(y).arg(image.pixel(x, y), 8, 16)));
            }
    }

    // Each row: what the form's body holds beside a good Label1, and the
    // one error it must raise.
    void layoutRefusesWhatTheProgramLacks_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        // Most rows add a good Label1 so that the form's own field is satisfied and only the row's
        // fault remains.
        const QByteArray label = "object Label1: TLabel\nend\n";
        auto row = [&](const char* name, const QByteArray& body, const QString& error) {
            QTest::newRow(name) << body << error;
        };
        // Handlers are looked up by both name and kind: Clicked exists, but it is not a mouse-move
        // handler.
        row("handler", label + "object L: TLabel\n OnClick = Missing\nend\n",
            "Error reading L.OnClick: No notify handler named Missing");
        row("handler kind", label + "object L: TLabel\n OnMouseMove = Clicked\nend\n",
            "Error reading L.OnMouseMove: No mouse move handler named Clicked");
        // A handler must be written as a bare name, not as quoted text.
        row("handler as text", label + "object L: TLabel\n OnClick = 'Clicked'\nend\n",
            "Error reading L.OnClick: name expected");
        // A TTimer has no OnClick event.
        row("event of another class", label + "object T: TTimer\n OnClick = Clicked\nend\n",
            "Error reading T.OnClick: Property OnClick does not exist");
        row("property", label + "object L: TLabel\n Colour = 3\nend\n",
            "Error reading L.Colour: Property Colour does not exist");
        row("property of another class",
            label + "object D: TOpenPictureDialog\n Caption = 'x'\nend\n",
            "Error reading D.Caption: Property Caption does not exist");
        row("class", label + "object L: TButton\nend\n", "Class TButton not found");
        // The two names differ only in case, and they still clash.
        row("same name twice", label + "object label1: TLabel\nend\n",
            "A component named label1 already exists");
        // Without the good Label1, a TImage named Label1 fails the field's type check, and a
        // misspelt name or no object at all leaves the field with no component; both are reported
        // against F.Label1.
        row("field type", "object Label1: TImage\nend\n",
            "Error reading F.Label1: Field Label1 has the wrong type");
        row("field misspelt", "object Lable1: TLabel\nend\n",
            "Error reading F.Label1: Field Label1 has no component");
        row("field missing", "", "Error reading F.Label1: Field Label1 has no component");

        // Values of the wrong kind, on every reader.
        const struct {
            const char* name;
            const char* object;
            const char* property;
            const char* error;
        } values[] = {
            {"AutoSize = 1", "TLabel", "AutoSize = 1", "True or False expected"},
            {"AutoSize = true", "TLabel", "AutoSize = true", "True or False expected"},
            {"WordWrap = Yes", "TLabel", "WordWrap = Yes", "True or False expected"},
            {"Checked = 1", "TCheckBox", "Checked = 1", "True or False expected"},
            {"Visible = 'True'", "TImage", "Visible = 'True'", "True or False expected"},
            {"ParentFont = [True]", "TLabel", "ParentFont = [True]", "True or False expected"},
            {"timer Enabled = 1", "TTimer", "Enabled = 1", "True or False expected"},
            {"timer Interval = 'x'", "TTimer", "Interval = 'x'", "number expected"},
            {"timer Interval = -1", "TTimer", "Interval = -1",
             "-1 is out of range (0 to 2147483647)"},
            {"Left = 'x'", "TLabel", "Left = 'x'", "number expected"},
            {"Width = -3", "TImage", "Width = -3", "-3 is out of range (0 to 2147483647)"},
            {"Left beyond int", "TLabel", "Left = 2147483648",
             "2147483648 is out of range (-2147483648 to 2147483647)"},
            {"TabOrder = -1", "TCheckBox", "TabOrder = -1", "-1 is out of range (0 to 2147483647)"},
            {"Caption = name", "TLabel", "Caption = Hello", "text expected"},
            {"Font.Name = name", "TLabel", "Font.Name = Arial", "text expected"},
            {"Font.Height = 'x'", "TLabel", "Font.Height = 'x'", "number expected"},
            {"Font.Color = clRed", "TLabel", "Font.Color = clRed", "one of clWindowText expected"},
            {"Font.Charset = NO_CHARSET", "TLabel", "Font.Charset = NO_CHARSET",
             "one of ANSI_CHARSET, DEFAULT_CHARSET, SYMBOL_CHARSET, SHIFTJIS_CHARSET, "
             "HANGEUL_CHARSET, GB2312_CHARSET, CHINESEBIG5_CHARSET, OEM_CHARSET expected"},
            {"Font.Style = [fsBold]", "TLabel", "Font.Style = [fsBold]",
             "only regular text is supported"},
            {"Font.Style = [fsHuge]", "TLabel", "Font.Style = [fsHuge]",
             "fsHuge is not one of fsBold, fsItalic, fsUnderline, fsStrikeOut"},
            {"Items.Strings = name", "TComboBox", "Items.Strings = Easy", "list of texts expected"},
            {"Style = csDropDown", "TComboBox", "Style = csDropDown",
             "one of csDropDownList expected"},
            {"ItemHeight = 'x'", "TComboBox", "ItemHeight = 'x'", "number expected"},
            {"State = cbGrayed", "TCheckBox", "State = cbGrayed",
             "one of cbUnchecked, cbChecked expected"},
            {"Filter = name", "TOpenPictureDialog", "Filter = Bitmaps", "text expected"},
        };
        // Each value row becomes a child X with one property, and the expected text takes the
        // property's name, the part before the first space: "Font.Color = clRed" gives "Error
        // reading X.Font.Color: one of clWindowText expected".
        for (const auto& v : values)
            row(v.name, label + "object X: " + v.object + "\n " + v.property + "\nend\n",
                QStringLiteral("Error reading X.%1: %2")
                    .arg(QString::fromUtf8(v.property).section(QLatin1Char(' '), 0, 0),
                         QString::fromUtf8(v.error)));

        // The form's own properties.
        const struct {
            const char* name;
            const char* property;
            const char* error;
        } form[] = {
            {"ClientWidth = 'x'", "ClientWidth = 'x'", "number expected"},
            {"ClientHeight = -1", "ClientHeight = -1", "-1 is out of range (0 to 2147483647)"},
            {"BorderStyle = bsNone", "BorderStyle = bsNone",
             "one of bsSizeable, bsSingle expected"},
            {"BorderStyle = 'bsSingle'", "BorderStyle = 'bsSingle'",
             "one of bsSizeable, bsSingle expected"},
            {"BorderIcons = biMinimize", "BorderIcons = biMinimize",
             "set of biSystemMenu, biMinimize, biMaximize expected"},
            {"BorderIcons = [biHelp]", "BorderIcons = [biHelp]",
             "biHelp is not one of biSystemMenu, biMinimize, biMaximize"},
            {"Position = poDefault", "Position = poDefault",
             "one of poDesigned, poScreenCenter expected"},
            {"Color = clRed", "Color = clRed", "one of clBtnFace expected"},
            {"Icon = name", "Icon = icon", "text expected"},
            {"Icon missing", "Icon = 'none.bmp'", "icon none.bmp not found"},
            {"PixelsPerInch = 0", "PixelsPerInch = 0", "0 is out of range (1 to 2147483647)"},
            {"Caption = 3", "Caption = 3", "text expected"},
        };
        // Form rows put the property on the form itself, before the label, and are reported
        // against F.
        for (const auto& v : form)
            row(v.name, QByteArray(v.property) + "\n" + label,
                QStringLiteral("Error reading F.%1: %2")
                    .arg(QString::fromUtf8(v.property).section(QLatin1Char(' '), 0, 0),
                         QString::fromUtf8(v.error)));
    }
    void layoutRefusesWhatTheProgramLacks()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QTemporaryDir dir;
        // The body goes inside a form object closed by end.
        const QString file = LayoutFile(dir, "object F: TLayoutForm\n" + body + "end\n");
        try {
            // Construction must throw EReadError with exactly the expected message; if the form is
            // built, the layout was accepted and the test fails.
            TLayoutForm form(Application, file);
            QFAIL("layout accepted");
        } catch (const EReadError& e) {
            QCOMPARE(e.Message(), error);
        }
    }
};

PUZZLE_TEST_MAIN(TestToolkit)
#include "tst_toolkit.moc"
