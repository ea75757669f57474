// Copying and moving a record's package files: counts, the exists question and
// its answers, error answers, and that no file or list entry is lost on failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "engine/check/CheckResult.h"

namespace {

// Runs CopyOrMoveFiles of CCheckResult on a five-file package and checks the returned count, the
// files on disk and the paths the record lists afterwards. The fixture writes the files under
// in/pkg and registers them in the order of kNames, so index i means the same file in the source,
// the destination and the list, with the main document at 0. Tests prepare clashing or blocked
// targets and pass scripted callbacks that reject a call, log it and answer, or replay prepared
// replies. The count adds old files deleted to files transferred.
const char* const kNames[] = {"NO_T.xml", "NO_T.xml.p7s", "NO_T.xml.LURN.p7s", "NO_T.xml.KV.xml", "NO_T.xml.KV.p7s"};
// Must equal the number of entries in kNames. The literal counts in the tests depend on it too.
constexpr int kCount = 5;

// What an error callback answers: skip this file, stop everything, or retry
// (neither) after running an optional repair.
enum class Answer { Skip, Stop, Retry };

// Targets in the order the callback received them, one entry per call, so a file that fails again
// after a retry is listed again.
struct ErrorLog {
    std::vector<std::string> targets;
};

// For a callback the run must not reach. Setting stop matters: with both flags left false the
// answer would mean retry, and the same failure could come back without end.
CCheckResult::ErrorCallback Unexpected(const char* what) {
    return [what](CCheckResult*, const std::string& target, bool&, bool& stop) {
        ADD_FAILURE() << what << " for " << target;
        stop = true;
    };
}

// The log is captured by reference and must outlive the returned callback; the answer and the
// repair are copied into it.
CCheckResult::ErrorCallback Answering(ErrorLog& log, Answer answer, std::function<void()> repair = nullptr) {
    return [&log, answer, repair](CCheckResult*, const std::string& target, bool& skip, bool& stop) {
        log.targets.push_back(target);
        // The fourth call stops the run whatever the scripted answer is, so a Retry whose cause
        // persists ends instead of looping. The extra entries then fail the tests that expect a
        // single logged target.
        if (log.targets.size() > 3) {  // a retry that never succeeds
            stop = true;
            return;
        }
        // Repairs before returning, so that the retry already meets the mended target.
        if (repair) repair();
        // Retry matches neither comparison and leaves both flags false.
        skip = answer == Answer::Skip;
        stop = answer == Answer::Stop;
    };
}

// The exists callback answering from a list, one answer per question:
// "" replace, "!" cancel, anything else a replacement folder.
struct ExistsLog {
    explicit ExistsLog(std::vector<std::string> a = {}) : answers(std::move(a)) {}
    std::vector<std::string> answers;
    std::vector<std::string> asked;
    // The callback holds a pointer to this object, which must stay alive and in place for the
    // whole run.
    CCheckResult::ExistsCallback Callback() {
        return [this](CCheckResult*, const std::string& target, std::string& folder, bool& cancel) {
            asked.push_back(target);
            // The question is already logged, so question n reads answers[n - 1]. With one answer
            // prepared, the first question reads index 0; the second finds 2 > 1, fails the test
            // and cancels.
            if (asked.size() > answers.size()) {
                ADD_FAILURE() << "unexpected question for " << target;
                cancel = true;
                return;
            }
            const std::string& a = answers[asked.size() - 1];
            cancel = a == "!";
            // On cancel the folder is emptied, so the "!" marker is not handed over as a folder
            // name.
            folder = cancel ? std::string() : a;
        };
    }
};

class CopyOrMoveFiles : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < kCount; ++i) {
            // The content carries the index, so a file that ends up under another file's name is
            // noticed.
            TempFolder::WriteFile(Src(i), "new-" + std::to_string(i));
            record_.AddFile(Src(i));
        }
    }

    std::string Src(int i) const { return dir_ / (std::string("in/pkg/") + kNames[i]); }
    // The package's own folder "pkg" is absent here because Run leaves perPackage false by
    // default.
    std::string Dst(int i) const { return dir_ / (std::string("out/") + kNames[i]); }
    std::string Alt(int i) const { return dir_ / (std::string("alt/") + kNames[i]); }
    std::string Out() const { return dir_ / "out"; }

    int32_t Run(bool move, const CCheckResult::ErrorCallback& onMove, const CCheckResult::ErrorCallback& onCopy,
                const CCheckResult::ErrorCallback& onDelete, const CCheckResult::ExistsCallback& onExists,
                bool perPackage = false) {
        return record_.CopyOrMoveFiles(Out(), move, perPackage, onMove, onCopy, onDelete, onExists);
    }

    // Every file's content exists exactly once (move) or at least at the source (copy).
    void ExpectNothingLost() {
        for (int i = 0; i < kCount; ++i) {
            SCOPED_TRACE(kNames[i]);
            // The path comes from the record, not from Src or Dst, so the check fits files that
            // moved and files that stayed, and also catches an entry pointing to a file that is
            // gone.
            const std::string entry = record_.Files().GetString(i);
            EXPECT_TRUE(TempFolder::IsFile(entry)) << entry;
            EXPECT_EQ(TempFolder::ReadFile(entry), "new-" + std::to_string(i));
        }
    }

    // Must be declared before record_, whose initializer builds its path from dir_; members are
    // initialized in declaration order.
    TempFolder dir_;
    CCheckResult record_{dir_ / "in/pkg/NO_T.xml", 1, "/pkg"};
};

