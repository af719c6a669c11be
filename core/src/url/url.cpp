/*
 * Turns URL text into a Url (scheme, credentials, host, port, path, query, fragment) and writes it
 * back out as text. parse() strips controls, reads the scheme, splits off the fragment and then
 * the query, and takes one of three branches: file, authority (always taken for special schemes),
 * or opaque path. Hosts go through parse_host: bracketed IPv6, an opaque host for non-special
 * schemes, or parse_special_host, which decodes percent escapes, applies ICU's UTS-46 mapping and
 * turns any name that ends in a number into a canonical dotted IPv4 address. Paths go through
 * parse_path, which resolves "." and ".." segments. serialize_impl rebuilds the text from the
 * parsed fields.
 */
#include "url/url.hpp"

#include <unicode/uidna.h>

#include <cstring>
#include <vector>

namespace veltrane::url {

namespace {

// The hex digits are upper case, so escapes come out as, for example, '<' (0x3C) giving "%3C".
constexpr std::string_view kHex = "0123456789ABCDEF";

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Precondition: is_hex(c). Any other character falls through to the last line and yields a
// meaningless value.
int hex_value(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// parse() drops an explicit port that equals this default. "file" and non-special schemes have no
// default, so any explicit port on them is kept.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

// Special schemes accept backslash as a path separator, always take an authority, use the
// SpecialQuery set and get their host parsed as a domain.
bool is_special_scheme(std::string_view s) {
    return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

// Every set encodes control bytes and all bytes from 0x7F up, so each UTF-8 byte of "é" becomes
// its own escape ("%C3%A9"). Fragment adds a few printable characters. Query adds '#',
// SpecialQuery adds the quote on top of that, and Path and then Userinfo are successively wider.
bool in_set(unsigned char c, EncodeSet set) {
    if (c < 0x20 || c > 0x7E) return true;
    switch (set) {
        case EncodeSet::C0Control: return false;
        case EncodeSet::Fragment: return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
        case EncodeSet::Query: return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
        case EncodeSet::SpecialQuery: return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '\'';
        case EncodeSet::Path:
            return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' || c == '{' ||
                   c == '}';
        case EncodeSet::Userinfo:
            return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' || c == '{' ||
                   c == '}' || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' || c == '\\' ||
                   c == ']' || c == '^' || c == '|';
    }
    // Reached only for a value outside the enum. Such a value encodes only controls and non-ASCII
    // bytes.
    return false;
}

// Appends to out rather than replacing it. Each byte in the set becomes '%' followed by its two
// hex digits, high nibble first.
void percent_encode(std::string& out, std::string_view s, EncodeSet set) {
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (in_set(c, set)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
}

// A '%' counts as an escape only when two hex digits follow it. "%4" and "%zz" are copied
// literally. Decoding is a single pass, so "%2541" becomes "%41" and not "A".
std::string percent_decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && is_hex(s[i + 1]) && is_hex(s[i + 2])) {
            out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Used on an opaque host directly and, through is_forbidden_domain_cp, on a special host after
// IDNA mapping.
bool is_forbidden_host_cp(unsigned char c) {
    switch (c) {
        case 0x00: case 0x09: case 0x0A: case 0x0D: case ' ': case '#': case '/': case ':': case '<': case '>':
        case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
            return true;
        default:
            return false;
    }
}

// The domain set adds every control byte, DEL and '%'. A '%' still present after decoding and
// mapping therefore rejects the host.
bool is_forbidden_domain_cp(unsigned char c) {
    return is_forbidden_host_cp(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// The IPv4 number parser: decimal, octal with a leading 0, hexadecimal with 0x.
bool parse_ipv4_number(std::string_view s, std::uint64_t& value) {
    if (s.empty()) return false;
    int radix = 10;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        radix = 16;
        s.remove_prefix(2);
    } else if (s.size() >= 2 && s[0] == '0') {
        radix = 8;
        s.remove_prefix(1);
    }
    value = 0;
    for (char c : s) {
        int d;
        if (radix == 16 && is_hex(c)) d = hex_value(c);
        else if (radix == 10 && is_digit(c)) d = c - '0';
        else if (radix == 8 && c >= '0' && c <= '7') d = c - '0';
        else return false;
        // Once the value exceeds 2^40 it stops growing, yet the remaining digits are still
        // validated. Long inputs cannot overflow, and they stay above every limit parse_ipv4
        // allows (at most 2^32).
        if (value <= (1ull << 40)) value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
    }
    return true;
}

// Always returns at least one part, and empty parts are kept: "a..b" gives "a", "", "b", and "a."
// gives "a", "".
std::vector<std::string_view> split_dots(std::string_view s) {
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    for (;;) {
        std::size_t dot = s.find('.', pos);
        if (dot == std::string_view::npos) {
            parts.push_back(s.substr(pos));
            return parts;
        }
        parts.push_back(s.substr(pos, dot - pos));
        pos = dot + 1;
    }
}

// One trailing empty label is ignored, so "1.2.3.4." counts as numeric. "foo.09" counts too,
// because its last label is all digits; parse_ipv4 then rejects it, since 09 is not valid octal.
// "example.com" does not count.
bool ends_in_a_number(std::string_view s) {
    auto parts = split_dots(s);
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    std::string_view last = parts.back();
    if (!last.empty()) {
        bool digits = true;
        for (char c : last) digits = digits && is_digit(c);
        if (digits) return true;
    }
    std::uint64_t v;
    return parse_ipv4_number(last, v);
}

// Domain to ASCII by UTS-46 (non-transitional, no STD3 rules, no hyphen or DNS-length checks).
std::optional<std::string> domain_to_ascii(const std::string& domain) {
    UErrorCode status = U_ZERO_ERROR;
    static UIDNA* idna = [] {
        UErrorCode st = U_ZERO_ERROR;
        return uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                   UIDNA_NONTRANSITIONAL_TO_UNICODE,
                               &st);
    }();
    if (idna == nullptr) return std::nullopt;
    // Starts with four bytes per input byte plus slack. On U_BUFFER_OVERFLOW_ERROR, n holds the
    // length needed, and the conversion is run again into a buffer of exactly that size.
    std::string out(domain.size() * 4 + 64, '\0');
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    int32_t n = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                       static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        out.assign(static_cast<std::size_t>(n), '\0');
        info = UIDNA_INFO_INITIALIZER;
        n = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                   static_cast<int32_t>(out.size()), &info, &status);
    }
    if (U_FAILURE(status)) return std::nullopt;
    // Only the listed length, empty-label and hyphen errors are tolerated. Any other IDNA error,
    // such as a bidi or ContextJ violation, rejects the host.
    constexpr uint32_t ignored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                 UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                 UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    if ((info.errors & ~ignored) != 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(n));
    // An input that maps to nothing, such as an empty string, is refused here rather than becoming
    // an empty domain.
    if (out.empty()) return std::nullopt;
    return out;
}

// Space, '@', ':' and the other forbidden characters fail outright. '%' and non-ASCII bytes are
// allowed, and the non-ASCII bytes are percent-encoded.
Result<Host> parse_opaque_host(std::string_view input) {
    for (char c : input) {
        if (is_forbidden_host_cp(static_cast<unsigned char>(c))) return fail(std::string("invalid domain character"));
    }
    Host h{HostKind::Opaque, {}};
    percent_encode(h.text, input, EncodeSet::C0Control);
    return h;
}

// An IPv6 host is stored in canonical form without its brackets; serialize_impl adds them back.
// parse_special_host hands bracketed input back to this function, which handles '[' first, so the
// two calls cannot loop.
Result<Host> parse_host(std::string_view input, bool special) {
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') return fail(std::string("invalid IPv6 address"));
        auto addr = parse_ipv6(input.substr(1, input.size() - 2));
        if (!addr) return fail(std::string("invalid IPv6 address"));
        return Host{HostKind::Ipv6, serialize_ipv6(*addr)};
    }
    if (!special) return parse_opaque_host(input);
    return parse_special_host(input);
}

// The single-dot match is exact, so "%2e" and "%2E" match but a mixed form cannot occur. The
// double-dot check lowercases first, so ".%2E" and "%2E%2e" both count as "..".
bool is_single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }
bool is_double_dot(std::string_view s) {
    if (s == "..") return true;
    std::string l;
    for (char c : s) l += lower(c);
    return l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// With normalized_only false, "C|" also counts; parse_path rewrites it to "C:".
bool is_windows_drive_letter(std::string_view s, bool normalized_only) {
    return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || (!normalized_only && s[1] == '|'));
}

// Parses a hierarchical path (after the host, or the whole rest for a file URL without host)
// into its serialised form.
std::string parse_path(std::string_view rest, bool special, bool is_file) {
    // Trace for "/a/b/..": the leading '/' is skipped, "a" and "b" are pushed, and ".." pops "b".
    // Because ".." was last, an empty segment is pushed, giving "/a/".
    std::vector<std::string> segs;
    std::size_t pos = 0;
    // A path given after an authority starts with a separator; a leading separator is skipped.
    if (!rest.empty() && (rest[0] == '/' || (special && rest[0] == '\\'))) pos = 1;
    for (;;) {
        std::size_t end = pos;
        while (end < rest.size() && !(rest[end] == '/' || (special && rest[end] == '\\'))) ++end;
        std::string_view buf = rest.substr(pos, end - pos);
        bool at_end = end >= rest.size();
        if (is_double_dot(buf)) {
            // In a file URL, ".." never removes a lone drive-letter segment, so "/C:/.." keeps
            // "C:".
            if (!segs.empty() && !(is_file && segs.size() == 1 && is_windows_drive_letter(segs[0], true))) {
                segs.pop_back();
            }
            // A dot segment at the end leaves a trailing slash, the way a directory would.
            if (at_end) segs.emplace_back();
        } else if (is_single_dot(buf)) {
            if (at_end) segs.emplace_back();
        } else {
            std::string seg;
            if (is_file && segs.empty() && is_windows_drive_letter(buf, false)) {
                seg = std::string{buf[0], ':'};
            } else {
                // Dot detection runs on the raw text before encoding, so "%2e" segments are
                // resolved rather than kept.
                percent_encode(seg, buf, EncodeSet::Path);
            }
            segs.push_back(std::move(seg));
        }
        if (at_end) break;
        pos = end + 1;
    }
    std::string out;
    for (const auto& s : segs) {
        out += '/';
        out += s;
    }
    return out;
}

}  // namespace

bool Url::special() const { return is_special_scheme(scheme); }

std::optional<std::uint32_t> parse_ipv4(std::string_view input, bool* failure) {
    *failure = false;
    auto parts = split_dots(input);
    // A single trailing dot is allowed. An empty part anywhere else fails in parse_ipv4_number.
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) {
        *failure = true;
        return std::nullopt;
    }
    std::vector<std::uint64_t> numbers;
    for (auto p : parts) {
        std::uint64_t v;
        if (!parse_ipv4_number(p, v)) {
            *failure = true;
            return std::nullopt;
        }
        numbers.push_back(v);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) {
            *failure = true;
            return std::nullopt;
        }
    }
    std::uint64_t limit = 1ull << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) {
        *failure = true;
        return std::nullopt;
    }
    std::uint64_t ipv4 = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) ipv4 += numbers[i] << (8 * (3 - i));
    return static_cast<std::uint32_t>(ipv4);
}

