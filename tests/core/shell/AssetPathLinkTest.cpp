/*
 * Exercises links to assets against a real picture: loading, counting, unloading, refusing,
 * copying and clearing. SetAsResource describes the asset; a load checks that description, hands
 * out the object and raises nbReferences, and UnloadSprite lowers the count and lets the object
 * go. A refused load returns null and logs an error, whereas asking a loaded link for another kind
 * throws, so the tests read both results and the captured log. The resource root has to be set
 * before the first load.
 */
#include "core/AssetPathLink.h"

#include "engine/base/Log.h"
#include "engine/render/Resources.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// The tutorial picture of content/resources.
AssetPathLink TapPicture(AssetType kind) {
    // This only describes the picture and loads nothing. The kind is left to the caller, so that
    // the same file can be tried under different labels.
    AssetPathLink link;
    link.SetAsResource("tutorials/tuto_tap", "tuto_tap", kind);
    return link;
}

class AssetLinks : public ::testing::Test {
protected:
    // The root is built from the source directory, so the content is found without relying on the
    // directory the tests run in.
    void SetUp() override { engine::Resources::SetRoot(std::string(RACE_SOURCE_DIR) + "/content/resources"); }
    // Lives as long as the test, so messages add up; the tests that loop over cases clear it
    // before each one.
    engine::ScopedLogCapture log;
};

TEST_F(AssetLinks, LoadsOnceCountsRequestsAndUnloadReleasesThePicture) {
    AssetPathLink link = TapPicture(AssetType::Texture2D);
    engine::Sprite* first = link.LoadSprite();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->texture, nullptr);
    EXPECT_EQ(first->texture->Width(), 256);
    EXPECT_EQ(link.LoadSprite(), first) << "a second load hands out the same object";
    EXPECT_EQ(link.Sprite(), first);
    EXPECT_EQ(link.nbReferences, 2);
    EXPECT_TRUE(link.IsLoaded());

    // A weak pointer watches the texture without keeping it alive; a shared one would itself hold
    // the picture in memory. It is taken before the unload because `first` must not be used
    // afterwards.
    const std::weak_ptr<engine::Texture> picture = first->texture;
    EXPECT_TRUE(link.UnloadSprite(true));
    // Two loads less one unload leaves 1, yet the object is gone: the count does not decide when
    // the picture is released.
    EXPECT_EQ(link.nbReferences, 1) << "the count is informational: the unload released anyway";
    EXPECT_FALSE(link.IsLoaded());
    EXPECT_TRUE(picture.expired()) << "the picture is still in memory after the unload";
    EXPECT_EQ(log->Count(engine::LogLevel::Error, ""), 0);

    // An unloaded link can be loaded again, and the count goes on from 1 to 2.
    engine::Sprite* again = link.LoadSprite();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(link.nbReferences, 2);
}

TEST_F(AssetLinks, TextureLoadsAsATextureAndAskingAnotherKindOfTheLoadedObjectIsACallerError) {
    AssetPathLink link = TapPicture(AssetType::Texture2D);
    engine::Texture* texture = link.LoadTexture2D();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Height(), 256);
    // The link now holds a texture, so asking for a sprite throws instead of logging and returning
    // null.
    EXPECT_THROW(link.LoadSprite(), std::logic_error);
    // The throw leaves the link intact: the texture is still held and can be unloaded.
    EXPECT_TRUE(link.UnloadTexture2D(false));
}

TEST_F(AssetLinks, KindMismatchIsRefusedButASpriteMayBeCutFromAnyKind) {
    AssetPathLink link = TapPicture(AssetType::Texture2D);
    EXPECT_EQ(link.LoadMaterial(), nullptr);
    EXPECT_EQ(log->Count(engine::LogLevel::Error,
                         "[AssetPathLink] checkLoadType types do not match! typeToCheck: Material real type: "
                         "Texture2D, [AssetPathLink] nameObject: tuto_tap (Texture2D)"),
              1);
    // A refused load is not counted.
    EXPECT_EQ(link.nbReferences, 0);
    // The same link, still labelled Texture2D, does give a sprite: LoadSprite does not insist on a
    // matching kind.
    EXPECT_NE(link.LoadSprite(), nullptr);
}

