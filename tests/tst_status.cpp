// The clock, the order grid and the preview.
#include "tests/support/GameFixture.h"

#include "rules/Geometry.h"

#include <QLocale>
#include <QWindow>

#include <memory>

using I = TForm1Inspector;

namespace {

// Counts the paint events one widget receives.
struct PaintCounter : QObject {
    // Number of paint events seen since the last reset by the test.
    int count = 0;
    explicit PaintCounter(QObject* watched) { watched->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        count += e->type() == QEvent::Paint;
        // Returning false lets each event go on to the widget, so counting never changes what is
        // drawn.
        return false;
    }
};

} // namespace

// Every slot shares the one form that ShowGame shows in initTestCase, and cleanupTestCase releases
// it. Most slots therefore start by choosing a cut count, which begins a new game before checking
// anything.
class TestStatus : public GameFixture {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(ShowGame()); }
    void cleanupTestCase() { form.reset(); }

    void elapsedTimeFormat_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "00:00:00";
        QTest::newRow("7 min 45 s") << 465.0 << "00:07:45";
        // These two rows bracket 59.9995 s. The elapsed time is rounded at the millisecond before
        // whole seconds are shown.
        QTest::newRow("59.9994 s rounds down") << 59.9994 << "00:00:59";
        QTest::newRow("59.9996 s rounds up") << 59.9996 << "00:01:00";
        // 90187 s is 25 h 3 min 7 s; the hours shown wrap at 24, giving 01:03:07.
        QTest::newRow("25 h 3 min 7 s drops the day") << 90187.0 << "01:03:07";
        QTest::newRow("negative shows its size") << -5.0 << "00:00:05";
        QTest::newRow("last second of a day") << 86399.4 << "23:59:59";
    }
    void elapsedTimeFormat()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        // FormatElapsed takes a fraction of a day, hence the division by 86400. Swapping ':' for
        // the current separator keeps the rows independent of the test machine's locale.
        QCOMPARE(FormatElapsed(seconds / 86400.0), text.replace(':', TimeSeparator()));
    }

    void theClockSeparatorComesFromTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("separator");
        // Written out from each locale's short time format, not derived.
        QTest::newRow("C: HH:mm:ss") << "C"
                                     << ":";
        QTest::newRow("en_US: h:mm AP") << "en_US"
                                        << ":";
        QTest::newRow("de_DE: HH:mm") << "de_DE"
                                      << ":";
        // This format has no single character between hour and minute, and the expected result is
        // ':'.
        QTest::newRow("fr_CA: HH 'h' mm, no single separator") << "fr_CA"
                                                               << ":";
        QTest::newRow("fi_FI: H.mm") << "fi_FI"
                                     << ".";
        QTest::newRow("da_DK: HH.mm") << "da_DK"
                                      << ".";
        QTest::newRow("id_ID: HH.mm") << "id_ID"
                                      << ".";
        QTest::newRow("ko_KR: AP h:mm") << "ko_KR"
                                        << ":";
        QTest::newRow("zh_TW: Bh:mm") << "zh_TW"
                                      << ":";
        QTest::newRow("bg_BG: H:mm 'ч'.") << "bg_BG"
                                          << ":";
    }
    void theClockSeparatorComesFromTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, separator);
        QCOMPARE(TimeSeparator(QLocale(locale)), separator);
        // And the clock shows it, where the locale is the program's.
        TForm1& f = *form;
        ChooseWithKeyboard(f.ComboBox1, CutsItem(3));
        const QLocale before;
        // The default locale is changed only around the tick and restored before the comparison.
        QLocale::setDefault(QLocale(locale));
        // 465 000 ms is 7 min 45 s, shown as 00, 07 and 45 joined by the locale's separator.
        clock.monotonic += 465'000;
        f.Timer1->Trigger();
        QLocale::setDefault(before);
        QCOMPARE(f.Label2->Caption(), QStringList({"00", "07", "45"}).join(separator));
    }

    void theClockShowsItsCaptionUntilTheFirstTick()
    {
        TForm1 second(Application);
        // A new form shows its starting caption until the first tick; Trigger stands in for a tick
        // without waiting 333 ms.
        QCOMPARE(second.Label2->Caption(), QString::fromUtf8("花費時間"));
        QVERIFY(second.Timer1->Enabled());
        second.Timer1->Trigger();
        QCOMPARE(second.Label2->Caption(), QStringLiteral("00:00:00"));
    }

    void theClockGoesOnWhileTheFileDialogIsOpen()
    {
        // A real timer this time: the dialog waits for the clock's own ticks.
        class WaitingUI final : public TModalUI {
        public:
            TForm1* form = nullptr;
            FakeClock* clock = nullptr;
            bool ticked = false;
            void ErrorBox(const String&, const String&) override {}
            void Message(const String&, const String&) override {}
            bool OpenFile(TOpenPictureDialog&, String&) override
            {
                clock->monotonic += 5'000;
                ticked = QTest::qWaitFor(
                    [&] { return form->Label2->Caption() == QStringLiteral("00:00:05"); }, 5000);
                return false;
            }
        } waiting;
        TForm1& f = *form;
        ChooseWithKeyboard(f.ComboBox1, CutsItem(3));
        // The first tick sets the shown time to zero, so the only later change can come from ticks
        // while the dialog is open.
        f.Timer1->Trigger();
        QCOMPARE(f.Label2->Caption(), QStringLiteral("00:00:00"));
        waiting.form = &f;
        waiting.clock = &clock;
        SetModalUI(&waiting);
        ChooseWithKeyboard(f.ComboBox2, OwnFileItem);
        // The fixture's own UI is put back before the result is checked.
        SetModalUI(&ui);
        QVERIFY(waiting.ticked);
    }

    void theClockCountsEachGameFromZero()
    {
        TForm1& f = *form;
        ChooseWithKeyboard(f.ComboBox1, CutsItem(3));
        QVERIFY(f.Timer1->Enabled());
        QCOMPARE(f.Timer1->Interval(), 333);
        clock.monotonic += 465'000;
        f.Timer1->Trigger();
        QCOMPARE(f.Label2->Caption(), QStringLiteral("00:07:45"));

        // A wall clock set back an hour changes nothing: time spent is time spent.
        clock.now -= 1.0 / 24;
        clock.monotonic += 1'000;
        f.Timer1->Trigger();
        QCOMPARE(f.Label2->Caption(), QStringLiteral("00:07:46"));

        ChooseWithKeyboard(f.ComboBox1, CutsItem(4));              // a new game restarts the count
        QCOMPARE(f.Label2->Caption(), QStringLiteral("00:07:46")); // until its first tick
        // The start time is taken from the wall clock when the game begins.
        QCOMPARE(I::StartTime(f), clock.now);
        f.Timer1->Trigger();
        QCOMPARE(f.Label2->Caption(), QStringLiteral("00:00:00"));
        clock.monotonic += 3'000;
        f.Timer1->Trigger();
        QCOMPARE(f.Label2->Caption(), QStringLiteral("00:00:03"));

        // Completed: stopped at the last tick's text.
        I::PutInOrder(f);
        I::CheckFinished(f);
        QVERIFY(!f.Timer1->Enabled());
        clock.monotonic += 9'000;
        // After completion a manual tick leaves the caption alone, although 9 s passed.
        f.Timer1->Trigger();
        QCOMPARE(f.Label2->Caption(), QStringLiteral("00:00:03"));

        ChooseWithKeyboard(f.ComboBox1, CutsItem(3)); // the next game runs it again
        QVERIFY(f.Timer1->Enabled());
        f.Timer1->Trigger();
        QCOMPARE(f.Label2->Caption(), QStringLiteral("00:00:00"));
    }

    // Where no one can see it the clock rests, its time counted all the
    // same; back on the screen it shows that time at once and goes on.
    void theClockRestsOffTheScreen_data()
    {
        QTest::addColumn<bool>("minimise");
        QTest::newRow("minimised") << true;
        QTest::newRow("hidden") << false;
    }
    void theClockRestsOffTheScreen()
    {
        QFETCH(bool, minimise);
        TForm1& f = *form;
        QWidget* w = f.Widget();
        const auto leave = [&] { minimise ? w->showMinimized() : w->hide(); };
        const auto comeBack = [&] {
            minimise ? w->showNormal() : w->show();
            return QTest::qWaitForWindowExposed(w);
        };
        // On the screen again for the next test, whatever fails here.
        const std::unique_ptr<QWidget, void (*)(QWidget*)> onScreenAfter(w, [](QWidget* w) {
            // The deleter of the unique_ptr above acts as a scope guard. It runs on any return,
            // including an early one from a failed check, and shows the window again for the next
            // test.
            w->showNormal();
            (void)QTest::qWaitForWindowExposed(w);
        });
        // Item 0 of the cut list is "3 - Easy", so this starts a new 3 by 3 game.
        ChooseWithKeyboard(f.ComboBox1, 0);
        f.Timer1->Trigger();
        QCOMPARE(f.Label2->Caption(), QStringLiteral("00:00:00"));
        // Enabled means the game's clock is running; Ticking means the timer is actually firing,
        // which stops while off the screen.
        QVERIFY(f.Timer1->Ticking());

        leave();
        QTRY_VERIFY(!f.Timer1->Ticking());
        QVERIFY(f.Timer1->Enabled());
        clock.monotonic += 125'000;
        // Processing events while off the screen must not move the caption, although 125 s passed.
        QCoreApplication::processEvents();
        QCOMPARE(f.Label2->Caption(), QStringLiteral("00:00:00"));

        QVERIFY(comeBack());
        // Back on the screen the caption jumps to 2 min 5 s at once, before any manual tick.
        QCOMPARE(f.Label2->Caption(), QStringLiteral("00:02:05"));
        QVERIFY(f.Timer1->Ticking());
        clock.monotonic += 1'000;
        f.Timer1->Trigger();
        QCOMPARE(f.Label2->Caption(), QStringLiteral("00:02:06"));

        // A finished game's clock stays where it stopped, off and on again.
        I::PutInOrder(f);
        I::CheckFinished(f);
        leave();
        clock.monotonic += 9'000;
        QVERIFY(comeBack());
        QVERIFY(!f.Timer1->Ticking());
        QCOMPARE(f.Label2->Caption(), QStringLiteral("00:02:06"));
    }

    // Idle costs what the clock draws: a tick that leaves the shown time as it
    // was must not repaint it, and one that moves it must.
    void theClockRepaintsOnlyWhenItsTextChanges()
    {
        TForm1& f = *form;
        ChooseWithKeyboard(f.ComboBox1, CutsItem(3));
        PaintCounter paints(f.Label2->Widget());
        f.Timer1->Trigger();
        QCoreApplication::processEvents();
        // The first tick and event pass flush the repaint from starting the game, so the count
        // starts clean.
        paints.count = 0;
        for (int tick = 0; tick < 3; ++tick) {
            // Three ticks of 333 ms add 999 ms, still under one second, so the text and the paint
            // count stay the same.
            clock.monotonic += 333;
            f.Timer1->Trigger();
            QCoreApplication::processEvents();
        }
        QCOMPARE(f.Label2->Caption(), QStringLiteral("00:00:00"));
        QCOMPARE(paints.count, 0);
        // One more second brings the total to 1999 ms, shown as 00:00:01, which must repaint.
        clock.monotonic += 1'000;
        f.Timer1->Trigger();
        QCoreApplication::processEvents();
        QCOMPARE(f.Label2->Caption(), QStringLiteral("00:00:01"));
        QVERIFY(paints.count > 0);
    }

    void hiddenDisplaysKeepUp()
    {
        TForm1& f = *form;
        ChooseWithKeyboard(f.ComboBox1, CutsItem(3));
        // Unchecking the two boxes hides the grid label and the preview.
        ClickBox(f.CheckBox1);
        ClickBox(f.CheckBox2);
        QVERIFY(!f.CheckBox1->Checked() && !f.CheckBox2->Checked());
        QVERIFY(!f.Label3->Widget()->isVisible());
        QVERIFY(!f.Image2->Widget()->isVisible());

        // Moves and a new game meanwhile, the preview from another picture.
        const QImage oldPreview = f.Image2->Picture()->Graphic()->Image();
        ChooseWithKeyboard(f.ComboBox2, 2);
        const int blank = I::BlankIndex(f);
        const auto neighbours = I::Neighbours(f);
        // A negative neighbour entry is skipped; the first non-negative one is a cell next to the
        // blank, so clicking it moves the blank there.
        const int cell =
            *std::find_if(neighbours.begin(), neighbours.end(), [](int c) { return c >= 0; });
        Click(CellCentre(f, cell));
        QCOMPARE(I::BlankIndex(f), cell);
        QVERIFY(blank != cell);

        ClickBox(f.CheckBox1);
        ClickBox(f.CheckBox2);
        QVERIFY(f.Label3->Widget()->isVisible());
        QVERIFY(f.Image2->Widget()->isVisible());
        QString expected;
        const QStringList labels = I::Labels(f);
        for (int i = 0; i < labels.size(); ++i)
            expected += labels[i].rightJustified(2) + (i % 3 == 2 ? "\n" : " ");
        QCOMPARE(f.Label3->Caption(), expected);
        const QImage preview = f.Image2->Picture()->Graphic()->Image();
        QVERIFY(preview != oldPreview);
        // The preview must match the main picture scaled down to PreviewSize by area averaging,
        // compared in RGB32.
        QCOMPARE(preview.convertToFormat(QImage::Format_RGB32),
                 AreaMean(f.Image1->Canvas()->Image(), rules::PreviewSize, rules::PreviewSize));
    }
};

PUZZLE_TEST_MAIN(TestStatus)
#include "tst_status.moc"
