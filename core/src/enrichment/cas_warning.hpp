// A finding of the PubChem lookup of a composition's CAS numbers.
#pragma once

#include <string>
#include <variant>

#include "json/value.hpp"

namespace veltrane::enrichment {

struct CasWarning {
    // PubChem knows no compound for the number.
    struct NotFound {
        std::string cas;
        bool operator==(const NotFound&) const = default;
    };
    // PubChem's IUPAC name does not resemble the substance name of the composition entry.
    struct NameMismatch {
        std::string cas;
        std::string pubchem_name;
        std::string sds_name;
        bool operator==(const NameMismatch&) const = default;
    };

    std::variant<NotFound, NameMismatch> value;

    CasWarning(NotFound v) : value(std::move(v)) {}
    CasWarning(NameMismatch v) : value(std::move(v)) {}

    // {"NotFound": {"cas": ...}} or {"NameMismatch": {"cas": ..., "pubchem_name": ..., "sds_name": ...}}
    static json::Value to_json_value(const CasWarning& warning);

    bool operator==(const CasWarning&) const = default;
};

}  // namespace veltrane::enrichment
