// Textures read from files: the size at once, the pixels at their first use.
#include "engine/base/Log.h"
#include "engine/render/Texture.h"

#include <stb/stb_image_write.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
        folder = std::filesystem::path(::testing::TempDir()) / "texture_test";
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

} // namespace
