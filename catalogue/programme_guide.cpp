/*
 * Builds one row-indexed view over several programme guides for a catalogue. Load turns the
 * catalogue into questions with QuestionsOf and reads each guide address against them. It records
 * in byRow_, for each catalogue row, the first loaded guide and question whose channel is
 * non-empty; a guide that fails is listed in failures instead. Answer, ProgrammesOf and
 * ReplayAddress then look rows up through Find, so Load must run first. Only the catalogue's
 * address is kept, so the catalogue must outlive this object.
 */
#include "catalogue/programme_guide.h"

#include "catalogue/catchup.h"
#include "catalogue/channel_lines.h"
#include "catalogue/guide_fields.h"
#include "catalogue/playable_address.h"
#include "catalogue/stream_address.h"

namespace lumora {

void ProgrammeGuide::Load(const Catalogue& catalogue, const std::vector<std::string>& addresses, int64_t now,
                          std::vector<GuideFailure>& failures) {
    catalogue_ = &catalogue;
    ListQuestions list = QuestionsOf(catalogue);
    rows_ = list.rows;
    // Re-sized to the catalogue's row count and cleared, so a second Load starts with no rows
    // mapped; rows_ values are used as indices into this vector.
    byRow_.assign(catalogue.ChannelCatalogue.size(), std::nullopt);
    for (const std::string& address : addresses) {
        GuideLoad load = LoadGuide(address, list.questions, now);
        if (!load.error.empty()) {
            failures.push_back({address, std::move(load.error)});
            continue;
        }
        // Taken before the push_back below, so it is the position this guide will have in guides_;
        // a failed guide takes no index.
        const int index = static_cast<int>(guides_.size());
        channelsRead_ += load.guide.channelsRead;
        programmesRead_ += load.guide.programmesRead;
        for (size_t q = 0; q < rows_.size(); ++q) {
            auto& where = byRow_[static_cast<size_t>(rows_[q])];
            // Only an empty slot is filled: if guides A then B both know row 5, row 5 keeps A's
            // Where.
            if (!where && !load.guide.ChannelOf(q).empty()) where = Where{index, q};
        }
        guides_.push_back(std::move(load.guide));
    }
}

int64_t ProgrammeGuide::keptUntil() const {
    int64_t until = 0;
    for (const Guide& guide : guides_) {
        // 0 also means "nothing yet", so the first guide's value is taken and then the smallest is
        // kept: guides kept until 100 and 60 give 60.
        if (until == 0 || guide.keptUntil < until) until = guide.keptUntil;
    }
    return until;
}

std::optional<ProgrammeGuide::Where> ProgrammeGuide::Find(int row) const {
    if (row < 0 || static_cast<size_t>(row) >= byRow_.size()) return std::nullopt;
    return byRow_[static_cast<size_t>(row)];
}

std::string ProgrammeGuide::ReplayAddress(int row, size_t line, const Programme& programme,
                                          int64_t now) const {
    if (catalogue_ == nullptr || row < 0 || static_cast<size_t>(row) >= catalogue_->ChannelCatalogue.size())
        return {};
    const CatalogueRow& r = catalogue_->ChannelCatalogue[static_cast<size_t>(row)];
    const std::vector<std::string_view> lines = SplitChannelLines(r.address);
    if (line >= lines.size()) return {};
    const RowGuide fields = ReadRowGuide(r.spare);
    const LineGuide* rule = fields.LineAt(line);
    if (rule == nullptr) return {};
    // The programme's start and stop and the asking time are handed to the line's catch-up rule.
    std::string address = CatchupAddress(lines[line], *rule, {programme.start, programme.stop, now});
    // Whatever the rule writes is outside input too: it opens only what a channel's line may.
    if (address.empty() || !IsPlayableAddress(SplitStreamAddress(address).url)) return {};
    return address;
}

RowGuideAnswer ProgrammeGuide::Answer(int row, int64_t at) const {
    RowGuideAnswer answer;
    const std::optional<Where> where = Find(row);
    if (!where) return answer;
    const Guide& guide = guides_[static_cast<size_t>(where->guide)];
    answer.channel = guide.ChannelOf(where->question);
    answer.now = guide.On(where->question, at);
    answer.next = guide.Next(where->question, at);
    // Catch-up is asked only for the programme on now, and only for the row's first line.
    if (answer.now) answer.replay = ReplayAddress(row, 0, *answer.now, at);
    return answer;
}

std::vector<Programme> ProgrammeGuide::ProgrammesOf(int row) const {
    const std::optional<Where> where = Find(row);
    if (!where) return {};
    return guides_[static_cast<size_t>(where->guide)].ProgrammesOf(where->question);
}

}  // namespace lumora
