// The figures when things go wrong, with the real korva program: a gnuplot that hangs, one that
// exits 0 leaving pictures cut short (a stand-in gnuplot first on PATH, and the real one under a
// file-size limit, as on a full disk), a Ctrl-C or a kill while it draws, targets that are not
// regular files, and titles that once broke the figures. After each, what is on disk: the
// previous figures, scripts and page as they were, no temporary file or folder left, no process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "figures/figure_check.hpp"
#include "figures/programs.hpp"
#include "support/work_dir.hpp"

extern char** environ;

namespace korva::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kExample =
    fs::path(KORVA_TEST_DATA_DIR).parent_path() / "examples" / "open-pipe-sand-clay";

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// A work folder holding the example job (its first title line replaced when given), a figure
// folder and a page from an earlier run, a folder for a stand-in gnuplot and a private TMPDIR.
class Job {
  public:
    explicit Job(const std::string& name, const std::string& title = "") : work_(name) {
        work_.copy_files_from(kExample);
        if (!title.empty()) {
            const std::string input = read_file(path() / "pile.inp");
            write_file(path() / "pile.inp", title + input.substr(input.find('\n')));
        }
        fs::create_directories(path() / "figures");
        fs::create_directories(path() / "bin");
        fs::create_directories(tmp());
        write_file(path() / "figures" / "capacity-fhwa.svg", "earlier figure");
        write_file(path() / "figures" / "capacity-fhwa.gp", "earlier script");
        write_file(path() / "page.html", "earlier page");
    }
    const fs::path& path() const { return work_.path(); }
    fs::path tmp() const { return path() / "tmp"; }
    std::vector<std::string> tmp_setting() const { return {"TMPDIR=" + tmp().string()}; }
    // PATH with the stand-in gnuplot first.
    std::string fake_path() const { return (path() / "bin").string() + ":/usr/bin:/bin"; }

