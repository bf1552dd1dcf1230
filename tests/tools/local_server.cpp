#include "tests/tools/local_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace lumora::test {
namespace {

// Writes the low `bytes` bytes of value, least significant first, as WAV fields are little-endian:
// 8000 with 4 bytes gives 40 1F 00 00.
void AppendLittleEndian(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// One second of a 440 Hz sine: 8000 samples at amplitude 8000, well inside the 16-bit range. The
// RIFF size is 36 plus the samples: 4 for "WAVE", 24 for the fmt chunk's tag, size and 16 bytes,
// and 8 for the data tag and size, so 16000 sample bytes give 16036.
std::string ToneWav() {
    constexpr uint32_t kRate = 8000;
    std::string samples;
    for (uint32_t i = 0; i < kRate; ++i) {
        const double value = 8000 * std::sin(2 * 3.14159265358979 * 440 * i / kRate);
        // Goes through int16_t first so a negative sample keeps its two's-complement bits when it
        // is widened to the unsigned field.
        AppendLittleEndian(samples, static_cast<uint16_t>(static_cast<int16_t>(value)), 2);
    }
    std::string wav = "RIFF";
    AppendLittleEndian(wav, static_cast<uint32_t>(36 + samples.size()), 4);
    wav += "WAVEfmt ";
    AppendLittleEndian(wav, 16, 4);         // format block size
    AppendLittleEndian(wav, 1, 2);          // PCM
    AppendLittleEndian(wav, 1, 2);          // mono
    AppendLittleEndian(wav, kRate, 4);      // samples per second
    AppendLittleEndian(wav, kRate * 2, 4);  // bytes per second
    AppendLittleEndian(wav, 2, 2);          // bytes per frame
    AppendLittleEndian(wav, 16, 2);         // bits per sample
    wav += "data";
    AppendLittleEndian(wav, static_cast<uint32_t>(samples.size()), 4);
    return wav + samples;
}

// The value of header `name` in `request` (case-insensitive name), or empty.
std::string Header(const std::string& request, std::string_view name) {
    // Starts after the first CRLF, which skips the request line. A name matches only when the
    // colon sits right after it, so "User-Agent-X:" is no match for "User-Agent", and blanks
    // before the value are dropped.
    size_t at = request.find("\r\n");
    while (at != std::string::npos && at + 2 < request.size()) {
        const size_t start = at + 2;
        const size_t end = request.find("\r\n", start);
        const std::string line = request.substr(start, end - start);
        const size_t colon = line.find(':');
        if (colon == name.size()) {
            bool same = true;
            for (size_t i = 0; i < name.size(); ++i) {
                same = same && std::tolower(static_cast<unsigned char>(line[i])) ==
                                   std::tolower(static_cast<unsigned char>(name[i]));
            }
            const size_t value = line.find_first_not_of(' ', colon + 1);
            if (same) return value == std::string::npos ? std::string() : line.substr(value);
        }
        // When no CRLF follows, end is npos, substr takes the rest of the request and the loop
        // ends.
        at = end;
    }
    return {};
}

void SendAll(int connection, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        // send may take only part of the bytes, so it loops; MSG_NOSIGNAL keeps a client that
        // already closed from raising SIGPIPE in the test process. On an error or 0 it gives up
        // quietly.
        const ssize_t sent = ::send(connection, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) return;
        done += static_cast<size_t>(sent);
    }
}

void Answer(int connection, const char* status, const char* type, const std::string& body) {
    // Connection: close and an exact Content-Length let the client read to the end; the handler
    // closes the socket once Serve returns.
    SendAll(connection, std::string("HTTP/1.1 ") + status + "\r\nContent-Type: " + type +
                            "\r\nContent-Length: " + std::to_string(body.size()) +
                            "\r\nConnection: close\r\n\r\n" + body);
}

}  // namespace

LocalServer::LocalServer() : tone_(ToneWav()) {
    if (::pipe(stopPipe_) != 0) throw std::runtime_error("pipe");
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address leaves the port 0, so the system picks a free one; getsockname then reads
    // it back into port_.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // Started last, once port_ is known, so no connection is served before the object is complete.
    acceptor_ = std::thread([this] { Accept(); });
}

LocalServer::~LocalServer() {
    ::close(stopPipe_[1]);  // wakes every thread that polls the read end
    // The joins come first because the threads still poll stopPipe_[0] and the listener; those
    // close only after every thread has ended.
    acceptor_.join();
    // No lock is needed here: the acceptor, the only thread that adds to handlers_, has already
    // been joined.
    for (std::thread& handler : handlers_) handler.join();
    ::close(stopPipe_[0]);
    ::close(listener_);
}

int LocalServer::MostHangingAtOnce() {
    std::lock_guard<std::mutex> lock(mutex_);
    return mostHanging_;
}

