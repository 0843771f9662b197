// A fresh temporary folder that is the current folder while a test runs.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TestDir {
  public:
    TestDir() {
        // mkdtemp overwrites the six X in place, so the template must be a writable string.
        std::string tmpl = (std::filesystem::temp_directory_path() / "qlook-test-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~TestDir() {
        // Leave the folder before deleting it; the process would otherwise stand in a removed
        // directory.
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(path_);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_, old_;
};

inline void write_file(const std::string& name, const std::string& content) {
    // The temporary stream closes at the end of this statement, so the file can be read on return.
    std::ofstream(name, std::ios::binary) << content;
}

inline std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
