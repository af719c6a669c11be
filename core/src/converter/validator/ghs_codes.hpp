// The official GHS hazard (H) and precautionary (P) statement codes, and the
// CAS registry number check.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace veltrane::validator {

extern const std::array<std::string_view, 82> H_CODES;
extern const std::array<std::string_view, 111> P_CODES;

// Exactly one entry of H_CODES (case-sensitive, nothing trimmed).
bool is_known_h_code(std::string_view code);
// Every "+"-separated part, trimmed, is an entry of P_CODES.
bool is_known_p_code(std::string_view code);
// Every "+"-separated part of a hazard code, trimmed, is an entry of H_CODES
// (combined codes such as H300+H310+H330 are checked part by part).
bool is_known_h_code_combined(std::string_view code);

struct CasCheck {
    enum class Kind { Valid, BadFormat, BadCheckDigit } kind;
    std::uint32_t expected = 0;  // the computed check digit, for BadCheckDigit

    bool operator==(const CasCheck&) const = default;
};

CasCheck check_cas_number(std::string_view text);
bool is_valid_cas(std::string_view text);

}  // namespace veltrane::validator
