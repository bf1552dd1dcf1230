// A list's programme guide as the player and the tools ask it: the guides the list names (or
// others given), read for the list's channels, and per row what is on, what is next and the
// catch-up address of a programme.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/guide.h"

namespace lumora {

struct GuideFailure {
    std::string address;
    std::string error;
};

struct RowGuideAnswer {
    std::string_view channel;  // the guide channel's id; empty when no guide knows the row
    std::optional<Programme> now, next;
    std::string replay;  // the catch-up address of `now` from its start; empty without one
};

class ProgrammeGuide {
  public:
    // Reads each of `addresses` in turn; a row takes the first guide that knows its channel. A
    // guide that fails is named in `failures` and the others still count.
    void Load(const Catalogue& catalogue, const std::vector<std::string>& addresses, int64_t now,
              std::vector<GuideFailure>& failures);

    size_t channelsRead() const { return channelsRead_; }
    size_t programmesRead() const { return programmesRead_; }
    size_t guidesRead() const { return guides_.size(); }
    // The end of the time the guides read were kept for (the earliest of them): after it they
    // have nothing more to tell and should be read again. 0 when none was read.
    int64_t keptUntil() const;

    // Row `row` of the catalogue at time `at`; nothing for a row that is no channel of the list.
    RowGuideAnswer Answer(int row, int64_t at) const;
    // The catch-up address of `programme` on line `line` of the row, asked at `now`; empty when
    // the line has no catch-up rule or the rule makes no address the player would open.
    std::string ReplayAddress(int row, size_t line, const Programme& programme, int64_t now) const;
    // Every programme kept for the row, in order.
    std::vector<Programme> ProgrammesOf(int row) const;

  private:
    struct Where {
        int guide = -1;
        size_t question = 0;
    };
    std::optional<Where> Find(int row) const;

    const Catalogue* catalogue_ = nullptr;
    std::vector<Guide> guides_;
    std::vector<int> rows_;                    // question -> row
    std::vector<std::optional<Where>> byRow_;  // row -> where its channel is known
    size_t channelsRead_ = 0, programmesRead_ = 0;
};

}  // namespace lumora
