// Draws the default skin of the sample upgrade tool: the background, the Start button (normal
// and hover, English and Chinese captions) and the Exit button (normal and hover).
// Usage: fimbrel-skin-gen <output folder>
// The background and the Exit button are shared; the Start buttons go to en/ and zh/.
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <cstdio>

namespace {

constexpr int kBackgroundWidth = 500;
constexpr int kBackgroundHeight = 290;
constexpr int kHeaderHeight = 30;
// The background groove is drawn from this rectangle grown by 3 px on each side, so the bar fills
// the recess exactly.
constexpr QRect kTrack{30, 125, 440, 38};  // where the window draws its progress bar
constexpr QSize kStartSize{180, 50};
constexpr QSize kExitSize{24, 24};

// The family list is a fallback chain, so glyphs missing from the first family, such as the
// Chinese caption, come from a later one. A pixel size keeps the caption the same size whatever
// the screen DPI.
QFont captionFont(int pixelSize) {
    QFont f;
    f.setFamilies({"Arial", "Liberation Sans", "WenQuanYi Micro Hei"});
    f.setPixelSize(pixelSize);
    f.setBold(true);
    return f;
}

// Premultiplied ARGB filled with transparency, so anything outside the drawn shapes, such as round
// corners, stays see-through in the PNG.
QImage blank(QSize size) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Stylised key caps along the lower edge, a nod to what is being upgraded.
void drawKeyRow(QPainter& p, int top) {
    p.setPen(QPen(QColor(255, 255, 255, 22), 1));
    p.setBrush(QColor(255, 255, 255, 10));
    // Each row starts at x = 12, the second 14 px further right, and caps stop before the 12 px
    // right margin. Row 0 fits all thirteen 28 px caps (the last ends at 468); the 50 px cap would
    // end at 504 > 488, so the loop breaks.
    int x = 12;
    const int widths[] = {28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 50};
    for (int row = 0; row < 2; ++row) {
        x = 12 + row * 14;
        for (int w : widths) {
            if (x + w > kBackgroundWidth - 12) break;
            // Rows sit at top and top + 34 with 28 px caps; from 200 the lower row ends at 262,
            // inside the 290 px image.
            p.drawRoundedRect(QRectF(x, top + row * 34, w, 28), 4, 4);
            x += w + 6;
        }
    }
}

// The paint order matters: body gradient, glow and key rows first, then header, groove and rim on
// top so nothing later covers them.
QImage background() {
    QImage img = blank({kBackgroundWidth, kBackgroundHeight});
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient body(0, 0, 0, kBackgroundHeight);
    body.setColorAt(0.0, QColor(24, 44, 78));
    body.setColorAt(1.0, QColor(10, 18, 34));
    p.fillRect(img.rect(), body);

    // The glow is centred at (250, 150) and fades to alpha 0 at radius 260, brightening the middle
    // behind the groove.
    QRadialGradient glow(kBackgroundWidth / 2.0, 150, 260);
    glow.setColorAt(0.0, QColor(70, 130, 210, 70));
    glow.setColorAt(1.0, QColor(70, 130, 210, 0));
    p.fillRect(img.rect(), glow);

    drawKeyRow(p, 200);

    // Header band with the application mark left of the title.
    QLinearGradient header(0, 0, 0, kHeaderHeight);
    header.setColorAt(0.0, QColor(36, 64, 110));
    header.setColorAt(1.0, QColor(20, 36, 64));
    p.fillRect(QRect(0, 0, kBackgroundWidth, kHeaderHeight), header);
    p.setPen(QColor(90, 150, 230));
    p.drawLine(0, kHeaderHeight, kBackgroundWidth, kHeaderHeight);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 170, 255));
    p.drawRoundedRect(QRectF(9, 7, 20, 16), 3, 3);
    p.setBrush(QColor(20, 36, 64));
    // Three 3.5 px squares at x = 12, 17.5 and 23 above one bar punch dark keys out of the light
    // mark.
    for (int i = 0; i < 3; ++i) p.drawRect(QRectF(12 + i * 5.5, 10, 3.5, 3.5));
    p.drawRect(QRectF(13, 16, 12, 3.5));

    // Recessed groove that the progress bar fills.
    const QRectF groove = QRectF(kTrack).adjusted(-3, -3, 3, 3);
    p.setPen(QPen(QColor(0, 0, 0, 140), 1));
    p.setBrush(QColor(6, 12, 24));
    p.drawRoundedRect(groove, 5, 5);
    p.setPen(QPen(QColor(120, 170, 240, 90), 1));
    p.setBrush(Qt::NoBrush);
    // The faint highlight lies one more pixel outside the groove, with its corner radius grown to
    // match.
    p.drawRoundedRect(groove.adjusted(-1, -1, 1, 1), 6, 6);

    // Rim around the whole window.
    p.setPen(QPen(QColor(90, 150, 230, 160), 1));
    // The half-pixel offset centres the 1 px line on pixel rows, so the antialiased rim stays
    // sharp instead of spreading over two pixels.
    p.drawRect(QRectF(0.5, 0.5, kBackgroundWidth - 1, kBackgroundHeight - 1));
    return img;
}

