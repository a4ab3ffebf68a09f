// Textures read from files: the size at once, the pixels at their first use; pixels that can be made
// again are let go once a GPU has them and come back the same.
#include "engine/base/Log.h"
#include "engine/render/Texture.h"

#include <stb/stb_image_write.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

// A 3 x 2 picture, every pixel different.
const std::vector<uint8_t> kPicture = {
    255, 0,   0,   255, 0,   255, 0,  255, 0,  0,  255, 255, //
    10,  20,  30,  40,  50,  60,  70, 80,  90, 100, 110, 128, //
};

class TextureFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per test: ctest runs the tests of this fixture at once, in processes of their own.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = std::filesystem::path(::testing::TempDir()) / ("texture_test_" + test);
        std::filesystem::create_directories(folder);
        path = (folder / "picture.png").string();
        ASSERT_NE(stbi_write_png(path.c_str(), 3, 2, 4, kPicture.data(), 3 * 4), 0);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
    std::string path;
    ScopedLogCapture log;
};

TEST_F(TextureFiles, TheSizeIsReadAtOnceAndThePixelsWhenFirstUsed) {
    const auto texture = Texture::Load(path);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Name(), "picture");
    EXPECT_EQ(texture->Width(), 3);
    EXPECT_EQ(texture->Height(), 2);
    const uint64_t version = texture->Version();
    EXPECT_EQ(texture->Pixels(), kPicture);
    EXPECT_EQ(texture->Version(), version) << "the texture was the file's all along: nothing to upload again";
    const Color c = texture->GetPixel(2, 1);
    EXPECT_NEAR(c.a, 128.f / 255.f, 1e-6f);
    EXPECT_EQ(log->Count(LogLevel::Error, ""), 0);
}

TEST_F(TextureFiles, AFileUnreadableByItsFirstUseIsLoggedAndLeavesTheTextureClear) {
    struct Case {
        const char* what;
        bool truncate; // else removed
    };
    for (const Case& c : {Case{"removed", false}, Case{"cut short after its header", true}}) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(stbi_write_png(path.c_str(), 3, 2, 4, kPicture.data(), 3 * 4), 0);
        std::shared_ptr<Texture> texture;
        if (c.truncate) {
            std::filesystem::resize_file(path, 40); // the header and the size are there, no pixels
            texture = Texture::Load(path);
        } else {
            texture = Texture::Load(path);
            std::filesystem::remove(path);
        }
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->Pixels(), std::vector<uint8_t>(3 * 2 * 4, 0));
        EXPECT_EQ(log->Count(LogLevel::Error, "[Render] cannot load texture " + path), 1);
        log->Clear();
    }
    // A file that is no picture at all is refused at once.
    std::ofstream(path) << "not a picture";
    EXPECT_EQ(Texture::Load(path), nullptr);
    EXPECT_EQ(log->Count(LogLevel::Error, "[Render] cannot load texture " + path), 1);
}

TEST_F(TextureFiles, NewPixelsForAWholeTextureNeedNoDecoding) {
    const auto texture = Texture::Load(path);
    ASSERT_NE(texture, nullptr);
    std::filesystem::remove(path);
    std::vector<uint8_t> white(3 * 2 * 4, 255);
    texture->SetPixels(white);
    EXPECT_EQ(texture->Pixels(), white);
    EXPECT_EQ(log->Count(LogLevel::Error, ""), 0) << "the file was not read again";
    const auto other = Texture::Load((folder / "missing.png").string());
    EXPECT_EQ(other, nullptr);
}

// Once a backend has copied the pixels, those that can be made again go and come back the same at
// their next reading, without a new version (no second upload); pixels set by hand stay.
TEST_F(TextureFiles, PixelsThatCanBeMadeAgainAreLetGoAndComeBackTheSame) {
    int remade = 0;
    const auto remaking = [&] {
        auto t = std::make_shared<Texture>("Made", 3, 2, kPicture);
        t->SetRemake([&] {
            ++remade;
            return kPicture;
        });
        return t;
    };
    struct Case {
        const char* what;
        std::function<std::shared_ptr<Texture>()> make;
        bool letGo;
        std::vector<uint8_t> pixels;
        int remakes; // runs of the remake code
    };
    std::vector<uint8_t> changed = kPicture;
    changed[0] = 0;
    changed[3] = 0;
    const Case cases[] = {
        {"read from a file", [&] { return Texture::Load(path); }, true, kPicture, 0},
        {"made by its remake", remaking, true, kPicture, 1},
        {"given by hand", [] { return std::make_shared<Texture>("Given", 3, 2, kPicture); }, false, kPicture,
         0},
        {"read from a file, then a pixel changed",
         [&] {
             auto t = Texture::Load(path);
             t->SetPixel(0, 0, Color::Clear());
             return t;
         },
         false, changed, 0},
        {"with a remake, then given new pixels",
         [&] {
             auto t = remaking();
             t->SetPixels(changed);
             return t;
         },
         false, changed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        remade = 0;
        const auto texture = c.make();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->Pixels(), c.pixels);
        const uint64_t version = texture->Version();
        texture->LetPixelsGo();
        EXPECT_EQ(texture->HasPixels(), !c.letGo);
        EXPECT_EQ(texture->Pixels(), c.pixels);
        EXPECT_EQ(texture->Version(), version);
        EXPECT_EQ(remade, c.remakes);
    }
    EXPECT_EQ(log->Count(LogLevel::Error, ""), 0);
}

// A file that could not be read gave clear pixels, and so did the GPU copy made of them: letting
// them go must not read the file again (it might be back, and differ from what is drawn).
TEST_F(TextureFiles, PixelsOfAFileThatCouldNotBeReadStayClear) {
    const auto texture = Texture::Load(path);
    ASSERT_NE(texture, nullptr);
    std::filesystem::remove(path);
    const std::vector<uint8_t> clear(3 * 2 * 4, 0);
    EXPECT_EQ(texture->Pixels(), clear);
    ASSERT_NE(stbi_write_png(path.c_str(), 3, 2, 4, kPicture.data(), 3 * 4), 0);
    texture->LetPixelsGo();
    EXPECT_TRUE(texture->HasPixels());
    EXPECT_EQ(texture->Pixels(), clear);
    EXPECT_EQ(log->Count(LogLevel::Error, "[Render] cannot load texture " + path), 1);
}

} // namespace
