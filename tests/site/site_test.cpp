// The site library on real files in a fresh folder: what a run does when a
// page changes under it, when it is asked to stop, when the system fails at
// each step, and when other runs or other people's files are about.
#include <gtest/gtest.h>

#include <memory>

#ifndef _WIN32
#include <sys/stat.h>
#endif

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
    // Begins a job on the site and plans the table, each new page staged in it as appliquer does.
    SitePlan Plan(SiteJob& job) {
        bool busy = false;
        std::string error;
        EXPECT_TRUE(job.Begin(site_, busy, error)) << error;
        return PlanSite(site_, Rows(), 3, {}, {}, &job);
    }
    SitePlan Plan() {
        job_ = std::make_unique<SiteJob>();
        SitePlan plan = Plan(*job_);
        EXPECT_EQ(plan.writes.size(), 3u);
        return plan;
    }

    std::string table_;
    std::unique_ptr<SiteJob> job_;
};

TEST_F(SiteTest, WritesEveryPageThenNothingTheSecondTime) {
    Plan();
    const JobOutcome outcome = job_->Commit();
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_EQ(outcome.written, 3u);
    EXPECT_NE(ReadFile("a/un.htm").find("content=\"Un\""), std::string::npos);
    const SitePlan again = PlanSite(site_, Rows(), 3, {});
    EXPECT_TRUE(again.writes.empty());
    EXPECT_EQ(again.unchanged, 3u);
}

TEST_F(SiteTest, APageChangedAfterPlanningStopsTheRunBeforeAnyRename) {
    Plan();
    Write("a/deux.htm", "<html><head>\n<title>edited by hand</title>\n</head><body>corps</body></html>\n");
    const JobOutcome outcome = job_->Commit();
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].row, 2u);
    EXPECT_NE(NameFailures(site_, Rows(), outcome.failures)[0].shown.find("deux.htm"), std::string::npos);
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
    Plan();
    int checks = 0;
    SiteEvents events;
    // Asked once every page is staged and flushed: the last chance, just before the first rename.
    events.stopRequested = [&checks]() { return ++checks > 0; };
    const JobOutcome outcome = job_->Commit(events.stopRequested);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_TRUE(outcome.beforeRename);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(Snapshot(), before);  // no temporary file left either
}

// Each step of the transaction made to fail in turn, as the system would:
// before the first rename nothing changes; a failed rename leaves that page
// old, names it, and the next run finishes the job. No temporary is left.
TEST_F(SiteTest, EveryStepThatFailsLeavesWhatItPromises) {
    struct Case {
        SystemCall call;
        unsigned nth;
        bool onePageLeftOld;  // the failure comes once pages are being replaced
    };
    const Case cases[] = {
        // A full disk at each page, when its file is made and when it is written.
        {SystemCall::Create, 1, false}, {SystemCall::Create, 2, false}, {SystemCall::Create, 3, false},
        {SystemCall::Write, 1, false},  {SystemCall::Write, 2, false},  {SystemCall::Write, 3, false},
        {SystemCall::Flush, 1, false},  {SystemCall::Rename, 1, true},  {SystemCall::Rename, 2, true},
        {SystemCall::Rename, 3, true},
    };
    const std::string before = Snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.call)) + ":" + std::to_string(c.nth));
        InjectFailure(c.call, c.nth);
        auto job = std::make_unique<SiteJob>();
        bool busy = false;
        std::string error;
        ASSERT_TRUE(job->Begin(site_, busy, error)) << error;
        const SitePlan plan = PlanSite(site_, Rows(), 3, {}, {}, job.get());
        JobOutcome outcome;
        if (plan.stagingFailures.empty()) outcome = job->Commit();
        job.reset();
        ClearInjectedFailures();
        if (!c.onePageLeftOld) {
            EXPECT_EQ(plan.stagingFailures.size() + outcome.failures.size(), 1u);
            EXPECT_TRUE(outcome.beforeRename);
            EXPECT_EQ(Snapshot(), before);
            continue;
        }
        EXPECT_FALSE(outcome.beforeRename);
        ASSERT_EQ(outcome.failures.size(), 1u);
        const std::vector<std::string> pages{"index.html", "a/un.htm", "a/deux.htm"};
        ASSERT_LT(outcome.failures[0].row, pages.size());
        EXPECT_EQ(outcome.written, 2u);
        for (std::size_t row = 0; row < pages.size(); ++row) {
            const bool old = ReadFile(pages[row]).find("Zelvoria") == std::string::npos;
            EXPECT_EQ(old, row == outcome.failures[0].row) << pages[row];
        }
        EXPECT_EQ(Snapshot().find(".zelvoria-"), std::string::npos);
        SiteJob next;
        EXPECT_EQ(Plan(next).writes.size(), 1u);
        EXPECT_TRUE(next.Commit().failures.empty());
        EXPECT_EQ(Snapshot().find("<title>x</title>"), std::string::npos);  // every page new now
        for (const char* name : {"index.html", "a/un.htm", "a/deux.htm"}) {
            Write(name, "<html><head>\n<title>x</title>\n</head><body>corps</body></html>\n");
        }
    }
}

