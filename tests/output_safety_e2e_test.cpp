// Outputs appear whole or not at all, and are on the disk before they are
// reported: the converter runs under strace, which shows the order of its
// system calls and kills it (or fails a call) at a chosen one. Both files are
// written behind the conversion, into hidden files opened when it starts,
// and get their names only in their turns; the first of their names
// appears only once the IWAD is complete and flushed.

#include <gtest/gtest.h>

#ifdef __linux__
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/output_files.h"
#include "common/log.h"
#include "support/game_builder.h"
#include "support/run_converter.h"
#include "support/structured_game.h"

namespace {

namespace fs = std::filesystem;

// The outputs of an earlier conversion (of another image), and the image the
// runs under test convert.
struct Images {
    Bytes earlierIwad;
    Bytes earlierSoundFont;
    Bytes game;
    std::string console;
    Bytes newIwad;
    Bytes newSoundFont;
};

const Images& TestImages() {
    static const Images images = [] {
        Images made;
        ScratchDir dir;
        dir.InstallContent();
        dir.WriteFile("earlier.z64", fixture::MinimalGame().Build().image);
        EXPECT_EQ(RunProgram(kFixtureExe, {"earlier.z64"}, dir.path()).exitStatus, 0);
        made.earlierIwad = dir.ReadFile("MURKEN.WAD");
        made.earlierSoundFont = dir.ReadFile("ROVAROD.SF2");
        fs::remove(dir / "MURKEN.WAD");
        fs::remove(dir / "ROVAROD.SF2");
        made.game = fixture::StructuredImage(fixture::SmallScale());
        dir.WriteFile("game.z64", made.game);
        const RunResult run = RunProgram(kFixtureExe, {"game.z64"}, dir.path());
        EXPECT_EQ(run.exitStatus, 0);
        made.console = run.output;
        made.newIwad = dir.ReadFile("MURKEN.WAD");
        made.newSoundFont = dir.ReadFile("ROVAROD.SF2");
        return made;
    }();
    return images;
}

// Writes the earlier outputs into `dir`, read-only, as a conversion leaves
// them.
void PutEarlierOutputs(const ScratchDir& dir, const fs::path& into) {
    const Images& images = TestImages();
    dir.WriteFile(fs::relative(into / "MURKEN.WAD", dir.path()).string(), images.earlierIwad);
    dir.WriteFile(fs::relative(into / "ROVAROD.SF2", dir.path()).string(), images.earlierSoundFont);
    fs::permissions(into / "MURKEN.WAD", fs::perms::owner_read);
    fs::permissions(into / "ROVAROD.SF2", fs::perms::owner_read);
}

// A directory with the Content files, the image and, when asked, the earlier
// outputs.
void Prepare(const ScratchDir& dir, bool withEarlierOutputs) {
    dir.InstallContent();
    dir.WriteFile("game.z64", TestImages().game);
    if (withEarlierOutputs) {
        PutEarlierOutputs(dir, dir.path());
    }
}

std::set<std::string> Entries(const fs::path& directory) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

const std::set<std::string> kInputsAndOutputs = {"Content", "game.z64", "MURKEN.WAD", "ROVAROD.SF2"};

// The converter run on game.z64 in `dir` under strace with `options`; the
// trace's lines, one system call each. strace counts each thread's calls on
// their own, and under the sanitizers a thread's calls include probes of
// its own, so a conversion whose calls are counted runs on one thread: the
// calls are then the same from run to run.
struct TracedRun {
    RunResult run;
    std::vector<std::string> trace;
};

TracedRun RunTraced(const ScratchDir& dir, std::vector<std::string> options, const std::string& jobs = "1") {
    const ScratchDir traceDir;
    const std::string tracePath = (traceDir / "trace").string();
    // LeakSanitizer cannot run in a traced process: a sanitized build does
    // without it here.
    std::vector<std::string> arguments = {"-f", "-qq", "-y", "-s", "48", "-o", tracePath, "-E", "ASAN_OPTIONS=detect_leaks=0"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {kFixtureExe, "--jobs", jobs, "game.z64"});
    TracedRun traced{RunProgram("/usr/bin/strace", arguments, dir.path()), {}};
    std::ifstream in(tracePath);
    for (std::string line; std::getline(in, line);) {
        traced.trace.push_back(line);
    }
    return traced;
}

const std::vector<std::string> kTraced = {"-e", "trace=openat,write,pwrite64,fsync,fdatasync,linkat,rename,renameat2"};

// The calls of a system call in the trace, by their position among all its calls.
std::vector<size_t> CallsOf(const std::vector<std::string>& trace, const std::string& call) {
    std::vector<size_t> lines;
    const std::regex pattern("^[0-9]+ +" + call + "\\(");
    for (size_t i = 0; i < trace.size(); ++i) {
        if (std::regex_search(trace[i], pattern)) {
            lines.push_back(i);
        }
    }
    return lines;
}

// The first line in [from, to) that matches, or nothing.
std::optional<size_t> FindLine(const std::vector<std::string>& trace, const std::string& pattern, size_t from = 0,
                               size_t to = SIZE_MAX) {
    const std::regex wanted(pattern);
    for (size_t i = from; i < std::min(to, trace.size()); ++i) {
        if (std::regex_search(trace[i], wanted)) {
            return i;
        }
    }
    return std::nullopt;
}

// The last line in [from, to) that matches, or nothing.
std::optional<size_t> FindLastLine(const std::vector<std::string>& trace, const std::string& pattern, size_t from,
                                   size_t to) {
    const std::regex wanted(pattern);
    std::optional<size_t> found;
    for (size_t i = from; i < std::min(to, trace.size()); ++i) {
        if (std::regex_search(trace[i], wanted)) {
            found = i;
        }
    }
    return found;
}

// Where the call begun at `line` returned: the same line, or the line where
// strace shows it resumed when another thread's calls came between.
size_t Completion(const std::vector<std::string>& trace, size_t line) {
    if (trace[line].find("<unfinished ...>") == std::string::npos) {
        return line;
    }
    const std::string pid = trace[line].substr(0, trace[line].find(' '));
    const std::optional<size_t> resumed = FindLine(trace, "^" + pid + " +<\\.\\.\\. [a-z0-9]+ resumed>", line + 1);
    return resumed.value_or(trace.size());
}

// What one output's life looks like in the trace: its hidden file opened,
// written, flushed; then its name; then the directory flushed.
struct OutputCalls {
    std::string fd;
    size_t opened = 0, firstWrite = 0, lastWrite = 0, flushed = 0, named = 0, directoryFlushed = 0;
    std::vector<size_t> writes;  // the lines of its writes
};

std::optional<OutputCalls> FollowOutput(const std::vector<std::string>& trace, const std::string& name) {
    const std::string escaped = std::regex_replace(name, std::regex("\\."), "\\.");
    const std::optional<size_t> named =
        FindLine(trace, "(linkat\\(.*\"\\./" + escaped + "\"|rename\\(.*, \"\\./" + escaped + "\"\\)).* = 0$");
    if (!named) {
        return std::nullopt;
    }
    const std::optional<size_t> linked = FindLastLine(
        trace, "linkat\\([^,]*, \"/proc/self/fd/[0-9]+\", [^,]*, \"\\./" + escaped + "[.A-Za-z0-9]*\".* = 0$", 0,
        *named + 1);
    if (!linked) {
        return std::nullopt;
    }
    OutputCalls calls;
    std::smatch fd;
    std::regex_search(trace[*linked], fd, std::regex("/proc/self/fd/([0-9]+)"));
    calls.fd = fd[1].str();
    const std::optional<size_t> opened = FindLastLine(trace, "O_TMPFILE.* = " + calls.fd + "<", 0, *linked);
    const std::regex write("^[0-9]+ +(write|pwrite64)\\(" + calls.fd + "<");
    for (size_t i = opened.value_or(trace.size()); i < *linked; ++i) {
        if (std::regex_search(trace[i], write)) {
            calls.writes.push_back(i);
        }
    }
    if (!opened || calls.writes.empty()) {
        return std::nullopt;
    }
    const std::optional<size_t> flushed = FindLine(trace, "fsync\\(" + calls.fd + "<", calls.writes.back(), *linked);
    const std::optional<size_t> directory = FindLine(trace, "fsync\\([0-9]+<[^#>]*>\\)", *named);
    if (!flushed || !directory) {
        return std::nullopt;
    }
    calls.opened = *opened;
    calls.firstWrite = calls.writes.front();
    calls.lastWrite = calls.writes.back();
    calls.flushed = Completion(trace, *flushed);
    calls.named = *named;
    calls.directoryFlushed = Completion(trace, *directory);
    return calls;
}

struct BothOutputs {
    OutputCalls iwad;
    OutputCalls soundFont;
};

std::optional<BothOutputs> FollowBoth(const std::vector<std::string>& trace) {
    const std::optional<OutputCalls> iwad = FollowOutput(trace, "MURKEN.WAD");
    const std::optional<OutputCalls> soundFont = FollowOutput(trace, "ROVAROD.SF2");
    if (!iwad || !soundFont) {
        return std::nullopt;
    }
    return BothOutputs{*iwad, *soundFont};
}

// A good conversion of game.z64 traced in a directory of its own, with or
// without earlier outputs to replace, and both outputs followed through it.
struct GoodRun {
    TracedRun traced;
    BothOutputs outputs;
};

std::optional<GoodRun> TracedGoodRun(bool withEarlierOutputs) {
    ScratchDir dir;
    Prepare(dir, withEarlierOutputs);
    TracedRun traced = RunTraced(dir, kTraced);
    const std::optional<BothOutputs> outputs = FollowBoth(traced.trace);
    if (traced.run.exitStatus != 0 || !outputs) {
        return std::nullopt;
    }
    return GoodRun{std::move(traced), *outputs};
}

// Both outputs' lives, each flushed before its name appears and its
// directory flushed after; the IWAD in place, flushed, before the
// SoundFont's name appears.
void ExpectDurableOrder(const std::vector<std::string>& trace) {
    const std::optional<BothOutputs> outputs = FollowBoth(trace);
    ASSERT_TRUE(outputs);
    const OutputCalls& iwad = outputs->iwad;
    const OutputCalls& soundFont = outputs->soundFont;
    for (const OutputCalls& output : {iwad, soundFont}) {
        EXPECT_LT(output.opened, output.firstWrite);
        EXPECT_LT(output.lastWrite, output.flushed) << "data flushed after its last write";
        EXPECT_LT(output.flushed, output.named) << "flushed before the name appears";
        EXPECT_LT(output.named, output.directoryFlushed) << "the directory flushed after";
    }
    EXPECT_LT(iwad.directoryFlushed, soundFont.named) << "the IWAD is in place before the SoundFont's name appears";
}

TEST(OutputSafety, DataIsFlushedBeforeTheNameAppearsAndTheDirectoryAfter) {
    SKIP_WITHOUT_LINUX_PROGRAM("strace");
    for (const bool withEarlierOutputs : {false, true}) {
        // One thread flushes each file in its turn; more flush each file
        // aside as soon as it is complete.
        for (const char* jobs : {"1", "2"}) {
            SCOPED_TRACE(std::string(withEarlierOutputs ? "replacing earlier outputs" : "into an empty directory") +
                         ", " + jobs + " jobs");
            ScratchDir dir;
            Prepare(dir, withEarlierOutputs);
            const TracedRun traced = RunTraced(dir, kTraced, jobs);
            ASSERT_EQ(traced.run.exitStatus, 0) << traced.run.output << traced.run.errors;
            ExpectDurableOrder(traced.trace);
            EXPECT_EQ(dir.ReadFile("MURKEN.WAD"), TestImages().newIwad);
            EXPECT_EQ(dir.ReadFile("ROVAROD.SF2"), TestImages().newSoundFont);
            EXPECT_EQ(Entries(dir.path()), kInputsAndOutputs);
        }
    }
}

// Both files are written while the conversion runs: the SoundFont as soon
// as the sound stage is done, before the IWAD's first lump; the IWAD as its
// lumps are added, its header last, in place, once the lumps are counted;
// each in a few large writes rather than one per piece.
TEST(OutputSafety, BothFilesAreWrittenBeforeTheirTurns) {
    SKIP_WITHOUT_LINUX_PROGRAM("strace");
    const std::optional<GoodRun> good = TracedGoodRun(false);
    ASSERT_TRUE(good);
    const OutputCalls& iwad = good->outputs.iwad;
    const OutputCalls& soundFont = good->outputs.soundFont;
    // The header, written last, in place.
    EXPECT_NE(good->traced.trace[iwad.lastWrite].find("pwrite64("), std::string::npos);
    EXPECT_LT(soundFont.lastWrite, iwad.firstWrite) << "the SoundFont is complete before the IWAD's lumps";
    EXPECT_LT(iwad.lastWrite, iwad.flushed);
    // A few large writes, not one per lump.
    EXPECT_LT(iwad.writes.size(), 16u);
}

// Each success line is printed once its file stands in place, complete and
// read-only (the trace above shows it is flushed by then), whether the files
// were written in their turns or ahead of them.
TEST(OutputSafety, ASuccessLineFollowsItsFileInPlace) {
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "written ahead" : "written in turn");
        ScratchDir dir;
        struct Checker : common::MessageSink {
            const ScratchDir& dir;
            std::vector<std::string> seen;
            explicit Checker(const ScratchDir& d) : dir(d) {}
            void Write(std::string_view text) override {
                for (const char* name : {"MURKEN.WAD", "ROVAROD.SF2"}) {
                    if (text == "Sucessfully created " + dir.path().string() + "/" + name + "\n") {
                        EXPECT_EQ(dir.ReadFile(name), Bytes(5, name[0]));
                        EXPECT_TRUE(IsLeftReadOnly(dir / name));
                    }
                }
                seen.emplace_back(text);
            }
        } checker(dir);
        common::Log log(checker);
        app::ConvertedFiles files;
        files.iwad.pieces = {Bytes(2, 'M'), Bytes(3, 'M')};
        files.soundFont.pieces = {Bytes(5, 'R')};
        cli::OutputsWrittenAhead writtenAhead(dir.path().string(), true);
        if (ahead) {
            files.soundFont.HandTo(writtenAhead.soundFont);
            files.iwad.HandTo(writtenAhead.iwad);
        }
        cli::WriteOutputs(files, dir.path().string(), {log, log}, &writtenAhead);
        EXPECT_EQ(checker.seen, (std::vector<std::string>{"Writing IWAD File...\n\n",
                                                          "Sucessfully created " + dir.path().string() + "/MURKEN.WAD\n",
                                                          "Writing Soundfont File...\n\n",
                                                          "Sucessfully created " + dir.path().string() + "/ROVAROD.SF2\n"}));
        EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"MURKEN.WAD", "ROVAROD.SF2"}));
    }
}