// With nothing to replace, the count is the five transfers alone. The list entries and the source
// path must follow the files to their new place.
TEST_F(CopyOrMoveFiles, MoveIntoAnEmptyFolder) {
    ExistsLog exists;
    EXPECT_EQ(Run(true, Unexpected("move error"), Unexpected("copy error"), Unexpected("delete error"),
                  exists.Callback()),
              5);
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(TempFolder::ReadFile(Dst(i)), "new-" + std::to_string(i));
        EXPECT_FALSE(TempFolder::IsFile(Src(i)));
        EXPECT_EQ(record_.Files().GetString(i), Dst(i));
    }
    EXPECT_EQ(record_.GetSourcePath(), Dst(0));
    EXPECT_TRUE(exists.asked.empty());
}

TEST_F(CopyOrMoveFiles, FilesThePackageNeverHadAreNotErrors) {
    // An answer package: main document and its signature only.
    for (int i = 2; i < kCount; ++i) std::filesystem::remove(Src(i));
    // Copy has to come first: it leaves the sources for the second pass, while a move would take
    // them away.
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        EXPECT_EQ(Run(move, Unexpected("move error"), Unexpected("copy error"), Unexpected("delete error"), nullptr),
                  2);
        EXPECT_EQ(TempFolder::ReadFile(Dst(0)), "new-0");
        EXPECT_EQ(TempFolder::ReadFile(Dst(1)), "new-1");
        for (int i = 2; i < kCount; ++i) EXPECT_FALSE(std::filesystem::exists(Dst(i))) << kNames[i];
        std::filesystem::remove_all(Out());
        if (move) break;
    }
}

// Index 0 is the exception to the rule for absent files: its absence reaches the copy error
// callback, and skipping it still lets the other 4 files through.
TEST_F(CopyOrMoveFiles, AMissingMainDocumentIsStillReported) {
    std::filesystem::remove(Src(0));
    ErrorLog copyErrors;
    EXPECT_EQ(Run(false, Unexpected("move error"), Answering(copyErrors, Answer::Skip), Unexpected("delete error"),
                  nullptr),
              4);
    ASSERT_EQ(copyErrors.targets.size(), 1u);
    EXPECT_EQ(copyErrors.targets[0], Dst(0));
}

// The last folder of the source path, "pkg", is added below the destination. After a copy the
// record still names the source files, unlike after a move.
TEST_F(CopyOrMoveFiles, PackageFolderKeptOnRequest) {
    EXPECT_EQ(Run(false, Unexpected("move error"), Unexpected("copy error"), Unexpected("delete error"), nullptr,
                  true),
              5);
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(TempFolder::ReadFile(dir_ / (std::string("out/pkg/") + kNames[i])), "new-" + std::to_string(i));
        EXPECT_TRUE(TempFolder::IsFile(Src(i)));
        EXPECT_EQ(record_.Files().GetString(i), Src(i));
    }
    EXPECT_EQ(record_.GetSourcePath(), Src(0));
}

