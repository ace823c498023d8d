// The GoogleTest side of the driver: a test with the program running in a
// fresh folder of its own.
#ifndef ZELVORIA_TESTS_GUI_APP_TEST_H
#define ZELVORIA_TESTS_GUI_APP_TEST_H

#include <gtest/gtest.h>

#include <string>

#include "app_driver.h"
#include "meta_block.h"
#include "resource.h"
#include "sample_forms.h"

// Starts Zelvoria.exe from the test's folder with a new empty working folder;
// the program is ended with the test.
class ProgramInFreshFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder = MakeTempFolder("zelvoria-test");
        ASSERT_TRUE(app.Start(ProgramFolder() + "Zelvoria.exe", folder));
    }

    // Types a valid form with an accent, an author and a robots choice, and
    // presses Generate; returns the block the output box must show.
    std::string GenerateSample() {
        PageForm form = RequiredOnlyForm();
        form.title = "Caf\xE9";
        form.author = "Jean";
        form.robots = RobotsChoice::AllPages;
        app.TypeTexts(form);
        app.Click(IDC_ROBOTS_ALL);
        app.Command(IDC_GENERATE);
        return BuildMetaBlock(form);
    }

    std::string folder;
    RunningApp app;
};

#endif
