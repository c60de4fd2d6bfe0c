// main() of every test program: private XDG folders, so no test reads or writes the user's
// settings or debug log, and no program a test starts meets another's single-instance lock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "signalcast-test-XXXXXX").string();
    fs::path root;
    if (char* dir = ::mkdtemp(pattern.data())) {
        root = dir;
        fs::create_directories(root / "config");
        fs::create_directories(root / "data");
        fs::create_directories(root / "state");
        fs::create_directories(root / "runtime");
        fs::permissions(root / "runtime", fs::perms::owner_all);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
        // The single-instance lock of a program a test starts is this program's own.
        ::setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    }
    ::testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
    return result;
}
