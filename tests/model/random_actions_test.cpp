// Random sequences of what a user can do, with the promises the program keeps
// checked after every step. A failure prints the seed and the step; set
// LUMORA_MODEL_SEED to replay that one sequence, LUMORA_MODEL_SEQUENCES to run more.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "menus/menus.h"
#include "playback/playback.h"
#include "tests/support/fixture.h"
#include "window/channel_grid.h"
#include "window/display_mode.h"

namespace lumora {
namespace {

using platform::headless::HeadlessBackend;
using testing::ProgramFixture;

// An unset variable gives the fallback. A value strtoull cannot read gives 0, which for the seed
// means no replay.
std::uint64_t EnvNumber(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text ? std::strtoull(text, nullptr, 10) : fallback;
}

// Category sizes that exercise one page, page edges and many pages; 1001 rows in all
// so the last labels sit at the end of the table.
std::vector<testing::Row> ModelCatalogue() {
    // There are 13 categories with 209 rows in all. The sizes sit around 21, the number of channel
    // labels, so they hit one page, just over one page, exact multiples and empty categories.
    std::vector<int> counts = {21, 22, 43, 0, 1, 64, 20, 7, 2, 3, 5, 8, 13};
    auto rows = testing::RowsWithCounts(counts);
    rows.back().kind = "F";  // the end mark of category 12
    // Kinds other than M and F, and empty titles, in the middle of category 2.
    rows[43 + 5].kind = "m";
    rows[43 + 6].title = "";
    rows[43 + 7].kind = "F";
    while (rows.size() < 1001) rows.push_back({"14", "", "fill", "http://127.0.0.1/fill", "M"});
    return rows;
}

// Drives one program through random user actions from a seed. It tracks whether a category has
// been chosen, so Broken knows when the page labels must follow the rows.
class Model {
  public:
    explicit Model(std::uint64_t seed) : fixture_(ModelCatalogue()), rng_(seed) {}

    bool Start() { return fixture_.Start() == -1; }