// SIGKILL, which no program can catch, at moments across the writing of
// both files, from the first bytes written ahead to the SoundFont's name:
// before the IWAD has its name, the directory holds the earlier outputs
// alone; after, the new IWAD and the earlier SoundFont. Never a partial
// file, never a stray one.
TEST(OutputSafety, AKillAtAnyMomentOfTheWritingLeavesOnlyWholeFiles) {
    SKIP_WITHOUT_LINUX_PROGRAM("strace");
    const std::optional<GoodRun> good = TracedGoodRun(true);
    ASSERT_TRUE(good);
    // Each output's writes by their number among all writes (the console's
    // included), as strace counts them.
    const std::vector<size_t> writes = CallsOf(good->traced.trace, "write");
    auto numbered = [&](const OutputCalls& output) {
        std::vector<size_t> numbers;
        for (size_t n = 0; n < writes.size(); ++n) {
            if (std::find(output.writes.begin(), output.writes.end(), writes[n]) != output.writes.end()) {
                numbers.push_back(n + 1);
            }
        }
        return numbers;
    };
    const std::vector<size_t> iwadWrites = numbered(good->outputs.iwad);
    const std::vector<size_t> soundFontWrites = numbered(good->outputs.soundFont);
    // Each a write or two (small pieces are gathered into large writes).
    ASSERT_FALSE(iwadWrites.empty());
    ASSERT_FALSE(soundFontWrites.empty());

    struct Moment {
        std::string call;
        size_t when;
        bool iwadDone;
    };
    const Moment moments[] = {
        {"write", soundFontWrites.front(), false},  // the SoundFont, written ahead
        {"write", iwadWrites.front(), false},       // the IWAD's lumps, written ahead
        {"write", iwadWrites.back(), false},
        {"pwrite64", 1, false},  // its header, in place
        {"fsync", 1, false},     // the IWAD's data, in its turn
        {"linkat", 1, false},    // its name, taken by the earlier file
        {"linkat", 2, false},    // its temporary name
        {"fsync", 2, true},      // the directory, after the rename
        {"fsync", 3, true},      // the SoundFont's data
        {"linkat", 4, true},     // its temporary name
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.call + " " + std::to_string(moment.when));
        ScratchDir dir;
        Prepare(dir, true);
        const TracedRun killed =
            RunTraced(dir, {"-e", "inject=" + moment.call + ":signal=KILL:when=" + std::to_string(moment.when)});
        EXPECT_EQ(killed.run.exitStatus, kKilledExitStatus);
        EXPECT_EQ(Entries(dir.path()), kInputsAndOutputs);
        EXPECT_EQ(dir.ReadFile("MURKEN.WAD"), moment.iwadDone ? TestImages().newIwad : TestImages().earlierIwad);
        EXPECT_EQ(dir.ReadFile("ROVAROD.SF2"), TestImages().earlierSoundFont);
    }
}

