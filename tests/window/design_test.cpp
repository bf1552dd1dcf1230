// frmMain as designed, before anything lays it out: places, looks, stacking and timers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "window/frm_main.h"

namespace lumora {
namespace {

using platform::Align;
using platform::Rgb;

// The backend is declared before m because members are initialised in declaration order and
// CreateFrmMain takes the backend. Swapping the two would hand it an unconstructed object.
class Design : public ::testing::Test {
  protected:
    platform::headless::HeadlessBackend backend;
    std::unique_ptr<FrmMain> m = CreateFrmMain(backend);

    // Throws instead of returning null, so a missing control fails the test with its name and
    // index. Index -1 is used throughout for controls that are not arrays.
    platform::Control& Get(const std::string& name, int index = -1) {
        platform::Control* c = m->form.Find(name, index);
        if (c == nullptr) throw std::runtime_error("no control " + name + "(" + std::to_string(index) + ")");
        return *c;
    }
    // Position in the stacking order: later controls of the same parent lie above earlier ones.
    std::ptrdiff_t Z(const std::string& name, int index = -1) {
        const auto& all = m->form.Controls();
        const platform::Control* c = &Get(name, index);
        // Matches by pointer identity in Controls(). A control absent from that list would get
        // Controls().size() rather than an error.
        return std::find_if(all.begin(), all.end(), [c](const auto& owned) { return owned.get() == c; }) -
               all.begin();
    }
};

// One expected rectangle. The index is -1 for a single control and the element number for an array
// member.
struct Placed {
    std::string name;
    int index;
    std::int32_t left, top, width, height;
};

// Fixed controls are listed by hand, and the two label grids are generated from their pitch, so
// changing a pitch here moves every element at once.
std::vector<Placed> DesignPlaces() {
    std::vector<Placed> places = {
        {"lblMove", -1, 45, 45, 8895, 240},
        {"imgMain", -1, 75, 45, 240, 240},
        {"imgSwitch", -1, 8190, 45, 240, 240},
        {"lblMin", -1, 8445, 60, 240, 240},
        {"lblMax", -1, 8685, 45, 240, 240},
        {"shapeBox", 0, 45, 315, 8895, 795},
        {"shapeBox", 1, 45, 1125, 8895, 4485},
        {"shapeBox", 2, 45, 5625, 8895, 375},
        {"shapeBox", 3, 45, 6015, 8895, 1140},
        {"MediaPlayer", -1, 270, 1380, 2400, 2475},
        {"IE", -1, 3525, 1365, 3165, 2580},
        {"cmdUp", -1, 8025, 6465, 255, 555},
        {"cmdNext", -1, 8520, 6450, 255, 555},
        {"lblFull", -1, 7995, 6150, 810, 210},
        {"picXS", -1, -15, 5655, 2040, 315},
        {"Shape1", -1, 1590, 75, 180, 180},
        {"shapeColor", -1, 1620, 105, 120, 135},
        {"lblXS", -1, 390, 75, 1095, 210},
        {"picShow", -1, 1845, 5685, 10395, 300},
        {"lblShow", -1, 135, 45, 11070, 180},
        {"picXS2", -1, 8625, 5670, 390, 315},
        {"imgSwitchOn", -1, 2160, 4110, 240, 240},
        {"imgSwitchDown", -1, 2400, 4110, 240, 240},
        {"imgSwitchOnBak", -1, 1680, 4125, 240, 240},
        {"imgSwitchDownBak", -1, 1920, 4125, 240, 240},
    };
    // Sixteen category frames sit in two rows of eight, 1105 apart across and 390 down. For k = 9
    // that gives row 1, column 1, so Shape(9) is at 1255, 780. lblCaption(15) is the one
    // exception: it sits at 7905 rather than the 7900 the formula gives.
    for (int k = 0; k < 16; ++k) {
        const int r = k / 8, c = k % 8;
        places.push_back({"Shape", k, 150 + 1105 * c, 390 + 390 * r, 950, 255});
        places.push_back({"lblCaption", k, k == 15 ? 7905 : 165 + 1105 * c, 420 + 390 * r, 945, 195});
    }
    const std::int32_t rowTops[3] = {6150, 6480, 6825};
    // Twenty-one channel labels sit in three rows of seven, 1095 apart. For k = 15 that gives row
    // 2 (top 6825) and column 1 (left 1290).
    for (int k = 0; k < 21; ++k)
        places.push_back({"lblUrl", k, 195 + 1095 * (k % 7), rowTops[k / 7], 1080, 195});
    return places;
}

// Checks the form size and caption first, then each listed place. The trace carries name and index
// so a mismatch points at the exact array element.
TEST_F(Design, EveryControlAtItsDesignPlace) {
    EXPECT_EQ(m->form.Width(), 8985);
    EXPECT_EQ(m->form.Height(), 7215);
    EXPECT_EQ(m->form.Caption(), "Lumora");
    for (const Placed& p : DesignPlaces()) {
        SCOPED_TRACE(p.name + "(" + std::to_string(p.index) + ")");
        const platform::Control& c = Get(p.name, p.index);
        EXPECT_EQ(c.Left(), p.left);
        EXPECT_EQ(c.Top(), p.top);
        EXPECT_EQ(c.Width(), p.width);
        EXPECT_EQ(c.Height(), p.height);
    }
    struct Stroke {
        const platform::Line* line;
        const platform::PictureBox* box;
        std::int32_t x1, y1, x2, y2;
        Rgb colour;
    };
    // Each line's four endpoints are compared as one vector, so a failure shows all of them
    // together. Line3 is the only stroke in the system window colour rather than navy.
    for (const Stroke& s : {Stroke{m->Line1, m->picXS, 60, 0, 60, 360, colours::Navy},
                            Stroke{m->Line3, m->picXS, 1665, 135, 1650, 165, platform::kSystemWindowColour},
                            Stroke{m->Line2, m->picXS2, 300, 0, 300, 315, colours::Navy}}) {
        SCOPED_TRACE(s.line->name());
        EXPECT_EQ(s.line->parent(), s.box);
        EXPECT_EQ((std::vector{s.line->X1(), s.line->Y1(), s.line->X2(), s.line->Y2()}),
                  (std::vector{s.x1, s.y1, s.x2, s.y2}));
        EXPECT_EQ(s.line->BorderColor(), s.colour);
    }
    // Together with Line1 and Line3 above, these make up the checked children of picXS.
    for (const platform::Control* child : {&Get("Shape1"), &Get("shapeColor"), &Get("lblXS")}) {
        EXPECT_EQ(child->parent(), m->picXS);
    }
    EXPECT_EQ(m->lblShow->parent(), m->picShow);
}

TEST_F(Design, LabelsLookAsDesigned) {
    struct Look {
        std::string name;
        int index;
        std::string caption;
        Align align;
        bool transparent;
        Rgb fore;
        Rgb back;  // only for opaque labels
        std::string toolTip;
        bool enabled;
    };
    // Placeholder for transparent labels, whose back colour is never compared.
    const Rgb none{255, 255, 255};
    std::vector<Look> looks = {
        {"lblMove", -1, "Lumora 1.13", Align::Centre, false, colours::LightAqua, colours::Navy, "", true},
        {"lblMin", -1, "－", Align::Right, true, colours::PaleCyan, none, "最小化", true},
        {"lblMax", -1, "×", Align::Centre, true, colours::PaleCyan, none, "关闭", true},
        {"cmdUp", -1, "上一页", Align::Centre, false, colours::White, colours::Teal, "", false},
        {"cmdNext", -1, "下一页", Align::Centre, false, platform::kSystemButtonTextColour, colours::Teal, "",
         false},
        {"lblFull", -1, "全屏播放", Align::Centre, true, colours::Pink, none, "取消全屏按ESC键", false},
        {"lblXS", -1, "关闭实时信息", Align::Left, false, colours::Cyan, colours::Teal, "", true},
        {"lblShow", -1, kTickerText, Align::Left, true, colours::PaleCyan, none, "", true},
    };
    // One caption per category label, in index order. Slot 14 is expected to hold an empty
    // caption.
    const char* const captions[16] = {"推荐频道", "地方电视", "港台电视", "国外电视", "影视频道", "音乐电视",
                                      "时尚写真", "精彩片断", "国内广播", "港台广播", "海外广播", "经典flash",
                                      "小小游戏", "必备工具", "",         "使用帮助"};
    for (int k = 0; k < 16; ++k) {
        looks.push_back({"lblCaption", k, captions[k], Align::Centre, true, colours::Cyan, none, "", true});
    }
    for (int k = 0; k < 21; ++k) {
        looks.push_back({"lblUrl", k, "", Align::Centre, false, colours::PaleCyan, colours::Teal, "", true});
    }
    for (const Look& l : looks) {
        SCOPED_TRACE(l.name + "(" + std::to_string(l.index) + ")");
        const auto& label = static_cast<const platform::Label&>(Get(l.name, l.index));
        EXPECT_EQ(label.Caption(), l.caption);
        EXPECT_EQ(label.Alignment(), l.align);
        EXPECT_EQ(label.Transparent(), l.transparent);
        EXPECT_EQ(label.ForeColor(), l.fore);
        if (!l.transparent) {
            EXPECT_EQ(label.BackColor(), l.back);
        }
        EXPECT_EQ(label.ToolTip(), l.toolTip);
        EXPECT_EQ(label.Enabled(), l.enabled);
        // Only the two caption-bar glyph labels carry a set font. Every other label must still
        // hold a default-constructed Font.
        const bool songFont = l.name == "lblMin" || l.name == "lblMax";
        const platform::Font expectedFont =
            songFont ? platform::Font{"宋体", 12, 134, false} : platform::Font{};
        EXPECT_EQ(label.Font(), expectedFont);
    }
    EXPECT_TRUE(m->lblShow->AutoSize());
}

TEST_F(Design, ShapesPicturesAndBoxes) {
    // Both frame arrays are unfilled navy outlines. Only Shape1 and shapeColor are filled.
    for (const platform::Shape* frame : m->shapeBox) {
        EXPECT_EQ(frame->BorderColor(), colours::Navy);
        EXPECT_FALSE(frame->Filled());
    }
    for (const platform::Shape* frame : m->Shape) {
        EXPECT_EQ(frame->BorderColor(), colours::Navy);
        EXPECT_FALSE(frame->Filled());
    }
    EXPECT_TRUE(m->Shape1->Filled());
    EXPECT_EQ(m->Shape1->FillColor(), colours::Sea);
    EXPECT_EQ(m->Shape1->BorderColor(), colours::Navy);
    EXPECT_TRUE(m->shapeColor->Filled());
    EXPECT_EQ(m->shapeColor->FillColor(), colours::LightGreen);
    EXPECT_EQ(m->shapeColor->BorderColor(), colours::Navy);
    for (const platform::PictureBox* box : {m->picXS, m->picShow, m->picXS2}) {
        EXPECT_EQ(box->BackColor(), colours::Teal);
    }

    EXPECT_EQ(m->imgMain->Picture(), platform::Picture::ProgramIcon);
    EXPECT_EQ(m->imgSwitch->Picture(), platform::Picture::SwitchOnBak);
    EXPECT_EQ(m->imgSwitch->ToolTip(), "切换到外观模式");
    EXPECT_EQ(m->imgSwitchOn->Picture(), platform::Picture::SwitchOn);
    EXPECT_EQ(m->imgSwitchDown->Picture(), platform::Picture::SwitchDown);
    EXPECT_EQ(m->imgSwitchOnBak->Picture(), platform::Picture::SwitchOnBak);
    EXPECT_EQ(m->imgSwitchDownBak->Picture(), platform::Picture::SwitchDownBak);

    // Shown at design: everything but the player, the four picture stores and the search field.
    const std::set<std::string> hidden = {"MediaPlayer",    "imgSwitchOn",      "imgSwitchDown",
                                          "imgSwitchOnBak", "imgSwitchDownBak", "txtSearch"};
    // The hand over exactly the clickable labels.
    const std::set<std::string> hand = {"lblCaption", "lblUrl", "cmdUp", "cmdNext", "lblFull", "lblXS"};
    // Every control of the form is checked by name. A newly added control is therefore expected to
    // be visible with the ordinary cursor unless its name goes into one of the sets above. All
    // elements of an array share one entry.
    for (const auto& c : m->form.Controls()) {
        SCOPED_TRACE(c->name());
        EXPECT_EQ(c->Visible(), !hidden.contains(c->name()));
        EXPECT_EQ(c->HandCursor(), hand.contains(c->name()));
    }
}

TEST_F(Design, Stacking) {
    // The frames beneath everything else of the window.
    for (int i = 0; i < 4; ++i) {
        // For each of the four frames, every other top-level control must come later in
        // Controls(). The shapeBox elements are not ordered among themselves, and children of
        // picture boxes are skipped.
        for (const auto& c : m->form.Controls()) {
            if (c->name() != "shapeBox" && c->parent() == nullptr) {
                EXPECT_LT(Z("shapeBox", i), Z(c->name(), c->index())) << c->name();
            }
        }
    }
    // The caption-bar images and labels above the title, each category label above its frame.
    for (const char* name : {"imgMain", "imgSwitch", "lblMin", "lblMax"})
        EXPECT_LT(Z("lblMove"), Z(name)) << name;
    // Pairs go by index: Shape(k) must come before lblCaption(k) for all sixteen values of k.
    for (int k = 0; k < 16; ++k) EXPECT_LT(Z("Shape", k), Z("lblCaption", k)) << k;
    // Boxes, player and browser above every label, image and shape of the window.
    for (const auto& c : m->form.Controls()) {
        if (c->parent() != nullptr) continue;
        const auto kind = c->kind();
        if (kind == platform::ControlKind::Label || kind == platform::ControlKind::Image ||
            kind == platform::ControlKind::Shape || kind == platform::ControlKind::Line) {
            for (const char* above : {"picXS", "picShow", "picXS2", "MediaPlayer", "IE"}) {
                EXPECT_LT(Z(c->name(), c->index()), Z(above)) << c->name() << " under " << above;
            }
        }
    }
    // The strip passes beneath both end boxes; inside the switch box the highlight lies over the lamp.
    EXPECT_LT(Z("picShow"), Z("picXS"));
    EXPECT_LT(Z("picShow"), Z("picXS2"));
    // Inside picXS the order is Shape1, then shapeColor, then Line3 on top.
    EXPECT_LT(Z("Shape1"), Z("shapeColor"));
    EXPECT_LT(Z("shapeColor"), Z("Line3"));
}

TEST_F(Design, Timers) {
    struct Expected {
        platform::Timer* timer;
        const char* name;
        int interval;
        bool enabled;
    };
    // timerHK is the only one of the four disabled at design. The other three run from the start,
    // with intervals from 10 to 500.
    for (const Expected& e :
         {Expected{m->timerShow, "timerShow", 10, true}, Expected{m->timerColor, "timerColor", 500, true},
          Expected{m->timerUrl, "timerUrl", 100, true}, Expected{m->timerHK, "timerHK", 50, false}}) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.timer->name(), e.name);
        EXPECT_EQ(e.timer->Interval(), e.interval);
        EXPECT_EQ(e.timer->Enabled(), e.enabled);
    }
}

}  // namespace
}  // namespace lumora