TEST_F(AssetLinks, RefusedLinksLogWhyAndLoadNothing) {
    struct Case {
        const char* what;
        // Breaks one thing in an otherwise valid link, so the refusal can come only from that
        // change.
        std::function<void(AssetPathLink&)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {"no object", [](AssetPathLink& l) { l.hasObject = false; },
         "[AssetPathLink] checkLoadType doesn't have object, [AssetPathLink] nameObject: tuto_tap"},
        {"no name", [](AssetPathLink& l) { l.nameObject.clear(); },
         "[AssetPathLink] checkLoadType obj is null!, "},
        {"no path", [](AssetPathLink& l) { l.pathResources.clear(); },
         "[AssetPathLink] checkLoadType Resource Load but no pathResources,[AssetPathLink]"},
        {"in a scene",
         [](AssetPathLink& l) {
             l.isInOneScene = true;
             l.pathGlobal = "Scenes/Game/tuto_tap";
         },
         "[AssetPathLink] checkLoadType Resource Load but isInOneScene is true, "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, messages of earlier cases would still be in the log and could be counted
        // for this one.
        log->Clear();
        AssetPathLink link = TapPicture(AssetType::Sprite);
        c.spoil(link);
        EXPECT_EQ(link.LoadSprite(), nullptr);
        EXPECT_FALSE(link.IsLoaded());
        EXPECT_EQ(link.nbReferences, 0);
        EXPECT_EQ(log->Count(engine::LogLevel::Error, c.message), 1);
        // CheckIntegrity has to agree with the load: what cannot be loaded for these reasons is
        // not whole either.
        EXPECT_FALSE(link.CheckIntegrity());
    }
}

TEST_F(AssetLinks, MissingOrEscapingFilesAreLoggedAndGiveNothing) {
    struct Case {
        const char* path;
        const char* message;
    };
    // The second path would lead back to the real picture, so it is refused for climbing out of
    // the root and not because the file is absent. The absolute path is refused in the same way,
    // while a plain missing file is named in the log.
    const Case cases[] = {
        {"tutorials/no_such_picture", "[Resources] no picture at 'tutorials/no_such_picture'"},
        {"../resources/tutorials/tuto_tap", "[Resources] refused path"},
        {"/etc/passwd", "[Resources] refused path"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        log->Clear();
        AssetPathLink link;
        link.SetAsResource(c.path, "picture", AssetType::Sprite);
        EXPECT_EQ(link.LoadSprite(), nullptr);
        EXPECT_FALSE(link.IsLoaded());
        EXPECT_EQ(log->Count(engine::LogLevel::Error, c.message), 1);
    }
}

TEST_F(AssetLinks, UnloadOfALinkNeverLoadedLogsAndStillLowersTheCount) {
    AssetPathLink link = TapPicture(AssetType::Sprite);
    EXPECT_FALSE(link.UnloadSprite(false));
    // The count goes from 0 to -1: it is not held at zero, so unloads without a load remain
    // visible in it.
    EXPECT_EQ(link.nbReferences, -1);
    EXPECT_EQ(log->Count(engine::LogLevel::Error,
                         "[AssetPathLink] Unload but objCreated is null ! [AssetPathLink]"),
              1);
}

TEST_F(AssetLinks, DescriptionCopyEqualityAndClearing) {
    AssetPathLink link = TapPicture(AssetType::Sprite);
    // pathGlobal is empty here, which is why two spaces stand before objCreated.
    EXPECT_EQ(link.ToString(),
              "[AssetPathLink] nameObject: tuto_tap (Sprite) isInOneScene: False pathResources: "
              "tutorials/tuto_tap pathGlobal:  objCreated: NO hasObject: True");
    EXPECT_EQ(link.SmallInfo(), "tuto_tap");
    EXPECT_EQ(link.Path(), "tutorials/tuto_tap");
    EXPECT_TRUE(link.IsLoadable());
    EXPECT_TRUE(link.CheckIntegrity());
    ASSERT_NE(link.LoadSprite(), nullptr);
    EXPECT_NE(link.ToString().find("objCreated: YES"), std::string::npos);

    AssetPathLink copy;
    // Clone takes over the description and the count of 1 but not the object, so the copy has a
    // count without being loaded.
    copy.Clone(link);
    EXPECT_TRUE(copy.Equals(link));
    EXPECT_EQ(copy.nbReferences, 1);
    EXPECT_FALSE(copy.IsLoaded()) << "loaded objects are not copied";

    // Paths and counts are not compared; name, kind, hasObject and isInOneScene are.
    AssetPathLink otherPath = copy;
    otherPath.pathResources = "elsewhere/tuto_tap";
    otherPath.nbReferences = 7;
    EXPECT_TRUE(otherPath.Equals(link));
    using Change = std::function<void(AssetPathLink&)>;
    // Each change is made to a fresh copy, which shows that a single difference is enough to make
    // two links unequal.
    const Change changes[] = {[](AssetPathLink& l) { l.nameObject = "other"; },
                              [](AssetPathLink& l) { l.typeAsset = AssetType::Texture2D; },
                              [](AssetPathLink& l) { l.hasObject = false; },
                              [](AssetPathLink& l) { l.isInOneScene = true; }};
    for (const Change& change : changes) {
        AssetPathLink changed = copy;
        change(changed);
        EXPECT_FALSE(changed.Equals(link)) << changed.ToString();
    }

    // The link has an object and is not in a scene, so Clear leaves it as it is.
    link.Clear();
    EXPECT_EQ(link.nameObject, "tuto_tap") << "a link to an asset is not cleared";
    // With hasObject off and isInOneScene on, the same call does empty the link: the name, both
    // paths, the kind and the scene flag are reset.
    AssetPathLink empty = copy;
    empty.hasObject = false;
    empty.isInOneScene = true;
    empty.Clear();
    EXPECT_EQ(empty.SmallInfo(), "noObject");
    EXPECT_TRUE(empty.nameObject.empty() && empty.pathResources.empty() && empty.pathGlobal.empty());
    EXPECT_EQ(empty.typeAsset, AssetType::None);
    EXPECT_FALSE(empty.isInOneScene);
    EXPECT_TRUE(empty.CheckIntegrity()) << "an empty link is whole";
    EXPECT_EQ(empty.Path(), "");
}

TEST_F(AssetLinks, UnloadTemplateLetsGoWithoutCounting) {
    // A sprite can be cut from a link labelled Template too, which gives UnloadTemplate something
    // to let go of.
    AssetPathLink link = TapPicture(AssetType::Template);
    ASSERT_NE(link.LoadSprite(), nullptr);
    EXPECT_TRUE(link.UnloadTemplate(false));
    EXPECT_FALSE(link.IsLoaded());
    // The count stays at 1, where UnloadSprite would have lowered it to 0.
    EXPECT_EQ(link.nbReferences, 1);
    EXPECT_EQ(log->Count(engine::LogLevel::Info, "[AssetPathLink] UnloadPrefab..."), 1);
}

TEST(AssetTypes, NamesRoundTripAndUnknownValuesShowTheirNumber) {
    // Each value from 0 to 18 is turned into its name and parsed back. A name that is missing or
    // shared by two values would break the round trip.
    for (int v = 0; v <= 18; ++v) {
        AssetType parsed = AssetType::None;
        ASSERT_TRUE(ParseAssetType(AssetTypeName(static_cast<AssetType>(v)), parsed)) << v;
        EXPECT_EQ(static_cast<int>(parsed), v);
    }
    EXPECT_EQ(AssetTypeName(AssetType::Audioclip), "Audioclip");
    // A value without a name is shown as its number, so it can still be told apart in a log.
    EXPECT_EQ(AssetTypeName(static_cast<AssetType>(42)), "42");
    AssetType out = AssetType::Sprite;
    // "Prefab" is not one of the kind names, so parsing reports failure.
    EXPECT_FALSE(ParseAssetType("Prefab", out));
}

} // namespace