// A write that fails ahead of its turn (once: the disk had no room for a
// moment) costs nothing but the time: both files are written again in their
// turns. A name taken by a directory fails in the IWAD's turn, and both
// hidden files vanish with the process.
TEST(OutputSafety, AFailureAheadIsWrittenAgainInTurnAndANameInTheWayFailsInTurn) {
    SKIP_WITHOUT_LINUX_PROGRAM("strace");
    const std::optional<GoodRun> good = TracedGoodRun(true);
    ASSERT_TRUE(good);
    const std::vector<size_t> writes = CallsOf(good->traced.trace, "write");
    const auto first = std::find(writes.begin(), writes.end(), good->outputs.soundFont.firstWrite);
    const size_t firstOutputWrite = static_cast<size_t>(first - writes.begin()) + 1;
    {
        SCOPED_TRACE("a write ahead fails");
        ScratchDir dir;
        Prepare(dir, true);
        const TracedRun failed =
            RunTraced(dir, {"-e", kTraced[1], "-e", "inject=write:error=ENOSPC:when=" + std::to_string(firstOutputWrite)});
        ASSERT_EQ(failed.run.exitStatus, 0) << failed.run.output;
        EXPECT_EQ(failed.run.output, TestImages().console);
        EXPECT_EQ(dir.ReadFile("MURKEN.WAD"), TestImages().newIwad);
        EXPECT_EQ(dir.ReadFile("ROVAROD.SF2"), TestImages().newSoundFont);
        EXPECT_EQ(Entries(dir.path()), kInputsAndOutputs);
        // Two hidden files opened ahead, two more in their turns.
        EXPECT_EQ(std::count_if(failed.trace.begin(), failed.trace.end(),
                                [](const std::string& line) { return line.find("O_TMPFILE") != std::string::npos; }),
                  4);
        ExpectDurableOrder(failed.trace);
    }
    {
        SCOPED_TRACE("a directory in the way");
        ScratchDir dir;
        Prepare(dir, false);
        fs::create_directory(dir / "MURKEN.WAD");
        const TracedRun blocked = RunTraced(dir, kTraced);
        EXPECT_EQ(blocked.run.exitStatus, 1);
        EXPECT_EQ(blocked.run.Lines().back(), "ERROR: File_Open: Unable to overwrite ./MURKEN.WAD");
        EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"Content", "game.z64", "MURKEN.WAD"}));
    }
}

