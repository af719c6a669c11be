// Cells of an XLS workbook (BIFF2 to BIFF8): the compound-file container through libgsf, the
// BIFF records walked here. Every length and offset is checked against the record it stands in;
// work and memory grow with the workbook's stream, never with counts or sizes it claims.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "converter/error.hpp"
#include "util/result.hpp"

namespace veltrane::extractor::xls {

// The most bytes of text a workbook may give; shared strings repeated in many cells could
// otherwise make a small file expand without bound.
inline constexpr std::size_t kMaxTextBytes = 256u * 1024 * 1024;

struct Workbook {
    int biff_version = 0;                  // 2, 3, 4, 5 or 8
    unsigned codepage = 0;                 // as stored; 0 when the workbook has none
    bool date1904 = false;                 // the workbook counts dates from 1904
    std::vector<std::string> sheet_names;  // the worksheets, workbook order, hidden ones included
    // One line per non-empty row: its non-empty cells joined by TAB, then LF; sheets in order.
    std::string text;
};

// True for the first bytes of a compound file or of a bare BIFF stream (BOF record).
bool has_signature(const unsigned char* head, std::size_t n);

// What a workbook whose text grows past max_text gives: an error, or the text collected up to
// the bound, cut to max_text bytes at a character boundary (no further cells or sheets are read).
enum class Overflow { fail, cut };

// The error side is a description of why the workbook cannot be read.
Result<Workbook> read_file(const std::string& path, std::size_t max_text = kMaxTextBytes, Overflow overflow = Overflow::fail);
Result<Workbook> read_memory(const void* data, std::size_t size, std::size_t max_text = kMaxTextBytes,
                             Overflow overflow = Overflow::fail);

// The workbook's text; failures as "xlsx open failed: ..." extraction errors. Collection stops at
// max_text bytes when that is at most kMaxTextBytes; beyond, a text past kMaxTextBytes is an error.
Result<std::string, converter::ConvertError> xls_to_text(const std::string& path, std::size_t max_text = kMaxTextBytes);

}  // namespace veltrane::extractor::xls
