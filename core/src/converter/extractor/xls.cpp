#include "converter/extractor/xls.hpp"

#include <gsf/gsf.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "converter/extractor/office.hpp"
#include "util/text_buffer.hpp"
#include "util/unicode.hpp"

namespace veltrane::extractor::xls {

using converter::ConvertError;

namespace {

// ---- bytes and text ----------------------------------------------------------------------------

using Byte = unsigned char;

std::uint16_t u16(const Byte* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const Byte* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
double f64(const Byte* p) {
    std::uint64_t bits = static_cast<std::uint64_t>(u32(p)) | (static_cast<std::uint64_t>(u32(p + 4)) << 32);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

using unicode::append_utf8;

constexpr std::uint32_t kReplacement = 0xFFFD;

// UTF-16LE code units to UTF-8; a surrogate pair may be split between two calls.
struct Utf16Decoder {
    std::uint32_t high = 0;  // a pending high surrogate

    void put(std::string& out, std::uint32_t unit) {
        if (high) {
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                append_utf8(out, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
                high = 0;
                return;
            }
            append_utf8(out, kReplacement);
            high = 0;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) high = unit;
        else if (unit >= 0xDC00 && unit <= 0xDFFF) append_utf8(out, kReplacement);
        else append_utf8(out, unit);
    }
    void finish(std::string& out) {
        if (high) append_utf8(out, kReplacement);
        high = 0;
    }
};

void append_latin1(std::string& out, const Byte* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] < 0x80) out += static_cast<char>(p[i]);
        else append_utf8(out, p[i]);
    }
}

// iconv's name for a Windows code page as the CODEPAGE record stores it.
std::string charset_of(unsigned codepage) {
    switch (codepage) {
        case 0:
        case 367:    // US-ASCII
        case 1200:   // UTF-16 claimed for 8-bit texts: nothing better than the Windows default
        case 32769:  // Windows ANSI as Excel 2 and 3 write it
            return "CP1252";
        case 1361: return "JOHAB";
        case 10000:
        case 32768: return "MACINTOSH";
        case 10007: return "MAC-CYRILLIC";
        default: return "CP" + std::to_string(codepage);
    }
}

// 8-bit texts of BIFF2 to BIFF5 in the workbook's code page, through iconv. A byte sequence the
// code page does not define becomes U+FFFD.
class CodepageDecoder {
public:
    ~CodepageDecoder() { close(); }
    CodepageDecoder() = default;
    CodepageDecoder(const CodepageDecoder&) = delete;
    CodepageDecoder& operator=(const CodepageDecoder&) = delete;

    void set_codepage(unsigned cp) {
        if (opened_ && cp == codepage_) return;
        close();
        codepage_ = cp;
        opened_ = true;
        cd_ = iconv_open("UTF-8", charset_of(cp).c_str());
        if (cd_ == kNone) cd_ = iconv_open("UTF-8", "CP1252");
    }

    void append(std::string& out, const Byte* p, std::size_t n) {
        bool ascii = true;
        for (std::size_t i = 0; i < n && ascii; ++i) ascii = p[i] < 0x80;
        if (ascii) {
            out.append(reinterpret_cast<const char*>(p), n);
            return;
        }
        if (!opened_) set_codepage(0);
        if (cd_ == kNone) return append_latin1(out, p, n);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(reinterpret_cast<const char*>(p));
        std::size_t in_left = n;
        char buf[1024];
        while (in_left > 0) {
            char* o = buf;
            std::size_t o_left = sizeof buf;
            std::size_t rc = iconv(cd_, &in, &in_left, &o, &o_left);
            out.append(buf, static_cast<std::size_t>(o - buf));
            if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
                // An undefined or incomplete sequence: one byte is replaced and skipped.
                append_utf8(out, kReplacement);
                ++in;
                --in_left;
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            }
        }
        char* o = buf;
        std::size_t o_left = sizeof buf;
        iconv(cd_, nullptr, nullptr, &o, &o_left);
        out.append(buf, static_cast<std::size_t>(o - buf));
    }

private:
    static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
    void close() {
        if (opened_ && cd_ != kNone) iconv_close(cd_);
        cd_ = kNone;
        opened_ = false;
    }
    iconv_t cd_ = kNone;
    unsigned codepage_ = 0;
    bool opened_ = false;
};

