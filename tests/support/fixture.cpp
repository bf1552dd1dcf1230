/*
 * Builds what the program tests start from: rows are made in UTF-8, joined into ";;"-separated
 * lines ending in CR LF, converted to code page 936 through iconv, and written into a private
 * temporary folder under the name the program reads its catalogue from. ProgramFixture then points
 * the headless backend's program folder at that folder and builds the Program, and Start runs the
 * startup, turning a ProgramEnded exception into its status. TempFolder owns the folder and
 * removes it, with everything in it, when it is destroyed.
 */
#include "tests/support/fixture.h"

#include <iconv.h>

#include <fstream>
#include <random>
#include <stdexcept>

namespace lumora::testing {

std::string ToCp936(const std::string& utf8) {
    iconv_t cd = iconv_open("CP936", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP936 converter");
    // iconv takes a non-const char** and advances it, so it works on a copy.
    std::string in = utf8;
    // A code page 936 character takes no more bytes than its UTF-8 form, so this leaves room to
    // spare.
    std::string out(in.size() * 2 + 16, '\0');
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // Closed before the check so a throw does not leak the converter.
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1)) throw std::runtime_error("text not representable in CP936");
    // outLeft is the unused tail: "频道" is 6 bytes in UTF-8, the buffer 28, and 4 bytes are
    // written, so 24 are left and cut off.
    out.resize(out.size() - outLeft);
    return out;
}

TempFolder::TempFolder() {
    std::random_device rd;
    // Two draws make a clash with another run's folder unlikely.
    path_ = std::filesystem::temp_directory_path() /
            ("lumora-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

void TempFolder::Write(const std::string& name, const std::string& bytes) const {
    // Binary, so the CR LF line ends are written unchanged.
    std::ofstream out(path_ / name, std::ios::binary);
    out << bytes;
}

std::vector<Row> RowsWithCounts(const std::vector<int>& counts) {
    std::vector<Row> rows;
    for (std::size_t c = 0; c < counts.size(); ++c) {
        for (int n = 0; n < counts[c]; ++n) {
            const std::string cat = std::to_string(c);
            rows.push_back({cat, "", "频道" + cat + "-" + std::to_string(n),
                            "http://127.0.0.1/" + cat + "/" + std::to_string(n), "M"});
        }
    }
    // Example: counts {2, 1} gives rows 0-0, 0-1 and 1-0, then the end mark with category "2",
    // title "end", no address and kind F.
    rows.push_back({std::to_string(counts.size()), "", "end", "", "F"});
    return rows;
}

std::string CatalogueBytes(const std::vector<Row>& rows) {
    std::string text;
    for (const Row& r : rows) {
        text += r.category + ";;" + r.spare + ";;" + r.title + ";;" + r.address + ";;" + r.kind + "\r\n";
    }
    return ToCp936(text);
}

ProgramFixture::ProgramFixture(const std::vector<Row>& rows) {
    // The catalogue is on disk before the Program is built over the folder.
    folder.Write("DEZUV.dll", CatalogueBytes(rows));
    backend.programFolder = folder.path();
    program = std::make_unique<Program>(backend);
}

int ProgramFixture::Start() {
    try {
        StartProgram(*program);
    } catch (const platform::ProgramEnded& ended) {
        return ended.status;
    }
    // StartProgram returned, so the program runs.
    return -1;
}

}  // namespace lumora::testing
