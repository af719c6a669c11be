// The two fixed repairs applied to a freshly extracted document before correction and validation.
#pragma once

#include "model/document.hpp"

namespace veltrane::converter {

// Splits CAS texts that hold several numbers (joined by line breaks, commas or semicolons) so
// that each number is its own item of its composition entry's CAS list.
void split_cas_number_lists(model::SdsRoot& document);

// Inserts a minimal hazard-identification section (signal word "N/A", no statements) when the
// document has none.
void ensure_hazard_identification(model::SdsRoot& document);

}  // namespace veltrane::converter
