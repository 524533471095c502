// Files written whole or not at all: what is on disk after a write that succeeds, one that fails
// (a full device, an abandoned write), a target that is not a plain file, and a set of files.
#include "files/whole_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "support/work_dir.hpp"

namespace korva::testing {
namespace {

namespace fs = std::filesystem;

// The names in a folder, to see that no temporary file is left.
std::vector<std::string> names_in(const fs::path& folder) {
    // Collects the folder's entry names and sorts them, so the comparison with an expected list
    // does not depend on the order the directory iterator yields. A temporary file left beside the
    // target would show up as an extra name.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The first block writes part of the text and lets the WholeFile go out of scope without finishing
// it, so the old text must survive and no other name may remain. Then write_whole_file replaces
// the text, and again only out.json is in the folder.
TEST(WholeFile, ReplacesTheTargetOnlyWhenComplete) {
    WorkDir work("whole-file");
    const fs::path target = work.path() / "out.json";
    write_file(target, "previous");
    {
        files::WholeFile file;
        ASSERT_EQ(file.open(target), std::nullopt);
        file.stream() << "half";
        // The target is read while the file is still open, so the partial "half" must not yet be
        // visible under the target's name.
        EXPECT_EQ(read_file(target), "previous");  // abandoned: the destructor cleans up
    }
    EXPECT_EQ(read_file(target), "previous");
    EXPECT_EQ(names_in(work.path()), std::vector<std::string>{"out.json"});
    ASSERT_EQ(files::write_whole_file(target, "new text"), std::nullopt);
    EXPECT_EQ(read_file(target), "new text");
    EXPECT_EQ(names_in(work.path()), std::vector<std::string>{"out.json"});
}

// Each target that is not a plain file is refused with "<path>: not a regular file (<kind>); name
// a file to write". The symbolic link is refused rather than followed, so real.txt keeps its text
// and the link stays a link.
TEST(WholeFile, RefusesWhatIsNotAPlainFile) {
    WorkDir work("whole-file-refused");
    write_file(work.path() / "real.txt", "kept");
    fs::create_symlink(work.path() / "real.txt", work.path() / "link.txt");
    fs::create_directory(work.path() / "folder");
    // mkfifo returns 0 on success with mode 0600; ASSERT ends the test if the pipe cannot be made,
    // since the FIFO case below needs it.
    ASSERT_EQ(::mkfifo((work.path() / "pipe").c_str(), 0600), 0);
    struct Case {
        fs::path target;
        std::string kind;
    };
    for (const Case& c :
         {Case{work.path() / "link.txt", "a symbolic link"},
          Case{work.path() / "folder", "a directory"}, Case{work.path() / "pipe", "a FIFO"},
          Case{"/dev/null", "a character device"}}) {
        const auto refused = files::write_whole_file(c.target, "text");
        ASSERT_TRUE(refused) << c.target;
        EXPECT_EQ(*refused, c.target.string() + ": not a regular file (" + c.kind +
                                "); name a file to write");
    }
    // After all four refusals nothing was written through the link, and no temporary file is left
    // in the folder.
    EXPECT_EQ(read_file(work.path() / "real.txt"), "kept");
    EXPECT_TRUE(fs::is_symlink(work.path() / "link.txt"));
    EXPECT_EQ(names_in(work.path()),
              (std::vector<std::string>{"folder", "link.txt", "pipe", "real.txt"}));
}

TEST(WholeFile, AFolderThatCannotBeWrittenGivesTheSystemsReason) {
    // The folder does not exist, so the message pairs the path with the system's text for that
    // error.
    const auto refused = files::write_whole_file("/nonexistent-folder/out.csv", "text");
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused,
              "/nonexistent-folder/out.csv: cannot write the file (No such file or "
              "directory)");
}

// A set is used in this order: open a file, write its stream, finish it, then the next file, and
// publish makes them all visible at once. The first block finishes a.csv and leaves b.csv open,
// then drops the set without publish, so nothing may change.
TEST(WholeFileSet, PublishesEveryFileOrNone) {
    WorkDir work("whole-file-set");
    write_file(work.path() / "a.csv", "old a");
    {
        files::WholeFileSet set;
        ASSERT_EQ(set.open(work.path(), "a.csv"), std::nullopt);
        set.stream() << "new a";
        ASSERT_EQ(set.finish(), std::nullopt);
        ASSERT_EQ(set.open(work.path(), "b.csv"), std::nullopt);
        set.stream() << "new b";
        // not published: the set is dropped as a failed run would drop it
    }
    // Neither the finished a.csv nor the unfinished b.csv may leave a file behind.
    EXPECT_EQ(names_in(work.path()), std::vector<std::string>{"a.csv"});
    EXPECT_EQ(read_file(work.path() / "a.csv"), "old a");
    files::WholeFileSet set;
    for (const char* name : {"a.csv", "b.csv"}) {
        ASSERT_EQ(set.open(work.path(), name), std::nullopt);
        // Each file's text is "new " followed by its own name, e.g. "new a.csv".
        set.stream() << "new " << name;
        ASSERT_EQ(set.finish(), std::nullopt);
    }
    ASSERT_EQ(set.publish(), std::nullopt);
    EXPECT_EQ(read_file(work.path() / "a.csv"), "new a.csv");
    EXPECT_EQ(read_file(work.path() / "b.csv"), "new b.csv");
    EXPECT_EQ(names_in(work.path()), (std::vector<std::string>{"a.csv", "b.csv"}));
}

}  // namespace
}  // namespace korva::testing