QImage startButton(const QString& caption, bool hover) {
    QImage img = blank(kStartSize);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Inset by 1 px so the 1.5 px outline is not clipped at the image edge.
    const QRectF r = QRectF(img.rect()).adjusted(1, 1, -1, -1);

    QLinearGradient fill(0, 0, 0, kStartSize.height());
    fill.setColorAt(0.0, hover ? QColor(90, 210, 110) : QColor(60, 170, 80));
    fill.setColorAt(1.0, hover ? QColor(30, 150, 60) : QColor(20, 110, 45));
    p.setPen(QPen(hover ? QColor(200, 255, 200) : QColor(10, 70, 30), 1.5));
    p.setBrush(fill);
    // A corner radius of 24 on a 48 px tall rectangle gives fully round ends.
    p.drawRoundedRect(r, 24, 24);

    // Gloss on the upper half.
    QLinearGradient gloss(0, 0, 0, kStartSize.height() / 2.0);
    gloss.setColorAt(0.0, QColor(255, 255, 255, hover ? 90 : 70));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    // r is (1, 1, 178, 48); the adjustment leaves (5, 3, 170, 23), the upper half inside the
    // outline.
    p.drawRoundedRect(r.adjusted(4, 2, -4, -kStartSize.height() / 2.0), 18, 18);

    // Upward arrow into a tray, then the caption.
    const qreal cx = 30, cy = kStartSize.height() / 2.0;
    QPainterPath arrow;
    arrow.moveTo(cx, cy - 12);
    arrow.lineTo(cx + 8, cy - 3);
    arrow.lineTo(cx + 3, cy - 3);
    arrow.lineTo(cx + 3, cy + 5);
    arrow.lineTo(cx - 3, cy + 5);
    arrow.lineTo(cx - 3, cy - 3);
    arrow.lineTo(cx - 8, cy - 3);
    arrow.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(arrow);
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(cx - 10, cy + 10), QPointF(cx + 10, cy + 10));

    p.setFont(captionFont(20));
    p.setPen(QColor(0, 60, 20, 120));
    // The caption box starts 44 px right of r to clear the arrow; the shadow is drawn 1 px down
    // and right first, then the white text over it.
    const QRectF text = r.adjusted(44, 0, -12, 0);
    p.drawText(text.translated(1, 1), Qt::AlignCenter, caption);
    p.setPen(Qt::white);
    p.drawText(text, Qt::AlignCenter, caption);
    return img;
}

QImage exitButton(bool hover) {
    QImage img = blank(kExitSize);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(img.rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(hover ? QColor(255, 200, 200) : QColor(120, 160, 220), 1.2));
    p.setBrush(hover ? QColor(210, 40, 40) : QColor(30, 52, 90));
    p.drawEllipse(r);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    // The cross runs from 7.5 to 16.5 on the 24 px button, leaving a margin inside the circle.
    const qreal a = 7.5, b = kExitSize.width() - 7.5;
    p.drawLine(QPointF(a, a), QPointF(b, b));
    p.drawLine(QPointF(a, b), QPointF(b, a));
    return img;
}

// PNG is forced whatever the file name says. A failure is printed and returned, so the caller can
// go on with the other files.
bool save(const QImage& img, const QString& path) {
    if (img.save(path, "PNG")) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // The application object is created before any painting, because text rendering needs the
    // application's font support.
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        // Exit code 2 marks wrong usage; 1 marks a folder or file that could not be written.
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    struct Caption {
        const char* folder;
        QString text;
    };
    const Caption captions[] = {{"en", "Start"}, {"zh", QString::fromUtf8("开始升级")}};
    // Creates the output folder itself, along with any missing parents.
    if (!out.mkpath(".")) return 1;
    // ok is combined with &=, so every image is still attempted after a failure, and the exit code
    // is 1 if any of them failed.
    bool ok = save(background(), out.filePath("main_bkg.png"));
    ok &= save(exitButton(false), out.filePath("exit_button_n.png"));
    ok &= save(exitButton(true), out.filePath("exit_button_h.png"));
    for (const Caption& c : captions) {
        // A language folder that cannot be created stops at once, since none of its buttons could
        // be saved.
        if (!out.mkpath(c.folder)) return 1;
        const QString dir = out.filePath(c.folder) + '/';
        ok &= save(startButton(c.text, false), dir + "start_button.png");
        ok &= save(startButton(c.text, true), dir + "start_button_h.png");
    }
    return ok ? 0 : 1;
}