    // Writes the stand-in gnuplot: a shell script given the driver script as $1.
    void fake_gnuplot(const std::string& body) const {
        const fs::path program = path() / "bin" / "gnuplot";
        write_file(program, "#!/bin/sh\n" + body);
        fs::permissions(program, fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    }

    // The earlier figure, script and page as they were, and nothing new in the figure folder.
    void expect_earlier_files() const {
        EXPECT_EQ(read_file(path() / "figures" / "capacity-fhwa.svg"), "earlier figure");
        EXPECT_EQ(read_file(path() / "figures" / "capacity-fhwa.gp"), "earlier script");
        EXPECT_EQ(read_file(path() / "page.html"), "earlier page");
        EXPECT_FALSE(fs::exists(path() / "figures" / "capacity-all.gp"));
    }

    // No temporary file beside a target and no temporary folder left.
    void expect_no_leftovers() const {
        for (const auto& entry : fs::recursive_directory_iterator(path())) {
            EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
        }
        EXPECT_TRUE(fs::is_empty(tmp())) << fs::directory_iterator(tmp())->path();
    }

  private:
    WorkDir work_;
};

// True once the process `pid` has ended (a zombie waiting for init counts as ended).
bool ended(pid_t pid) {
    for (int i = 0; i < 150; ++i) {
        if (kill(pid, 0) != 0 && errno == ESRCH) return true;
        const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t paren = stat.rfind(')');
        if (paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z')
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// The process whose id a stand-in gnuplot wrote to `file` has ended; one left running fails the
// test and is killed.
void expect_ended(const fs::path& file) {
    const std::string text = read_file(file);
    ASSERT_FALSE(text.empty()) << file;
    const auto pid = static_cast<pid_t>(std::stol(text));
    if (!ended(pid)) {
        ADD_FAILURE() << file.filename() << " (process " << pid << ") is still running";
        kill(pid, SIGKILL);
    }
}

// Lines of a stand-in gnuplot that reads the driver as gnuplot would: it changes folder, passes
// the driver's marks on to its standard error and, for each script loaded, runs WRITE with
// $script and $out (the picture the script names in `set output`).
std::string driver_reader(const std::string& write) {
    return "n=0\n"
           "while read -r cmd arg; do\n"
           "  case \"$cmd\" in\n"
           "    cd) eval \"cd $arg\" ;;\n"
           "    print) eval \"echo $arg\" >&2 ;;\n"
           "    load) script=$(eval \"echo $arg\"); n=$((n + 1))\n"
           "      out=$(sed -n \"s/^set output '\\(.*\\)'\\$/\\1/p\" \"$script\")\n"
           "      " +
           write +
           " ;;\n"
           "  esac\n"
           "done < \"$1\"\n";
}

TEST(FigureFaults, AGnuplotPastItsTimeLimitIsKilledWithWhatItStartedAndNothingIsWritten) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } rows[] = {
        {{"plot", ".", "--html", "page.html", "--gnuplot-timeout", "1"},
         "korva: gnuplot did not finish ./figures/capacity-fhwa.svg within 1 s and was stopped "
         "(--gnuplot-timeout SECONDS sets the limit); nothing was written\n"},
        {{"run", ".", "--plots", "figures", "--format", "png", "--gnuplot-timeout", "0.5"},
         "korva: gnuplot did not finish figures/capacity-fhwa.png within 0.5 s and was stopped"},
    };
    for (const auto& row : rows) {
        Job job("fig-timeout");
        job.fake_gnuplot("sleep 60 &\necho $! > " + shell_quoted((job.path() / "child").string()) +
                         "\necho $$ > " + shell_quoted((job.path() / "gnuplot").string()) +
                         "\nwait\n");
        const auto start = std::chrono::steady_clock::now();
        const Command c = korva_command(job.path(), row.args, job.fake_path(), job.tmp_setting());
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        EXPECT_EQ(c.exit, 1) << c.err;
        EXPECT_TRUE(c.err.starts_with(row.message)) << c.err;
        // gnuplot and the process it started are gone.
        expect_ended(job.path() / "gnuplot");
        expect_ended(job.path() / "child");
        job.expect_earlier_files();
        job.expect_no_leftovers();
    }
}

// Starts korva in `cwd` without waiting, with SIGINT and SIGTERM at their default actions
// whatever the test runner was given (a background job ignores SIGINT).
pid_t start_korva(const Job& job, const std::vector<std::string>& args) {
    std::string line = "cd " + shell_quoted(job.path().string()) +
                       " && exec /usr/bin/env PATH=" + shell_quoted(job.fake_path()) + " " +
                       shell_quoted(job.tmp_setting()[0]) + " " + shell_quoted(KORVA_CLI_PATH);
    for (const std::string& arg : args) line += " " + shell_quoted(arg);
    line += " </dev/null >/dev/null 2>&1";
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string sh = "sh", dash_c = "-c";
    char* argv[] = {sh.data(), dash_c.data(), line.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/bin/sh", nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    return spawned == 0 ? pid : 0;
}

TEST(FigureFaults, ACtrlCOrAKillWhileGnuplotDrawsLeavesNoTemporaryFileAndNoProcess) {
    for (const int signal : {SIGINT, SIGTERM}) {
        Job job("fig-signal");
        job.fake_gnuplot("sleep 60 &\necho $! > " + shell_quoted((job.path() / "child").string()) +
                         "\necho $$ > " + shell_quoted((job.path() / "gnuplot").string()) +
                         "\n: > " + shell_quoted((job.path() / "started").string()) + "\nwait\n");
        const pid_t korva = start_korva(job, {"plot", ".", "--html", "page.html"});
        ASSERT_GT(korva, 0);
        for (int i = 0; i < 3000 && !fs::exists(job.path() / "started"); ++i) {
            std::this_thread::sleep_for(10ms);
        }
        if (!fs::exists(job.path() / "started")) {
            kill(korva, SIGKILL);
            waitpid(korva, nullptr, 0);
            FAIL() << "the stand-in gnuplot did not start";
        }
        EXPECT_FALSE(fs::is_empty(job.tmp()));  // the drawing's temporary folder is there
        kill(korva, signal);
        int status = 0;
        pid_t waited = 0;
        for (int i = 0; i < 1000 && waited == 0; ++i) {
            waited = waitpid(korva, &status, WNOHANG);
            if (waited == 0) std::this_thread::sleep_for(10ms);
        }
        if (waited == 0) {
            kill(korva, SIGKILL);
            waitpid(korva, &status, 0);
            ADD_FAILURE() << "korva did not end on signal " << signal;
        }
        // Ended by the signal itself, as a program without cleanup would be.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        expect_ended(job.path() / "gnuplot");
        expect_ended(job.path() / "child");
        job.expect_earlier_files();
        job.expect_no_leftovers();
    }
}

TEST(FigureFaults, AFigureCutShortOrAFailingGnuplotFailsTheCommandNamingTheFigure) {
    const std::string whole = "printf '<svg xmlns=\"http://www.w3.org/2000/svg\"/>\\n' > \"$out\"";
    const struct {
        std::string format;
        std::string write;  // what the stand-in gnuplot does for each script
        std::string end;    // and after the last
        std::string message;
        std::string gnuplot_said;
    } rows[] = {
        // Exit status 0 with pictures cut short, as on a full disk.
        {"svg",
         "printf '<?xml version=\"1.0\"?>\\n<svg xmlns=\"http://www.w3.org/2000/svg\">\\n<g><text>"
         "cut' > \"$out\"",
         "echo 'gnuplot: write error: No space left on device' >&2\nexit 0\n",
         "korva: ./figures/capacity-fhwa.svg is not a whole figure (not well-formed XML: ",
         "gnuplot said:\ngnuplot: write error: No space left on device\n"},
        {"svg", ": > \"$out\"", "exit 0\n",
         "korva: ./figures/capacity-fhwa.svg is not a whole figure (the file is empty); nothing "
         "was written\n",
         "gnuplot wrote no message\n"},
        {"svg", ":", "exit 0\n",
         "korva: ./figures/capacity-fhwa.svg is not a whole figure (gnuplot did not write it)", ""},
        {"png", "printf '\\211PNG\\r\\n\\032\\n\\0\\0\\0\\rIHDR' > \"$out\"", "exit 0\n",
         "korva: ./figures/capacity-fhwa.png is not a whole figure (the PNG ends before its IEND "
         "chunk (cut short))",
         ""},
        {"pdf", "printf '%%PDF-1.5\\n1 0 obj' > \"$out\"", "exit 0\n",
         "korva: ./figures/capacity-fhwa.pdf is not a whole figure (the PDF does not end with "
         "%%EOF (cut short))",
         ""},
        // gnuplot stops at an error in the fifth script: the message names its figure.
        {"svg",
         "if [ \"$script\" = capacity-all.gp ]; then echo '\"capacity-all.gp\" line 3: undefined "
         "variable: x' >&2; exit 1; fi; " +
             whole,
         "exit 0\n",
         "korva: gnuplot failed drawing ./figures/capacity-all.svg (status 1); nothing was "
         "written\n",
         "gnuplot said:\n\"capacity-all.gp\" line 3: undefined variable: x\n"},
    };
    for (const auto& row : rows) {
        Job job("fig-cut");
        job.fake_gnuplot(driver_reader(row.write) + row.end);
        const Command c =
            korva_command(job.path(), {"plot", ".", "--html", "page.html", "--format", row.format},
                          job.fake_path(), job.tmp_setting());
        EXPECT_EQ(c.exit, 1) << c.err;
        EXPECT_TRUE(c.err.starts_with(row.message)) << c.err;
        EXPECT_NE(c.err.find(row.gnuplot_said), std::string::npos) << c.err;
        EXPECT_EQ(c.out.find("figures ("), std::string::npos) << c.out;
        job.expect_earlier_files();
        job.expect_no_leftovers();
    }
}

// The real gnuplot under a file-size limit, as on a full disk: it exits 0 and leaves a figure cut
// short; with room for the figures but not the page, the page's write fails.
TEST(FigureFaults, TheRealGnuplotOnAFullDiskIsAFailureAndThePageIsWrittenWholeOrNotAtAll) {
    if (!on_path("gnuplot"))
        GTEST_SKIP() << "gnuplot is not installed (apt-get install gnuplot-nox)";
    if (!on_path("prlimit")) GTEST_SKIP() << "prlimit (util-linux) is not installed";
    const struct {
        std::string bytes;
        std::string message;
        bool figures_written;
    } rows[] = {
        {"20000", "korva: ./figures/capacity-fhwa.svg is not a whole figure (not well-formed XML",
         false},
        {"150000", "korva: page.html: cannot write the file (File too large)", true},
    };
    for (const auto& row : rows) {
        Job job("fig-full");
        const Command c =
            run_program(job.path(), "/bin/sh",
                        {"-c", "trap '' XFSZ; exec prlimit --fsize=" + row.bytes + " " +
                                   shell_quoted(KORVA_CLI_PATH) + " plot . --html page.html"},
                        "", job.tmp_setting());
        EXPECT_EQ(c.exit, 1) << c.err;
        EXPECT_TRUE(c.err.starts_with(row.message)) << c.err;
        EXPECT_EQ(read_file(job.path() / "page.html"), "earlier page");
        if (row.figures_written) {
            EXPECT_EQ(figures::figure_fault(read_file(job.path() / "figures" / "capacity-fhwa.svg"),
                                            figures::Format::svg),
                      std::nullopt);
        } else {
            job.expect_earlier_files();
        }
        job.expect_no_leftovers();
    }
}

TEST(FigureFaults, ATargetThatIsNotARegularFileIsRefusedBeforeAnythingIsDrawn) {
    const struct {
        std::string what;
        std::vector<std::string> args;
        std::string message;
    } rows[] = {
        {"figures/capacity-fhwa.svg links to victim.txt",
         {"plot", ".", "--html", "page.html"},
         "korva: ./figures/capacity-fhwa.svg: not a regular file (a symbolic link)"},
        {"figures/capacity-fhwa.gp is a folder",
         {"plot", ".", "--html", "page.html"},
         "korva: ./figures/capacity-fhwa.gp: not a regular file (a directory)"},
        {"page.html links to victim.txt",
         {"plot", ".", "--html", "page.html"},
         "korva: page.html: not a regular file (a symbolic link)"},
        {"the figure folder is a file",
         {"run", ".", "--plots", "victim.txt"},
         "korva: victim.txt: not a folder; name a folder for the figures"},
    };
    for (const auto& row : rows) {
        Job job("fig-target");
        write_file(job.path() / "victim.txt", "not korva's");
        const fs::path figures = job.path() / "figures";
        if (row.what.starts_with("figures/capacity-fhwa.svg")) {
            fs::remove(figures / "capacity-fhwa.svg");
            fs::create_symlink("../victim.txt", figures / "capacity-fhwa.svg");
        } else if (row.what.starts_with("figures/capacity-fhwa.gp")) {
            fs::remove(figures / "capacity-fhwa.gp");
            fs::create_directory(figures / "capacity-fhwa.gp");
        } else if (row.what.starts_with("page.html")) {
            fs::remove(job.path() / "page.html");
            fs::create_symlink("victim.txt", job.path() / "page.html");
        }
        const Command c = korva_command(job.path(), row.args, "", job.tmp_setting());
        EXPECT_EQ(c.exit, 3) << row.what;
        EXPECT_TRUE(c.err.starts_with(row.message)) << row.what << ": " << c.err;
        EXPECT_EQ(read_file(job.path() / "victim.txt"), "not korva's") << row.what;
        EXPECT_FALSE(fs::exists(figures / "capacity-all.gp")) << row.what;
        EXPECT_FALSE(fs::exists(figures / "capacity-all.svg")) << row.what;
        job.expect_no_leftovers();
    }
}

TEST(FigureFaults, ATitleWithQuotesAtEitherEndAndACdataCloseDrawsAsWritten) {
    if (!on_path("gnuplot"))
        GTEST_SKIP() << "gnuplot is not installed (apt-get install gnuplot-nox)";
    const std::string title = "'Pier 4' east abutment ]]> 'x'";
    for (const std::string format : {"svg", "png"}) {
        Job job("fig-title", title);
        const Command c =
            korva_command(job.path(), {"plot", ".", "--html", "page.html", "--format", format}, "",
                          job.tmp_setting());
        ASSERT_EQ(c.exit, 0) << c.err;
        // gnuplot is given the text as a string expression, each apostrophe a string of its own.
        EXPECT_NE(read_file(job.path() / "figures" / "capacity-fhwa.gp")
                      .find("set label \"'\".'Pier 4'.\"'\".' east abutment ]]> '.\"'\".'x'.\"'\" "
                            "at screen 0.5"),
                  std::string::npos);
        std::size_t pictures = 0;
        for (const auto& entry : fs::directory_iterator(job.path() / "figures")) {
            if (entry.path().extension() != "." + format) continue;
            ++pictures;
            const std::string picture = read_file(entry.path());
            EXPECT_EQ(figures::figure_fault(picture, *figures::parse_format(format)), std::nullopt)
                << entry.path();
            if (format == "svg") {
                EXPECT_NE(picture.find(">'Pier 4' east abutment ]]&gt; 'x'<"), std::string::npos)
                    << entry.path();
            }
        }
        EXPECT_EQ(pictures, 9u);
        // The page: every picture inline and closed, the title as text, no CDATA section closed.
        const std::string page = read_file(job.path() / "page.html");
        EXPECT_EQ(count(page, "<svg"), 9u);
        EXPECT_EQ(count(page, "</svg>"), 9u);
        EXPECT_EQ(count(page, "]]>"), 0u);
        EXPECT_NE(page.find(">'Pier 4' east abutment ]]&gt; 'x'<"), std::string::npos);
        EXPECT_NE(page.find("<h1>&#39;Pier 4&#39; east abutment ]]&gt; &#39;x&#39;</h1>"),
                  std::string::npos);
        job.expect_no_leftovers();
    }
}

TEST(FigureCheck, APictureCutShortIsFoundAndNoTextClosesACdataSection) {
    using figures::Format;
    const std::string png_end("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    const struct {
        std::string content;
        Format format;
        bool whole;
    } rows[] = {
        {"<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"><g/></svg>\n",
         Format::svg, true},
        {"<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"><g>", Format::svg,
         false},
        {"<html></html>", Format::svg, false},
        {"<svg><text>a ]]> b</text></svg>", Format::svg, false},
        {"", Format::svg, false},
        {std::string("\x89PNG\r\n\x1a\n", 8) + "IHDR...." + png_end, Format::png, true},
        {std::string("\x89PNG\r\n\x1a\n", 8) + "IHDR....", Format::png, false},
        {"GIF89a" + png_end, Format::png, false},
        {"%PDF-1.5\n...\n%%EOF\n", Format::pdf, true},
        {"%PDF-1.5\n1 0 obj", Format::pdf, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(figures::figure_fault(row.content, row.format) == std::nullopt, row.whole)
            << row.content;
    }
    // Only character data changes: a CDATA section, a comment and an attribute keep their "]]>".
    EXPECT_EQ(figures::svg_without_cdata_close(
                  "<svg a=']]>'><text>a ]]> b ]]]></text><!-- ]]> --><![CDATA[ x ]]></svg>"),
              "<svg a=']]>'><text>a ]]&gt; b ]]]&gt;</text><!-- ]]> --><![CDATA[ x ]]></svg>");
    EXPECT_EQ(figures::figure_fault(
                  figures::svg_without_cdata_close("<svg><text>a ]]> b</text></svg>"), Format::svg),
              std::nullopt);
}

}  // namespace
}  // namespace korva::testing