// ---- records -----------------------------------------------------------------------------------

namespace rec {
constexpr std::uint16_t kBof2 = 0x0009, kBof3 = 0x0209, kBof4 = 0x0409, kBof = 0x0809;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kContinue = 0x003C;
constexpr std::uint16_t kCodepage = 0x0042;
constexpr std::uint16_t kDatemode = 0x0022;
constexpr std::uint16_t kFilepass = 0x002F;
constexpr std::uint16_t kBoundsheet = 0x0085;
constexpr std::uint16_t kSst = 0x00FC;
constexpr std::uint16_t kLabelSst = 0x00FD;
constexpr std::uint16_t kNumber = 0x0203, kNumber2 = 0x0003;
constexpr std::uint16_t kLabel = 0x0204, kLabel2 = 0x0004;
constexpr std::uint16_t kRstring = 0x00D6;
constexpr std::uint16_t kBoolErr = 0x0205, kBoolErr2 = 0x0005;
constexpr std::uint16_t kInteger2 = 0x0002;
constexpr std::uint16_t kRk = 0x027E;
constexpr std::uint16_t kMulRk = 0x00BD;
constexpr std::uint16_t kFormula = 0x0006, kFormula3 = 0x0206, kFormula4 = 0x0406;
constexpr std::uint16_t kString = 0x0207, kString2 = 0x0007;

bool is_bof(std::uint16_t id) { return id == kBof2 || id == kBof3 || id == kBof4 || id == kBof; }
}  // namespace rec

struct Record {
    std::uint16_t id = 0;
    const Byte* data = nullptr;
    std::size_t len = 0;
    std::size_t end = 0;  // stream offset of the next record
};

// The record at `pos`, or nothing when its header or data would run past the stream.
std::optional<Record> record_at(std::string_view stream, std::size_t pos) {
    if (pos > stream.size() || stream.size() - pos < 4) return std::nullopt;
    const Byte* p = reinterpret_cast<const Byte*>(stream.data()) + pos;
    Record r;
    r.id = u16(p);
    r.len = u16(p + 2);
    if (stream.size() - pos - 4 < r.len) return std::nullopt;
    r.data = p + 4;
    r.end = pos + 4 + r.len;
    return r;
}

// The data of a record and of the CONTINUE records after it, read as one sequence. Character
// data split at a record boundary carries a fresh option byte (8- or 16-bit characters) at the
// start of the next piece.
class Pieces {
public:
    void add(const Byte* p, std::size_t n) { pieces_.push_back({p, n}); }

    bool skip(std::size_t n) {
        while (n > 0) {
            if (!next_if_empty()) return false;
            std::size_t k = std::min(n, left());
            off_ += k;
            n -= k;
        }
        return true;
    }
    bool read(Byte* dst, std::size_t n) {
        while (n > 0) {
            if (!next_if_empty()) return false;
            std::size_t k = std::min(n, left());
            std::memcpy(dst, pieces_[i_].first + off_, k);
            off_ += k;
            dst += k;
            n -= k;
        }
        return true;
    }
    bool u8(std::uint8_t& v) { return read(&v, 1); }
    bool u16v(std::uint16_t& v) {
        Byte b[2];
        if (!read(b, 2)) return false;
        v = u16(b);
        return true;
    }
    bool u32v(std::uint32_t& v) {
        Byte b[4];
        if (!read(b, 4)) return false;
        v = u32(b);
        return true;
    }

