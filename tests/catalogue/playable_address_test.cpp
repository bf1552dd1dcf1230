// The one rule for which addresses may be played, on the addresses a hostile list would use.
#include "catalogue/playable_address.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "catalogue/file_url.h"

namespace lumora {
namespace {

TEST(PlayableAddress, NetworkSchemesPassAndEverythingThatReachesFurtherIsRefused) {
    const struct {
        std::string address;
        AddressVerdict verdict;
    } cases[] = {
        {"http://127.0.0.1/a.m3u8", AddressVerdict::Playable},
        {"HTTPS://example.org/live", AddressVerdict::Playable},
        {"rtmp://host/live/a", AddressVerdict::Playable},
        {"rtsp://host/a", AddressVerdict::Playable},
        {"udp://239.0.0.1:1234", AddressVerdict::Playable},
        {"mms://host/a", AddressVerdict::Playable},
        {"srt://host:9000", AddressVerdict::Playable},
        {"-", AddressVerdict::NoScheme},
        {"/etc/hostname", AddressVerdict::NoScheme},
        {"://nothing", AddressVerdict::NoScheme},
        {"", AddressVerdict::NoScheme},
        {"fd://0", AddressVerdict::SchemeNotAllowed},
        {"fdclose://3", AddressVerdict::SchemeNotAllowed},
        {"edl://file:///etc/hostname,0,1", AddressVerdict::SchemeNotAllowed},
        {"av://lavfi:color=s=16x16:d=0.2,metadata=mode=print:file=.bashrc", AddressVerdict::SchemeNotAllowed},
        {"avdevice://lavfi:sine", AddressVerdict::SchemeNotAllowed},
        {"lavf://unix:/run/x.sock", AddressVerdict::SchemeNotAllowed},
        {"ffmpeg://tcp://127.0.0.1:25", AddressVerdict::SchemeNotAllowed},
        {"memory://abc", AddressVerdict::SchemeNotAllowed},
        {"archive:///tmp/a.zip", AddressVerdict::SchemeNotAllowed},
        // A line break would become a request line of the list's own in rtsp and raw protocols.
        {"rtsp://127.0.0.1:25/a\nMAIL FROM:<x>", AddressVerdict::ControlCharacter},
        {"http://host/a\r\nX: y", AddressVerdict::ControlCharacter},
        {"http://host/a\tb", AddressVerdict::ControlCharacter},
        {std::string("http://host/a\x7f", 14), AddressVerdict::ControlCharacter},
        {std::string("http://host/\0a", 14), AddressVerdict::ControlCharacter},
        // Our own inputs and the machine's devices, even through a link.
        {"file:///", AddressVerdict::NotRegularFile},
        {"file:///dev/stdin", AddressVerdict::NotRegularFile},
        {"file:///dev/zero", AddressVerdict::NotRegularFile},
        {"file:///proc/self/fd/0", AddressVerdict::NotRegularFile},
        {"file:///proc/self/environ", AddressVerdict::NotRegularFile},
        {"file:///no/such/file.ts", AddressVerdict::NotRegularFile},
        {"file://otherhost/a.ts", AddressVerdict::NotRegularFile},
    };
    // One loop checks every row, so the address is streamed into the failure message to name the
    // row that failed.
    for (const auto& tc : cases) EXPECT_EQ(CheckPlayableAddress(tc.address), tc.verdict) << tc.address;
}

TEST(PlayableAddress, ALocalFileMustBeARegularFile) {
    // The process id in the folder name keeps concurrent runs of this test from sharing files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("playable-" + std::to_string(::getpid()));
    // The spaces in "sub folder" and "clip 1.ts" make the Playable verdict below depend on a path
    // with blanks surviving FileUrl and the check.
    std::filesystem::create_directories(dir / "sub folder");
    const std::filesystem::path clip = dir / "sub folder" / "clip 1.ts";
    std::ofstream(clip) << "x";
    const std::filesystem::path fifo = dir / "pipe.ts";
    // ASSERT stops the test if the named pipe cannot be made, since the pipe expectation below
    // would then test nothing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The two links share the ".ts" ending, so only their targets decide the verdict: the link to
    // /dev/zero is refused and the link to the clip passes.
    std::filesystem::create_symlink("/dev/zero", dir / "zero.ts");
    std::filesystem::create_symlink(clip, dir / "link.ts");

    EXPECT_EQ(CheckPlayableAddress(FileUrl(clip)), AddressVerdict::Playable);
    // libmpv opens "file://localhost/PATH" as the relative path "localhost/PATH", which is not
    // the file checked here.
    EXPECT_EQ(CheckPlayableAddress("file://localhost" + FileUrl(clip).substr(7)),
              AddressVerdict::NotRegularFile);
    // A query after an existing file's path is not stripped off, so the address gives
    // NotRegularFile.
    EXPECT_EQ(CheckPlayableAddress(FileUrl(clip) + "?x"), AddressVerdict::NotRegularFile);
    EXPECT_EQ(CheckPlayableAddress(FileUrl(dir / "link.ts")), AddressVerdict::Playable);
    EXPECT_EQ(CheckPlayableAddress(FileUrl(dir)), AddressVerdict::NotRegularFile);
    EXPECT_EQ(CheckPlayableAddress(FileUrl(fifo)), AddressVerdict::NotRegularFile);
    EXPECT_EQ(CheckPlayableAddress(FileUrl(dir / "zero.ts")), AddressVerdict::NotRegularFile);
    // A percent-encoded line break after the name gives NotRegularFile here, not ControlCharacter.
    EXPECT_EQ(CheckPlayableAddress(FileUrl(clip) + "%0A"), AddressVerdict::NotRegularFile);
    // Removes the folder together with the clip, the pipe and both links.
    std::filesystem::remove_all(dir);
}

// A row's address as the player reads it: "@SITE@" first, then the header suffix set apart.
TEST(PlayableAddress, ARowIsJudgedAsThePlayerReadsIt) {
    // The site folder holds media/clip.mp4, and its file address becomes the base that "@SITE@"
    // stands for.
    const std::filesystem::path site =
        std::filesystem::temp_directory_path() / ("playable-site-" + std::to_string(::getpid()));
    std::filesystem::create_directories(site / "media");
    std::ofstream(site / "media" / "clip.mp4") << "x";
    const std::string base = FileUrl(site);
    const struct {
        std::string address, siteBase;
        AddressVerdict verdict;
    } cases[] = {
        {"http://h/a|User-Agent=u&Referer=r", base, AddressVerdict::Playable},
        {"av://lavfi:sine|User-Agent=u", base, AddressVerdict::SchemeNotAllowed},
        {"http://h/a|X-A=%0A", "", AddressVerdict::Playable},  // the field is dropped, not the address
        {"@SITE@/media/clip.mp4|User-Agent=u", base, AddressVerdict::Playable},
        {"@SITE@/media/missing.mp4", base, AddressVerdict::NotRegularFile},
        {"@SITE@/media", base, AddressVerdict::NotRegularFile},
        {"@SITE@/../../../../../../../dev/zero", base, AddressVerdict::NotRegularFile},
        // Without the folder, only what can be judged without it.
        {"@SITE@/media/missing.mp4", "", AddressVerdict::Playable},
        {"@SITE@/a\nb.mp4", "", AddressVerdict::ControlCharacter},
        {"@SITE@/a\nb.mp4", base, AddressVerdict::ControlCharacter},
    };
    // Per the rows above, the text after "|" is set apart before the address is judged, so a
    // header field with an encoded line break leaves the address Playable. A path that climbs out
    // of the site with ".." is still checked as the file it reaches, /dev/zero. With an empty
    // base, a missing file passes, but a raw line break is refused either way.
    for (const auto& tc : cases) {
        EXPECT_EQ(CheckRowAddress(tc.address, tc.siteBase), tc.verdict)
            << tc.address << " on " << tc.siteBase;
    }
    // Removes the site folder and its media file.
    std::filesystem::remove_all(site);
}

}  // namespace
}  // namespace lumora
