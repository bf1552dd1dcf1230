/*
 * Builds what the player's menu offers for catch-up and plays what the user picks from it.
 * CatchupOfferFor works only from its arguments. ShowCatchupItems asks the player and the clock,
 * builds the offer and stores it in p.catchupOffer, then fills the programme list and shows or
 * hides three menu items. PlayFromStart and PlayListedProgramme read that stored offer, so they
 * act on what the menu showed when it last popped up. SayChannelOverPicture puts the channel and
 * its current programme over the picture in the compact modes.
 */
#include "app/catch_up.h"

#include <ctime>

#include "app/guide_reading.h"
#include "app/program.h"
#include "catalogue/catchup.h"
#include "catalogue/guide_fields.h"

namespace lumora {

namespace {

// Used only for the archive's age limit and to step into the next day. The day's own bounds come
// from mktime.
constexpr std::int64_t kDaySeconds = 24 * 3600;

// For example, title 新闻 from 19:00 to 19:31 gives "新闻 19:00–19:31".
std::string What(const Programme& programme) {
    return std::string(programme.title) + " " + ClockTime(programme.start) + "–" + ClockTime(programme.stop);
}

// The local midnight that begins the day of `at`.
std::int64_t StartOfLocalDay(std::int64_t at) {
    const std::time_t t = static_cast<std::time_t>(at);
    std::tm parts{};
    localtime_r(&t, &parts);
    parts.tm_hour = 0;
    parts.tm_min = 0;
    parts.tm_sec = 0;
    // With -1, mktime works out whether daylight saving applies at that midnight, instead of
    // keeping the flag for the time of `at`.
    parts.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&parts));
}

void Play(Program& p, const std::optional<CatchupChoice>& choice) {
    // A programme with nothing in the archive plays nothing.
    if (!choice) return;
    p.main().MediaPlayer->PlayCatchup(choice->address, choice->what);
}

}  // namespace

CatchupOffer CatchupOfferFor(const Catalogue& catalogue, const ProgrammeGuide* guide,
                             const CatchupQuestion& q) {
    CatchupOffer offer;
    // With the browser in front, the whole offer stays empty, including the way back to live.
    if (!q.playerInFront) return offer;
    // This is set before any guide check, so going back to live is offered even with no guide or
    // no catch-up rule.
    offer.backToLive = q.catchupPlays;
    if (guide == nullptr || q.row < 0 || q.line < 1 ||
        static_cast<std::size_t>(q.row) >= catalogue.ChannelCatalogue.size())
        return offer;
    const CatalogueRow& row = catalogue.ChannelCatalogue[static_cast<std::size_t>(q.row)];
    if (ParseRowKind(row.kind) != RowKind::Stream) return offer;
    // The question counts lines from 1, but LineAt and ReplayAddress take a 0-based index.
    const std::size_t line = static_cast<std::size_t>(q.line - 1);
    const RowGuide fields = ReadRowGuide(row.spare);
    const LineGuide* rule = fields.LineAt(line);
    if (rule == nullptr || !HasCatchup(*rule)) return offer;

    // For example, a rule of 7 days gives now − 604800 s. Programmes that start before this are
    // too old to play.
    const std::int64_t oldest = q.now - CatchupDays(*rule) * kDaySeconds;
    const auto archived = [&](const Programme& programme) -> std::optional<CatchupChoice> {
        // A programme that starts exactly at `now` still counts as archived. One that starts later
        // does not.
        if (programme.start > q.now || programme.start < oldest) return std::nullopt;
        std::string address = guide->ReplayAddress(q.row, line, programme, q.now);
        // If the guide gives no replay address, the programme is listed but cannot be played.
        if (address.empty()) return std::nullopt;
        return CatchupChoice{std::move(address), What(programme)};
    };
    const std::int64_t dayStart = StartOfLocalDay(q.now);
    // dayStart + 25 h always lands in the next local day, whether today lasts 23, 24 or 25 hours.
    // Rounding down then gives the next midnight.
    const std::int64_t dayEnd = StartOfLocalDay(dayStart + kDaySeconds + 3600);  // a DST day is no 24 h
    for (const Programme& programme : guide->ProgrammesOf(q.row)) {
        // This is an overlap test, so a programme that began before midnight and runs into today
        // is still listed.
        if (programme.stop <= dayStart || programme.start >= dayEnd) continue;
        const bool onNow = programme.start <= q.now && q.now < programme.stop;
        ListedChoice listed;
        listed.caption = ClockTime(programme.start) + " " + std::string(programme.title);
        if (onNow) listed.caption += "（正在播出）";
        listed.choice = archived(programme);
        // If more than one programme covers `now`, the last one listed wins. It stays empty if
        // that programme has no replay address.
        if (onNow) offer.fromStart = listed.choice;
        offer.programmes.push_back(std::move(listed));
    }
    return offer;
}

void ShowCatchupItems(Program& p) {
    const platform::MediaPlayer& player = *p.main().MediaPlayer;
    const CatchupQuestion question{.row = p.browse.lastRow,
                                   .line = player.LineNumber(),
                                   .playerInFront = player.Visible(),
                                   .catchupPlays = player.CatchupPlays(),
                                   .now = p.backend.UnixTime()};
    const LoadedGuide* loaded = p.guide.loaded.get();
    // Without a guide, the offer can only be the way back to live. With a guide, rows index the
    // catalogue copy the guide was read for.
    p.catchupOffer = loaded == nullptr ? CatchupOfferFor(p.catalogue, nullptr, question)
                                       : CatchupOfferFor(loaded->catalogue, &loaded->guide, question);
    const CatchupOffer& offer = p.catchupOffer;
    std::vector<ListedProgramme> listed;
    for (const ListedChoice& entry : offer.programmes)
        listed.push_back({entry.caption, entry.choice.has_value()});
    FillProgrammeList(p.menus, listed);
    MenuItemOf(p.menus, MenuItemId::mpGuide).SetVisible(!listed.empty());
    MenuItemOf(p.menus, MenuItemId::mpFromStart).SetVisible(offer.fromStart.has_value());
    MenuItemOf(p.menus, MenuItemId::mpLive).SetVisible(offer.backToLive);
}

void PlayFromStart(Program& p) {
    Play(p, p.catchupOffer.fromStart);
}

void PlayListedProgramme(Program& p, std::size_t index) {
    // An index past the stored offer is ignored.
    if (index < p.catchupOffer.programmes.size()) Play(p, p.catchupOffer.programmes[index].choice);
}

void BackToLive(Program& p) {
    // Hands the player an empty address and an empty description.
    p.main().MediaPlayer->PlayCatchup("", "");
}

void SayChannelOverPicture(Program& p) {
    if (p.mode.CompactFlag == 0 || p.browse.lastRow < 0) return;
    const std::optional<std::string> programme = ProgrammeOn(p, p.browse.lastRow);
    if (!programme) return;
    // ProgrammeOn has already checked the row against this catalogue, so indexing it here stays in
    // range.
    const std::string& channel =
        p.catalogue.ChannelCatalogue[static_cast<std::size_t>(p.browse.lastRow)].title;
    p.main().MediaPlayer->SayOverPicture(channel + " · " + *programme);
}

}  // namespace lumora
