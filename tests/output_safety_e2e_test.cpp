// Outputs appear whole or not at all, and are on the disk before they are
// reported: the converter runs under strace, which shows the order of its
// system calls and kills it (or fails a call) at a chosen one.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>

#include "app/conversion.h"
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
        EXPECT_EQ(RunProgram(kFixtureExe, {"game.z64"}, dir.path()).exitStatus, 0);
        made.newIwad = dir.ReadFile("MURKEN.WAD");
        made.newSoundFont = dir.ReadFile("ROVAROD.SF2");
        return made;
    }();
    return images;
}

// A directory with the Content files, the image and, when asked, the earlier
// outputs (read-only, as a conversion leaves them).
void Prepare(const ScratchDir& dir, bool withEarlierOutputs) {
    const Images& images = TestImages();
    dir.InstallContent();
    dir.WriteFile("game.z64", images.game);
    if (withEarlierOutputs) {
        dir.WriteFile("MURKEN.WAD", images.earlierIwad);
        dir.WriteFile("ROVAROD.SF2", images.earlierSoundFont);
        fs::permissions(dir / "MURKEN.WAD", fs::perms::owner_read);
        fs::permissions(dir / "ROVAROD.SF2", fs::perms::owner_read);
    }
}

std::set<std::string> Entries(const ScratchDir& dir) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The converter run on game.z64 in `dir` under strace with `options`; the
// trace's lines, one system call each. strace counts each thread's calls on
// their own, and under the sanitizers a thread's calls include probes of
// its own, so the conversion runs on one thread: the calls are then the same
// from run to run.
struct TracedRun {
    RunResult run;
    std::vector<std::string> trace;
};

TracedRun RunTraced(const ScratchDir& dir, std::vector<std::string> options) {
    const ScratchDir traceDir;
    const std::string tracePath = (traceDir / "trace").string();
    // LeakSanitizer cannot run in a traced process: a sanitized build does
    // without it here.
    std::vector<std::string> arguments = {"-f", "-qq", "-y", "-s", "48", "-o", tracePath, "-E", "ASAN_OPTIONS=detect_leaks=0"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {kFixtureExe, "--jobs", "1", "game.z64"});
    TracedRun traced{RunProgram("/usr/bin/strace", arguments, dir.path()), {}};
    std::ifstream in(tracePath);
    for (std::string line; std::getline(in, line);) {
        traced.trace.push_back(line);
    }
    return traced;
}

const std::vector<std::string> kTraced = {"-e", "trace=openat,write,fsync,fdatasync,linkat,rename,renameat2"};

// Whether a traced call works on one of the outputs: an unnamed file, which
// strace shows as "<directory>/#<inode>" and "(deleted)".
bool OnAnOutput(const std::string& line) {
    return std::regex_search(line, std::regex(R"(\([0-9]+</[^>]*/#[0-9]+>\(deleted\))"));
}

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

// `text` as a regular expression that matches it alone.
std::string Escaped(const std::string& text) {
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\#])"), R"(\$&)");
}

// The first line at or after `from` that matches, or nothing.
std::optional<size_t> FindLine(const std::vector<std::string>& trace, const std::string& pattern, size_t from = 0) {
    const std::regex wanted(pattern);
    for (size_t i = from; i < trace.size(); ++i) {
        if (std::regex_search(trace[i], wanted)) {
            return i;
        }
    }
    return std::nullopt;
}

// What one output's life looks like in the trace: the unnamed file opened,
// written, flushed; then its name; then the directory flushed.
struct OutputCalls {
    size_t opened, lastWrite, flushed, named, directoryFlushed;
};

OutputCalls FollowOutput(const std::vector<std::string>& trace, const std::string& name, size_t from) {
    const std::optional<size_t> opened = FindLine(trace, "O_TMPFILE", from);
    EXPECT_TRUE(opened) << name;
    if (!opened) {
        return {};
    }
    std::smatch file;
    std::regex_search(trace[*opened], file, std::regex("= ([0-9]+<[^>]+>)"));
    const std::string fd = file[1].str();
    size_t lastWrite = *opened;
    for (size_t i = *opened; i < trace.size(); ++i) {
        if (trace[i].find("write(" + fd) != std::string::npos) {
            lastWrite = i;
        }
    }
    const std::optional<size_t> flushed = FindLine(trace, "fsync\\(" + Escaped(fd), *opened);
    const std::optional<size_t> named = FindLine(trace, "(linkat|rename)\\(.*\"\\./" + name + "\".* = 0$", *opened);
    const std::optional<size_t> directory = named ? FindLine(trace, "O_DIRECTORY", *named) : std::nullopt;
    const std::optional<size_t> directoryFlushed =
        directory ? FindLine(trace, "fsync\\([0-9]+<[^#>]*>\\)", *directory) : std::nullopt;
    EXPECT_TRUE(flushed && named && directoryFlushed) << name;
    if (!flushed || !named || !directoryFlushed) {
        return {};
    }
    return {*opened, lastWrite, *flushed, *named, *directoryFlushed};
}

