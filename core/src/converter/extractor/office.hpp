// DOCX and spreadsheet (XLS, XLSX, XLSM) text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "converter/error.hpp"
#include "util/result.hpp"

namespace veltrane::extractor {

// One block per body paragraph or table, joined by CR LF. Table cells are separated by TAB and
// rows by LF. Content controls are read as their content, in place. Collection stops at
// max_text bytes of text.
Result<std::string, converter::ConvertError> docx_to_text(const std::string& path, std::size_t max_text = SIZE_MAX);

// One line per non-empty row: the non-empty cells joined by TAB, then LF; sheets in workbook order.
// Collection stops at max_text bytes of text.
Result<std::string, converter::ConvertError> spreadsheet_to_text(const std::string& path,
                                                                 std::size_t max_text = SIZE_MAX);

// The shortest decimal form that reads back as the same value, never with an exponent, without a
// fractional part when the value is whole.
std::string format_cell_number(double v);

}  // namespace veltrane::extractor