    // `count` characters, 16-bit when `wide`; false when the data ends first (what was read stays).
    bool chars(std::size_t count, bool wide, std::string& out) {
        Utf16Decoder utf16;
        while (count > 0) {
            if (left() == 0) {
                if (i_ + 1 >= pieces_.size()) break;
                ++i_;
                off_ = 0;
                std::uint8_t option = 0;
                if (!u8(option)) break;
                wide = option & 1;
                continue;
            }
            const Byte* p = pieces_[i_].first + off_;
            std::size_t n = std::min(count, wide ? left() / 2 : left());
            if (n == 0) break;  // half a 16-bit character before the boundary
            if (wide) {
                for (std::size_t k = 0; k < n; ++k) utf16.put(out, u16(p + 2 * k));
            } else {
                utf16.finish(out);
                append_latin1(out, p, n);
            }
            off_ += wide ? 2 * n : n;
            count -= n;
        }
        utf16.finish(out);
        return count == 0;
    }

    bool at_end() {
        while (left() == 0 && i_ + 1 < pieces_.size()) {
            ++i_;
            off_ = 0;
        }
        return left() == 0;
    }

private:
    std::size_t left() const { return i_ < pieces_.size() ? pieces_[i_].second - off_ : 0; }
    bool next_if_empty() {
        while (left() == 0) {
            if (i_ + 1 >= pieces_.size()) return false;
            ++i_;
            off_ = 0;
        }
        return true;
    }
    std::vector<std::pair<const Byte*, std::size_t>> pieces_;
    std::size_t i_ = 0, off_ = 0;
};

// A BIFF8 unicode string: character count, option byte, [rich-text run count], [extension size],
// characters, [runs], [extension]. Returns false when the data ends inside it.
bool read_unicode_string(Pieces& p, bool long_count, std::string& out) {
    std::uint16_t count = 0;
    if (long_count) {
        if (!p.u16v(count)) return false;
    } else {
        std::uint8_t c = 0;
        if (!p.u8(c)) return false;
        count = c;
    }
    std::uint8_t option = 0;
    if (!p.u8(option)) return false;
    std::uint16_t runs = 0;
    std::uint32_t ext = 0;
    if ((option & 0x08) && !p.u16v(runs)) return false;
    if ((option & 0x04) && !p.u32v(ext)) return false;
    if (!p.chars(count, option & 0x01, out)) return false;
    return p.skip(4u * runs) && p.skip(ext);
}

// ---- cells -------------------------------------------------------------------------------------

const char* error_text(std::uint8_t code) {
    switch (code) {
        case 0x00: return "#NULL!";
        case 0x07: return "#DIV/0!";
        case 0x0F: return "#VALUE!";
        case 0x17: return "#REF!";
        case 0x1D: return "#NAME?";
        case 0x24: return "#NUM!";
        case 0x2A: return "#N/A";
        case 0x2B: return "#DATA!";
        default: return nullptr;  // not an error value: the cell is left out
    }
}

double rk_value(std::uint32_t rk) {
    double v;
    if (rk & 0x02) {
        v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 0x01) ? v / 100 : v;
}

struct TextTooLarge {
    std::size_t limit;
};

class Reader {
public:
    Reader(std::string_view stream, std::size_t max_text, Overflow overflow, bool named_workbook)
        : s_(stream),
          max_text_(std::min<std::size_t>(max_text, 1u << 30)),
          // A cut text still reads the shared strings up to the usual bound: which strings exist
          // does not depend on how much text is kept.
          max_sst_(overflow == Overflow::cut ? std::max(max_text_, std::min<std::size_t>(kMaxTextBytes, 1u << 30))
                                             : max_text_),
          cut_(overflow == Overflow::cut),
          named_workbook_(named_workbook),
          budget_(stream.size()) {}

    Result<Workbook> run();

private:
    struct Cell {
        std::uint32_t row, col;
        std::uint32_t off, len;  // in texts_, which stays below max_text_
    };
    struct SheetEntry {
        std::size_t offset;
        bool worksheet;
        std::string raw_name;
        bool wide_name;
    };

