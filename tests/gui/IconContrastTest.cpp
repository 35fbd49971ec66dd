#include <gtest/gtest.h>

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "resources/IconSet.h"
#include "resources/ResourceIds.h"

namespace {

double Luminance(QRgb rgb) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

// The share of a 32x32 picture, drawn on the background, that stands out from
// it by a luminance contrast of at least 2:1.
double VisibleShare(const QString& picture, QColor background) {
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, QIcon(picture).pixmap(32, 32));
    painter.end();
    const double ground = Luminance(background.rgb());
    int visible = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const double shade = Luminance(image.pixel(x, y));
            const double ratio = (std::max(shade, ground) + 0.05) / (std::min(shade, ground) + 0.05);
            visible += ratio >= 2.0 ? 1 : 0;
        }
    }
    return visible / double(image.width() * image.height());
}

}  // namespace

// The toolbar pictures read on a dark palette's window colour as on a light
// one's: a tenth of each picture at least stands out from either.
TEST(IconContrast, ToolbarPicturesReadOnDarkAndLight) {
    const QColor grounds[] = {QColor(0x35, 0x35, 0x35), QColor(0x20, 0x20, 0x20),
                              QColor(0xef, 0xef, 0xef), QColor(0xff, 0xff, 0xff)};
    for (int command :
         {ids::CmdNew, ids::CmdOpen, ids::CmdSave, ids::CmdAdd, ids::CmdModify, ids::CmdDelete,
          ids::CmdResetFields, ids::CmdCheckConnections, ids::CmdUpgradeSelection,
          ids::CmdUpgradeList, ids::CmdHelp, ids::CmdAbout}) {
        for (const QColor& ground : grounds) {
            const double share = VisibleShare(icons::CommandPath(command), ground);
            EXPECT_GE(share, 0.10) << icons::CommandPath(command).toStdString() << " on "
                                   << ground.name().toStdString();
        }
    }
}
