// Writes the programs' pictures as files: the desktop's icons of the Debian package
// (PNG in the hicolor theme's layout) and the icon resources of the Windows build
// (.ico files kept in the source tree, since that build has no Qt to draw them).
//   make_icons hicolor OUT_DIR                 OUT_DIR/NxN/apps/{tarrock,mirelund}.png
//   make_icons windows VIEWER_DIR FRONTEND_DIR tarrock.ico and the toolbar's pictures,
//                                              mirelund.ico
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <cstdio>
#include <functional>
#include <vector>

#include "icons.h"
#include "mirelund_picture.h"

namespace {

using Draw = std::function<QPixmap(int)>;

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

void put16(QByteArray& b, int v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
void put32(QByteArray& b, quint32 v) {
    put16(b, int(v & 0xFFFF));
    put16(b, int(v >> 16));
}

// One icon image as a 32-bit bottom-up DIB with its AND mask (sizes up to 128), or as
// PNG (256, which the format allows only that way in practice).
QByteArray iconImage(const QImage& picture) {
    const int n = picture.width();
    if (n >= 256) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return png;
    }
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    QByteArray b;
    put32(b, 40);
    put32(b, quint32(n));
    put32(b, quint32(n * 2));  // colour and mask
    put16(b, 1);
    put16(b, 32);
    for (int i = 0; i < 6; ++i) put32(b, 0);
    for (int y = n - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < n; ++x) {
            b.append(char(qBlue(row[x])));
            b.append(char(qGreen(row[x])));
            b.append(char(qRed(row[x])));
            b.append(char(qAlpha(row[x])));
        }
    }
    const int maskStride = ((n + 31) / 32) * 4;
    for (int y = n - 1; y >= 0; --y) {
        QByteArray mask(maskStride, '\0');
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < n; ++x)
            if (qAlpha(row[x]) == 0) mask[x / 8] = char(mask[x / 8] | (0x80 >> (x % 8)));
        b.append(mask);
    }
    return b;
}

// An .ico file holding the picture at each size.
QByteArray icoFile(Draw draw, const std::vector<int>& sizes) {
    std::vector<QByteArray> images;
    for (int n : sizes) images.push_back(iconImage(draw(n).toImage()));
    QByteArray b;
    put16(b, 0);
    put16(b, 1);
    put16(b, int(sizes.size()));
    quint32 offset = 6 + 16 * quint32(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        b.append(char(sizes[i] >= 256 ? 0 : sizes[i]));
        b.append(char(sizes[i] >= 256 ? 0 : sizes[i]));
        b.append(char(0));
        b.append(char(0));
        put16(b, 1);
        put16(b, 32);
        put32(b, quint32(images[i].size()));
        put32(b, offset);
        offset += quint32(images[i].size());
    }
    for (const QByteArray& image : images) b.append(image);
    return b;
}

int hicolor(const QString& out) {
    const struct {
        const char* Name;
        Draw Picture;
    } programs[] = {{"tarrock", programPicture}, {"mirelund", mirelundPicture}};
    for (int n : {16, 24, 32, 48, 64, 128, 256}) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(out).arg(n);
        if (!QDir().mkpath(dir)) {
            std::fprintf(stderr, "make_icons: cannot create %s\n", qPrintable(dir));
            return 1;
        }
        for (const auto& p : programs)
            if (!p.Picture(n).save(dir + "/" + p.Name + ".png", "PNG")) {
                std::fprintf(stderr, "make_icons: cannot write %s/%s.png\n", qPrintable(dir), p.Name);
                return 1;
            }
    }
    return 0;
}

int windows(const QString& viewerDir, const QString& frontendDir) {
    const std::vector<int> programSizes = {16, 24, 32, 48, 256};
    bool ok = writeFile(viewerDir + "/tarrock.ico", icoFile(programPicture, programSizes)) &&
              writeFile(frontendDir + "/mirelund.ico", icoFile(mirelundPicture, programSizes));
    // The image list's six pictures, and those of the two buttons the window adds.
    QStringList keys = imageListKeys();
    keys << QStringLiteral("ExtractTo") << QStringLiteral("OpenEntry");
    for (const QString& key : keys)
        ok = ok && writeFile(viewerDir + "/" + key + ".ico", icoFile([&](int) { return imageListPicture(key); }, {32}));
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 3 && QByteArrayView(argv[1]) == "hicolor") return hicolor(QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && QByteArrayView(argv[1]) == "windows")
        return windows(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    std::fprintf(stderr, "usage: make_icons hicolor OUT_DIR | make_icons windows VIEWER_DIR FRONTEND_DIR\n");
    return 2;
}