    // Performs one random action and returns a description of it for the failure trail. An action
    // whose control cannot be reached still counts as a step and returns a "nothing" text.
    std::string Step() {
        FrmMain& m = fixture_.main();
        HeadlessBackend& b = fixture_.backend;
        const Program& p = *fixture_.program;
        // While the window is hidden, half the steps wait up to 499 ms and the rest press the boss
        // key to show it.
        if (!m.form.Visible()) {
            // Hidden by the boss key: only the key itself (and time) can happen.
            if (Pick(2) == 0) return Advance(Pick(500));
            b.PressHotKey(platform::MOD_ALT, platform::VK_1);
            return "boss key (show)";
        }
        // Pick(17) gives cases 0 to 16, with 16 falling to the default wait. Cases 3 and 4 share a
        // body, so channel clicks are twice as likely as the other actions.
        switch (Pick(17)) {
            case 0: {
                const int index = Pick(16);
                if (!Reachable(*m.lblCaption[index])) return "nothing (hidden category)";
                HeadlessBackend::ClickControl(*m.lblCaption[index], Button());
                return "category " + std::to_string(index);
            }
            case 1:
                if (!Reachable(*m.cmdNext)) return "nothing (hidden page label)";
                HeadlessBackend::ClickControl(*m.cmdNext);
                return "next page";
            case 2:
                if (!Reachable(*m.cmdUp)) return "nothing (hidden page label)";
                HeadlessBackend::ClickControl(*m.cmdUp);
                return "previous page";
            case 3:
            case 4: {
                const int index = Pick(21);
                if (!Reachable(*m.lblUrl[index])) return "nothing (hidden label)";
                HeadlessBackend::ClickControl(*m.lblUrl[index], Button());
                return "channel " + std::to_string(index);
            }
            case 5: {
                // A second channel click already waiting when the first one plays.
                const int first = Pick(21), second = Pick(21);
                if (!Reachable(*m.lblUrl[first]) || !Reachable(*m.lblUrl[second]))
                    return "nothing (hidden label)";
                // The second click is posted to the backend before the first click is made, so it
                // is already queued when the first channel starts.
                b.Post([&m, second] { HeadlessBackend::ClickControl(*m.lblUrl[second]); });
                HeadlessBackend::ClickControl(*m.lblUrl[first]);
                return "channel " + std::to_string(first) + " with " + std::to_string(second) + " queued";
            }
            case 6:
                HeadlessBackend::ClickControl(*m.imgSwitch, Button());
                return "mode button";
            case 7: {
                static const char* const items[] = {"mpSwitch",       "mpMini",   "iconMini", "mpFullSize",
                                                    "iconFullScreen", "mpPause",  "mpPLAY",   "user",
                                                    "TVsszn",         "KingSoft", "RUL",      "iconMin"};
                // Pick draws over all 12 names, so any menu command can happen in any state.
                const char* item = items[Pick(std::size(items))];
                MenuItemNamed(fixture_.program->menus, item).RaiseClick();
                return std::string("menu ") + item;
            }
            case 8:
                if (!Reachable(*m.lblFull)) return "nothing (hidden full-screen label)";
                HeadlessBackend::ClickControl(*m.lblFull);
                return "full screen label";
            case 9:
                b.PressHotKey(platform::MOD_ALT, platform::VK_1);
                return "boss key (hide)";
            case 10:
                if (!Reachable(*m.lblXS)) return "nothing (hidden ticker)";
                HeadlessBackend::ClickControl(*m.lblXS, Button());
                return "ticker switch";
            case 11: {
                // Sizes run from 1000 to 12999 by 800 to 9799, below the 1500 by 1200 minimum that
                // Broken checks. The program must therefore enforce that minimum itself.
                const int w = 1000 + Pick(12000), h = 800 + Pick(9000);
                m.form.ResizedByWindowSystem(w, h);
                return "user resize " + std::to_string(w) + "x" + std::to_string(h);
            }
            case 12:
                // Toggles between minimised and normal, so repeated picks alternate.
                m.form.StateChangedByWindowSystem(m.form.State() == platform::WindowState::Minimised
                                                      ? platform::WindowState::Normal
                                                      : platform::WindowState::Minimised);
                return "minimise/restore";
            case 13: {
                // The cursor moves somewhere and 100 ms pass, letting any timer that reads the
                // cursor run.
                b.cursor = {Pick(1400), Pick(1100)};
                return Advance(100);
            }
            case 14:
                fixture_.engine().UserPressesEscape();
                return "escape";
            case 15: {
                // Positions run from -5000 to 24999 across and -5000 to 14999 down, so the window
                // is also moved off screen.
                m.form.MovedByWindowSystem(Pick(30000) - 5000, Pick(20000) - 5000);
                return "user move";
            }
            default:
                return Advance(Pick(700));
        }
        (void)p;
    }

    // The promises; returns the first one broken, or an empty text.
    std::string Broken() {
        // Every promise is checked, and all broken ones are listed, each ending in "; ". An empty
        // text means none was broken.
        FrmMain& m = fixture_.main();
        const Program& p = *fixture_.program;
        std::ostringstream out;
        if (m.lblFull->Enabled() != m.MediaPlayer->Visible())
            out << "lblFull enabled differs from player shown; ";
        if (m.MediaPlayer->Visible() == m.IE->Visible())
            out << "player and browser both shown or both hidden; ";
        if (p.mode.MiniFlag != 0 && p.mode.CompactFlag == 0) out << "MiniFlag without CompactFlag; ";
        for (auto flag : {p.mode.MiniFlag, p.mode.CompactFlag, p.ticker.TickerOn}) {
            if (flag != kTrue && flag != kFalse) out << "a flag is neither true nor false; ";
        }
        // 1000 is the last row index of the 1001-row catalogue.
        if (p.browse.firstRow < 0 || p.browse.firstRow > 1000)
            out << "firstRow " << p.browse.firstRow << "; ";
        if (p.browse.currentPage < 0) out << "negative page; ";
        // The page labels are only held to the rows once a category has been chosen with the left
        // button. next counts the rows from firstRow to the next category's start. For example, if
        // that start is 86 and firstRow is 64, next is 22 and cmdNext must be enabled. At firstRow
        // 85, next is 1 and cmdNext must be disabled.
        if (chosen_) {
            const int next = p.catalogue.CategoryStart[p.browse.currentCategory + 1] - p.browse.firstRow;
            if (m.cmdNext->Enabled() != (next > 21))
                out << "cmdNext enabled " << m.cmdNext->Enabled() << "; ";
            if (m.cmdUp->Enabled() != (p.browse.currentPage > 0))
                out << "cmdUp enabled " << m.cmdUp->Enabled() << "; ";
        } else if (m.cmdNext->Enabled() || m.cmdUp->Enabled()) {
            out << "a page label enabled before any category; ";
        }
        for (const auto* label : m.lblUrl) {
            // A channel label must be shown exactly when the window is not compact and the label
            // has a caption.
            const bool shouldShow = p.mode.CompactFlag == 0 && !label->Caption().empty();
            if (label->Visible() != shouldShow) out << "channel label " << label->index() << " visibility; ";
        }
        // The minimum size is only required in the normal window state, outside compact mode.
        if (p.mode.CompactFlag == 0 && m.form.State() == platform::WindowState::Normal &&
            (m.form.Width() < 1500 || m.form.Height() < 1200)) {
            out << "window below its minimum size; ";
        }
        return out.str();
    }

