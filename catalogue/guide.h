// The programme guide: an XMLTV document (.xml, or gzipped .xml.gz) read as it streams in, of
// which only the programmes of the list's channels around now are kept.
//
// Reading: gzip is recognised by its first bytes and inflated as it arrives; the XML is parsed
// as it arrives (expat), never held whole; a document that declares entities is refused (no
// entity is ever expanded, no external entity or DTD ever read), and so is one that is larger
// than kMaxGuideBytes once inflated, nested deeper than a guide is, or that ends early.
//
// Times: "20260714190000 +0800" is taken as written. A time without an offset is local time, the
// time zone of the process (TZ), not UTC as XMLTV says: the Chinese guides write plain Beijing
// time without one. Then the channel's tvg-shift (hours) is added.
//
// Matching a list's channel to a guide channel: its tvg-id equal to the guide channel's id
// first; else its title, then its tvg-name, equal to one of the guide channel's display names
// once both are folded (FoldChannelName); else the same with a brand prefix dropped on one side.
// A guide may list one name under several ids: the one with most programmes kept is taken.
//
// Kept: the programmes of matched channels that end after now minus the catch-up days (at least
// one day) and begin before now plus 24 hours. Channels are matched as their <channel> element
// ends, so, as XMLTV orders them, channels come before programmes; the programmes of a channel
// read before its <channel> element are kept only when its id is a list channel's tvg-id.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"

namespace lumora {

inline constexpr long long kMaxGuideBytes = 256LL * 1024 * 1024;  // of XML, once inflated

// A channel of the list, as the guide is asked about it.
struct GuideQuestion {
    std::string tvgId;
    std::vector<std::string> names;  // the row's title, then its tvg-name
    int days = 1;                    // how far back to keep programmes: the catch-up days, at least 1
    long shiftSeconds = 0;           // tvg-shift
};

struct Programme {
    int64_t start = 0, stop = 0;  // Unix seconds, tvg-shift added
    std::string_view title;
};

class Guide {
  public:
    size_t channelsRead = 0, programmesRead = 0;  // of the whole document

    // The guide channel's id matched to question q, or empty.
    std::string_view ChannelOf(size_t q) const;
    // The programme on at `at` on question q's channel, and the next one after `at`; nullopt when
    // the guide has none.
    std::optional<Programme> On(size_t q, int64_t at) const;
    std::optional<Programme> Next(size_t q, int64_t at) const;
    // Every programme kept for question q, in order.
    std::vector<Programme> ProgrammesOf(size_t q) const;
    // The end of the time the guide was kept for: after it, it has nothing to tell.
    int64_t keptUntil = 0;

    struct Stored {
        int64_t start, stop;
        uint32_t titleAt, titleSize;
    };
    struct Channel {
        std::string id;
        std::vector<Stored> programmes;  // by start
    };
    std::vector<Channel> channels;  // those matched
    std::vector<int> channelOf;     // per question: index into channels, or -1
    std::vector<long> shiftOf;      // per question
    std::string titles;             // every kept title, back to back

  private:
    Programme Make(const Stored& stored, long shift) const;
};

// Reads one guide document fed in pieces.
class GuideReader {
  public:
    GuideReader(std::vector<GuideQuestion> questions, int64_t now);
    ~GuideReader();
    GuideReader(const GuideReader&) = delete;
    GuideReader& operator=(const GuideReader&) = delete;

    // False once the document has failed; error() says why. Call Finish after the last piece.
    bool Feed(std::string_view bytes);
    bool Finish();
    const std::string& error() const;
    Guide Take();

    struct State;  // named here only so that the parser's callbacks can reach it

  private:
    std::unique_ptr<State> state_;
};

// A time of the guide ("YYYYMMDDhhmmss +hhmm", seconds and offset optional), as Unix seconds.
std::optional<int64_t> ParseGuideTime(std::string_view text);

// The questions of a list: one per channel row (kind "M", categories 0 to 12) and the row each is.
struct ListQuestions {
    std::vector<GuideQuestion> questions;
    std::vector<int> rows;
};
ListQuestions QuestionsOf(const Catalogue& catalogue);

struct GuideLoad {
    Guide guide;
    std::string error;  // not empty: the guide failed, and `guide` holds nothing
};

// Reads the guide at `address`: http or https (fetched as playlists are: the address rule, TLS
// verified, at most kMaxGuideBytes as received), a file:// URL or a local path of a regular file.
GuideLoad LoadGuide(const std::string& address, const std::vector<GuideQuestion>& questions, int64_t now);

}  // namespace lumora