TEST_F(SiteTest, ALockOrAFolderListingRefusedIsSaid) {
    InjectFailure(SystemCall::Lock, 1);
    SiteJob job;
    bool busy = false;
    std::string error;
    EXPECT_FALSE(job.Begin(site_, busy, error));
    EXPECT_TRUE(busy);
    ClearInjectedFailures();
    InjectFailure(SystemCall::ListFolder, 2);
    const SiteWalk walk = WalkSite(site_);
    ClearInjectedFailures();
    ASSERT_EQ(walk.problems.size(), 1u);
    EXPECT_NE(walk.problems[0].find("dossier illisible"), std::string::npos);
}

// A run holds its site and every folder inside or around it; it removes the
// temporaries an ended run left, never another run's, never a user's file.
TEST_F(SiteTest, RunsOnFoldersInsideOneAnotherExcludeEachOther) {
    Write(".zelvoria-notes.tmp", "a user's own notes");
    Write("a/.zelvoria-0123456789abcdef.tmp", "a user's file, named like a temporary");
    // What a run killed once it had staged leaves: its journal, naming the folders it staged in, and its files.
    // Its second line is the run's site, the folders follow.
    // A line leading out of the site (forged, or by "..") is no folder of the run's: what is there stays.
    const fs::path outside = root_.string() + "-dehors";
    fs::create_directories(outside);
    std::ofstream(outside / ".zelvoria-00000000000000aa-00000001.tmp") << "someone else's";
    Write(".zelvoria-00000000000000aa.journal", "zelvoria journal 00000000000000aa\n" + site_.resolved.u8string() +
                                                    "\n" + (site_.resolved / "a").u8string() + "\n" +
                                                    (site_.resolved / ".." / outside.filename()).u8string() + "\n");
    Write(".zelvoria-00000000000000bb.journal", "a user's file, named like a journal\n");
    Write("a/.zelvoria-00000000000000aa-00000000.tmp", "staged by the killed run");
    Plan();
    const auto busyOn = [](const fs::path& folder) {
        SiteFolder other;
        std::string error;
        EXPECT_TRUE(OpenSiteFolder(folder.string(), other, error)) << error;
        SiteJob job;
        bool busy = false;
        const bool taken = job.Begin(other, busy, error);
        EXPECT_EQ(busy, !taken) << error;
        return busy;
    };
    EXPECT_TRUE(busyOn(root_));
    EXPECT_TRUE(busyOn(root_ / "a"));
    EXPECT_TRUE(busyOn(root_.parent_path()));
    ASSERT_EQ(job_->Leftovers().size(), 1u);
    EXPECT_EQ(job_->Leftovers()[0].filename(), ".zelvoria-00000000000000aa-00000000.tmp");
    const fs::path sibling = root_.string() + "-voisin";  // beside the site, in the same folder
    fs::create_directories(sibling);
    EXPECT_FALSE(busyOn(sibling));
    fs::remove_all(sibling);
    EXPECT_TRUE(job_->Commit().failures.empty());
    EXPECT_EQ(ReadFile(".zelvoria-notes.tmp"), "a user's own notes");
    EXPECT_EQ(ReadFile("a/.zelvoria-0123456789abcdef.tmp"), "a user's file, named like a temporary");
    EXPECT_FALSE(fs::exists(root_ / ".zelvoria-00000000000000aa.journal"));
    EXPECT_EQ(ReadFile(".zelvoria-00000000000000bb.journal"), "a user's file, named like a journal\n");
    EXPECT_TRUE(fs::exists(outside / ".zelvoria-00000000000000aa-00000001.tmp"));
    fs::remove_all(outside);
    job_.reset();
    EXPECT_FALSE(busyOn(root_ / "a"));
    EXPECT_FALSE(busyOn(root_));
}