    // Only labels 0 to 12, the categories with counts, clicked with the left button, mark a
    // category as chosen. For a category step, Button was the last draw, so lastButtonLeft_
    // belongs to that click.
    void NoteCategoryChosen(const std::string& action) {
        if (action.rfind("category ", 0) == 0 && std::stoi(action.substr(9)) <= 12 && lastButtonLeft_)
            chosen_ = true;
    }

  private:
    // A user can click only what is shown, inside a shown box.
    static bool Reachable(const platform::Control& c) {
        // Only the direct parent is checked, not further ancestors.
        return c.Visible() && (c.parent() == nullptr || c.parent()->Visible());
    }
    // Draws uniformly from 0 to n-1, so n must be at least 1.
    int Pick(std::size_t n) {
        return static_cast<int>(std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_));
    }
    // Left appears twice in four, so left clicks are twice as likely as right or middle. Each draw
    // records whether it was left.
    std::int16_t Button() {
        static constexpr std::int16_t buttons[] = {platform::kLeftButton, platform::kLeftButton,
                                                   platform::kRightButton, platform::kMiddleButton};
        const std::int16_t b = buttons[Pick(4)];
        lastButtonLeft_ = b == platform::kLeftButton;
        return b;
    }
    std::string Advance(int ms) {
        fixture_.backend.Advance(ms);
        return "wait " + std::to_string(ms) + " ms";
    }

    ProgramFixture fixture_;
    std::mt19937_64 rng_;
    // Once set, this is never cleared: a category stays chosen for the rest of the sequence.
    bool chosen_ = false;
    bool lastButtonLeft_ = true;
};

// A non-zero LUMORA_MODEL_SEED runs just that one sequence. Otherwise LUMORA_MODEL_SEQUENCES
// sequences run from a fixed first seed, 300 unless set.
TEST(RandomUserActions, ThePromisesHoldAfterEveryStep) {
    const std::uint64_t replay = EnvNumber("LUMORA_MODEL_SEED", 0);
    const std::uint64_t sequences = replay ? 1 : EnvNumber("LUMORA_MODEL_SEQUENCES", 300);
    const std::uint64_t firstSeed = replay ? replay : 0x5EED0000;
    constexpr int kSteps = 80;
    for (std::uint64_t seed = firstSeed; seed < firstSeed + sequences; ++seed) {
        Model model(seed);
        ASSERT_TRUE(model.Start()) << "seed " << seed;
        std::vector<std::string> trail;
        for (int step = 0; step < kSteps; ++step) {
            std::string action;
            try {
                action = model.Step();
            } catch (const platform::ProgramEnded& ended) {
                FAIL() << "seed " << seed << ": the program ended (" << ended.status << ") at step " << step;
            }
            // The category is noted before Broken runs, so the page-label promise already applies
            // to the step that chose it.
            model.NoteCategoryChosen(action);
            trail.push_back(action);
            const std::string broken = model.Broken();
            // On the first broken promise, the whole trail of actions is printed, with the seed to
            // replay.
            if (!broken.empty()) {
                std::ostringstream history;
                for (const auto& a : trail) history << "\n  " << a;
                FAIL() << "seed " << seed << " (replay with LUMORA_MODEL_SEED=" << seed << "), step " << step
                       << ": " << broken << "\nactions:" << history.str();
            }
        }
    }
}

}  // namespace
}  // namespace lumora
