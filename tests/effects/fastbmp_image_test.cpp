// FastBMP and QImage: made from an image, drawn back onto one.
#include <gtest/gtest.h>

#include <QPainter>

#include "FastBMPImage.h"

using namespace clivora::effects;

// Checks both directions between FastBMP and QImage: CreateFromImage reads an image into blue,
// green, red bytes, while DrawTo paints a buffer onto a target at an offset. ImageView gives a
// QImage over the buffer's own memory, so later writes to the buffer show through it.
TEST(FastBMPImage, TakesTheImagesPixelsAsBlueGreenRed) {
    QImage image(5, 2, QImage::Format_RGB32);
    image.fill(QColor(10, 20, 30));
    image.setPixelColor(4, 1, QColor(200, 150, 100));
    const FastBMP bmp = CreateFromImage(image);
    ASSERT_EQ(bmp.Width, 5);
    ASSERT_EQ(bmp.Height, 2);
    // Five pixels take 15 bytes, and the row is padded to the next multiple of 4.
    EXPECT_EQ(bmp.RowStride, 16);
    const std::uint8_t* p = bmp.Pixel(0, 0);
    EXPECT_EQ(p[0], 30);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 10);
    p = bmp.Pixel(4, 1);
    EXPECT_EQ(p[0], 100);
    EXPECT_EQ(p[2], 200);
    EXPECT_EQ(CreateFromImage(QImage()).Width, 0);
}

TEST(FastBMPImage, DrawsBackUnscaledAtAPosition) {
    FastBMP bmp = FastBMP::CreateBlank(3, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            bmp.Pixel(x, y)[0] = 255;  // blue
            bmp.Pixel(x, y)[2] = static_cast<std::uint8_t>(50 * x);
        }
    }
    QImage target(6, 4, QImage::Format_RGB32);
    target.fill(Qt::white);
    DrawTo(bmp, target, 2, 1);
    EXPECT_EQ(target.pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(2, 1), QColor(0, 0, 255));
    // Target (4, 2) minus the offset (2, 1) is source pixel (2, 1), whose red is 50 * 2 = 100.
    EXPECT_EQ(target.pixelColor(4, 2), QColor(100, 0, 255));
    EXPECT_EQ(target.pixelColor(5, 1), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(3, 3), QColor(Qt::white));

    // The view shares the buffer's pixels.
    const QImage view = ImageView(bmp);
    bmp.Pixel(1, 0)[1] = 77;
    EXPECT_EQ(view.pixelColor(1, 0).green(), 77);
}
