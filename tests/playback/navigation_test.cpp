/*
 * Checks the channel grid of the main window, run on a Bench fed with catalogue rows and driven by
 * HeadlessBackend clicks, mouse presses and clock advances. Clicking a category label fills the
 * channel labels with one page of at most 21 titles, and cmdNext and cmdUp step through the pages;
 * the tests read back each label's caption, visibility and colour, the browse state and the
 * backend log. Further tests cover the yellow mark on the pressed category, the menu slots of the
 * category strip, and the diagonal reveal sweep run by timerHK. The last ones cover the LabelRect
 * table that hover hits against, and the shift of a label under a left press.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/playback/bench.h"

namespace lumora::testing {
namespace {

using platform::headless::HeadlessBackend;

// The caption expected for the n-th row of a category, counted from that category's first row;
// every caption comparison below relies on the bench rows being titled this way.
std::string Title(int category, int n) {
    return "频道" + std::to_string(category) + "-" + std::to_string(n);
}

// Page `page` of `category` shows `size` consecutive titles from the page's first row, the rest hidden and
// blank.
void ExpectPage(const Bench& b, int category, int page, int size) {
    // Pages are numbered from 0 within the category, and each page starts 21 rows after the
    // previous one.
    SCOPED_TRACE("page " + std::to_string(page));
    EXPECT_EQ(b.program.browse.currentPage, page);
    // Example: if the category starts at row 3, page 2 must begin at row 3 + 42 = 45.
    EXPECT_EQ(b.program.browse.firstRow, b.program.catalogue.CategoryStart[category] + 21 * page);
    // All labels are checked, not only the first `size`: labels left over from an earlier, fuller
    // page must end up blank and hidden.
    for (int i = 0; i < kChannelLabels; ++i) {
        const platform::Label& label = *b.m.lblUrl[i];
        const bool shown = i < size;
        EXPECT_EQ(label.Caption(), shown ? Title(category, 21 * page + i) : "") << "label " << i;
        EXPECT_EQ(label.Visible(), shown) << "label " << i;
    }
}

// Drops the table's final row, which the cases below call the end mark; without it the last
// category has no following category, and the expected pages show that it then displays nothing.
std::vector<Row> WithoutEndMark(std::vector<Row> rows) {
    rows.pop_back();
    return rows;
}

// One paging scenario: the rows given to the Bench, the category clicked, and the number of
// visible labels on each page reached with cmdNext, so the vector's length is also the page count.
struct PagingCase {
    const char* name;
    std::vector<Row> rows;
    int category;
    std::vector<int> pageSizes;
};

TEST(Paging, WalksEveryPageForwardAndBack) {
    // Row counts for categories 0 to 12, so that category 12 holds the 3 rows just before the end
    // mark.
    const std::vector<int> thirteen = {2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3};
    // The sizes follow from 21 per page: 22 rows give 21 then 1, 42 give two full pages and no
    // empty third one, and 43 give a last page of 1 that must not spill into the 2 rows of
    // category 2.
    const std::vector<PagingCase> cases = {
        {"21 rows: one page", RowsWithCounts({3, 21}), 1, {21}},
        {"22 rows", RowsWithCounts({3, 22}), 1, {21, 1}},
        {"42 rows", RowsWithCounts({3, 42}), 1, {21, 21}},
        {"43 rows", RowsWithCounts({3, 43, 2}), 1, {21, 21, 1}},
        {"first category", RowsWithCounts({22}), 0, {21, 1}},
        {"category 12 before the end mark", RowsWithCounts(thirteen), 12, {3}},
        {"category 12 without a following category", WithoutEndMark(RowsWithCounts(thirteen)), 12, {0}},
        {"highest category found, nothing after it", WithoutEndMark(RowsWithCounts({4, 5})), 1, {0}},
        {"category missing from the catalogue", RowsWithCounts({4, 5}), 6, {0}},
    };
    for (const PagingCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        Bench b(tc.rows);
        // Category slot k of the strip selects category k.
        HeadlessBackend::ClickControl(*b.m.lblCaption[tc.category]);
        EXPECT_EQ(b.program.browse.currentCategory, tc.category);
        // On the first page there is nothing to go back to.
        EXPECT_FALSE(b.m.cmdUp->Enabled());

        std::vector<int> sizes = {b.VisibleChannelLabels()};
        ExpectPage(b, tc.category, 0, sizes.back());
        // The cap of 10 pages ends the loop if cmdNext never gets disabled; each page is checked
        // as soon as it is reached.
        while (b.m.cmdNext->Enabled() && sizes.size() < 10) {
            HeadlessBackend::ClickControl(*b.m.cmdNext);
            sizes.push_back(b.VisibleChannelLabels());
            ExpectPage(b, tc.category, static_cast<int>(sizes.size()) - 1, sizes.back());
            EXPECT_TRUE(b.m.cmdUp->Enabled());
        }
        // Comparing the whole vector catches both a missing page and an extra one.
        EXPECT_EQ(sizes, tc.pageSizes);

        // Walks back from the last page to page 0; each page must come back with the size it had
        // on the way forward, and cmdUp must stay enabled until page 0 is reached.
        for (int page = static_cast<int>(sizes.size()) - 1; page > 0; --page) {
            HeadlessBackend::ClickControl(*b.m.cmdUp);
            ExpectPage(b, tc.category, page - 1, sizes[static_cast<std::size_t>(page) - 1]);
            EXPECT_TRUE(b.m.cmdNext->Enabled());
            EXPECT_EQ(b.m.cmdUp->Enabled(), page - 1 > 0);
        }
    }
}

// An untitled row keeps its place in the grid: the rows after it are not moved up into the gap.
TEST(Paging, RowWithoutTitleLeavesAGap) {
    std::vector<Row> rows = RowsWithCounts({2, 5});
    // Index 2 + 2 is the third row of category 1, after the 2 rows of category 0.
    rows[2 + 2].title = "";
    Bench b(rows);
    HeadlessBackend::ClickControl(*b.m.lblCaption[1]);
    const std::vector<std::string> expected = {Title(1, 0), Title(1, 1), "", Title(1, 3), Title(1, 4)};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(b.m.lblUrl[i]->Caption(), expected[static_cast<std::size_t>(i)]) << "label " << i;
        EXPECT_EQ(b.m.lblUrl[i]->Visible(), i != 2) << "label " << i;
    }
    EXPECT_EQ(b.VisibleChannelLabels(), 4);
}

// With 50 rows the pages hold 21, 21 and 8, so after two cmdNext clicks the last page is shown and
// cmdNext is disabled.
TEST(Paging, ClickingTheShownCategoryStartsItAgain) {
    Bench b(RowsWithCounts({3, 50}));
    HeadlessBackend::ClickControl(*b.m.lblCaption[1]);
    HeadlessBackend::ClickControl(*b.m.cmdNext);
    HeadlessBackend::ClickControl(*b.m.cmdNext);
    ASSERT_EQ(b.program.browse.currentPage, 2);
    ASSERT_FALSE(b.m.cmdNext->Enabled());

    // Clicking the category that is already shown returns to page 0 and enables the buttons again.
    HeadlessBackend::ClickControl(*b.m.lblCaption[1]);
    ExpectPage(b, 1, 0, 21);
    EXPECT_FALSE(b.m.cmdUp->Enabled());
    EXPECT_TRUE(b.m.cmdNext->Enabled());
}

// Category 0 has 30 rows, so its page 1 shows 9 labels; category 1 has 4, so the switch must blank
// the labels from 4 to 8 that were still filled.
TEST(Paging, SwitchingCategoryReplacesTheWholeGrid) {
    Bench b(RowsWithCounts({30, 4}));
    HeadlessBackend::ClickControl(*b.m.lblCaption[0]);
    HeadlessBackend::ClickControl(*b.m.cmdNext);
    HeadlessBackend::ClickControl(*b.m.lblCaption[1]);
    ExpectPage(b, 1, 0, 4);
    EXPECT_FALSE(b.m.cmdNext->Enabled());
    EXPECT_FALSE(b.m.cmdUp->Enabled());

    // A category without rows empties a filled grid.
    HeadlessBackend::ClickControl(*b.m.lblCaption[0]);
    // Category 5 does not exist with two categories; clicking category 0 first puts 21 filled
    // labels on the grid for it to clear.
    HeadlessBackend::ClickControl(*b.m.lblCaption[5]);
    ExpectPage(b, 5, 0, 0);
    EXPECT_FALSE(b.m.cmdNext->Enabled());
}

// Pressing a category slot with any mouse button turns every slot LightAqua and the pressed one
// Yellow, replacing the design colours; the menu slots 13, 14 and 15 take part in the repaint but
// never take the mark.
TEST(CategoryHighlight, PressedCategoryTurnsYellowWithAnyButton) {
    Bench b;
    // The foreground colours of all category slots, in slot order.
    const auto colours = [&b] {
        std::vector<platform::Rgb> out;
        for (const platform::Label* label : b.m.lblCaption) out.push_back(label->ForeColor());
        return out;
    };
    const std::vector<platform::Rgb> design = colours();
    // Slot 3 starts Cyan, so the design colours differ from the LightAqua given after a press.
    ASSERT_EQ(design[3], colours::Cyan);

    // The menu and the empty slot change no colour, before or after a choice.
    for (int slot : {13, 14, 15}) b.m.lblCaption[slot]->RaiseMouseDown(platform::kLeftButton, 0, 0, 0);
    EXPECT_EQ(colours(), design);

    // Two presses with different buttons: only the later one, slot 7, keeps the yellow mark.
    b.m.lblCaption[3]->RaiseMouseDown(platform::kRightButton, 0, 0, 0);
    b.m.lblCaption[7]->RaiseMouseDown(platform::kMiddleButton, 0, 0, 0);
    std::vector<platform::Rgb> expected(kCategorySlots, colours::LightAqua);
    expected[7] = colours::Yellow;
    EXPECT_EQ(colours(), expected);

    for (int slot : {13, 14, 15}) b.m.lblCaption[slot]->RaiseMouseDown(platform::kLeftButton, 0, 0, 0);
    EXPECT_EQ(colours(), expected);
}

// Slot 13 opens the tools menu, slot 15 the Help menu and slot 14 nothing; none of them changes
// the category, the page, its 9 labels or the yellow mark.
TEST(CategoryStrip, ToolsAndHelpPopUpTheirMenusAndLeaveTheGridAlone) {
    const struct {
        int slot;
        std::vector<std::string> popups;
    } cases[] = {{13, {"tools"}}, {15, {"Help"}}, {14, {}}};
    for (const auto& tc : cases) {
        SCOPED_TRACE("slot " + std::to_string(tc.slot));
        Bench b(RowsWithCounts({3, 30}));
        HeadlessBackend::ClickControl(*b.m.lblCaption[1]);
        HeadlessBackend::ClickControl(*b.m.cmdNext);
        // The mark is taken after the setup clicks, so LogSince holds only what the strip click
        // caused.
        const std::size_t mark = b.backend.log.size();

        HeadlessBackend::ClickControl(*b.m.lblCaption[tc.slot]);
        EXPECT_EQ(b.backend.popups, tc.popups);
        EXPECT_EQ(b.program.browse.currentCategory, 1);
        EXPECT_EQ(b.program.browse.currentPage, 1);
        ExpectPage(b, 1, 1, 9);
        EXPECT_EQ(b.m.lblCaption[1]->ForeColor(), colours::Yellow);
        // Nothing of the window changed: only the popup, if any, was asked for.
        std::vector<std::string> expected;
        for (const std::string& menu : tc.popups) expected.push_back("popup " + menu);
        EXPECT_EQ(b.LogSince(mark), expected);
    }
}

// Channel labels coloured sea by each tick of the sweep, in label order.
std::vector<int> SeaLabelsAfterOneTick(Bench& b) {
    // Every channel label is first reset to PaleCyan, so a Sea label afterwards was coloured by
    // this very tick; the tick is called directly, not through the timer.
    for (platform::Label* label : b.m.lblUrl) label->SetForeColor(colours::PaleCyan);
    RevealSweepTick(b.program.gridParts());
    std::vector<int> sea;
    for (int i = 0; i < kChannelLabels; ++i) {
        if (b.m.lblUrl[i]->ForeColor() == colours::Sea) sea.push_back(i);
    }
    return sea;
}

// The expected lists match a grid of 3 rows by 7 columns: tick t colours the labels i with i / 7 +
// i % 7 == t, for example t = 2 gives 2, 8 and 14. Ticks 10 and 11 colour nothing, and the 11th
// stops timerHK and sets revealStep to -1.
TEST(RevealSweep, ColoursTheDiagonalsThenStopsOnTheEleventhTick) {
    // One row only: hidden labels are swept like the others.
    Bench b(RowsWithCounts({1}));
    HeadlessBackend::ClickControl(*b.m.lblCaption[0]);
    ASSERT_EQ(b.VisibleChannelLabels(), 1);
    const std::vector<std::vector<int>> ticks = {
        {0}, {1, 7}, {2, 8, 14}, {3, 9, 15}, {4, 10, 16}, {5, 11, 17}, {6, 12, 18}, {13, 19}, {20}, {}, {},
    };
    for (std::size_t t = 0; t < ticks.size(); ++t) {
        ASSERT_TRUE(b.m.timerHK->Enabled()) << "before tick " << t + 1;
        EXPECT_EQ(SeaLabelsAfterOneTick(b), ticks[t]) << "tick " << t + 1;
    }
    EXPECT_FALSE(b.m.timerHK->Enabled());
    EXPECT_EQ(b.program.browse.revealStep, -1);
}

// The tick handler is wrapped to count the ticks. The counts fit one tick every 50 ms from the
// first fill: the 11th tick lands at 550 ms, while a sweep restarted by the fill at 100 ms would
// end at 650 ms.
TEST(RevealSweep, SecondFillDuringASweepDoesNotRestartIt) {
    Bench b(RowsWithCounts({30}));
    int ticks = 0;
    b.m.timerHK->Tick = [&b, &ticks] {
        ++ticks;
        RevealSweepTick(b.program.gridParts());
    };
    HeadlessBackend::ClickControl(*b.m.lblCaption[0]);
    b.backend.Advance(100);
    HeadlessBackend::ClickControl(*b.m.cmdNext);  // a second fill, 100 ms into the sweep
    b.backend.Advance(449);
    EXPECT_TRUE(b.m.timerHK->Enabled());
    EXPECT_EQ(ticks, 10);
    b.backend.Advance(1);
    EXPECT_FALSE(b.m.timerHK->Enabled());
    EXPECT_EQ(ticks, 11);
    EXPECT_EQ(b.program.browse.revealStep, -1);
    b.backend.Advance(1000);
    EXPECT_EQ(ticks, 11);

    // Once at rest, the next fill sweeps again from the start.
    HeadlessBackend::ClickControl(*b.m.cmdUp);
    b.backend.Advance(50);
    EXPECT_EQ(b.program.browse.revealStep, 0);
    b.backend.Advance(500);
    EXPECT_EQ(ticks, 22);
    EXPECT_FALSE(b.m.timerHK->Enabled());
}

// The hover's rectangles are where the labels are drawn (their design places are checked once,
// in the window's own test): the pointer over the middle of a label's rectangle turns that label,
// and only that one, black.
TEST(LabelRects, AreWhereEachChannelLabelIsDrawnAndWhatTheHoverHits) {
    Bench b;
    // 1500 and 3000 twips are 100 and 200 pixels at 15 twips per pixel, so client points are
    // shifted by that much on the screen.
    b.m.form.SetBounds(1500, 3000, b.m.form.Width(), b.m.form.Height());  // pixels 100, 200
    for (int i = 0; i < kChannelLabels; ++i) {
        SCOPED_TRACE("label " + std::to_string(i));
        const LabelRectEntry& r = b.program.browse.LabelRect[static_cast<std::size_t>(i)];
        const platform::Label& label = *b.m.lblUrl[i];
        EXPECT_EQ((std::vector<std::int32_t>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<std::int32_t>{label.Left(), label.Top(), label.Left() + label.Width(),
                                             label.Top() + label.Height()}));
        // The centre of the rectangle, turned into screen pixels. For label 0, {195, 6150, 1275,
        // 6345} gives a centre of (735, 6247) twips, which is pixel (49, 416) and screen (149,
        // 616).
        b.backend.cursor = {(r.left + r.right) / 2 / 15 + 100, (r.top + r.bottom) / 2 / 15 + 200};
        // Advancing the clock lets the hover run at the new cursor place.
        b.backend.Advance(100);
        for (int k = 0; k < kChannelLabels; ++k) {
            EXPECT_EQ(b.m.lblUrl[k]->ForeColor(), k == i ? colours::Black : colours::LightAqua)
                << "label " << k;
        }
    }
}

TEST(PointInRect, EdgesAreOutside) {
    // Each edge divided by 15 gives pixels 13, 410, 85 and 423; a point on any of these edges
    // counts as outside, so inside means x from 14 to 84 and y from 411 to 422.
    const LabelRectEntry rect{195, 6150, 1275, 6345};  // label 0: pixels 13..85 by 410..423 on the edges
    const struct {
        platform::Point point;
        bool inside;
    } cases[] = {
        {{14, 411}, true},  {{84, 422}, true},  {{13, 411}, false}, {{85, 411}, false},
        {{14, 410}, false}, {{14, 423}, false}, {{0, 0}, false},    {{-14, -411}, false},
    };
    for (const auto& tc : cases) {
        EXPECT_EQ(PointInRect(tc.point, rect), tc.inside) << tc.point.x << "," << tc.point.y;
    }
}

// The cursor is given in screen pixels; the hover must subtract the window's place before
// comparing with the label rectangles.
TEST(Hover, OnlyTheLabelUnderTheMouseTurnsBlack) {
    Bench b;
    // Client pixels = screen pixels less the window's place (100, 200 pixels).
    b.m.form.SetBounds(1500, 3000, b.m.form.Width(), b.m.form.Height());
    const struct {
        platform::Point client;
        int black;  // -1: none
    } cases[] = {
        {{14, 411}, 0},   {{13, 411}, -1},  // on label 0's left edge
        {{87, 433}, 8},   {{86, 433}, -1},  // on label 8's left edge
        {{452, 456}, 20}, {{50, 428}, -1},  // between the first two rows
        {{-86, 211}, -1},  // screen (14, 411): label 0 only if screen pixels were taken for client ones
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::to_string(tc.client.x) + "," + std::to_string(tc.client.y));
        // Screen pixels are the client pixels plus the window's place of (100, 200).
        b.backend.cursor = {tc.client.x + 100, tc.client.y + 200};
        b.backend.Advance(100);
        // Every label is treated, hidden ones too: none was filled yet.
        for (int i = 0; i < kChannelLabels; ++i) {
            EXPECT_EQ(b.m.lblUrl[i]->ForeColor(), i == tc.black ? colours::Black : colours::LightAqua)
                << "label " << i;
        }
    }
}

// A left press moves the label 20 twips right and down, and the release moves it back; right and
// middle presses leave it where it is.
TEST(PressedChannel, LeftButtonShiftsTheLabelUntilRelease) {
    const struct {
        std::int16_t button;
        std::int32_t shift;
    } cases[] = {{platform::kLeftButton, 20}, {platform::kRightButton, 0}, {platform::kMiddleButton, 0}};
    for (const auto& tc : cases) {
        SCOPED_TRACE("button " + std::to_string(tc.button));
        Bench b;
        platform::Label& label = *b.m.lblUrl[9];
        const std::int32_t left = label.Left(), top = label.Top();
        label.RaiseMouseDown(tc.button, 0, 0, 0);
        EXPECT_EQ(label.Left(), left + tc.shift);
        EXPECT_EQ(label.Top(), top + tc.shift);
        label.RaiseMouseUp(tc.button, 0, 0, 0);
        EXPECT_EQ(label.Left(), left);
        EXPECT_EQ(label.Top(), top);
    }
}

// After the left press, label 0 starts at 215 twips. The cursor at 210 twips lies left of the
// moved label but inside its design rectangle from 195, and it still turns the label black.
TEST(PressedChannel, HoverStillUsesTheDesignPlace) {
    Bench b;
    b.m.lblUrl[0]->RaiseMouseDown(platform::kLeftButton, 0, 0, 0);
    ASSERT_EQ(b.m.lblUrl[0]->Left(), 215);
    // 14 pixels = 210 twips: inside the design place, left of the shifted label.
    b.backend.cursor = {14, 411};
    b.backend.Advance(100);
    EXPECT_EQ(b.m.lblUrl[0]->ForeColor(), colours::Black);
}

}  // namespace
}  // namespace lumora::testing
