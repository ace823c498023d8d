// The site library on real files in a fresh folder: what a run does when a
// page changes under it and when it is asked to stop (staging failures are
// run from the command line, in tests/lot: a read-only folder, a full disk).
#include <gtest/gtest.h>

#include "site_apply.h"
#include "site_read.h"
#include "site_folder_test.h"

namespace {

// Three pages in a fresh folder and a table for them.
class SiteTest : public SiteFolderTest {
protected:
    void SetUp() override {
        SiteFolderTest::SetUp();
        for (const char* name : {"index.html", "a/un.htm", "a/deux.htm"}) {
            Write(name, "<html><head>\n<title>x</title>\n</head><body>corps</body></html>\n");
        }
        table_ = "page;titre;url;description;mots-cles\n"
                 "index.html;Accueil;http://www.a.fr;D;K\n"
                 "a/un.htm;Un;http://www.a.fr/un;D;K\n"
                 "a/deux.htm;Deux;http://www.a.fr/deux;D;K\n";
        OpenSite();
    }
    RowSource Rows() const {
        return [this](const std::function<void(const PageRow&)>& onRow) {
            ForEachPageRow(table_, TableUse::Pages, onRow, [](const TableMessage&, bool) {});
        };
    }
    // Plans the table, each new page staged in changes_ as appliquer does.
    SitePlan Plan() {
        SitePlan plan = PlanSite(site_, Rows(), 3, {}, {}, &changes_);
        EXPECT_EQ(plan.writes.size(), 3u);
        EXPECT_EQ(changes_.Size(), 3u);
        return plan;
    }

    std::string table_;
    ChangeSet changes_;
};

TEST_F(SiteTest, WritesEveryPageThenNothingTheSecondTime) {
    const SitePlan plan = Plan();
    const WriteOutcome outcome = CommitStaged(site_, Rows(), plan, changes_);
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_EQ(outcome.written, 3u);
    EXPECT_NE(ReadFile("a/un.htm").find("content=\"Un\""), std::string::npos);
    const SitePlan again = PlanSite(site_, Rows(), 3, {});
    EXPECT_TRUE(again.writes.empty());
    EXPECT_EQ(again.unchanged, 3u);
}

TEST_F(SiteTest, APageChangedAfterPlanningStopsTheRunBeforeAnyRename) {
    const SitePlan plan = Plan();
    Write("a/deux.htm", "<html><head>\n<title>edited by hand</title>\n</head><body>corps</body></html>\n");
    const WriteOutcome outcome = CommitStaged(site_, Rows(), plan, changes_);
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_NE(outcome.failures[0].shown.find("deux.htm"), std::string::npos);
    EXPECT_NE(outcome.failures[0].reason.find("a chang\xC3\xA9"), std::string::npos);
    EXPECT_TRUE(outcome.beforeRename);
    EXPECT_EQ(outcome.written, 0u);
    // The edit kept, no other page written, no temporary file left.
    const std::string after = Snapshot();
    EXPECT_EQ(after.find(".zelvoria-"), std::string::npos);
    for (const char* page : {"index.html", "a/un.htm", "a/deux.htm"}) {
        EXPECT_EQ(ReadFile(page).find("Zelvoria"), std::string::npos) << page;
    }
    EXPECT_NE(ReadFile("a/deux.htm").find("edited by hand"), std::string::npos);
}

TEST_F(SiteTest, AStopBeforeTheFirstRenameLeavesEveryPageAsItWas) {
    const std::string before = Snapshot();
    const SitePlan plan = Plan();
    int checks = 0;
    SiteEvents events;
    // Asked once every page is staged and flushed: the last chance, just before the first rename.
    events.stopRequested = [&checks]() { return ++checks > 0; };
    const WriteOutcome outcome = CommitStaged(site_, Rows(), plan, changes_, events);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_TRUE(outcome.beforeRename);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(Snapshot(), before);  // no temporary file left either
}

TEST_F(SiteTest, ReadingGivesOneRowPerFileUnderItsFirstName) {
    fs::create_hard_link(root_ / "a/un.htm", root_ / "a/zz.htm");
    const SiteWalk walk = WalkSite(site_);
    ASSERT_EQ(walk.pages, (std::vector<std::string>{"a/deux.htm", "a/un.htm", "a/zz.htm", "index.html"}));
    std::vector<std::string> others;
    ReadSitePages(site_, walk, [&](const PageRead& read) {
        if (!read.sameFileAs.empty()) others.push_back(read.page + "=" + read.sameFileAs);
    });
    EXPECT_EQ(others, std::vector<std::string>{"a/zz.htm=a/un.htm"});
}

TEST(MatchesPattern, StarsWithinANameAndAcrossFolders) {
    struct Case {
        const char* pattern;
        const char* path;
        bool matches;
    };
    const Case cases[] = {
        {"brouillon.htm", "brouillon.htm", true},   {"brouillon.htm", "a/brouillon.htm", false},
        {"*.htm", "index.htm", true},               {"*.htm", "a/index.htm", false},
        {"a/*.htm", "a/b.htm", true},               {"a/*.htm", "a/b/c.htm", false},
        {"a/**", "a/b/c.htm", true},                {"a/**", "ab/c.htm", false},
        {"**/old.htm", "old.htm", true},            {"**/old.htm", "x/y/old.htm", true},
        {"**/tmp/**", "site/tmp/p.htm", true},      {"**/tmp/**", "site/tmpx/p.htm", false},
        {"p?ge.htm", "page.htm", true},             {"p?ge.htm", "p/ge.htm", false},
        {"archives", "archives", true},             {"arch*", "archives/2001.htm", false},
        {"*", "", true},                            {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesPattern(c.pattern, c.path, false), c.matches) << c.pattern << " / " << c.path;
    }
    EXPECT_TRUE(MatchesPattern("ARCHIVES/*.HTM", "archives/a.htm", true));
    EXPECT_FALSE(MatchesPattern("ARCHIVES/*.HTM", "archives/a.htm", false));
}

TEST_F(SiteTest, TheWalkSkipsHiddenNamesFrontPageFoldersAndExcludedPatterns) {
    fs::create_directories(root_ / "_vti_cnf");
    fs::create_directories(root_ / ".git");
    fs::create_directories(root_ / "archives/2001");
    for (const char* name : {"_vti_cnf/index.html", ".git/x.htm", ".cache.htm", "archives/2001/a.htm", "a/brouillon.htm"}) {
        Write(name, "x");
    }
    const SiteWalk walk = WalkSite(site_, {"archives", "**/brouillon.htm"});
    EXPECT_EQ(walk.pages, (std::vector<std::string>{"a/deux.htm", "a/un.htm", "index.html"}));
    EXPECT_EQ(walk.skipped, 5u);  // _vti_cnf, .git, .cache.htm, archives, a/brouillon.htm
}

}  // namespace
