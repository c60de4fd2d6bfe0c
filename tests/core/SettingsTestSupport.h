/*
 * Gives each test its own folder under the system temp directory, named after the suite, test and
 * process id. The folder is emptied before the test and removed after it. Helpers read and write
 * whole files as raw bytes.
 */
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A private folder per test for settings files.
class SettingsFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps simultaneous runs of the same test apart, and the remove_all below
        // clears anything a crashed earlier run left behind.
        dir_ = std::filesystem::temp_directory_path() /
               ("signalcast-settings-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // The settings file sits one folder down, so a test can delete or change the mode of that
    // folder while dir() stays in place.
    std::filesystem::path file() const { return dir_ / "signalcast" / "settings.json"; }
    std::filesystem::path dir() const { return dir_; }

    // A file that cannot be opened reads as an empty string.
    static std::string readText(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Missing parent folders are created first, so callers can write to any path under dir().
    static void writeText(const std::filesystem::path& p, const std::string& text) {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

private:
    std::filesystem::path dir_;
};
