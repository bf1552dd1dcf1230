/*
 * Builds the program's pictures in code, with no files read at run time. FromRows turns rows of
 * characters into an ARGB image through a small palette, and ModePicture draws its shapes pixel by
 * pixel. PictureImage picks the drawing and colour for each Picture value, and HandCursor wraps
 * HandImage with the header's hot spot. No state is shared: every call builds a new image.
 */
#include "platform/qt/window/artwork.h"

#include <array>
#include <string_view>

namespace platform::qt {

namespace {

struct PaletteEntry {
    char key;
    QRgb colour;
};

// One character per pixel; '.' is transparent.
template <std::size_t Rows>
QImage FromRows(const std::array<std::string_view, Rows>& rows, std::initializer_list<PaletteEntry> palette) {
    // The width comes from the first row. A shorter row leaves its remaining pixels transparent
    // from the fill.
    const int width = static_cast<int>(rows[0].size());
    QImage image(width, static_cast<int>(Rows), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (std::size_t y = 0; y < Rows; ++y) {
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            // Every entry is tried, so a key listed twice ends in the later colour. A character
            // with no entry, such as '.', stays transparent.
            for (const PaletteEntry& entry : palette) {
                if (entry.key == rows[y][x]) {
                    image.setPixel(static_cast<int>(x), static_cast<int>(y), entry.colour);
                }
            }
        }
    }
    return image;
}

// A small television set in the window's navy and cyan.
constexpr std::array<std::string_view, 16> kProgramIcon = {
    "...k.......k....",  //
    "....k.....k.....",  //
    ".....k...k......",  //
    "......k.k.......",  //
    "kkkkkkkkkkkkkkkk",  //
    "kggggggggggggggk",  //
    "kgkkkkkkkkkkgggk",  //
    "kgkwwsssssskgrgk",  //
    "kgkwssssssskgggk",  //
    "kgksssssssskgggk",  //
    "kgksssssssskgygk",  //
    "kgkssssssttkgggk",  //
    "kgkkkkkkkkkkgggk",  //
    "kggggggggggggggk",  //
    "kkkkkkkkkkkkkkkk",  //
    "..kk........kk..",  //
};

// The drawing fills only the upper rows, and the rest stays transparent. The header's hot spot
// (12, 1) lands on a '#' in row 1, the top of the finger.
constexpr std::array<std::string_view, 32> kHand = {
    "................................",  //
    "...........##...................",  //
    "..........#oo#..................",  //
    "..........#oo#..................",  //
    "..........#oo#..................",  //
    "..........#oo#..................",  //
    "..........#oo#..................",  //
    "..........#oo###................",  //
    "..........#oo#oo###.............",  //
    "..........#oo#oo#oo##...........",  //
    "..........#oo#oo#oo#o#..........",  //
    "..........#oo#oo#oo#oo#.........",  //
    "......##..#oo#oo#oo#oo#.........",  //
    ".....#oo#.#ooooooooooo#.........",  //
    ".....#ooo##ooooooooooo#.........",  //
    "......#oo#oooooooooooo#.........",  //
    "......#ooooooooooooooo#.........",  //
    ".......#oooooooooooooo#.........",  //
    ".......#ooooooooooooo#..........",  //
    "........#oooooooooooo#..........",  //
    "........#ooooooooooo#...........",  //
    ".........#oooooooooo#...........",  //
    ".........#oooooooooo#...........",  //
    ".........############...........",  //
    ".........#dddddddddd#...........",  //
    ".........############...........",  //
    "................................",  //
    "................................",  //
    "................................",  //
    "................................",  //
    "................................",  //
    "................................",  //
};

enum class ArrowHead { LowerRight, UpperLeft };

// Two overlapping window outlines (the front one hides what lies behind it)
// joined by a diagonal arrow, in one colour on a transparent background.
QImage ModePicture(QRgb colour, ArrowHead head) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // The edge is the frame plus a second top row, like a title bar. Inner pixels are set to fully
    // transparent, not skipped, so the later window clears the earlier one's lines where they
    // overlap.
    const auto window = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const bool edge = x == x0 || x == x1 || y == y0 || y == y0 + 1 || y == y1;
                image.setPixel(x, y, edge ? colour : qRgba(0, 0, 0, 0));
            }
        }
    };
    window(0, 0, 8, 7);
    // Drawn second, this window is the front one: it wipes the first window's lines inside x 5..8,
    // y 5..7.
    window(5, 5, 15, 15);
    // The diagonal runs from (3,3) to (13,13) across both windows and is drawn last, so it shows
    // over both.
    for (int i = 3; i <= 13; ++i) image.setPixel(i, i, colour);
    const int tip = head == ArrowHead::LowerRight ? 13 : 3;
    const int step = head == ArrowHead::LowerRight ? -1 : 1;
    // Two strokes of four pixels run back from the tip along the row and the column. For
    // LowerRight these are (13..10, 13) and (13, 13..10); for UpperLeft, (3..6, 3) and (3, 3..6).
    for (int k = 0; k < 4; ++k) {
        image.setPixel(tip + step * k, tip, colour);
        image.setPixel(tip, tip + step * k, colour);
    }
    return image;
}

// The two modes differ only in their released colour; both use one pressed colour.
constexpr QRgb kFullReleased = qRgb(153, 255, 255);
constexpr QRgb kCompactReleased = qRgb(128, 255, 255);
constexpr QRgb kPressed = qRgb(243, 245, 74);

}  // namespace

QImage PictureImage(Picture picture) {
    switch (picture) {
        case Picture::None:
            return {};
        case Picture::ProgramIcon:
            return FromRows(kProgramIcon, {{'k', qRgb(0, 0, 128)},
                                           {'g', qRgb(192, 192, 192)},
                                           {'s', qRgb(0, 255, 255)},
                                           {'t', qRgb(0, 128, 128)},
                                           {'w', qRgb(255, 255, 255)},
                                           {'r', qRgb(255, 0, 0)},
                                           {'y', qRgb(255, 255, 0)}});
        case Picture::SwitchOnBak:
            return ModePicture(kFullReleased, ArrowHead::LowerRight);
        case Picture::SwitchDownBak:
            return ModePicture(kPressed, ArrowHead::LowerRight);
        case Picture::SwitchOn:
            return ModePicture(kCompactReleased, ArrowHead::UpperLeft);
        case Picture::SwitchDown:
            return ModePicture(kPressed, ArrowHead::UpperLeft);
    }
    // Reached only by a value outside the enumeration, which gets the null image that
    // Picture::None gets.
    return {};
}

QImage HandImage() {
    return FromRows(kHand, {{'#', qRgb(0, 0, 0)}, {'o', qRgb(255, 255, 255)}, {'d', qRgb(128, 128, 128)}});
}

// Each call makes a new pixmap from a newly drawn hand.
QCursor HandCursor() {
    return QCursor(QPixmap::fromImage(HandImage()), kHandHotSpot.x(), kHandHotSpot.y());
}

}  // namespace platform::qt