void ExpectDurableOrder(const std::vector<std::string>& trace) {
    const OutputCalls iwad = FollowOutput(trace, "MURKEN.WAD", 0);
    const OutputCalls soundFont = FollowOutput(trace, "ROVAROD.SF2", iwad.directoryFlushed);
    for (const OutputCalls& output : {iwad, soundFont}) {
        EXPECT_LT(output.opened, output.lastWrite);
        EXPECT_LT(output.lastWrite, output.flushed) << "data flushed after its last write";
        EXPECT_LT(output.flushed, output.named) << "flushed before the name appears";
        EXPECT_LT(output.named, output.directoryFlushed) << "the directory flushed after";
    }
    EXPECT_LT(iwad.directoryFlushed, soundFont.opened) << "the IWAD is complete before the SoundFont starts";
}

TEST(OutputSafety, DataIsFlushedBeforeTheNameAppearsAndTheDirectoryAfter) {
    SKIP_WITHOUT_LINUX_PROGRAM("strace");
    for (const bool withEarlierOutputs : {false, true}) {
        SCOPED_TRACE(withEarlierOutputs ? "replacing earlier outputs" : "into an empty directory");
        ScratchDir dir;
        Prepare(dir, withEarlierOutputs);
        const TracedRun traced = RunTraced(dir, kTraced);
        ASSERT_EQ(traced.run.exitStatus, 0) << traced.run.output << traced.run.errors;
        ExpectDurableOrder(traced.trace);
        EXPECT_EQ(dir.ReadFile("MURKEN.WAD"), TestImages().newIwad);
        EXPECT_EQ(dir.ReadFile("ROVAROD.SF2"), TestImages().newSoundFont);
        EXPECT_EQ(Entries(dir), (std::set<std::string>{"Content", "game.z64", "MURKEN.WAD", "ROVAROD.SF2"}));
    }
}

// Each success line is printed once its file stands in place, complete and
// read-only (the trace above shows it is flushed by then).
TEST(OutputSafety, ASuccessLineFollowsItsFileInPlace) {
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
    app::WriteOutputs(files, dir.path().string(), log);
    EXPECT_EQ(checker.seen, (std::vector<std::string>{"Writing IWAD File...\n\n",
                                                      "Sucessfully created " + dir.path().string() + "/MURKEN.WAD\n",
                                                      "Writing Soundfont File...\n\n",
                                                      "Sucessfully created " + dir.path().string() + "/ROVAROD.SF2\n"}));
}

// SIGKILL, which no program can catch, at moments across the writing of
// both files: before the IWAD has its name, the directory holds the earlier
// outputs alone; after, the new IWAD and the earlier SoundFont. Never a
// partial file, never a stray one.
TEST(OutputSafety, AKillAtAnyMomentOfTheWritingLeavesOnlyWholeFiles) {
    SKIP_WITHOUT_LINUX_PROGRAM("strace");
    ScratchDir reference;
    Prepare(reference, true);
    const TracedRun traced = RunTraced(reference, kTraced);
    ASSERT_EQ(traced.run.exitStatus, 0);
    // The writes to each output, by their number among all writes.
    const std::vector<size_t> writes = CallsOf(traced.trace, "write");
    std::vector<size_t> iwadWrites;
    std::vector<size_t> soundFontWrites;
    const OutputCalls iwad = FollowOutput(traced.trace, "MURKEN.WAD", 0);
    for (size_t n = 0; n < writes.size(); ++n) {
        if (!OnAnOutput(traced.trace[writes[n]])) {
            continue;  // the console
        }
        (writes[n] < iwad.named ? iwadWrites : soundFontWrites).push_back(n + 1);
    }
    ASSERT_GT(iwadWrites.size(), 100u);
    ASSERT_GT(soundFontWrites.size(), 1u);

    struct Moment {
        std::string call;
        size_t when;
        bool iwadDone;
    };
    const Moment moments[] = {
        {"write", iwadWrites.front(), false},
        {"write", iwadWrites[iwadWrites.size() / 2], false},
        {"write", iwadWrites.back(), false},
        {"fsync", 1, false},   // the IWAD's data
        {"linkat", 1, false},  // its name, taken by the earlier file
        {"linkat", 2, false},  // its temporary name
        {"fsync", 2, true},    // the directory, after the rename
        {"write", soundFontWrites.front(), true},
        {"write", soundFontWrites.back(), true},
        {"fsync", 3, true},  // the SoundFont's data
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.call + " " + std::to_string(moment.when));
        ScratchDir dir;
        Prepare(dir, true);
        const TracedRun killed =
            RunTraced(dir, {"-e", "inject=" + moment.call + ":signal=KILL:when=" + std::to_string(moment.when)});
        EXPECT_EQ(killed.run.exitStatus, kKilledExitStatus);
        EXPECT_EQ(Entries(dir), (std::set<std::string>{"Content", "game.z64", "MURKEN.WAD", "ROVAROD.SF2"}));
        EXPECT_EQ(dir.ReadFile("MURKEN.WAD"), moment.iwadDone ? TestImages().newIwad : TestImages().earlierIwad);
        EXPECT_EQ(dir.ReadFile("ROVAROD.SF2"), TestImages().earlierSoundFont);
    }
}

