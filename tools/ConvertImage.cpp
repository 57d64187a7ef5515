// Converts an image from one format to another by the file names' endings;
// the build turns the window's icon into the PNG that desktops expect.

#include <QImage>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: convert-image FROM TO\n");
        return 64;
    }
    const QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull() || !image.save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "convert-image: cannot convert %s to %s\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}
