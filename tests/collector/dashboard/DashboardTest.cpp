// The dashboard as a browser shows it: headless Chromium opens the page of a collector holding
// known events; the funnel chart is painted, the funnel table shows the API's numbers, and an event
// value holding markup and script is shown as text and never runs.

#include "collector/CollectorFixture.h"

#include <nlohmann/json.hpp>

#include <regex>

using namespace collector_test;

namespace {

// The page as Chromium leaves it after its scripts ran ("" when Chromium could not run).
std::string RenderedPage(const std::string& url, const std::string& profileDir) {
    // The profile path and the address stand in single quotes for the shell, so neither may
    // contain one. The virtual time budget lets the page's scripts and requests run before the DOM
    // is dumped to standard output. A profile folder of its own keeps the run apart from a browser
    // already open.
    const std::string command = "chromium --headless --no-sandbox --disable-gpu --no-first-run "
                                "--user-data-dir='" +
                                profileDir + "' --virtual-time-budget=8000 --dump-dom '" + url +
                                "' 2>/dev/null";
    FILE* out = popen(command.c_str(), "r");
    if (!out) {
        return {};
    }
    std::string page;
    std::array<char, 4096> buffer{};
    std::size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), out)) > 0) {
        page.append(buffer.data(), n);
    }
    // The exit status is dropped. popen starts a shell, so a Chromium that fails still gives a
    // stream, only an empty one, and the caller notices by the missing data-loaded mark.
    pclose(out);
    return page;
}

// The texts of the cells of each row of one table's body.
std::vector<std::vector<std::string>> TableRows(const std::string& page, const std::string& id) {
    // Each search begins where the last one hit, so the body found belongs to this table and not
    // to an earlier one. A miss gives npos, and searching from npos misses again, so one check
    // after all three is enough.
    const std::size_t start = page.find("<table id=\"" + id + "\"");
    const std::size_t body = page.find("<tbody>", start);
    const std::size_t end = page.find("</tbody>", body);
    std::vector<std::vector<std::string>> rows;
    if (start == std::string::npos || body == std::string::npos || end == std::string::npos) {
        return rows;
    }
    const std::string inside = page.substr(body, end - body);
    // The lazy .*? stops at the nearest closing tag; a greedy one would swallow all rows as one.
    // The dot does not match a line break, so a row must stand on one line, and its tr tag must
    // carry no attributes.
    const std::regex rowPattern("<tr>(.*?)</tr>");
    const std::regex cellPattern("<td[^>]*>(.*?)</td>");
    for (auto r = std::sregex_iterator(inside.begin(), inside.end(), rowPattern); r != std::sregex_iterator();
         ++r) {
        // Copied to a named string because the cell iterators point into it; a temporary would be
        // gone before the inner loop ran.
        const std::string cells = (*r)[1];
        auto& row = rows.emplace_back();
        for (auto c = std::sregex_iterator(cells.begin(), cells.end(), cellPattern);
             c != std::sregex_iterator(); ++c) {
            row.push_back((*c)[1]);
        }
    }
    return rows;
}

// The value is itself a text, so JSON inside it is escaped once more by dump: {"levelId":1}
// travels as "{\"levelId\":1}". Markup passes through the same way.
std::string Event(const std::string& type, const std::string& valueJson, const std::string& who,
                  long long ts) {
    return nlohmann::json{{"event_type", type},     {"value", valueJson},
                          {"installation_id", who}, {"vendor_id", "android-vendor-id"},
                          {"apps_flyer_id", ""},    {"online", true},
                          {"local_ts_millis", ts}}
        .dump();
}