    int version_from_bof(const Record& r) const;
    Result<Unit> read_globals(std::size_t& pos);
    void read_sheet(std::size_t pos, bool whole_stream);
    void parse_sst(const Record& first, std::size_t& next);
    void decode8(std::string& out, const Byte* p, std::size_t n);
    // An 8-bit text with a byte or 16-bit count at `at`, clamped to the record.
    void append_counted(std::string& out, const Record& r, std::size_t at, bool byte_count);
    void add_cell(std::uint32_t row, std::uint32_t col, std::string_view text);
    void add_number(std::uint32_t row, std::uint32_t col, double v) { add_cell(row, col, format_cell_number(v)); }
    // `text` as far as the bound lets it in: the text so far, the sheet's cell texts and a separator
    // per cell (the new one's included, `counted` when its cell is already in cells_) must stay
    // within max_text_. Past it, an error, or (cutting) the part of `text` that reaches one byte
    // beyond the bound, and full_ is set.
    std::string_view fit(std::string_view text, bool counted);
    void flush_sheet();

    std::string_view s_;
    std::size_t max_text_;
    std::size_t max_sst_;  // bytes the shared-string table may hold
    bool cut_;
    bool full_ = false;  // the text reached the bound: nothing more is read
    bool named_workbook_;
    std::size_t budget_;  // bytes of sheet records still to walk: each byte of the stream once
    Workbook wb_;
    CodepageDecoder decoder_;
    std::vector<std::string> sst_;
    std::vector<SheetEntry> sheets_;
    std::vector<Cell> cells_;
    std::string texts_;
};

int Reader::version_from_bof(const Record& r) const {
    switch (r.id) {
        case rec::kBof2: return 2;
        case rec::kBof3: return 3;
        case rec::kBof4: return 4;
        default: break;
    }
    if (r.len >= 2) {
        std::uint16_t v = u16(r.data);
        if (v == 0x0600) return 8;
        if (v == 0x0500) return 5;
    }
    return named_workbook_ ? 8 : 5;
}

void Reader::decode8(std::string& out, const Byte* p, std::size_t n) {
    if (wb_.biff_version >= 8) append_latin1(out, p, n);
    else decoder_.append(out, p, n);
}

void Reader::append_counted(std::string& out, const Record& r, std::size_t at, bool byte_count) {
    std::size_t head = byte_count ? 1 : 2;
    if (r.len < at + head) return;
    std::size_t n = byte_count ? r.data[at] : u16(r.data + at);
    n = std::min(n, r.len - at - head);
    decode8(out, r.data + at + head, n);
}

std::string_view Reader::fit(std::string_view text, bool counted) {
    const std::size_t before = wb_.text.size() + texts_.size() + cells_.size() - (counted ? 1 : 0);
    if (before + 1 + text.size() <= max_text_) return text;
    if (!cut_) throw TextTooLarge{max_text_};
    full_ = true;
    // Where the cells come in order, this text starts at `before` in the sheet's lines; keeping it
    // past max_text_ makes the final cut fall inside it, never after a separator the rest would
    // not have been followed by.
    return text.substr(0, max_text_ + 1 - before);
}

void Reader::add_cell(std::uint32_t row, std::uint32_t col, std::string_view text) {
    text = fit(text, false);
    cells_.push_back({row, col, static_cast<std::uint32_t>(texts_.size()), static_cast<std::uint32_t>(text.size())});
    texts_ += text;
}

void Reader::parse_sst(const Record& first, std::size_t& next) {
    Pieces p;
    p.add(first.data, first.len);
    while (auto c = record_at(s_, next)) {
        if (c->id != rec::kContinue) break;
        p.add(c->data, c->len);
        next = c->end;
    }
    std::uint32_t total = 0, unique = 0;
    if (!p.u32v(total) || !p.u32v(unique)) return;
    sst_.reserve(std::min<std::size_t>(unique, s_.size() / 3));
    std::size_t stored = 0;
    for (std::uint32_t i = 0; i < unique && !p.at_end(); ++i) {
        std::string s;
        bool whole = read_unicode_string(p, true, s);
        stored += s.size() + sizeof(std::string);
        if (stored > max_sst_) throw TextTooLarge{max_sst_};
        sst_.push_back(std::move(s));
        if (!whole) break;
    }
}