TEST_F(SiteTest, AJournalWhoseFolderCannotBeReadIsKeptForALaterRun) {
    const std::string journal = "zelvoria journal 00000000000000aa\n" + site_.resolved.u8string() + "\n" +
                                (site_.resolved / "a").u8string() + "\n";
    Write(".zelvoria-00000000000000aa.journal", journal);
    Write("a/.zelvoria-00000000000000aa-00000000.tmp", "staged by the killed run");
    InjectFailure(SystemCall::ListFolder, 2);  // the site's folder, then a/, the folder the journal lists
    {
        SiteJob job;
        bool busy = false;
        std::string error;
        ASSERT_TRUE(job.Begin(site_, busy, error)) << error;
    }
    ClearInjectedFailures();
    EXPECT_EQ(ReadFile(".zelvoria-00000000000000aa.journal"), journal);
    SiteJob later;
    bool busy = false;
    std::string error;
    ASSERT_TRUE(later.Begin(site_, busy, error)) << error;
    EXPECT_EQ(later.Leftovers().size(), 1u);
    EXPECT_FALSE(fs::exists(root_ / ".zelvoria-00000000000000aa.journal"));
}

TEST_F(SiteTest, APageWithTwoNamesShowsItsNewBlockUnderBoth) {
    fs::create_hard_link(root_ / "index.html", root_ / "accueil.html");
    const fs::path backup = root_.string() + "-sauvegarde.html";  // another name, outside the site
    fs::create_hard_link(root_ / "index.html", backup);
    const std::string old = ReadFile("index.html");
    Plan();
    EXPECT_EQ(job_->Commit().written, 4u);  // the three rows, and the other name in the site
    EXPECT_NE(ReadFile("index.html").find("content=\"Accueil\""), std::string::npos);
    EXPECT_EQ(ReadFile("accueil.html"), ReadFile("index.html"));
    std::ifstream kept(backup, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), old);
    kept.close();
    fs::remove(backup);
    EXPECT_EQ(Snapshot().find(".zelvoria-"), std::string::npos);
}

#ifndef _WIN32
// A name a page would have that leads to no page is said, never passed over.
TEST_F(SiteTest, AWalkNamesEveryPageItCannotRead) {
    fs::create_symlink("absente.html", root_ / "perdue.html");
    fs::create_symlink("boucle.html", root_ / "boucle.html");
    ASSERT_EQ(mkfifo((root_ / "tube.html").c_str(), 0644), 0);
    const SiteWalk walk = WalkSite(site_);
    ASSERT_EQ(walk.problems.size(), 3u);
    EXPECT_NE(walk.problems[0].find("boucle.html : boucle de liens"), std::string::npos) << walk.problems[0];
    EXPECT_NE(walk.problems[1].find("perdue.html : lien vers un fichier absent"), std::string::npos) << walk.problems[1];
    EXPECT_NE(walk.problems[2].find("tube.html : ce n'est pas un fichier ordinaire"), std::string::npos) << walk.problems[2];
    EXPECT_EQ(walk.pages.size(), 3u);
}
#endif

