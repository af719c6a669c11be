// A private temporary directory for one test, removed with everything in it at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace test_util {

struct ScratchDir {
    std::filesystem::path path;
    explicit ScratchDir(const std::string& prefix = "veltrane-test") {
        std::string t = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        path = mkdtemp(t.data());
    }
    ~ScratchDir() { std::filesystem::remove_all(path); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::filesystem::path write(const std::string& name, const std::string& bytes) const {
        std::filesystem::path p = path / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

}  // namespace test_util