// Where the file system cannot make unnamed files, nothing is written ahead
// (a temporary file under a name could be left behind by a kill): each file
// goes, in its turn, into a temporary file beside the target, flushed
// before it is renamed.
TEST(OutputSafety, WithoutUnnamedFilesEachFileGoesThroughANamedTemporaryInItsTurn) {
    SKIP_WITHOUT_LINUX_PROGRAM("strace");
    ScratchDir dir;
    Prepare(dir, true);
    const TracedRun named = RunTraced(
        dir, {"-E", "LD_PRELOAD=" MURKEN_NO_UNNAMED_FILES_LIBRARY, "-E",
              "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0", "-e", "trace=openat,write,fsync,rename,unlink"});
    ASSERT_EQ(named.run.exitStatus, 0) << named.run.output << named.run.errors;
    EXPECT_EQ(named.run.output, TestImages().console);
    EXPECT_EQ(dir.ReadFile("MURKEN.WAD"), TestImages().newIwad);
    EXPECT_EQ(dir.ReadFile("ROVAROD.SF2"), TestImages().newSoundFont);
    EXPECT_EQ(Entries(dir.path()), kInputsAndOutputs);
    for (const std::string name : {"MURKEN\\.WAD", "ROVAROD\\.SF2"}) {
        SCOPED_TRACE(name);
        const std::optional<size_t> opened =
            FindLastLine(named.trace, "\"\\./" + name + "\\.[A-Za-z0-9]{6}\".*O_CREAT", 0, named.trace.size());
        ASSERT_TRUE(opened);
        std::smatch fd;
        std::regex_search(named.trace[*opened], fd, std::regex("= ([0-9]+)<"));
        const std::optional<size_t> renamed = FindLine(named.trace, "rename\\(.*\"\\./" + name + "\"\\) = 0", *opened);
        ASSERT_TRUE(renamed);
        const std::optional<size_t> lastWrite =
            FindLastLine(named.trace, "^[0-9]+ +write\\(" + fd[1].str() + "<", *opened, *renamed);
        const std::optional<size_t> flushed = FindLine(named.trace, "fsync\\(" + fd[1].str() + "<", *opened);
        ASSERT_TRUE(lastWrite && flushed);
        EXPECT_LT(*lastWrite, *flushed);
        EXPECT_LT(*flushed, *renamed);
    }
}

