// The references for start-up: a plain Qt window of the game's size with a
// few labels and a list, the same faces, and nothing else. Built twice: with
// the game's Chinese captions (paying for the CJK font as the game does), and
// with PLAIN_CAPTIONS, ASCII only, the floor of any Qt window this size.
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QWidget>

#ifdef PLAIN_CAPTIONS
#define CAPTION(chinese, ascii) QStringLiteral(ascii)
#else
#define CAPTION(chinese, ascii) QString::fromUtf8(chinese)
#endif

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(CAPTION("拼圖樂 by its authors", "Puzzle by its authors"));
    window.setFixedSize(776, 591);

    QFont sans(QStringLiteral("DejaVu Sans"));
    sans.setPixelSize(11);
    window.setFont(sans);

    auto* cuts = new QLabel(CAPTION("切割數:", "Cuts:"), &window);
    cuts->setGeometry(16, 18, 53, 15);
    auto* time = new QLabel(CAPTION("花費時間", "Time"), &window);
    time->move(406, 18);
    auto* order = new QLabel(QStringLiteral(" 1  2  3\n 4  5  6\n 7  8  9"), &window);
    QFont fixed(QStringLiteral("DejaVu Sans Mono"));
    fixed.setPixelSize(12);
    order->setFont(fixed);
    order->setGeometry(534, 72, 235, 197);
    order->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* list = new QComboBox(&window);
    list->addItems({QStringLiteral("3 - Easy"), QStringLiteral("4 - Medium"),
                    QStringLiteral("5 - Hard"), QStringLiteral("9 - OOXX")});
    list->setGeometry(66, 14, 133, 21);

    window.show();
    return app.exec();
}