// A full disk, a name taken by a directory, and a file system without
// unnamed files (the first O_TMPFILE open refused): one ERROR line and the
// earlier outputs as they were, or, without unnamed files, the same outputs
// through a named temporary file that is flushed before it is renamed.
TEST(OutputSafety, FailuresLeaveTheEarlierOutputsAndNoUnnamedFilesFallBackToANamedOne) {
    SKIP_WITHOUT_LINUX_PROGRAM("strace");
    ScratchDir reference;
    Prepare(reference, true);
    const TracedRun traced = RunTraced(reference, kTraced);
    const std::vector<size_t> writes = CallsOf(traced.trace, "write");
    const std::vector<size_t> opens = CallsOf(traced.trace, "openat");
    const std::optional<size_t> unnamed = FindLine(traced.trace, "O_TMPFILE");
    ASSERT_TRUE(unnamed);
    size_t firstOutputWrite = 0;
    while (!OnAnOutput(traced.trace[writes[firstOutputWrite]])) {
        ++firstOutputWrite;
    }
    const size_t unnamedOpen =
        static_cast<size_t>(std::find(opens.begin(), opens.end(), *unnamed) - opens.begin()) + 1;

    {
        SCOPED_TRACE("full disk");
        ScratchDir dir;
        Prepare(dir, true);
        const TracedRun full =
            RunTraced(dir, {"-e", "inject=write:error=ENOSPC:when=" + std::to_string(firstOutputWrite + 1)});
        EXPECT_EQ(full.run.exitStatus, 1);
        EXPECT_EQ(full.run.Lines().back(), "ERROR: File_Write: Miscounted -1 < 12");
        EXPECT_EQ(Entries(dir), (std::set<std::string>{"Content", "game.z64", "MURKEN.WAD", "ROVAROD.SF2"}));
        EXPECT_EQ(dir.ReadFile("MURKEN.WAD"), TestImages().earlierIwad);
    }
    {
        SCOPED_TRACE("a directory in the way");
        ScratchDir dir;
        Prepare(dir, false);
        fs::create_directory(dir / "MURKEN.WAD");
        const TracedRun blocked = RunTraced(dir, kTraced);
        EXPECT_EQ(blocked.run.exitStatus, 1);
        EXPECT_EQ(blocked.run.Lines().back(), "ERROR: File_Open: Unable to overwrite ./MURKEN.WAD");
        EXPECT_EQ(Entries(dir), (std::set<std::string>{"Content", "game.z64", "MURKEN.WAD"}));
    }
    {
        SCOPED_TRACE("no unnamed files");
        ScratchDir dir;
        Prepare(dir, true);
        const TracedRun named = RunTraced(
            dir, {"-e", kTraced[1], "-e", "inject=openat:error=EOPNOTSUPP:when=" + std::to_string(unnamedOpen)});
        ASSERT_EQ(named.run.exitStatus, 0) << named.run.output;
        EXPECT_EQ(dir.ReadFile("MURKEN.WAD"), TestImages().newIwad);
        EXPECT_EQ(Entries(dir), (std::set<std::string>{"Content", "game.z64", "MURKEN.WAD", "ROVAROD.SF2"}));
        const std::optional<size_t> opened = FindLine(named.trace, "\"\\./MURKEN\\.WAD\\.[A-Za-z0-9]{6}\".*O_CREAT");
        ASSERT_TRUE(opened);
        const std::optional<size_t> flushed = FindLine(named.trace, "fsync\\(", *opened);
        const std::optional<size_t> renamed = FindLine(named.trace, "rename\\(.*\"\\./MURKEN\\.WAD\"\\) = 0", *opened);
        ASSERT_TRUE(flushed && renamed);
        EXPECT_LT(*flushed, *renamed);
    }
}

}  // namespace