// The answer to the first clash holds for the later ones. The count is 10: five old files deleted
// plus five copied.
TEST_F(CopyOrMoveFiles, CopyOverFiveExistingFilesAsksOnce) {
    for (int i = 0; i < kCount; ++i) TempFolder::WriteFile(Dst(i), "old");
    ExistsLog exists({""});  // replace
    EXPECT_EQ(Run(false, Unexpected("move error"), Unexpected("copy error"), Unexpected("delete error"),
                  exists.Callback()),
              10);
    ASSERT_EQ(exists.asked.size(), 1u);
    EXPECT_EQ(exists.asked[0], Dst(0));
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(TempFolder::ReadFile(Dst(i)), "new-" + std::to_string(i));
    ExpectNothingLost();
}

// A null exists callback acts as the answer "replace": five copies and one deletion give 6.
TEST_F(CopyOrMoveFiles, WithoutExistsCallbackExistingFilesAreReplaced) {
    TempFolder::WriteFile(Dst(3), "old");
    EXPECT_EQ(Run(false, Unexpected("move error"), Unexpected("copy error"), Unexpected("delete error"), nullptr),
              6);
    EXPECT_EQ(TempFolder::ReadFile(Dst(3)), "new-3");
}

// Files 0 and 1 are moved before the clash at file 2, so the count is 2. Their entries name the
// new place and the rest still name the source; the record has to stay right for both halves.
TEST_F(CopyOrMoveFiles, CancelEndsTheDocumentKeepingWhatIsDone) {
    TempFolder::WriteFile(Dst(2), "old");
    ExistsLog exists({"!"});
    EXPECT_EQ(Run(true, Unexpected("move error"), Unexpected("copy error"), Unexpected("delete error"),
                  exists.Callback()),
              2);
    EXPECT_EQ(TempFolder::ReadFile(Dst(2)), "old");
    EXPECT_FALSE(TempFolder::IsFile(Dst(3)));
    for (int i = 0; i < 2; ++i) EXPECT_EQ(record_.Files().GetString(i), Dst(i));
    for (int i = 2; i < kCount; ++i) EXPECT_EQ(record_.Files().GetString(i), Src(i));
    ExpectNothingLost();
}

// The question comes at file 1, and its folder is reused for file 3 without asking again. Nothing
// is deleted, so the count stays 5, and files without a clash still go to the destination.
TEST_F(CopyOrMoveFiles, ClashingFilesGoToTheReplacementFolder) {
    TempFolder::WriteFile(Dst(1), "old-1");
    TempFolder::WriteFile(Dst(3), "old-3");
    ExistsLog exists({dir_ / "alt"});
    EXPECT_EQ(Run(false, Unexpected("move error"), Unexpected("copy error"), Unexpected("delete error"),
                  exists.Callback()),
              5);
    EXPECT_EQ(exists.asked.size(), 1u);
    EXPECT_EQ(TempFolder::ReadFile(Dst(1)), "old-1");
    EXPECT_EQ(TempFolder::ReadFile(Dst(3)), "old-3");
    EXPECT_EQ(TempFolder::ReadFile(Alt(1)), "new-1");
    EXPECT_EQ(TempFolder::ReadFile(Alt(3)), "new-3");
    for (int i : {0, 2, 4}) EXPECT_EQ(TempFolder::ReadFile(Dst(i)), "new-" + std::to_string(i));
}

