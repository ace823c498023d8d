// Text as the bytes of a UTF-16 file, shared by the table tests and the table fuzzer.
#ifndef ZELVORIA_TESTS_UTF16_BYTES_H
#define ZELVORIA_TESTS_UTF16_BYTES_H

#include <cstddef>
#include <string>
#include <string_view>

// Well-formed UTF-8 text as UTF-16 with its BOM, in either byte order.
inline std::string Utf16WithBom(std::string_view utf8, bool bigEndian) {
    std::string out;
    const auto put = [&](unsigned unit) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    };
    put(0xFEFF);
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        unsigned c = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(utf8[at + i]) & 0x3Fu);
        at += length;
        if (c >= 0x10000) {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
    }
    return out;
}

#endif