// Reads up to eight 16-bit pieces of at most four hex digits each. "::" sets compress to the index
// where the pieces after the gap begin. An optional dotted IPv4 tail fills the last two pieces.
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view in) {
    std::array<std::uint16_t, 8> addr{};
    int piece = 0;
    int compress = -1;
    std::size_t p = 0;
    auto c = [&](std::size_t k) -> int { return k < in.size() ? static_cast<unsigned char>(in[k]) : -1; };
    // A leading ':' must be part of "::". Trace for "::1": piece=compress=1, 1 lands in addr[1],
    // and the final swap moves it to addr[7].
    if (c(p) == ':') {
        if (c(p + 1) != ':') return std::nullopt;
        p += 2;
        compress = ++piece;
    }
    while (c(p) != -1) {
        if (piece == 8) return std::nullopt;
        if (c(p) == ':') {
            if (compress != -1) return std::nullopt;
            ++p;
            compress = ++piece;
            continue;
        }
        int value = 0, length = 0;
        // At most four hex digits are taken. A fifth digit then fails the check on the following
        // character.
        while (length < 4 && c(p) != -1 && is_hex(static_cast<char>(c(p)))) {
            value = value * 16 + hex_value(static_cast<char>(c(p)));
            ++p;
            ++length;
        }
        // The hex digits just read were the start of an IPv4 tail, so p rewinds over them. The
        // tail needs two free pieces (piece at most 6). Each octet must be 0 to 255 with no
        // leading zero, and exactly four octets must be present. Nothing may follow the tail.
        if (c(p) == '.') {
            if (length == 0) return std::nullopt;
            p -= static_cast<std::size_t>(length);
            if (piece > 6) return std::nullopt;
            int numbers_seen = 0;
            while (c(p) != -1) {
                int v4 = -1;
                if (numbers_seen > 0) {
                    if (c(p) == '.' && numbers_seen < 4) ++p;
                    else return std::nullopt;
                }
                if (c(p) == -1 || !is_digit(static_cast<char>(c(p)))) return std::nullopt;
                while (c(p) != -1 && is_digit(static_cast<char>(c(p)))) {
                    int n = c(p) - '0';
                    if (v4 == -1) v4 = n;
                    else if (v4 == 0) return std::nullopt;
                    else v4 = v4 * 10 + n;
                    if (v4 > 255) return std::nullopt;
                    ++p;
                }
                addr[static_cast<std::size_t>(piece)] =
                    static_cast<std::uint16_t>(addr[static_cast<std::size_t>(piece)] * 0x100 + v4);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece;
            }
            if (numbers_seen != 4) return std::nullopt;
            break;
        } else if (c(p) == ':') {
            ++p;
            // A single trailing colon, as in "1:", fails.
            if (c(p) == -1) return std::nullopt;
        } else if (c(p) != -1) {
            return std::nullopt;
        }
        addr[static_cast<std::size_t>(piece)] = static_cast<std::uint16_t>(value);
        ++piece;
    }
    // The pieces written after the gap, [compress, piece), are swapped to the end of the array,
    // and the slots in between stay zero. Without "::", exactly eight pieces are required.
    if (compress != -1) {
        int swaps = piece - compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(addr[static_cast<std::size_t>(piece)], addr[static_cast<std::size_t>(compress + swaps - 1)]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return std::nullopt;
    }
    return addr;
}

std::string serialize_ipv4(std::uint32_t a) {
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255) +
           "." + std::to_string(a & 255);
}

