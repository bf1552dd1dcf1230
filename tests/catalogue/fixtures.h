// Catalogue files built in code, as the bytes an author's editor would save.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumora::test {

// Code page 936 (GBK) bytes of a few titles.
inline const std::string kGbkZhongWen = "\xD6\xD0\xCE\xC4";  // 中文
inline const std::string kGbkPinDao = "\xC6\xB5\xB5\xC0";    // 频道

// One well-formed line of category `category`, without its line end.
inline std::string Row(std::string_view category, std::string_view title = "t", std::string_view kind = "M") {
    return std::string(category) + ";;s;;" + std::string(title) + ";;a;;" + std::string(kind);
}

// Lines ended by CR LF, the last one included.
inline std::string Lines(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

// `count` well-formed rows, all of one category.
inline std::vector<std::string> ManyRows(int count, std::string_view category = "0") {
    return std::vector<std::string>(static_cast<size_t>(count), Row(category));
}

}  // namespace lumora::test
