/*
 * Opens a ZIP container through libzip, reads named parts into memory, and resolves relationship
 * targets to part names. open wraps the libzip handle in a ZipArchive whose deleter discards it.
 * has and read both locate entries by exact name. read streams a part in 64 KiB chunks and fails
 * once the inflated bytes pass max_bytes. resolve_part_name works on strings only and never
 * touches an archive.
 */
#include "converter/extractor/zip_archive.hpp"

#include <zip.h>

#include <cerrno>
#include <vector>

#include "converter/error.hpp"

namespace veltrane::extractor {

// The archive is opened read-only, so discarding it leaves the file unchanged.
void ZipArchive::Closer::operator()(zip* z) const { zip_discard(z); }

Result<ZipArchive> ZipArchive::open(const std::string& path) {
    int err = 0;
    zip* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (z == nullptr) {
        zip_error_t ze;
        // The integer code from zip_open is wrapped so that an OS error (errno) can be told apart
        // from a ZIP format error.
        zip_error_init_with_code(&ze, err);
        std::string msg;
        if (zip_error_system_type(&ze) == ZIP_ET_SYS) {
            msg = "I/O error: " + converter::describe_os_error(zip_error_code_system(&ze));
        } else {
            msg = std::string("ZIP error: ") + zip_error_strerror(&ze);
        }
        zip_error_fini(&ze);
        return fail(std::move(msg));
    }
    return ZipArchive(z);
}

bool ZipArchive::has(const std::string& name) const {
    return zip_name_locate(z_.get(), name.c_str(), 0) >= 0;
}

Result<std::string> ZipArchive::read(const std::string& name, std::size_t max_bytes) const {
    zip_int64_t idx = zip_name_locate(z_.get(), name.c_str(), 0);
    if (idx < 0) return fail("ZIP error: no part named " + name);
    zip_file_t* f = zip_fopen_index(z_.get(), static_cast<zip_uint64_t>(idx), 0);
    if (f == nullptr) return fail(std::string("ZIP error: ") + zip_strerror(z_.get()));
    std::string out;
    zip_stat_t st;
    // Space is reserved only when the stated size is known and within the bound, so a false header
    // cannot force a large allocation.
    if (zip_stat_index(z_.get(), static_cast<zip_uint64_t>(idx), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
        st.size <= max_bytes) {
        out.reserve(static_cast<std::size_t>(st.size));
    }
    std::vector<char> buf(1 << 16);
    for (;;) {
        zip_int64_t n = zip_fread(f, buf.data(), buf.size());
        if (n < 0) {
            // The message is built before zip_fclose, which frees f.
            std::string msg = std::string("ZIP error: ") + zip_file_strerror(f);
            zip_fclose(f);
            return fail(std::move(msg));
        }
        if (n == 0) break;
        // The declared size can lie; the bound is enforced on what actually inflates.
        if (out.size() + static_cast<std::size_t>(n) > max_bytes) {
            zip_fclose(f);
            return fail("ZIP error: " + name + " inflates to more than " + std::to_string(max_bytes) + " bytes");
        }
        out.append(buf.data(), static_cast<std::size_t>(n));
    }
    zip_fclose(f);
    return out;
}

std::optional<std::string> resolve_part_name(const std::string& base_dir, const std::string& target) {
    // A leading '/' means root-relative. Example: base "xl/" with target "../docProps/app.xml"
    // gives ["docProps", "app.xml"], so "docProps/app.xml".
    std::string full = !target.empty() && target[0] == '/' ? target.substr(1) : base_dir + target;
    // Normalise "." and ".." segments.
    std::vector<std::string> segs;
    std::size_t pos = 0;
    // Using <= also handles the segment after the last slash.
    while (pos <= full.size()) {
        std::size_t slash = full.find('/', pos);
        if (slash == std::string::npos) slash = full.size();
        std::string seg = full.substr(pos, slash - pos);
        if (seg == "..") {
            // A ".." that would climb above the package root is rejected, not clamped.
            if (segs.empty()) return std::nullopt;
            segs.pop_back();
        } else if (!seg.empty() && seg != ".") {
            segs.push_back(seg);
        }
        pos = slash + 1;
    }
    // A target that resolves to the root itself, such as "xl/..", names no part.
    if (segs.empty()) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < segs.size(); ++i) {
        if (i) out += '/';
        out += segs[i];
    }
    return out;
}

}  // namespace veltrane::extractor
