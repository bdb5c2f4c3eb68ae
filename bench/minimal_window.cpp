// The references for start-up: a plain Qt window of the game's size with the
// game's captions in labels, check boxes and lists, the same faces, and a
// 512 x 512 picture, made in memory at the screen's resolution; nothing else.
// Built twice: with the game's Chinese captions (paying for the CJK font as the
// game does), and with PLAIN_CAPTIONS, ASCII only, the floor of any Qt window
// this size.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QWidget>

#ifdef PLAIN_CAPTIONS
#define CAPTION(chinese, ascii) QStringLiteral(ascii)
#else
#define CAPTION(chinese, ascii) QString::fromUtf8(chinese)
#endif

namespace {

// The picture, each device pixel computed once when first shown.
class Picture final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const qreal ratio = devicePixelRatioF();
        const int side = qRound(width() * ratio);
        if (image_.width() != side) {
            image_ = QImage(side, side, QImage::Format_RGB32);
            for (int y = 0; y < side; ++y) {
                auto* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
                for (int x = 0; x < side; ++x)
                    row[x] = qRgb(x * 7 % 256, y * 5 % 256, (x ^ y) % 256);
            }
            image_.setDevicePixelRatio(ratio);
        }
        QPainter(this).drawImage(0, 0, image_);
    }

private:
    QImage image_;
};

} // namespace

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
    auto* levels = new QComboBox(&window);
    levels->addItems({CAPTION("Level1 -- 牽牛花", "Level1 -- Morning glory"),
                      CAPTION("Level2 -- 未成熟梨", "Level2 -- Young pears"),
                      CAPTION("Level3 -- 野菜", "Level3 -- Wild greens"),
                      CAPTION("[自行選檔]", "[Choose a file]")});
    levels->setGeometry(220, 14, 175, 21);

    const struct {
        QString caption;
        int left, top, width;
        bool checked;
    } boxes[] = {{CAPTION("提示", "Hints"), 536, 8, 97, true},
                 {CAPTION("預覽全圖", "Preview"), 536, 34, 97, true},
                 {CAPTION("自由移動", "Free move"), 646, 8, 97, false},
                 {CAPTION("自動縮放原圖", "Scale the picture"), 646, 34, 119, true}};
    for (const auto& b : boxes) {
        auto* box = new QCheckBox(b.caption, &window);
        box->setGeometry(b.left, b.top, b.width, 17);
        box->setChecked(b.checked);
    }

    auto* picture = new Picture(&window);
    picture->setGeometry(0, 50, 512, 512);

    window.show();
    return app.exec();
}
