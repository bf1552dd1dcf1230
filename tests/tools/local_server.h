// A small HTTP server on 127.0.0.1 for the probe tests, on threads of the test
// process, so the tests need nothing from outside.
//
//   /tone.wav    200, one second of a 440 Hz tone (WAV, PCM)
//   /agent.wav   the same tone, but only to the user agent and referrer of
//                kAgent and kReferrer; 403 to anyone else
//   /page.htm    200, a small HTML page
//   /hang...     reads the request and never answers (until the server stops)
//   /list...     200, the text given to SetPlaylist (gzip-compressed when the
//                path ends in ".gz"; the answer says so)
//   /moved/N...  302 to /moved/N-1... , and /moved/0... to the rest of the path
//   anything else  404
//
// Every request's head (request line and header lines) is kept, for tests of what
// a client sent.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lumora::test {

class LocalServer {
  public:
    static constexpr std::string_view kAgent = "LumoraTest/1 (X; Y)";
    static constexpr std::string_view kReferrer = "http://referrer.test/";

    LocalServer();
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    std::string Url(std::string_view path) const;

    // The heads of the requests so far, oldest first.
    std::vector<std::string> Requests();
    void SetPlaylist(std::string text, std::string gzipped = {});
    // The most requests for /hang... held open at the same moment (each until its client gave up).
    int MostHangingAtOnce();

  private:
    void Accept();
    void Serve(int connection);

    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};  // readable once the server stops
    int port_ = 0;
    std::string tone_;
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> handlers_;
    std::vector<std::string> requests_;
    std::string playlist_, gzipped_;
    int hanging_ = 0, mostHanging_ = 0;
};

}  // namespace lumora::test
