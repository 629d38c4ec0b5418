// The real game with saved games and languages: files written by an earlier
// run come back byte for byte at exit, damaged and foreign files are handled
// as in the unit tests, and --language selects each translation.
#include "config/language.h"
#include "save_fixture.h"

#include <sstream>

namespace {

using namespace save_test;

// Root of the fixture data trees, fixed at build time; each run points the game's data_dir at a
// subdirectory of it.
const std::string k_fixtures = ZELVARO_TEST_FIXTURES;

zv_test::ProcessResult run_with(const zv_test::TempDir& home, const std::string& data_dir,
                                std::vector<std::string> args = {})
{
    // Rewritten before every run, so each run starts from these options with fullscreen off; the
    // language test reads this same file back afterwards.
    home.write_file(".zelvaro-v1/options",
                    "namespace eval ZelvaroConfig {\nset data_dir {" + data_dir + "}\nset fullscreen 0\n}\n");
    zv_test::GameRun run;
    run.home = home.path();
    run.args = std::move(args);
    return zv_test::run_game(run);
}

TEST_F(SaveTest, GameKeepsSavesAcrossARunAndSetsDamagedFilesAside)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    // Bob's info, then a record of data type 9, which the game rejects with the message checked
    // below, then bob's cup.
    std::string damaged = "fish" + bob_info() + std::string(record_bytes(512).i32(0, 9)) + bob_cup();
    put("bob.sav", bob_file());
    put("ann.sav", damaged);
    put("x:y.sav", bob_file());
    // Two stray bytes after a whole record make the file end mid-record.
    put("scores", ski_high_score() + "zz");
    auto r = run_with(home_, k_fixtures + "/startup/exit_at_once");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.err, "Unrecognized data type 9 in save file `" + path("ann.sav") + "'")) << r.err;
    EXPECT_TRUE(has(r.err, "Ignoring saved game file `" + path("x:y.sav") + "'")) << r.err;
    EXPECT_TRUE(has(r.err, "Truncated record in high-score file `" + path("scores") + "'")) << r.err;
    EXPECT_EQ(get("bob.sav"), bob_file());
    // At exit the damaged file is rewritten from the parts that loaded, and the original is kept
    // beside it as ".bad".
    EXPECT_EQ(get("ann.sav"), "fish" + bob_info() + bob_cup());
    EXPECT_EQ(get("ann.sav.bad"), damaged);
    EXPECT_EQ(get("x:y.sav"), bob_file());
    EXPECT_EQ(get("scores"), ski_high_score());
    EXPECT_EQ(get("scores.bad"), ski_high_score() + "zz");
    EXPECT_FALSE(exists("bob.sav.tmp"));
}

TEST(LanguageProcess, CommandLineSelectsEachTranslation)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    for (int l = 0; l < NUM_LANGUAGES; ++l) {
        SCOPED_TRACE(language_names[l]);
        zv_test::TempDir home;
        auto r = run_with(home, k_fixtures + "/config/loading_text", {"--language", language_names[l]});
        ASSERT_EQ(r.status, 0) << r.err;
        std::ostringstream want;
        want << "loading_text=";
        const auto* text = reinterpret_cast<const unsigned char*>(language_strings[l][0]);
        // Bytes are cast to unsigned so codes above 127 print as 128 to 255, not negative; e.g.
        // "ab" gives "loading_text=97 98".
        for (std::size_t i = 0; text[i]; ++i) want << (i ? " " : "") << int(text[i]);
        EXPECT_TRUE(has(r.err, want.str() + "\n")) << want.str() << "\n" << r.err;
        // The chosen language is saved in the options at exit.
        EXPECT_TRUE(has(zv_test::read_file(home.path() + "/.zelvaro-v1/options"),
                        std::string("set language \"") + language_names[l] + "\""));
    }
}

}  // namespace
