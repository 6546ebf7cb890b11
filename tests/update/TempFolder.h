// A fresh folder under the system's temporary folder, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace clivora::testing {

// The folder's name joins process id, suite, test and a counter, so two folders made in one test
// get different paths.
class TempFolder {
  public:
    TempFolder() {
        // Null outside a running test, so create the object in a test body or fixture.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        static int made = 0;
        std::string name = std::string("clivora-update-") + std::to_string(::getpid()) + "-" +
                           info->test_suite_name() + "-" + info->name() + "-" +
                           std::to_string(++made);
        // Parameterized test names contain slashes, which would otherwise nest folders.
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        path_ = std::filesystem::temp_directory_path() / name;
        // Process ids recur, so an earlier run's leftovers may sit here.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        // The error code overload keeps removal failures from throwing in a destructor.
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline void WriteText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    // The unnamed stream closes at this statement's end, so the text is readable on return.
    std::ofstream(file, std::ios::binary) << text;
}

inline std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace clivora::testing
