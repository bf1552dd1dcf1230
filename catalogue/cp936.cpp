#include "catalogue/cp936.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

#include "catalogue/utf8.h"

namespace lumora {
namespace {

constexpr char16_t kReplacement = u'\uFFFD';

iconv_t AsIconv(void* handle) {
    return static_cast<iconv_t>(handle);
}

}  // namespace

Cp936Decoder::Cp936Decoder() {
    // glibc knows the code page under both names; older builds lack the first.
    for (const char* name : {"CP936", "GBK"}) {
        iconv_t cd = iconv_open("UTF-16LE", name);
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            handle_ = cd;
            return;
        }
    }
}

Cp936Decoder::~Cp936Decoder() {
    if (handle_ != nullptr) iconv_close(AsIconv(handle_));
}

void Cp936Decoder::Decode(std::string_view bytes, std::u16string& out) {
    out.clear();
    if (std::all_of(bytes.begin(), bytes.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        out.assign(bytes.begin(), bytes.end());
        return;
    }
    if (handle_ == nullptr) {
        for (char c : bytes) out.push_back(static_cast<unsigned char>(c) < 0x80 ? char16_t(c) : kReplacement);
        return;
    }

    // A byte never yields more than one UTF-16 unit, so this buffer always suffices.
    if (units_.size() < bytes.size() * 2) units_.resize(bytes.size() * 2);
    char* in = const_cast<char*>(bytes.data());  // iconv's signature; it does not write the input
    size_t inLeft = bytes.size();
    char* outPtr = units_.data();
    size_t outLeft = units_.size();
    while (inLeft > 0) {
        if (iconv(AsIconv(handle_), &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) break;
        if (errno == E2BIG || outLeft < 2) break;  // cannot happen given the size above; stop safely
        // EILSEQ or EINVAL: one byte that starts no valid character.
        *outPtr++ = static_cast<char>(0xFD);
        *outPtr++ = static_cast<char>(0xFF);
        outLeft -= 2;
        ++in;
        --inLeft;
        iconv(AsIconv(handle_), nullptr, nullptr, nullptr, nullptr);
    }
    const size_t produced = static_cast<size_t>(outPtr - units_.data()) / 2;
    out.resize(produced);
    for (size_t i = 0; i < produced; ++i) {
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(units_[2 * i]) |
                                       static_cast<unsigned char>(units_[2 * i + 1]) << 8);
    }
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace lumora
