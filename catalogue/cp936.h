// Text conversions of the catalogue reader: code page 936 bytes to UTF-16 code
// units (the units in which the reader counts positions), and UTF-16 to UTF-8
// for storing.
#pragma once

#include <string>
#include <string_view>

namespace lumora {

class Cp936Decoder {
  public:
    Cp936Decoder();
    ~Cp936Decoder();
    Cp936Decoder(const Cp936Decoder&) = delete;
    Cp936Decoder& operator=(const Cp936Decoder&) = delete;

    // False when the C library has no converter for code page 936.
    bool usable() const { return handle_ != nullptr; }

    // Replaces `out` with the text of `bytes`. Every byte that does not start a
    // valid character becomes U+FFFD on its own, so a broken double-byte
    // character never swallows the ASCII byte after it (a ';' or a digit).
    void Decode(std::string_view bytes, std::u16string& out);

  private:
    void* handle_ = nullptr;  // iconv_t
    std::string units_;       // UTF-16LE output of the converter, reused from line to line
};

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace lumora
