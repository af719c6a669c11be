/*
 * Validates and lossily decodes UTF-8 through one shared routine, sequence_length, which applies
 * the well-formed byte ranges. Only leads C2 to F4 are allowed, and the second byte's range
 * narrows after E0, ED, F0 and F4 to exclude overlong forms, surrogates and values past U+10FFFF.
 */
#include "converter/extractor/utf8.hpp"

namespace veltrane::extractor {

namespace {

// Length of the well-formed sequence starting at s[i], or 0 when it is ill-formed; for an
// ill-formed start, *bad gets the length of the maximal ill-formed subsequence.
std::size_t sequence_length(std::string_view s, std::size_t i, std::size_t* bad) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) return 1;
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        // A stray continuation byte, C0, C1 or F5 to FF is replaced on its own.
        if (bad) *bad = 1;
        return 0;
    }
    std::size_t k = 1;
    for (; k <= need; ++k) {
        // A sequence cut off by the end of the text is ill-formed, e.g. a final E2 82 gives bad 2.
        if (i + k >= s.size()) break;
        unsigned char cc = b(i + k);
        unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (cc < l || cc > h) break;
    }
    if (k == need + 1) return need + 1;
    // k is at least 1 here. For E2 82 41 the third byte fails at k 2, so E2 82 becomes one U+FFFD
    // and decoding resumes at 41.
    if (bad) *bad = k;
    return 0;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        // Fast path over ASCII.
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t n = sequence_length(s, i, nullptr);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string decode_utf8_lossy(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t bad = 0;
        std::size_t n = sequence_length(s, i, &bad);
        if (n == 0) {
            // U+FFFD in UTF-8; bad is at least 1, so the loop always advances.
            out += "\xEF\xBF\xBD";
            i += bad;
        } else {
            out.append(s.data() + i, n);
            i += n;
        }
    }
    return out;
}

}  // namespace veltrane::extractor
