// Draws the program's own pictures: the window icon and the two meters.
//   draw_resources OUTPUT_DIR [ICON_THEME_DIR]
// writes OUTPUT_DIR/icon.ico, OUTPUT_DIR/ui/images/C1A4.png and C2D9.png and,
// given ICON_THEME_DIR, the same icon as ICON_THEME_DIR/NxN/apps/tarvolen.png
// in the sizes a desktop's icon theme asks for.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

namespace {

// The pictures are drawn at twice the size the screens show (100 x 140).
constexpr int WIDTH = 200;
constexpr int HEIGHT = 280;

const QColor STEEL(0x8a, 0x94, 0x9e);
const QColor STEEL_DARK(0x5b, 0x64, 0x6d);
const QColor OUTLINE(0x2b, 0x30, 0x36);

QImage canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QLinearGradient vertical_metal(qreal top, qreal bottom, const QColor &light, const QColor &dark)
{
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, dark);
    g.setColorAt(0.35, light);
    g.setColorAt(1, dark);
    return g;
}

// A pipe section between two flanges, with bolt heads; the tube's top edge is returned.
qreal draw_pipe(QPainter &p, qreal centre_y, qreal tube_half_height, const QColor &tube_light,
                const QColor &tube_dark)
{
    p.setPen(QPen(OUTLINE, 2));
    const qreal top = centre_y - tube_half_height;
    p.setBrush(vertical_metal(top, centre_y + tube_half_height, tube_light, tube_dark));
    p.drawRect(QRectF(34, top, WIDTH - 68, 2 * tube_half_height));

    const qreal flange_half = tube_half_height + 18;
    for (const qreal x : {14.0, qreal(WIDTH - 34)}) {
        p.setBrush(vertical_metal(centre_y - flange_half, centre_y + flange_half, STEEL.lighter(130), STEEL_DARK));
        p.drawRoundedRect(QRectF(x, centre_y - flange_half, 20, 2 * flange_half), 3, 3);
        p.setBrush(STEEL_DARK);
        for (const qreal dy : {-flange_half + 9, flange_half - 9})
            p.drawEllipse(QPointF(x + 10, centre_y + dy), 4, 4);
    }
    return top;
}

QImage electromagnetic_meter()
{
    QImage image = canvas(WIDTH, HEIGHT);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const qreal tube_top = draw_pipe(p, 215, 32, QColor(0x4f, 0x86, 0xc6), QColor(0x1f, 0x3f, 0x66));

    // The coil housing's band and the neck to the converter.
    p.setPen(QPen(OUTLINE, 2));
    p.setBrush(QColor(0x2a, 0x55, 0x85));
    p.drawRect(QRectF(80, tube_top - 4, 40, 72));
    p.setBrush(vertical_metal(0, 0, STEEL.lighter(120), STEEL_DARK));
    p.drawRect(QRectF(88, 128, 24, tube_top - 128));

    // The converter: a box with a display and two keys.
    QLinearGradient head(40, 30, 160, 130);
    head.setColorAt(0, QColor(0x3d, 0x74, 0xb0));
    head.setColorAt(1, QColor(0x1d, 0x3c, 0x62));
    p.setBrush(head);
    p.drawRoundedRect(QRectF(38, 28, 124, 102), 12, 12);
    p.setBrush(QColor(0xc8, 0xe6, 0xc9));
    p.drawRoundedRect(QRectF(54, 44, 92, 44), 4, 4);
    p.setPen(QPen(QColor(0x1b, 0x5e, 0x20), 3));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(64 + 18 * i, 76), QPointF(64 + 18 * i, 76 - 6 - 5 * i));
    p.setPen(QPen(OUTLINE, 2));
    p.setBrush(QColor(0xe0, 0xe0, 0xe0));
    p.drawEllipse(QPointF(80, 108), 8, 8);
    p.drawEllipse(QPointF(120, 108), 8, 8);
    return image;
}

QImage vortex_meter()
{
    QImage image = canvas(WIDTH, HEIGHT);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const qreal tube_top = draw_pipe(p, 225, 26, STEEL.lighter(140), STEEL_DARK);

    // The bluff body seen through the tube, and the long stem to the housing.
    p.setPen(QPen(OUTLINE, 2));
    p.setBrush(STEEL_DARK);
    QPainterPath bluff;
    bluff.moveTo(92, tube_top + 6);
    bluff.lineTo(108, tube_top + 6);
    bluff.lineTo(102, tube_top + 46);
    bluff.lineTo(98, tube_top + 46);
    bluff.closeSubpath();
    p.drawPath(bluff);
    p.setBrush(vertical_metal(0, 0, STEEL.lighter(130), STEEL_DARK));
    p.drawRect(QRectF(92, 118, 16, tube_top - 118));
    p.drawRect(QRectF(84, 150, 32, 12));

    // The round housing with its glass.
    QRadialGradient housing(88, 58, 70);
    housing.setColorAt(0, QColor(0xe5, 0x73, 0x3b));
    housing.setColorAt(1, QColor(0x8c, 0x2f, 0x12));
    p.setBrush(housing);
    p.drawEllipse(QPointF(100, 72), 58, 58);
    p.setBrush(QColor(0xdc, 0xea, 0xf2));
    p.drawEllipse(QPointF(100, 72), 36, 36);
    p.setPen(QPen(QColor(0x2b, 0x4a, 0x63), 3));
    p.drawLine(QPointF(100, 72), QPointF(120, 52));
    return image;
}

// The icon at `size` pixels square; drawn on a 64-pixel grid.
QImage icon(int size)
{
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    QLinearGradient g(0, 0, 64, 64);
    g.setColorAt(0, QColor(0x3d, 0x74, 0xb0));
    g.setColorAt(1, QColor(0x1d, 0x3c, 0x62));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    // Three waves of flow through a pipe.
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    for (int row = 0; row < 3; ++row) {
        const qreal y = 18 + 14 * row;
        QPainterPath wave;
        wave.moveTo(12, y);
        wave.cubicTo(22, y - 8, 30, y + 8, 40, y);
        wave.lineTo(46, y);
        p.drawPath(wave);
    }
    QPainterPath arrow;
    arrow.moveTo(44, 24);
    arrow.lineTo(54, 32);
    arrow.lineTo(44, 40);
    p.drawPath(arrow);
    return image;
}

bool save(const QImage &image, const QString &path, const char *format)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImageWriter writer(path, format);
    if (writer.write(image))
        return true;
    std::fprintf(stderr, "draw_resources: %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: draw_resources OUTPUT_DIR [ICON_THEME_DIR]\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    bool ok = save(icon(64), out.filePath(QStringLiteral("icon.ico")), "ico")
        && save(electromagnetic_meter(), out.filePath(QStringLiteral("ui/images/C1A4.png")), "png")
        && save(vortex_meter(), out.filePath(QStringLiteral("ui/images/C2D9.png")), "png");
    if (argc == 3) {
        const QDir theme(QString::fromLocal8Bit(argv[2]));
        for (const int size : {32, 48, 64, 128, 256})
            ok = ok && save(icon(size), theme.filePath(QStringLiteral("%1x%1/apps/tarvolen.png").arg(size)), "png");
    }
    return ok ? 0 : 1;
}