Result<Unit> Reader::read_globals(std::size_t& pos) {
    while (auto r = record_at(s_, pos)) {
        pos = r->end;
        switch (r->id) {
            case rec::kEof: return Unit{};
            case rec::kFilepass: return fail(std::string("the workbook is encrypted"));
            case rec::kCodepage:
                if (r->len >= 2) {
                    wb_.codepage = u16(r->data);
                    decoder_.set_codepage(wb_.codepage);
                }
                break;
            case rec::kDatemode:
                if (r->len >= 2) wb_.date1904 = u16(r->data) == 1;
                break;
            case rec::kBoundsheet: {
                // Stream offset of the sheet's BOF, visibility, sheet type, name.
                if (r->len < 7) break;
                SheetEntry e{u32(r->data), r->data[5] == 0, {}, false};
                std::size_t n = r->data[6];
                std::size_t at = 7;
                if (wb_.biff_version >= 8) {
                    if (r->len < 8) break;
                    e.wide_name = r->data[7] & 1;
                    at = 8;
                    if (e.wide_name) n *= 2;
                }
                n = std::min(n, r->len - at);
                e.raw_name.assign(reinterpret_cast<const char*>(r->data + at), n);
                sheets_.push_back(std::move(e));
                break;
            }
            case rec::kSst:
                if (wb_.biff_version >= 8) parse_sst(*r, pos);
                break;
            default: break;
        }
    }
    return Unit{};
}

