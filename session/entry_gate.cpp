#include "session/entry_gate.h"

#include "catalogue/playable_address.h"

namespace lumora {

std::string EntryUrl(std::string_view engineAddress) {
    if (engineAddress.empty() || engineAddress.front() != '/') return std::string(engineAddress);
    // The rule percent-decodes what follows "file://", so a "%" of the path itself is written
    // as "%25" and reads back as it is.
    std::string url = "file://";
    for (const char c : engineAddress) {
        if (c == '%') {
            url += "%25";
        } else {
            url.push_back(c);
        }
    }
    return url;
}

void EntryGate::Begin(std::string_view lineUrl) {
    line_ = lineUrl;
    lineOpened_ = false;
    entries_ = 0;
    opened_.clear();
    opened_.insert(line_);
}

EntryVerdict EntryGate::Judge(std::string_view engineAddress) {
    const std::string url = EntryUrl(engineAddress);
    if (!IsPlayableAddress(url)) return EntryVerdict::NotAllowed;
    // The load's own address is opened once; named again by a playlist it leads to, it is a loop.
    if (url == line_ && !lineOpened_) {
        lineOpened_ = true;
        return EntryVerdict::Open;
    }
    if (opened_.contains(url)) return EntryVerdict::Repeated;
    if (entries_ >= kEntriesPerLoad) return EntryVerdict::OverBudget;
    ++entries_;
    opened_.insert(url);
    return EntryVerdict::Open;
}

std::string_view DescribeEntryVerdict(EntryVerdict verdict) {
    switch (verdict) {
        case EntryVerdict::Open:
            return "open";
        case EntryVerdict::NotAllowed:
            return "address not allowed";
        case EntryVerdict::Repeated:
            return "opened already in this load";
        case EntryVerdict::OverBudget:
            return "too many entries for one load";
    }
    return "refused";
}

}  // namespace lumora