#ifdef __linux__
// A disk that is really full: a small file system of its own (tmpfs) with
// room for the earlier outputs, the new IWAD and half the new SoundFont.
// Whatever was written ahead is given up, and the run ends as one that
// writes each file in its turn: the new IWAD in place and reported, then
// the SoundFont's write refused with its count, the earlier SoundFont left.
TEST(OutputSafety, AFullDiskFailsInTheTurnOfTheFileThatDoesNotFit) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    ScratchDir dir;
    Prepare(dir, false);
    const fs::path disk = dir / "disk";
    fs::create_directory(disk);
    const Images& images = TestImages();
    auto pages = [](size_t bytes) { return (bytes + 4095) / 4096 * 4096; };
    const size_t room = pages(images.earlierIwad.size()) + pages(images.earlierSoundFont.size()) +
                        pages(images.newIwad.size()) + pages(images.newSoundFont.size() / 2);
    const std::string size = "size=" + std::to_string(room);
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, size.c_str()) != 0) {
        GTEST_SKIP() << "cannot mount a small file system here";
    }
    struct Unmount {
        const fs::path& at;
        ~Unmount() { umount(at.c_str()); }
    } unmount{disk};
    const std::string written = images.console.substr(0, images.console.find("Sucessfully created ./ROVAROD.SF2"));
    std::optional<std::string> firstRun;
    for (const char* jobs : {"1", "2", "8"}) {
        SCOPED_TRACE(std::string(jobs) + " jobs");
        PutEarlierOutputs(dir, disk);
        const RunResult run = RunProgram(kFixtureExe, {"--jobs", jobs, "-o", "disk", "game.z64"}, dir.path());
        EXPECT_EQ(run.exitStatus, 1);
        const std::string expected = std::regex_replace(written, std::regex("created \\./"), "created disk/");
        ASSERT_TRUE(run.output.starts_with(expected)) << run.output.substr(expected.size() - 200);
        EXPECT_TRUE(std::regex_match(run.output.substr(expected.size()),
                                     std::regex("ERROR: File_Write: Miscounted -?[0-9]+ < [0-9]+\n")))
            << run.output.substr(expected.size());
        EXPECT_EQ(run.output, firstRun.value_or(run.output)) << "the same count whatever the number of jobs";
        firstRun = run.output;
        EXPECT_EQ(dir.ReadFile("disk/MURKEN.WAD"), images.newIwad);
        EXPECT_EQ(dir.ReadFile("disk/ROVAROD.SF2"), images.earlierSoundFont);
        EXPECT_EQ(Entries(disk), (std::set<std::string>{"MURKEN.WAD", "ROVAROD.SF2"}));
        fs::permissions(disk / "MURKEN.WAD", fs::perms::owner_write, fs::perm_options::add);
        fs::permissions(disk / "ROVAROD.SF2", fs::perms::owner_write, fs::perm_options::add);
        fs::remove(disk / "MURKEN.WAD");
        fs::remove(disk / "ROVAROD.SF2");
    }
}
#endif

}  // namespace