void Reader::read_sheet(std::size_t pos, bool whole_stream) {
    cells_.clear();
    texts_.clear();
    const int v = wb_.biff_version;
    const std::size_t at = v == 2 ? 7 : 6;  // BIFF2 cells carry 3 bytes of attributes, later ones an XF index
    constexpr std::size_t kNone = SIZE_MAX;
    std::size_t pending = kNone;             // the cell of a formula whose text result follows
    int depth = 0;                           // nested substreams (charts) are skipped whole
    bool first = true;
    while (auto r = !full_ ? record_at(s_, pos) : std::nullopt) {
        if (budget_ < r->end - pos) return;  // more than the stream itself: a crafted loop
        budget_ -= r->end - pos;
        pos = r->end;
        if (first) {  // the sheet's own BOF
            first = false;
            if (!rec::is_bof(r->id)) return;
            continue;
        }
        if (rec::is_bof(r->id)) {
            ++depth;
            continue;
        }
        if (r->id == rec::kEof) {
            if (depth == 0) break;
            --depth;
            continue;
        }
        if (depth > 0) continue;
        const Byte* d = r->data;
        const std::size_t len = r->len;
        auto row = [&] { return static_cast<std::uint32_t>(u16(d)); };
        auto col = [&] { return static_cast<std::uint32_t>(u16(d + 2)); };
        const bool b2 = v == 2;
        switch (r->id) {
            case rec::kCodepage:
                if (whole_stream && len >= 2) {
                    wb_.codepage = u16(d);
                    decoder_.set_codepage(wb_.codepage);
                }
                break;
            case rec::kDatemode:
                if (whole_stream && len >= 2) wb_.date1904 = u16(d) == 1;
                break;
            case rec::kNumber:
            case rec::kNumber2:
                pending = kNone;
                if ((r->id == rec::kNumber2) == b2 && len >= at + 8) add_number(row(), col(), f64(d + at));
                break;
            case rec::kInteger2:
                pending = kNone;
                if (b2 && len >= at + 2) add_number(row(), col(), u16(d + at));
                break;
            case rec::kRk:
                pending = kNone;
                if (!b2 && len >= 10) add_number(row(), col(), rk_value(u32(d + 6)));
                break;
            case rec::kMulRk:
                pending = kNone;
                if (!b2 && len >= 6) {
                    const std::size_t n = (len - 6) / 6;
                    for (std::size_t i = 0; i < n && !full_; ++i) {
                        add_number(row(), col() + static_cast<std::uint32_t>(i), rk_value(u32(d + 4 + 6 * i + 2)));
                    }
                }
                break;
            case rec::kBoolErr:
            case rec::kBoolErr2:
                pending = kNone;
                if ((r->id == rec::kBoolErr2) == b2 && len >= at + 2) {
                    if (d[at + 1] == 0) add_cell(row(), col(), d[at] ? "true" : "false");
                    else if (const char* e = error_text(d[at])) add_cell(row(), col(), e);
                }
                break;
            case rec::kLabel:
            case rec::kLabel2:
            case rec::kRstring: {
                pending = kNone;
                if ((r->id == rec::kLabel2) != b2 || (r->id == rec::kRstring && b2)) break;
                if (len < at) break;
                std::string text;
                if (v >= 8) {
                    Pieces p;
                    p.add(d + at, len - at);
                    read_unicode_string(p, true, text);
                } else {
                    append_counted(text, *r, at, b2);
                }
                add_cell(row(), col(), text);
                break;
            }
            case rec::kLabelSst:
                pending = kNone;
                if (v >= 8 && len >= 10) {
                    std::uint32_t i = u32(d + 6);
                    if (i < sst_.size()) add_cell(row(), col(), sst_[i]);
                }
                break;
            case rec::kFormula:
            case rec::kFormula3:
            case rec::kFormula4: {
                pending = kNone;
                if ((r->id != rec::kFormula && b2) || len < at + 8) break;
                const Byte* res = d + at;
                if (res[6] != 0xFF || res[7] != 0xFF) {
                    add_number(row(), col(), f64(res));
                    break;
                }
                switch (res[0]) {
                    case 0:  // text: the STRING record after it holds the text
                        pending = cells_.size();
                        add_cell(row(), col(), "");
                        break;
                    case 1: add_cell(row(), col(), res[2] ? "true" : "false"); break;
                    case 2:
                        if (const char* e = error_text(res[2])) add_cell(row(), col(), e);
                        break;
                    default: add_cell(row(), col(), ""); break;  // an empty text
                }
                break;
            }
            case rec::kString:
            case rec::kString2: {
                if (pending == kNone || (r->id == rec::kString2) != b2) break;
                std::string text;
                if (v >= 8) {
                    Pieces p;
                    p.add(d, len);
                    while (auto c = record_at(s_, pos)) {
                        if (c->id != rec::kContinue || budget_ < c->end - pos) break;
                        budget_ -= c->end - pos;
                        p.add(c->data, c->len);
                        pos = c->end;
                    }
                    read_unicode_string(p, true, text);
                } else {
                    append_counted(text, *r, 0, b2);
                }
                const std::string_view kept = fit(text, true);
                Cell& c = cells_[pending];
                c.off = static_cast<std::uint32_t>(texts_.size());
                c.len = static_cast<std::uint32_t>(kept.size());
                texts_ += kept;
                pending = kNone;
                break;
            }
            default: break;  // BLANK, MULBLANK, shared and array formula records, formats, ...
        }
    }
    flush_sheet();
}

// The sheet's cells in row and column order. A sheet that reached the bound gives the cells read
// up to it, sorted the same way, and the whole text is cut to max_text_ bytes.
void Reader::flush_sheet() {
    auto before = [](const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; };
    if (!std::is_sorted(cells_.begin(), cells_.end(), before)) std::stable_sort(cells_.begin(), cells_.end(), before);
    std::string& out = wb_.text;
    // The text keeps at most one byte past the bound (enough to cut it at a character boundary
    // below) and never grows its buffer past that.
    const std::size_t keep = max_text_ == SIZE_MAX ? SIZE_MAX : max_text_ + 1;
    auto put = [&](std::string_view piece) {
        piece = piece.substr(0, keep - out.size());
        const std::size_t need = out.size() + piece.size();
        util::reserve_capped(out, need, keep);
        out.append(piece);
    };
    bool line = false;
    for (std::size_t i = 0; i < cells_.size() && out.size() <= max_text_; ++i) {
        const Cell& c = cells_[i];
        const bool last_of_row = i + 1 == cells_.size() || cells_[i + 1].row != c.row;
        // A cell written twice keeps its later value.
        const bool superseded = !last_of_row && cells_[i + 1].col == c.col;
        if (!superseded && c.len > 0) {
            if (line) put("\t");
            put(std::string_view(texts_).substr(c.off, c.len));
            line = true;
        }
        if (last_of_row && line) {
            put("\n");
            line = false;
        }
    }
    cells_.clear();
    texts_.clear();
    if (out.size() > max_text_) out.resize(unicode::prefix_bytes(out, max_text_).size());
}

