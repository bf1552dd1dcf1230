/*
 * Turns a probe's raw error message into a short reason for the report. An "HTTP error " followed
 * by digits becomes "HTTP <code>". Otherwise the first table entry whose fragment appears in the
 * message, compared case-insensitively, gives the reason. A message that matches nothing gives an
 * empty string.
 */
#include <cctype>

#include "tools/lumora-catalogue/probe.h"

namespace lumora::tool {
namespace {

// Tries each start position in text and compares byte by byte through tolower; an empty part
// matches at position 0, so it is always found.
bool Holds(std::string_view text, std::string_view part) {
    if (part.size() > text.size()) return false;
    for (size_t i = 0; i + part.size() <= text.size(); ++i) {
        size_t j = 0;
        while (j < part.size() && std::tolower(static_cast<unsigned char>(text[i + j])) ==
                                      std::tolower(static_cast<unsigned char>(part[j])))
            ++j;
        if (j == part.size()) return true;
    }
    return false;
}

}  // namespace

std::string NetworkReason(std::string_view message) {
    static constexpr std::string_view kUntrustedCertificate = "certificate not trusted";
    if (const size_t at = message.find("HTTP error "); at != std::string_view::npos) {
        // 11 is the length of "HTTP error ", so "HTTP error 404: Not Found" gives "HTTP 404"; with
        // no digit after it the message falls through to the table.
        size_t end = at + 11;
        while (end < message.size() && std::isdigit(static_cast<unsigned char>(message[end]))) ++end;
        if (end > at + 11) return "HTTP " + std::string(message.substr(at + 11, end - at - 11));
    }
    struct Known {
        std::string_view part, reason;
    };
    static constexpr Known kKnown[] = {
        {"connection refused", "connection refused"},
        {"failed to resolve", "host not found"},
        {"name or service not known", "host not found"},
        {"temporary failure in name resolution", "host not found"},
        {"could not resolve", "host not found"},
        {"no route to host", "no route to host"},
        {"network is unreachable", "network unreachable"},
        {"connection reset", "connection reset"},
        {"timed out", "connection timed out"},
        // A certificate refused by the verification (FFmpeg on GnuTLS or OpenSSL, and libcurl).
        {"certificate failed verification", kUntrustedCertificate},
        {"unable to verify peer certificate", kUntrustedCertificate},
        {"does not match hostname", kUntrustedCertificate},
        {"certificate verify failed", kUntrustedCertificate},
        {"certificate problem", kUntrustedCertificate},
        {"certificate verification failed", kUntrustedCertificate},
        {"does not match target host name", kUntrustedCertificate},
        {"certificate subject name", kUntrustedCertificate},
        {"certificate", "TLS error"},
        {"tls", "TLS error"},
        {"ssl", "TLS error"},
    };
    // The first fragment found wins, so the specific certificate wordings must stay above the bare
    // "certificate", "tls" and "ssl" catch-alls, or a refused certificate would read as a plain
    // TLS error.
    for (const Known& known : kKnown) {
        if (Holds(message, known.part)) return std::string(known.reason);
    }
    return {};
}

}  // namespace lumora::tool
