/*
 * Checks the built-in pictures against pixel rules instead of stored images: their sizes, which
 * colours are fully opaque, and single pixels that must or must not be covered. Two helpers read
 * an image: one collects every colour with any alpha, and the other asks whether one pixel has
 * full alpha.
 */
#include "platform/qt/window/artwork.h"

#include <gtest/gtest.h>

#include <set>

namespace platform::qt {
namespace {

// Collects the distinct colours of every pixel that is not fully transparent; partly transparent
// pixels count too, with their alpha as part of the value.
std::set<QRgb> OpaqueColours(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) != 0) colours.insert(pixel);
        }
    }
    return colours;
}

bool Opaque(const QImage& image, int x, int y) {
    return qAlpha(image.pixel(x, y)) == 255;
}

TEST(Artwork, ModePicturesAreTwoColoursWithTheArrowHeadWhereTheModeSays) {
    struct Case {
        Picture picture;
        QRgb colour;
        bool headLowerRight;
    };
    const Case cases[] = {
        {Picture::SwitchOnBak, qRgb(153, 255, 255), true},
        {Picture::SwitchDownBak, qRgb(243, 245, 74), true},
        {Picture::SwitchOn, qRgb(128, 255, 255), false},
        {Picture::SwitchDown, qRgb(243, 245, 74), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.picture));
        const QImage image = PictureImage(c.picture);
        ASSERT_EQ(image.size(), QSize(16, 16));
        EXPECT_EQ(OpaqueColours(image), std::set<QRgb>{c.colour});
        // Transparent around the outlines, inside the front window.
        EXPECT_FALSE(Opaque(image, 15, 0));
        EXPECT_FALSE(Opaque(image, 0, 15));
        // The shaft runs corner to corner; the head's arms lie at one end only.
        EXPECT_TRUE(Opaque(image, 8, 8));
        // The lower-right head has arms at (10,13) and (13,10), and the upper-left head at (6,3)
        // and (3,6); each case must have one pair and not the other.
        EXPECT_EQ(Opaque(image, 10, 13) && Opaque(image, 13, 10), c.headLowerRight);
        EXPECT_EQ(Opaque(image, 6, 3) && Opaque(image, 3, 6), !c.headLowerRight);
    }
}

TEST(Artwork, ProgramIconIsSixteenPixelsSquare) {
    const QImage icon = PictureImage(Picture::ProgramIcon);
    ASSERT_EQ(icon.size(), QSize(16, 16));
    EXPECT_GE(OpaqueColours(icon).size(), 4U);
    // Picture::None gives a null image, not an empty 16 by 16 one.
    EXPECT_TRUE(PictureImage(Picture::None).isNull());
}

TEST(Artwork, HandCursorPointsWithTheTipOfItsFinger) {
    const QImage hand = HandImage();
    ASSERT_EQ(hand.size(), QSize(32, 32));
    const QPoint tip = kHandHotSpot;
    // The hot spot lies on row 1, so row 0 must hold no full-alpha pixel.
    EXPECT_EQ(tip, QPoint(12, 1));
    EXPECT_TRUE(Opaque(hand, tip.x(), tip.y()));
    // Nothing of the hand lies above the hot spot's row: it is the top of the finger.
    for (int x = 0; x < 32; ++x) EXPECT_FALSE(Opaque(hand, x, 0)) << x;
    const QCursor cursor = HandCursor();
    EXPECT_EQ(cursor.hotSpot(), tip);
}

}  // namespace
}  // namespace platform::qt