Result<Workbook> Reader::run() {
    auto bof = record_at(s_, 0);
    if (!bof || !rec::is_bof(bof->id)) return fail(std::string("the workbook stream does not start with a BOF record"));
    wb_.biff_version = version_from_bof(*bof);
    if (wb_.biff_version <= 5) decoder_.set_codepage(0);
    // The substream type: 0x0005 workbook globals, 0x0100 a BIFF4 workbook, 0x0010 a worksheet.
    const std::uint16_t type = bof->len >= 4 ? u16(bof->data + 2) : 0x0010;
    try {
        if (type != 0x0005 && type != 0x0100) {
            // A worksheet on its own (BIFF2 to BIFF4 files): the stream is the sheet.
            wb_.sheet_names.emplace_back();
            read_sheet(0, true);
            return std::move(wb_);
        }
        std::size_t pos = bof->end;
        auto globals = read_globals(pos);
        if (!globals) return fail(std::move(globals.error()));
        if (type == 0x0100) {
            // A BIFF4 workbook: its sheets follow the globals one after another.
            while (auto r = !full_ ? record_at(s_, pos) : std::nullopt) {
                if (!rec::is_bof(r->id)) break;
                std::size_t start = pos;
                std::uint16_t t = r->len >= 4 ? u16(r->data + 2) : 0;
                // Find the end of this substream so that the next one can be read.
                int depth = 0;
                std::size_t p = pos;
                while (auto q = record_at(s_, p)) {
                    p = q->end;
                    if (rec::is_bof(q->id)) ++depth;
                    else if (q->id == rec::kEof && --depth == 0) break;
                }
                if (t == 0x0010) {
                    wb_.sheet_names.emplace_back();
                    read_sheet(start, true);
                }
                if (p <= pos) break;
                pos = p;
            }
            return std::move(wb_);
        }
        for (const SheetEntry& e : sheets_) {
            if (!e.worksheet) continue;
            std::string name;
            if (wb_.biff_version >= 8) {
                Pieces p;
                p.add(reinterpret_cast<const Byte*>(e.raw_name.data()), e.raw_name.size());
                p.chars(e.wide_name ? e.raw_name.size() / 2 : e.raw_name.size(), e.wide_name, name);
            } else {
                decode8(name, reinterpret_cast<const Byte*>(e.raw_name.data()), e.raw_name.size());
            }
            wb_.sheet_names.push_back(std::move(name));
            if (e.offset < s_.size() && !full_) read_sheet(e.offset, false);
        }
    } catch (const TextTooLarge& e) {
        return fail("the workbook's text exceeds " + std::to_string(e.limit) + " bytes");
    }
    return std::move(wb_);
}

// ---- container ---------------------------------------------------------------------------------

void init_gsf() {
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

struct Unref {
    void operator()(gpointer p) const {
        if (p) g_object_unref(p);
    }
};
template <class T>
using GPtr = std::unique_ptr<T, Unref>;

std::string gerror_text(GError* err, const char* fallback) {
    std::string s = err && err->message ? err->message : fallback;
    if (err) g_error_free(err);
    return s;
}

bool equals_ignoring_case(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 32) : *a;
        char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 32) : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

constexpr Byte kOleMagic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Reads the whole of `in` (at most `limit` bytes) into `out`.
bool read_all(GsfInput* in, std::size_t limit, std::string& out) {
    gsf_off_t size = gsf_input_size(in);
    if (size < 0 || static_cast<std::uint64_t>(size) > limit) return false;
    out.resize(static_cast<std::size_t>(size));
    return size == 0 || gsf_input_read(in, out.size(), reinterpret_cast<guint8*>(out.data())) != nullptr;
}

