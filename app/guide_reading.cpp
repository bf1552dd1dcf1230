#include "app/guide_reading.h"

#include <cstdio>
#include <ctime>
#include <utility>

#include "app/desktop_presence.h"
#include "app/program.h"
#include "catalogue/guide_fields.h"

namespace lumora {

namespace {

// Words for a guide that could not be read, once per guide, on standard error: the status line
// belongs to the channel that plays.
void SayFailures(Program& p, const std::vector<GuideFailure>& failures) {
    for (const GuideFailure& failure : failures) {
        bool said = false;
        // Addresses said before are kept until GuideListChanged clears them.
        for (const std::string& address : p.guide.failuresSaid) said = said || address == failure.address;
        if (said) continue;
        p.guide.failuresSaid.push_back(failure.address);
        p.backend.DiagnosticLine("lumora: 无法读取节目单 " + failure.address + ": " + failure.error);
    }
}

void ReadGuides(Program& p) {
    // Only one read runs at a time. A list with no guides never starts one.
    if (p.guide.addresses.empty() || p.guide.reading) return;
    p.guide.reading = true;
    auto loaded = std::make_shared<LoadedGuide>();
    // The background read works on its own copy of the catalogue, and later answers use the same
    // copy.
    loaded->catalogue = p.catalogue;
    p.backend.RunQuietlyInBackground([&p, loaded, addresses = p.guide.addresses, now = p.backend.UnixTime(),
                                      list = p.guide.list]() -> platform::Backend::BackgroundDone {
        auto failures = std::make_shared<std::vector<GuideFailure>>();
        loaded->guide.Load(loaded->catalogue, addresses, now, *failures);
        return [&p, loaded, failures, list] {
            // A stale completion leaves `reading` alone, because GuideListChanged has already
            // reset it and a newer read may be running.
            if (list != p.guide.list) return;  // read for a list the program no longer has
            p.guide.reading = false;
            if (p.unloaded) return;
            SayFailures(p, *failures);
            // If no guide was read, the earlier guide and the timer's state are kept.
            if (loaded->guide.guidesRead() == 0) return;  // nothing changes
            p.guide.loaded = loaded;
            // The minute timer starts only once a guide has arrived.
            p.main().timerGuide->SetEnabled(true);
            ShowGuide(p);
        };
    });
}

// Once a minute: what is on moves on, and a guide that ran out is read again, though not while
// the boss key hides the window.
void GuideMinute(Program& p) {
    ShowGuide(p);
    // A guide past keptUntil is read again on every tick until a new read starts; `reading` stops
    // reads from overlapping.
    if (p.guide.loaded && p.backend.UnixTime() >= p.guide.loaded->guide.keptUntil() &&
        p.main().form.Visible())
        ReadGuides(p);
}

}  // namespace

std::string ClockTime(std::int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm parts{};
    localtime_r(&t, &parts);
    char text[8];
    // The % 100 keeps each field to two digits, so "HH:MM" and its terminating null fit in 8
    // bytes.
    std::snprintf(text, sizeof text, "%02d:%02d", parts.tm_hour % 100, parts.tm_min % 100);
    return text;
}

std::string ProgrammeToolTip(const ProgrammeGuide& guide, int row, std::int64_t now) {
    const RowGuideAnswer answer = guide.Answer(row, now);
    std::string tip;
    if (answer.now) {
        tip += "正在播出 " + std::string(answer.now->title) + " " + ClockTime(answer.now->start) + "–" +
               ClockTime(answer.now->stop);
    }
    if (answer.next) {
        // The newline goes in only when both a current and a next programme are known.
        if (!tip.empty()) tip += "\n";
        tip += "下一个 " + std::string(answer.next->title) + " " + ClockTime(answer.next->start);
    }
    return tip;
}

std::optional<std::string> ProgrammeOn(const Program& p, int row) {
    if (!p.guide.loaded || row < 0 || row >= static_cast<int>(p.catalogue.ChannelCatalogue.size()))
        return std::nullopt;
    // Only stream rows have programmes; any other kind gets nothing.
    if (ParseRowKind(p.catalogue.ChannelCatalogue[static_cast<std::size_t>(row)].kind) != RowKind::Stream)
        return std::nullopt;
    const RowGuideAnswer answer = p.guide.loaded->guide.Answer(row, p.backend.UnixTime());
    if (!answer.now) return std::nullopt;
    return std::string(answer.now->title);
}

void ShowGuide(Program& p) {
    if (p.frmMain == nullptr || p.unloaded) return;
    RefreshLabelToolTips(p.gridParts());
    // With nothing on, the player is given an empty programme.
    p.main().MediaPlayer->SetProgramme(ProgrammeOn(p, p.browse.lastRow).value_or(""));
    UpdateDesktopPresence(p);
}

void StartGuideReading(Program& p) {
    p.main().timerGuide->Tick = [&p] { GuideMinute(p); };
    // Labels show no tool tip until a guide has been loaded.
    p.gridRequests.LabelToolTip = [&p](int row) -> std::string {
        if (!p.guide.loaded) return {};
        return ProgrammeToolTip(p.guide.loaded->guide, row, p.backend.UnixTime());
    };
    p.guide.addresses = ReadListGuides(p.catalogue);
    ReadGuides(p);
}

void GuideListChanged(Program& p) {
    // Raising the counter makes any read still running drop its result. Clearing `reading` lets
    // the new list's read start at once.
    ++p.guide.list;
    p.guide.reading = false;
    p.guide.loaded.reset();
    p.guide.failuresSaid.clear();
    // The timer stays off until a guide for the new list arrives.
    p.main().timerGuide->SetEnabled(false);
    ShowGuide(p);
    p.guide.addresses = ReadListGuides(p.catalogue);
    ReadGuides(p);
}

}  // namespace lumora