// A file already in the replacement folder is only replaced when the operator
// says so for that file.
TEST_F(CopyOrMoveFiles, FileInTheReplacementFolderNeedsItsOwnAnswer) {
    struct Case {
        const char* name;
        std::string secondAnswer;
        int32_t count;
        std::string altContent;       // what Alt(1) holds afterwards
        std::string otherContent;     // what alt2 holds for file 1 afterwards ("" = no file)
        bool restCopied;              // files 2..4 reached the destination
    };
    const std::string alt = dir_ / "alt";
    const std::string alt2 = dir_ / "alt2";
    // File 0 goes to alt first and counts 1. Replacing Alt(1) adds a deletion and a copy, and
    // files 2 to 4 add 3, giving 6. Keeping it gives 1 + 3 = 4, a third folder gives 1 + 1 + 3 =
    // 5, and cancel leaves 1.
    const Case cases[] = {
        {"replace this one", "", 6, "new-1", "", true},
        {"cancel", "!", 1, "alt-old", "", false},
        {"the same folder again keeps it", alt, 4, "alt-old", "", true},
        {"a third folder", alt2, 5, "alt-old", "new-1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the targets is enough to reuse record_ between cases, since copying leaves its
        // list on the source files.
        std::filesystem::remove_all(Out());
        std::filesystem::remove_all(alt);
        std::filesystem::remove_all(alt2);
        TempFolder::WriteFile(Dst(0), "old-0");
        TempFolder::WriteFile(Dst(1), "old-1");
        TempFolder::WriteFile(Alt(1), "alt-old");
        ExistsLog exists({alt, c.secondAnswer});
        EXPECT_EQ(Run(false, Unexpected("move error"), Unexpected("copy error"), Unexpected("delete error"),
                      exists.Callback()),
                  c.count);
        ASSERT_EQ(exists.asked.size(), 2u);
        EXPECT_EQ(exists.asked[0], Dst(0));
        // The second question names the file in the replacement folder, not Dst(1): the folder
        // from the first answer was applied to file 1 before its own clash was found.
        EXPECT_EQ(exists.asked[1], Alt(1));
        EXPECT_EQ(TempFolder::ReadFile(Alt(0)), "new-0");
        EXPECT_EQ(TempFolder::ReadFile(Alt(1)), c.altContent);
        EXPECT_EQ(TempFolder::ReadFile(Dst(0)), "old-0");
        EXPECT_EQ(TempFolder::ReadFile(Dst(1)), "old-1");
        const std::string other = alt2 + "/" + kNames[1];
        EXPECT_EQ(TempFolder::IsFile(other), !c.otherContent.empty());
        if (!c.otherContent.empty()) {
            EXPECT_EQ(TempFolder::ReadFile(other), c.otherContent);
        }
        for (int i = 2; i < kCount; ++i) EXPECT_EQ(TempFolder::IsFile(Dst(i)), c.restCopied) << kNames[i];
        ExpectNothingLost();
    }
}

TEST_F(CopyOrMoveFiles, MoveFailingHalfWayLosesNothing) {
    struct Case {
        const char* name;
        int blocked;  // index whose target is taken by a folder
        Answer answer;
        int32_t count;
    };
    const Case cases[] = {
        {"stop at the third file", 2, Answer::Stop, 2},
        {"skip the third file", 2, Answer::Skip, 4},
        {"skip the main file", 0, Answer::Skip, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases moved some sources away, so the package is rebuilt from nothing.
        std::filesystem::remove_all(dir_ / "in");
        std::filesystem::remove_all(Out());
        for (int i = 0; i < kCount; ++i) TempFolder::WriteFile(Src(i), "new-" + std::to_string(i));
        // A folder under the target's name makes the move fail there. It does not count as an
        // existing file to be replaced, so the delete callback stays unused.
        std::filesystem::create_directories(Dst(c.blocked));
        ErrorLog errors;
        // A new record per case, because a move rewrites the list and record_ would keep paths
        // from the case before.
        CCheckResult fresh(Src(0), 1, "/pkg");
        for (int i = 0; i < kCount; ++i) fresh.AddFile(Src(i));
        EXPECT_EQ(fresh.CopyOrMoveFiles(Out(), true, false, Answering(errors, c.answer), Unexpected("copy error"),
                                        Unexpected("delete error"), nullptr),
                  c.count);
        ASSERT_EQ(errors.targets.size(), 1u);
        EXPECT_EQ(errors.targets[0], Dst(c.blocked));
        // First index the run does not reach. For the stop at 2 only files 0 and 1 moved; after a
        // skip all but the blocked one did.
        const int last = c.answer == Answer::Stop ? c.blocked : kCount;
        for (int i = 0; i < kCount; ++i) {
            SCOPED_TRACE(kNames[i]);
            const bool moved = i != c.blocked && i < last;
            EXPECT_EQ(fresh.Files().GetString(i), moved ? Dst(i) : Src(i));
            EXPECT_EQ(TempFolder::ReadFile(fresh.Files().GetString(i)), "new-" + std::to_string(i));
            EXPECT_EQ(TempFolder::IsFile(Src(i)), !moved);
        }
        // The source path follows the main document alone: it changes only if file 0 moved,
        // whatever happened to the others.
        EXPECT_EQ(fresh.GetSourcePath(), c.blocked == 0 ? Src(0) : Dst(0));
    }
}

TEST_F(CopyOrMoveFiles, RetryAfterTheCauseIsRemoved) {
    std::filesystem::create_directories(Dst(2));
    ErrorLog errors;
    // The repair removes the blocking folder, which is empty, so the same file succeeds on its
    // second try. One error is logged and the count is the full 5.
    EXPECT_EQ(Run(true, Answering(errors, Answer::Retry, [this] { std::filesystem::remove(Dst(2)); }),
                  Unexpected("copy error"), Unexpected("delete error"), nullptr),
              5);
    EXPECT_EQ(errors.targets.size(), 1u);
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(record_.Files().GetString(i), Dst(i));
    ExpectNothingLost();
}

TEST_F(CopyOrMoveFiles, DeleteErrorAnswers) {
    struct Case {
        const char* name;
        Answer answer;
        int32_t count;
        const char* dstContent;  // what Dst(1) holds afterwards
    };
    // Skip leaves out file 1 and copies the other 4. Stop has only file 0 done. Retry deletes the
    // old file and copies all five, giving 6.
    const Case cases[] = {
        {"skip keeps the old file", Answer::Skip, 4, "old"},
        {"stop ends at once", Answer::Stop, 1, "old"},
        {"retry once writable", Answer::Retry, 6, "new-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Out());
        TempFolder::WriteFile(Dst(1), "old");
        // A read-only file cannot be deleted.
        std::filesystem::permissions(Dst(1), std::filesystem::perms::owner_read);
        ErrorLog errors;
        const std::string target = Dst(1);
        ExistsLog exists({""});
        EXPECT_EQ(Run(false, Unexpected("move error"), Unexpected("copy error"),
                      Answering(errors, c.answer,
                                [target] {
                                    // Makes the old file writable before the retry, so one logged
                                    // error is enough.
                                    std::filesystem::permissions(target, std::filesystem::perms::owner_all);
                                }),
                      exists.Callback()),
                  c.count);
        EXPECT_EQ(errors.targets.size(), 1u);
        EXPECT_EQ(TempFolder::ReadFile(Dst(1)), c.dstContent);
        ExpectNothingLost();
    }
}

TEST_F(CopyOrMoveFiles, CopyErrorAnswers) {
    struct Case {
        const char* name;
        Answer answer;
        int32_t count;
    };
    // A folder where one file should go: that copy fails. (A package file that is
    // missing is no error: the list names files the package may not have.)
    const Case cases[] = {{"skip the blocked file", Answer::Skip, 4}, {"stop at the blocked file", Answer::Stop, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Out());
        std::filesystem::create_directories(Dst(3));
        ErrorLog errors;
        // File 3 is blocked: stopping there leaves files 0 to 2 copied, count 3, while skipping
        // goes on to file 4, count 4.
        EXPECT_EQ(Run(false, Unexpected("move error"), Answering(errors, c.answer), Unexpected("delete error"),
                      nullptr),
                  c.count);
        ASSERT_EQ(errors.targets.size(), 1u);
        EXPECT_EQ(errors.targets[0], Dst(3));
        EXPECT_EQ(TempFolder::IsFile(Dst(4)), c.answer == Answer::Skip);
    }
}

TEST_F(CopyOrMoveFiles, CopyOntoItselfLeavesTheFilesAlone) {
    ExistsLog exists({""});
    // Keeping the package folder below "in" makes each target its own source. Such files must be
    // passed over before the exists question, since the prepared answer "replace" would delete the
    // very file to be copied.
    EXPECT_EQ(record_.CopyOrMoveFiles(dir_ / "in", false, true, Unexpected("move error"), Unexpected("copy error"),
                                      Unexpected("delete error"), exists.Callback()),
              0);
    EXPECT_TRUE(exists.asked.empty());
    ExpectNothingLost();
}

// Each of the three is demanded up front, even the copy and delete ones that a move into an empty
// folder does not call. The exists callback may be null.
TEST_F(CopyOrMoveFiles, ErrorCallbacksAreRequired) {
    const CCheckResult::ErrorCallback ok = Unexpected("error");
    EXPECT_THROW(Run(true, nullptr, ok, ok, nullptr), platform::Exception);
    EXPECT_THROW(Run(true, ok, nullptr, ok, nullptr), platform::Exception);
    EXPECT_THROW(Run(true, ok, ok, nullptr, nullptr), platform::Exception);
    ExpectNothingLost();
}

}  // namespace