#ifndef _WIN32
// A page whose own name is no link is read in one opening; any other takes the long way, which says what it
// is: a link within the site is its page (seen once), one out of it, a folder, a FIFO (never waited on), a
// missing or read-only page are refused as such.
TEST_F(SiteTest, APageBehindALinkOrAnOddNameIsReadOrRefusedForWhatItIs) {
    const fs::path outside = root_.string() + "-dehors.html";
    Write("../" + outside.filename().string(), "<html><head><title>d</title></head></html>\n");
    fs::create_symlink("../index.html", root_ / "a/lien.html");
    fs::create_symlink(outside, root_ / "dehors.html");
    fs::create_directory(root_ / "dossier.html");
    ASSERT_EQ(mkfifo((root_ / "tube.html").c_str(), 0644), 0);
    fs::permissions(root_ / "a/deux.htm", fs::perms::owner_read | fs::perms::group_read);
    table_ = "page;titre;url;description;mots-cles\n";
    const std::vector<std::string> pages = {"index.html", "a/lien.html", "dehors.html", "dossier.html",
                                            "tube.html",  "absente.html", "a/deux.htm", "a/un.htm"};
    for (const std::string& page : pages) table_ += page + ";T;http://www.a.fr;D;K\n";
    std::vector<std::string> said;
    const SitePlan plan = PlanSite(site_, Rows(), pages.size(), [&](const PagePlanned& planned) {
        said.push_back(planned.row->page + (planned.result.problems.empty() ? "" : " : " + planned.result.problems[0]));
    });
    fs::remove(outside);
    EXPECT_EQ(said, (std::vector<std::string>{
                        "index.html", "a/lien.html : m\xC3\xAAme fichier qu'une page plus haut (un lien)",
                        "dehors.html : un lien m\xC3\xA8ne hors du dossier du site", "dossier.html : c'est un dossier",
                        "tube.html : ce n'est pas un fichier ordinaire (tube, p\xC3\xA9riph\xC3\xA9rique...)",
                        "absente.html : page introuvable", "a/deux.htm : page en lecture seule", "a/un.htm"}));
    EXPECT_EQ(plan.writes.size(), 2u);
}
#endif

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
        bool ignoreCase = false;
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
        // "**" first, in the middle, last; "**/" standing for no folder at all.
        {"**", "a/b/c.htm", true},                  {"**.htm", "a/b/c.htm", true},
        {"**.htm", "a/b/c.html", false},            {"a/**/c.htm", "a/c.htm", true},
        {"a/**/c.htm", "a/b/d/c.htm", true},        {"a/**/c.htm", "a/bc.htm", false},
        {"a/**/c.htm", "ac.htm", false},            {"a**/c.htm", "a/c.htm", true},
        {"a/**", "a", false},                       {"**/old.htm", "xold.htm", false},
        // A star or "?" after a "**" still keeps to one name.
        {"**/*.htm", "a/b/c.htm", true},            {"**/*.htm", "c.htm", true},
        {"**/v*/*.htm", "a/vieux/b.htm", true},     {"**/v*/*.htm", "a/v/x/b.htm", false},
        {"**/?.htm", "a/b/c.htm", true},            {"**/?.htm", "a/b/cd.htm", false},
        {"*/x.htm", "a/b/x.htm", false},            {"a?b", "a/b", false},
        {"", "", true},                             {"", "a.htm", false},
        // Only ASCII letters fold: names in other scripts are kept as they are.
        {"**/VIEUX-?.HTM", "a/vieux-1.htm", true, true},
        {"A/**/B.htm", "a/x/b.HTM", true, true},
        {"\xC3\x89T\xC3\x89.htm", "\xC3\xA9t\xC3\xA9.htm", false, true},
        {"\xC3\xA9t\xC3\xA9.HTM", "\xC3\xA9t\xC3\xA9.htm", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesPattern(c.pattern, c.path, c.ignoreCase), c.matches)
            << c.pattern << " / " << c.path << (c.ignoreCase ? " (case ignored)" : "");
    }
    EXPECT_TRUE(MatchesPattern("ARCHIVES/*.HTM", "archives/a.htm", true));
    EXPECT_FALSE(MatchesPattern("ARCHIVES/*.HTM", "archives/a.htm", false));
}

// Trying each way "**/" could split the path takes minutes here; the answer must
// come at once (the test only has to finish).
TEST(MatchesPattern, ManyDoubleStarsAgainstADeepPath) {
    std::string pattern;
    for (int i = 0; i < 30; ++i) pattern += "**/";
    pattern += "x";
    std::string folders;
    for (int i = 0; i < 60; ++i) folders += "d/";
    EXPECT_FALSE(MatchesPattern(pattern, folders + "y", false));
    EXPECT_TRUE(MatchesPattern(pattern, folders + "x", false));
    EXPECT_TRUE(MatchesPattern(pattern, "x", false));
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