std::vector<std::string> LocalServer::Requests() {
    const std::lock_guard lock(mutex_);
    return requests_;
}

void LocalServer::SetPlaylist(std::string text, std::string gzipped) {
    const std::lock_guard lock(mutex_);
    playlist_ = std::move(text);
    gzipped_ = std::move(gzipped);
}

std::string LocalServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void LocalServer::Accept() {
    for (;;) {
        pollfd ready[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        // A failed poll, such as one interrupted by a signal, is retried.
        if (::poll(ready, 2, -1) < 0) continue;
        // The stop pipe is checked before accept, so a connection still waiting at shutdown is
        // never served.
        if (ready[1].revents != 0) return;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        const std::lock_guard lock(mutex_);
        // Handler threads are kept, not detached, so the destructor can join each one.
        handlers_.emplace_back([this, connection] {
            Serve(connection);
            ::close(connection);
        });
    }
}

void LocalServer::Serve(int connection) {
    std::string request;
    // Reads until the blank line that ends the head, and any body is ignored. A stop, or a client
    // that closes early, abandons the request without an answer.
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd ready[2] = {{connection, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(ready, 2, -1) < 0 || ready[1].revents != 0) return;
        char buffer[4096];
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) return;
        request.append(buffer, static_cast<size_t>(got));
    }
    // The path is the text between the first two blanks: "GET /moved/2/list HTTP/1.1" gives
    // "/moved/2/list".
    const size_t pathStart = request.find(' ') + 1;
    const std::string path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);
    std::string playlist, gzipped;
    {
        const std::lock_guard lock(mutex_);
        // Copies under the lock so a SetPlaylist from the test cannot change the texts mid-answer;
        // the head is kept without its closing blank line.
        requests_.push_back(request.substr(0, request.find("\r\n\r\n")));
        playlist = playlist_;
        gzipped = gzipped_;
    }
    if (path.starts_with("/moved/")) {
        const size_t slash = path.find('/', 7);
        // "/moved/2/list" goes to "/moved/1/list", then "/moved/0/list", then "/list"; without a
        // slash after the count, the last hop is "/". atoi reads a count that is not a number as
        // 0.
        const int hops = std::atoi(path.substr(7, slash - 7).c_str());
        const std::string rest = slash == std::string::npos ? "/" : path.substr(slash);
        const std::string next = hops > 0 ? "/moved/" + std::to_string(hops - 1) + rest : rest;
        SendAll(connection, "HTTP/1.1 302 Found\r\nLocation: " + next +
                                "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    if (path.starts_with("/list")) {
        // The gzipped text is sent as given and marked with Content-Encoding; the server
        // compresses nothing itself.
        if (path.ends_with(".gz")) {
            SendAll(connection,
                    "HTTP/1.1 200 OK\r\nContent-Type: audio/x-mpegurl\r\nContent-Encoding: gzip\r\n"
                    "Content-Length: " +
                        std::to_string(gzipped.size()) + "\r\nConnection: close\r\n\r\n" + gzipped);
        } else {
            Answer(connection, "200 OK", "audio/x-mpegurl", playlist);
        }
        return;
    }
    if (path.starts_with("/hang")) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // hanging_ counts the requests held right now, and mostHanging_ keeps its highest
            // value for MostHangingAtOnce.
            mostHanging_ = std::max(mostHanging_, ++hanging_);
        }
        // Held until the server stops or the client gives up (closes its end).
        pollfd wait[2] = {{stopPipe_[0], POLLIN, 0}, {connection, POLLIN, 0}};
        for (;;) {
            if (::poll(wait, 2, -1) < 0) continue;
            if (wait[0].revents != 0) break;
            char byte;
            // Bytes the client sends are read and dropped; recv returning 0 or less means the
            // client closed, which ends the wait.
            if (wait[1].revents != 0 && ::recv(connection, &byte, 1, 0) <= 0) break;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        --hanging_;
        return;
    }
    // A query after "/tone.wav" is allowed, so a test can make distinct addresses for the same
    // tone.
    if (path == "/tone.wav" || path.starts_with("/tone.wav?")) {
        Answer(connection, "200 OK", "audio/wav", tone_);
    } else if (path == "/agent.wav") {
        // Both header values must equal kAgent and kReferrer exactly; only the header names
        // compare without case.
        const bool known = Header(request, "User-Agent") == kAgent && Header(request, "Referer") == kReferrer;
        if (known) {
            Answer(connection, "200 OK", "audio/wav", tone_);
        } else {
            Answer(connection, "403 Forbidden", "text/plain", "who are you?\n");
        }
    } else if (path == "/page.htm") {
        Answer(connection, "200 OK", "text/html; charset=utf-8",
               "<!DOCTYPE html><title>page</title><p>page</p>\n");
    } else {
        Answer(connection, "404 Not Found", "text/plain", "not here\n");
    }
}

}  // namespace lumora::test
