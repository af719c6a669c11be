/*
 * Turns a CasWarning into a one-member JSON object, keyed by its alternative's name and holding
 * that alternative's fields.
 */
#include "enrichment/cas_warning.hpp"

namespace veltrane::enrichment {

json::Value CasWarning::to_json_value(const CasWarning& warning) {
    json::Value fields = json::Value::object();
    json::Value out = json::Value::object();
    if (const auto* nf = std::get_if<NotFound>(&warning.value)) {
        fields["cas"] = nf->cas;
        out["NotFound"] = std::move(fields);
    } else {
        // Any value that is not NotFound is NameMismatch, the variant's only other alternative, so
        // std::get cannot throw.
        const auto& nm = std::get<NameMismatch>(warning.value);
        fields["cas"] = nm.cas;
        fields["pubchem_name"] = nm.pubchem_name;
        fields["sds_name"] = nm.sds_name;
        out["NameMismatch"] = std::move(fields);
    }
    return out;
}

}  // namespace veltrane::enrichment