// Compresses the first longest run of at least two zero pieces; best_len starts at 1, and the
// strict '>' keeps the earlier of two equal runs. Trace for {1,0,0,0,0,0,0,1}: "1:", then ":" at
// the run, then zeros skipped, then "1", giving "1::1". All zeros gives "::".
std::string serialize_ipv6(const std::array<std::uint16_t, 8>& a) {
    // The first longest run of two or more zero pieces is compressed.
    int best = -1, best_len = 1;
    for (int i = 0; i < 8;) {
        if (a[static_cast<std::size_t>(i)] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && a[static_cast<std::size_t>(j)] == 0) ++j;
        if (j - i > best_len) {
            best = i;
            best_len = j - i;
        }
        i = j;
    }
    std::string out;
    bool ignore0 = false;
    for (int i = 0; i < 8; ++i) {
        if (ignore0 && a[static_cast<std::size_t>(i)] == 0) continue;
        ignore0 = false;
        if (i == best) {
            // The piece before the run has already written its ':', so only one more is added,
            // except at the start.
            out += i == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        char buf[8];
        std::snprintf(buf, sizeof buf, "%x", a[static_cast<std::size_t>(i)]);
        out += buf;
        if (i != 7) out += ':';
    }
    return out;
}

Result<Host> parse_special_host(std::string_view input) {
    if (input.empty()) return fail(std::string("empty host"));
    if (input.front() == '[') return parse_host(input, true);
    std::string domain = percent_decode(input);
    auto ascii = domain_to_ascii(domain);
    if (!ascii) return fail(std::string("invalid international domain name"));
    for (char c : *ascii) {
        if (is_forbidden_domain_cp(static_cast<unsigned char>(c))) return fail(std::string("invalid domain character"));
    }
    if (ends_in_a_number(*ascii)) {
        bool failure = false;
        auto v4 = parse_ipv4(*ascii, &failure);
        if (!v4) return fail(std::string("invalid IPv4 address"));
        return Host{HostKind::Ipv4, serialize_ipv4(*v4)};
    }
    return Host{HostKind::Domain, std::move(*ascii)};
}

Result<Url> parse(std::string_view raw) {
    // Refuses input over 0xFFFFFFFF bytes before any copying.
    if (raw.size() > 0xFFFFFFFFull) return fail(std::string("URLs more than 4 GB are not supported"));
    // Leading and trailing C0 controls and spaces go; tabs and newlines anywhere go.
    std::size_t b = 0, e = raw.size();
    while (b < e && static_cast<unsigned char>(raw[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(raw[e - 1]) <= 0x20) --e;
    std::string in;
    in.reserve(e - b);
    for (std::size_t i = b; i < e; ++i) {
        if (raw[i] != '\t' && raw[i] != '\n' && raw[i] != '\r') in += raw[i];
    }

    Url url;
    std::size_t colon = 0;
    // No base URL is supported, so any input without a letter-led scheme followed by ':' fails as
    // relative.
    if (in.empty() || !is_alpha(in[0])) return fail(std::string("relative URL without a base"));
    while (colon < in.size() && (is_alpha(in[colon]) || is_digit(in[colon]) || in[colon] == '+' ||
                                 in[colon] == '-' || in[colon] == '.')) {
        ++colon;
    }
    if (colon >= in.size() || in[colon] != ':') return fail(std::string("relative URL without a base"));
    for (std::size_t i = 0; i < colon; ++i) url.scheme += lower(in[i]);
    std::string_view rest = std::string_view(in).substr(colon + 1);
    const bool special = url.special();
    const bool is_file = url.scheme == "file";

    // Fragment and query are split off first; neither can hold the other's start.
    std::size_t hash = rest.find('#');
    // The fragment is cut at the first '#' before the query is looked for, so a '?' after '#'
    // belongs to the fragment.
    if (hash != std::string_view::npos) {
        std::string frag;
        percent_encode(frag, rest.substr(hash + 1), EncodeSet::Fragment);
        url.fragment = std::move(frag);
        rest = rest.substr(0, hash);
    }
    auto take_query = [&](std::string_view& part) {
        std::size_t q = part.find('?');
        if (q == std::string_view::npos) return;
        std::string query;
        percent_encode(query, part.substr(q + 1), special ? EncodeSet::SpecialQuery : EncodeSet::Query);
        url.query = std::move(query);
        part = part.substr(0, q);
    };

    auto is_sep = [&](char c) { return c == '/' || (special && c == '\\'); };

    if (is_file) {
        take_query(rest);
        url.host = Host{HostKind::Empty, {}};
        if (rest.size() >= 2 && is_sep(rest[0]) && is_sep(rest[1])) {
            std::string_view after = rest.substr(2);
            std::size_t end = 0;
            while (end < after.size() && !is_sep(after[end])) ++end;
            std::string_view host = after.substr(0, end);
            if (is_windows_drive_letter(host, false)) {
                url.path = parse_path(after, true, true);
            } else {
                if (!host.empty()) {
                    auto h = parse_host(host, true);
                    if (!h) return fail(std::move(h.error()));
                    // The host "localhost" is dropped, leaving the empty host set above.
                    if (!(h->kind == HostKind::Domain && h->text == "localhost")) url.host = std::move(*h);
                }
                url.path = parse_path(after.substr(end), true, true);
            }
        } else {
            url.path = parse_path(rest, true, true);
        }
        if (url.path.empty()) url.path = "/";
        return url;
    }

    std::string_view authority;
    bool has_authority = false;
    // A special scheme takes an authority whatever the number of slashes or backslashes after the
    // colon, even none: "https:example.com" has host "example.com". A non-special scheme needs
    // exactly "//".
    if (special) {
        std::size_t i = 0;
        while (i < rest.size() && (rest[i] == '/' || rest[i] == '\\')) ++i;
        rest = rest.substr(i);
        has_authority = true;
    } else if (rest.starts_with("//")) {
        rest = rest.substr(2);
        has_authority = true;
    }

    if (has_authority) {
        std::size_t end = 0;
        while (end < rest.size() && !is_sep(rest[end]) && rest[end] != '?') ++end;
        authority = rest.substr(0, end);
        rest = rest.substr(end);
        // The last '@' separates credentials from the host, and the first ':' before it separates
        // username from password. With "a@b@h", the username is "a%40b" and the host is "h".
        std::size_t at = authority.rfind('@');
        std::string_view hostport = authority;
        if (at != std::string_view::npos) {
            std::string_view cred = authority.substr(0, at);
            hostport = authority.substr(at + 1);
            std::size_t c = cred.find(':');
            percent_encode(url.username, cred.substr(0, c), EncodeSet::Userinfo);
            if (c != std::string_view::npos) percent_encode(url.password, cred.substr(c + 1), EncodeSet::Userinfo);
            if (hostport.empty()) return fail(std::string("empty host"));
        }
        // The port separator is the first ":" outside brackets.
        std::size_t port_colon = std::string_view::npos;
        bool in_brackets = false;
        for (std::size_t i = 0; i < hostport.size(); ++i) {
            if (hostport[i] == '[') in_brackets = true;
            else if (hostport[i] == ']') in_brackets = false;
            else if (hostport[i] == ':' && !in_brackets) {
                port_colon = i;
                break;
            }
        }
        std::string_view host_text = hostport.substr(0, port_colon);
        // A port needs a host in front of it, whatever the scheme.
        if ((special || port_colon != std::string_view::npos) && host_text.empty()) {
            return fail(std::string("empty host"));
        }
        // The host is parsed before the port, so a bad host is reported even when the port is bad too.
        if (host_text.empty()) {
            url.host = Host{HostKind::Empty, {}};
        } else {
            auto h = parse_host(host_text, special);
            if (!h) return fail(std::move(h.error()));
            url.host = std::move(*h);
        }
        if (port_colon != std::string_view::npos) {
            std::string_view port = hostport.substr(port_colon + 1);
            std::uint32_t value = 0;
            for (char c : port) {
                if (!is_digit(c)) return fail(std::string("invalid port number"));
                value = value * 10 + static_cast<std::uint32_t>(c - '0');
                if (value > 65535) return fail(std::string("invalid port number"));
            }
            if (!port.empty() && default_port(url.scheme) != value) url.port = static_cast<std::uint16_t>(value);
        }
        take_query(rest);
        // A non-special URL with an authority and nothing after it keeps an empty path.
        if (special || !rest.empty()) url.path = parse_path(rest, special, false);
        if (special && url.path.empty()) url.path = "/";
        return url;
    }

    take_query(rest);
    // Without an authority, a path starting with '/' is hierarchical. Anything else is opaque, and
    // only controls and non-ASCII bytes are encoded in it.
    if (!rest.empty() && rest[0] == '/') {
        url.path = parse_path(rest, false, false);
    } else {
        // An opaque path (mailto:, data:, urn:).
        percent_encode(url.path, rest, EncodeSet::C0Control);
    }
    return url;
}

namespace {
// Credentials are written only when asked for and present. The password is written only when it is
// non-empty.
std::string serialize_impl(const Url& u, bool credentials) {
    std::string out = u.scheme + ":";
    if (u.host) {
        out += "//";
        if (credentials && (!u.username.empty() || !u.password.empty())) {
            out += u.username;
            if (!u.password.empty()) out += ":" + u.password;
            out += '@';
        }
        if (u.host->kind == HostKind::Ipv6) out += "[" + u.host->text + "]";
        else out += u.host->text;
        if (u.port) out += ":" + std::to_string(*u.port);
    } else if (u.path.starts_with("//")) {
        out += "/.";
    }
    out += u.path;
    if (u.query) out += "?" + *u.query;
    if (u.fragment) out += "#" + *u.fragment;
    return out;
}
}  // namespace

std::string Url::serialize() const { return serialize_impl(*this, true); }
// Leaves out the username and password; everything else matches serialize().
std::string Url::serialize_without_credentials() const { return serialize_impl(*this, false); }

}  // namespace veltrane::url
