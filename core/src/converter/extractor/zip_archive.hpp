// Read access to the parts of a ZIP container (DOCX, XLSX, XLSM), with a bound on the size of a
// decompressed part so that a ZIP bomb costs bounded memory.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "util/result.hpp"

struct zip;

namespace veltrane::extractor {

// The most bytes one part may inflate to.
inline constexpr std::size_t kMaxZipPartBytes = 128u * 1024 * 1024;

class ZipArchive {
public:
    // The error side is a description: "I/O error: ..." or "ZIP error: ...".
    static Result<ZipArchive> open(const std::string& path);

    bool has(const std::string& name) const;
    // The whole part; an absent part, a damaged stream or a part larger than the bound is an error.
    Result<std::string> read(const std::string& name, std::size_t max_bytes = kMaxZipPartBytes) const;

private:
    struct Closer {
        void operator()(zip* z) const;
    };
    explicit ZipArchive(zip* z) : z_(z) {}
    std::unique_ptr<zip, Closer> z_;
};

// The target of a relationship part's entry of the given type suffix ("/officeDocument"), made
// absolute within the package relative to base_dir ("" for the package root, "xl/" for xl/).
std::optional<std::string> resolve_part_name(const std::string& base_dir, const std::string& target);

}  // namespace veltrane::extractor