TEST(Dashboard, ShowsTheFunnelOfTheApiAndEventValuesAsText) {
    if (std::system("command -v chromium >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    }
    // Declared before the store and the server, so it is destroyed after both have let go of the
    // folder.
    TempDir dir;
    auto store = collector::OpenSqliteStore(dir.path() + "/store");
    RunningServer server(*store);
    auto client = server.Client();

    const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    const std::string markup =
        R"(<img src=x onerror="document.title='ran'"><script>document.title='ran'</script>)";
    std::string events;
    // The stamps start a minute back and rise by one for each of the 15 events, so all lie in the
    // past and no two are equal.
    long long ts = now - 60'000;
    // Five players start level 1, three complete it; two of those start level 2, one completes it.
    for (int p = 0; p < 5; ++p) {
        const std::string who = "player-" + std::to_string(p);
        events += Event("start_level", R"({"app_key":"demo_prototype_app","levelId":1})", who, ++ts) + ",";
        // Level times run from 20.0 to 24.0, but players 3 and 4 lose. Only 20, 21 and 22 belong
        // in the median; with the losses it would be 22 instead of 21.
        events += Event("end_level",
                        std::string(R"({"app_key":"demo_prototype_app","levelId":1,"win":)") +
                            (p < 3 ? "true" : "false") + R"(,"level_time":)" + std::to_string(20 + p) + ".0}",
                        who, ++ts) +
                  ",";
        if (p < 2) {
            events +=
                Event("start_level", R"({"app_key":"demo_prototype_app","levelId":2})", who, ++ts) + ",";
            events += Event("end_level",
                            std::string(R"({"app_key":"demo_prototype_app","levelId":2,"win":)") +
                                (p < 1 ? "true" : "false") + R"(,"level_time":31.5})",
                            who, ++ts) +
                      ",";
        }
    }
    // Added last and without a comma, since JSON allows none before the closing bracket.
    events += Event("generic_action", markup, "player-0", ++ts);
    const auto posted = client.Post("/ev", KitHeaders(), "{\"events\":[" + events + "]}", "application/json");
    ASSERT_TRUE(posted);
    ASSERT_EQ(posted->status, 200) << posted->body;

    const nlohmann::json funnel = nlohmann::json::parse(client.Get("/api/funnel")->body);
    ASSERT_EQ(funnel.size(), 2u);
    EXPECT_EQ(funnel[0]["started"], 5);
    EXPECT_EQ(funnel[0]["completed"], 3);

    TempDir profile;
    const std::string page = RenderedPage(server.Url() + "/", profile.path());
    // Checked first: if the page never got its figures, each later check would fail for a reason
    // that has nothing to do with it.
    ASSERT_NE(page.find("data-loaded=\"true\""), std::string::npos) << "the page did not load its figures:\n"
                                                                    << page.substr(0, 2000);

    std::smatch painted;
    ASSERT_TRUE(
        std::regex_search(page, painted, std::regex("id=\"funnel-chart\"[^>]*data-painted=\"(\\d+)\"")))
        << "no painted funnel chart";
    // The number comes from the canvas element's own tag, as [^>]* cannot run past the tag's end.
    // A chart element that exists but stays blank would fail here.
    EXPECT_GT(std::stol(painted[1]), 1000) << "the funnel chart's canvas is nearly empty";

    const auto rows = TableRows(page, "funnel-table");
    ASSERT_EQ(rows.size(), funnel.size());
    // The API's answer is the reference, so the table is checked for agreeing with it, row by row
    // and in the same order.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_GE(rows[i].size(), 3u);
        EXPECT_EQ(rows[i][0], std::to_string(funnel[i]["level"].get<int>()));
        EXPECT_EQ(rows[i][1], std::to_string(funnel[i]["started"].get<int>()));
        EXPECT_EQ(rows[i][2], std::to_string(funnel[i]["completed"].get<int>()));
    }
    // Three of five completed level 1: 3 / 5 is 0.6, shown as a percentage with one decimal.
    EXPECT_EQ(rows[0][3], "60.0 %");
    EXPECT_EQ(rows[0][4], "21.0 s") << "median of 20, 21 and 22 s";

    // Shown as text: the serialised page holds the escaped characters, and no such element exists.
    EXPECT_NE(page.find("&lt;img src=x onerror=\"document.title='ran'\"&gt;&lt;script&gt;"),
              std::string::npos)
        << "the markup-bearing value is not shown as text";
    // A serialised DOM puts attribute values in quotes, so a real image element would read
    // src="x", while the escaped text keeps the bare src=x it was sent with.
    EXPECT_EQ(page.find("<img src=\"x\""), std::string::npos);
    EXPECT_EQ(page.find("<script>document.title"), std::string::npos);
    // Both the image's error handler and the script would set the title to "ran", so an unchanged
    // title shows that neither ran.
    EXPECT_NE(page.find("<title>Race game telemetry</title>"), std::string::npos) << "an event's script ran";
}

} // namespace
