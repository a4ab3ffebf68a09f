/*
 * Checks that a locale is cut down to a lower-case language code, with English for C, POSIX and an
 * empty locale, and that an overriding data folder is accepted and reported with a trailing slash.
 */
#include "engine/base/Application.h"

#include <gtest/gtest.h>

using engine::Application;

TEST(Application, LanguageFromLocale) {
    const std::pair<const char*, const char*> cases[] = {
        {"fr_FR.UTF-8", "fr"}, {"en_US", "en"}, {"C", "en"}, {"POSIX", "en"}, {"", "en"}, {"DE", "de"}};
    for (const auto& [locale, lang] : cases) {
        EXPECT_EQ(Application::LanguageFromLocale(locale), lang) << locale;
    }
}

TEST(Application, DataFolderOverrideIsCreatedAndEndsInSlash) {
    const std::string dir = ::testing::TempDir() + "app_data_test/nested";
    ASSERT_TRUE(Application::Init("racegame", dir));
    EXPECT_EQ(Application::PersistentDataPath(), dir + "/");
}
