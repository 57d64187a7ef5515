// Converts an image from one format to another by the file names' endings;
// the build turns the window's icon into the PNGs of every size that
// desktops and software centres expect, and into an SVG.
//   convert-image FROM TO [SIZE]
// SIZE scales the picture to SIZE × SIZE pixel for pixel, so that the
// small icon's hard edges stay hard. An SVG is drawn as one square a pixel.

#include <QFile>
#include <QImage>
#include <QString>

#include <cstdio>

namespace {

// The picture as SVG: a run of pixels of one colour in a row, one rectangle.
QByteArray Svg(const QImage& image)
{
    QByteArray svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" "
                                    "viewBox=\"0 0 %1 %2\" shape-rendering=\"crispEdges\">\n")
                         .arg(image.width())
                         .arg(image.height())
                         .toUtf8();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width();) {
            const QRgb colour = image.pixel(x, y);
            int end = x + 1;
            while (end < image.width() && image.pixel(end, y) == colour)
                ++end;
            if (qAlpha(colour) > 0) {
                svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"1\" fill=\"#%4\"/>\n")
                           .arg(x)
                           .arg(y)
                           .arg(end - x)
                           .arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                           .toUtf8();
            }
            x = end;
        }
    }
    return svg + "</svg>\n";
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: convert-image FROM TO [SIZE]\n");
        return 64;
    }
    QImage image(QString::fromLocal8Bit(argv[1]));
    const QString to = QString::fromLocal8Bit(argv[2]);
    if (!image.isNull() && argc == 4) {
        const int size = QString::fromLocal8Bit(argv[3]).toInt();
        image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    bool written = false;
    if (!image.isNull() && to.endsWith(QStringLiteral(".svg"))) {
        QFile file(to);
        written = file.open(QIODevice::WriteOnly) && file.write(Svg(image.convertToFormat(QImage::Format_ARGB32))) > 0;
    } else if (!image.isNull()) {
        written = image.save(to);
    }
    if (!written) {
        std::fprintf(stderr, "convert-image: cannot convert %s to %s\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}
