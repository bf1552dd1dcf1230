// What one load may open. A channel's line may lead the engine on: a playlist names entries, an
// entry may be another playlist, and a list written by a stranger can name itself, a device, or a
// thousand addresses. The engine asks before it opens each of them; the gate answers, with the
// address rule and a budget for the load: a bound on the entries it opens, and no address twice.
//
// The player's session and the stream probe judge with the same gate, so what one refuses the
// other refuses too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

namespace lumora {

// Entries one load may open after its own address, playlists and what they name included.
inline constexpr int kEntriesPerLoad = 20;
// How long one load may take to show something, however many entries it goes through: the
// first entry's wait for data, and one more; later entries do not renew it.
inline constexpr std::int64_t kLoadBudgetMs = 30000;

enum class EntryVerdict {
    Open,
    NotAllowed,  // the address rule refuses it
    Repeated,    // the load opened this address already: a playlist that names itself
    OverBudget,  // the load has opened as many entries as it may
};

// The address the engine is about to open, as a URL the address rule reads: the engine names a
// local playlist's entries by their path ("/srv/a.ts"), which stands for "file:///srv/a.ts".
std::string EntryUrl(std::string_view engineAddress);

class EntryGate {
  public:
    // A new load of `lineUrl` (without its header suffix), judged already.
    void Begin(std::string_view lineUrl);
    // The engine is about to open `engineAddress` for the current load.
    EntryVerdict Judge(std::string_view engineAddress);
    // Something played: the entries after it (a playlist of clips) have a budget of their own.
    // The addresses opened so far stay opened: a playlist that names itself still stops there.
    void Played() { entries_ = 0; }

  private:
    std::string line_;
    bool lineOpened_ = false;
    int entries_ = 0;
    std::unordered_set<std::string> opened_;
};

// A short English reason, for traces and the probe's report.
std::string_view DescribeEntryVerdict(EntryVerdict verdict);

}  // namespace lumora