Result<Workbook> read_input(GsfInput* file, std::size_t max_text, Overflow overflow) {
    const gsf_off_t file_size = gsf_input_size(file);
    Byte head[8] = {};
    const std::size_t n = static_cast<std::size_t>(std::min<gsf_off_t>(file_size, 8));
    if (n == 0 || !gsf_input_read(file, n, head) || gsf_input_seek(file, 0, G_SEEK_SET)) {
        return fail(std::string("not an XLS workbook"));
    }
    std::string stream;
    bool named_workbook = false;
    if (n == 8 && std::memcmp(head, kOleMagic, 8) == 0) {
        GError* err = nullptr;
        GPtr<GsfInfile> ole(gsf_infile_msole_new(file, &err));
        if (!ole) return fail("compound file: " + gerror_text(err, "unreadable"));
        // The workbook stream: "Workbook" (BIFF8) before "Book" (BIFF5), in any letter case.
        int book = -1;
        const int count = gsf_infile_num_children(ole.get());
        for (int i = 0; i < count; ++i) {
            const char* name = gsf_infile_name_by_index(ole.get(), i);
            if (!name) continue;
            if (equals_ignoring_case(name, "Workbook")) {
                book = i;
                named_workbook = true;
                break;
            }
            if (book < 0 && equals_ignoring_case(name, "Book")) book = i;
        }
        if (book < 0) return fail(std::string("no Workbook stream in the compound file (encrypted or not an XLS file)"));
        GPtr<GsfInput> s(gsf_infile_child_by_index(ole.get(), book));
        if (!s) return fail(std::string("the workbook stream cannot be opened"));
        // A stream is never larger than the file that holds it.
        if (!read_all(s.get(), static_cast<std::size_t>(file_size), stream)) {
            return fail(std::string("the workbook stream cannot be read"));
        }
    } else if (has_signature(head, n)) {
        if (!read_all(file, static_cast<std::size_t>(file_size), stream)) return fail(std::string("read error"));
    } else {
        return fail(std::string("not an XLS workbook"));
    }
    Reader reader(stream, max_text, overflow, named_workbook);
    return reader.run();
}

}  // namespace

bool has_signature(const unsigned char* head, std::size_t n) {
    if (n >= 8 && std::memcmp(head, kOleMagic, 8) == 0) return true;
    // A bare BIFF stream: a BOF record of BIFF2 to BIFF8 with a plausible length.
    if (n < 4 || head[0] != 0x09 || (head[1] != 0x00 && head[1] != 0x02 && head[1] != 0x04 && head[1] != 0x08)) {
        return false;
    }
    const std::uint16_t len = u16(head + 2);
    return len >= 4 && len <= 20;
}

Result<Workbook> read_memory(const void* data, std::size_t size, std::size_t max_text, Overflow overflow) {
    init_gsf();
    GPtr<GsfInput> in(gsf_input_memory_new(static_cast<const guint8*>(data), static_cast<gsf_off_t>(size), FALSE));
    if (!in) return fail(std::string("not an XLS workbook"));
    return read_input(in.get(), max_text, overflow);
}

Result<Workbook> read_file(const std::string& path, std::size_t max_text, Overflow overflow) {
    init_gsf();
    GError* err = nullptr;
    GPtr<GsfInput> in(gsf_input_stdio_new(path.c_str(), &err));
    if (!in) return fail("I/O error: " + gerror_text(err, "cannot open the file"));
    return read_input(in.get(), max_text, overflow);
}

Result<std::string, ConvertError> xls_to_text(const std::string& path, std::size_t max_text) {
    auto wb = max_text <= kMaxTextBytes ? read_file(path, max_text, Overflow::cut) : read_file(path, kMaxTextBytes);
    if (!wb) return fail(ConvertError::extraction("xlsx open failed: " + wb.error()));
    return std::move(wb->text);
}

}  // namespace veltrane::extractor::xls
