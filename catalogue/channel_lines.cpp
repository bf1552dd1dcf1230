/*
 * Splits a channel's address field into its lines at "^", counts them, and joins lines back into a
 * field with any "^" inside a line percent-encoded.
 */
#include "catalogue/channel_lines.h"

#include <algorithm>

namespace lumora {

std::vector<std::string_view> SplitChannelLines(std::string_view address) {
    std::vector<std::string_view> lines;
    // "a^^b" gives "a", "" and "b", and an empty field gives one empty line. The count always
    // equals the number of separators plus one, as CountChannelLines computes it.
    for (size_t at = 0;;) {
        const size_t end = address.find(kChannelLineSeparator, at);
        if (end == std::string_view::npos) {
            lines.push_back(address.substr(at));
            return lines;
        }
        lines.push_back(address.substr(at, end - at));
        at = end + 1;
    }
}

std::string_view FirstChannelLine(std::string_view address) {
    return address.substr(0, address.find(kChannelLineSeparator));
}

size_t CountChannelLines(std::string_view address) {
    return 1 + static_cast<size_t>(std::count(address.begin(), address.end(), kChannelLineSeparator));
}

std::string JoinChannelLines(std::span<const std::string> lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out.push_back(kChannelLineSeparator);
        for (char c : lines[i]) {
            // Writing "^" as %5E keeps each line whole when the field is split again.
            if (c == kChannelLineSeparator) {
                out += "%5E";
            } else {
                out.push_back(c);
            }
        }
    }
    return out;
}

}  // namespace lumora
