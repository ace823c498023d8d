// The site library's tests on real files: a site in a fresh folder (with its
// sub-folder a/), removed with everything in it at the end of the test.
#ifndef ZELVORIA_TESTS_SITE_SITE_FOLDER_TEST_H
#define ZELVORIA_TESTS_SITE_SITE_FOLDER_TEST_H

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

#include "site_folder.h"

class SiteFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("zelvoria-site-test-" + std::to_string(std::random_device{}()));
        fs::create_directories(root_ / "a");
    }
    void TearDown() override {
        std::error_code code;
        fs::remove_all(root_, code);
    }
    // Opens the folder as the site, once its pages are written.
    void OpenSite() {
        std::string error;
        ASSERT_TRUE(OpenSiteFolder(root_.string(), site_, error)) << error;
    }
    void Write(const std::string& page, const std::string& bytes) {
        std::ofstream(root_ / page, std::ios::binary) << bytes;
    }
    std::string ReadFile(const std::string& page) const {
        std::ifstream in(root_ / page, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Every file of the site, as "name=bytes" lines: what must not change.
    std::string Snapshot() const {
        std::string all;
        for (const auto& entry : fs::recursive_directory_iterator(root_)) {
            // The lock file of a job still held is not the site's.
            if (entry.path().filename() == ".zelvoria-verrou") continue;
            if (entry.is_regular_file()) {
                all += entry.path().string() + "=" + ReadFile(fs::relative(entry.path(), root_).string()) + "\n";
            }
        }
        return all;
    }

    fs::path root_;
    SiteFolder site_;
};

#endif
