// The two dialogs of the directory loop, composed in each language exactly as the wizard
// shows them, against their golden pictures (tests/golden/dialogs). With MORV_UPDATE_GOLDENS
// set the pictures are written there instead (scripts/update-goldens.sh does this).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/dialogs.h"
#include "app/messages.h"
#include "app/wizard_state.h"
#include "assets/assets.h"
#include "gfx/font.h"
#include "gfx/palette.h"
#include "gfx/surface.h"
#include "platform/host/shots.h"
#include "tools/png_read/indexed_png.h"

namespace {

const char* const kLanguageNames[] = {"english", "french", "german", "spanish", "italian"};

// Start-up's one-time preparation of the pictures, done once for the whole test program: the
// grey conversion is not repeatable on an already converted picture.
void PrepareOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    TranslateMessages();
    BuildFont();
    ConvertToGrey(BackgroundImage, kBackgroundGreyPercent);
    std::memcpy(PanelPalette, UiSheet.palette, sizeof PanelPalette);
    BuildTintPalettes();
}

class DialogPictures : public ::testing::TestWithParam<LanguageId> {
  protected:
    void SetUp() override {
        PrepareOnce();
        previousBackBuffer_ = BackBuffer;
        BackBuffer = buffer_.data();
        CurrentLanguage = GetParam();
        FillDialogTexts();
    }
    void TearDown() override {
        BackBuffer = previousBackBuffer_;
        SelectScreen();
        CurrentLanguage = kEnglish;
    }

    // The composed BackBuffer, as it shows once the panels have faded in.
    void Check(const std::string& name) {
        std::string golden = std::string(MORV_SOURCE_DIR "/tests/golden/dialogs/") + name + ".png";
        if (std::getenv("MORV_UPDATE_GOLDENS")) {
            ASSERT_TRUE(WriteIndexedPng(golden, buffer_.data(), 320, 200, PanelPalette));
            return;
        }
        IndexedPicture expected;
        ASSERT_TRUE(ReadIndexedPng(golden, &expected)) << golden << " (scripts/update-goldens.sh)";
        std::vector<uint8_t> palette(768);
        for (int i = 0; i < 768; ++i)
            palette[i] = static_cast<uint8_t>((PanelPalette[i] << 2) | (PanelPalette[i] >> 4));
        EXPECT_EQ(expected.palette, palette) << name;
        size_t differing = 0;
        for (size_t i = 0; i < buffer_.size(); ++i) differing += expected.pixels[i] != buffer_[i];
        EXPECT_EQ(differing, 0u) << name << ": pixels differ from " << golden;
        if (differing) {
            std::string actual = std::string("/tmp/") + name + "-actual.png";
            WriteIndexedPng(actual, buffer_.data(), 320, 200, PanelPalette);
            ADD_FAILURE() << "actual picture: " << actual << " (compare with tools/png_diff)";
        }
    }

    std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kSurfaceBytes);
    uint8_t* previousBackBuffer_ = nullptr;
};

TEST_P(DialogPictures, Overwrite) {
    ComposeOverwriteDialog();
    Check(std::string("overwrite-") + kLanguageNames[GetParam()]);
}

TEST_P(DialogPictures, Error) {
    ComposeErrorDialog();
    Check(std::string("error-") + kLanguageNames[GetParam()]);
}

// Every line of the error panel fits inside the panel, in every language.
TEST_P(DialogPictures, ErrorTextFitsThePanel) {
    uint32_t width, height;
    MeasureText(ErrorDialogText, &width, &height);
    EXPECT_LE(width, 296u) << ErrorDialogText;  // inside the panel's bevel
    EXPECT_LE(height, 56u);
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, DialogPictures,
                         ::testing::Values(kEnglish, kFrench, kGerman, kSpanish, kItalian),
                         [](const ::testing::TestParamInfo<LanguageId>& param) {
                             return std::string(kLanguageNames[param.param]);
                         });

}  // namespace
