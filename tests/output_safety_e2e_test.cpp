// Outputs appear whole or not at all, and are on the disk before they are
// reported: the converter runs under strace, which shows the order of its
// system calls and kills it (or fails a call) at a chosen one. Both files are
// written ahead of their turns, into hidden files opened when it starts,
// and get their names only in their turns; the first of their names
// appears only once the IWAD is complete and flushed.

#include <gtest/gtest.h>

#ifdef __linux__
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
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

// The name under which a file replaces an earlier one for an instant.
const std::string kTemporarySuffix = "\\.murken-convert-[0-9]+-[A-Za-z0-9]{6}";

// The converter run on game.z64 in `dir` under strace with `options`, with
// `jobs` ("" for the default number); the trace's lines, one system call
// each, every line beginning with the number of the thread that made the
// call. strace counts each thread's calls of a kind on their own.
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
    arguments.push_back(kFixtureExe);
    if (!jobs.empty()) {
        arguments.insert(arguments.end(), {"--jobs", jobs});
    }
    arguments.push_back("game.z64");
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

// Whether the call begun at `line` returned `result`, on its line or where
// it resumed.
bool Returned(const std::vector<std::string>& trace, size_t line, const std::string& result) {
    const size_t completion = Completion(trace, line);
    return completion < trace.size() && trace[completion].ends_with(" = " + result);
}

// The first (or, with `last`, the last) call in [from, to) that matches
// `call` and returned 0, however the lines of other threads' calls cut it.
std::optional<size_t> FindSuccess(const std::vector<std::string>& trace, const std::string& call, size_t from,
                                  size_t to, bool last) {
    const std::regex wanted(call);
    std::optional<size_t> found;
    for (size_t i = from; i < std::min(to, trace.size()); ++i) {
        if (std::regex_search(trace[i], wanted) && Returned(trace, i, "0")) {
            found = i;
            if (!last) {
                break;
            }
        }
    }
    return found;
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
        FindSuccess(trace, "(linkat\\(.*\"\\./" + escaped + "\"|rename\\(.*, \"\\./" + escaped + "\"\\))", 0,
                    trace.size(), false);
    if (!named) {
        return std::nullopt;
    }
    const std::optional<size_t> linked = FindSuccess(
        trace, "linkat\\([^,]*, \"/proc/self/fd/[0-9]+\", [^,]*, \"\\./" + escaped + "(" + kTemporarySuffix + ")?\"", 0,
        *named + 1, true);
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
    // A directory's descriptor, named without the '#' of an unnamed file,
    // whether the call shows whole or cut by another thread's.
    const std::optional<size_t> directory = FindLine(trace, "fsync\\([0-9]+<[^#>]*>(\\)| <unfinished)", *named);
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
    SKIP_UNDER_EMULATION("strace would trace the emulator's system calls, not the converter's");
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

// The read-only mode reaches the disk with the data: each output is made
// read-only after its last write and before it is flushed, whether one
// thread flushes it in its turn or another aside.
TEST(OutputSafety, EachOutputIsMadeReadOnlyBeforeItIsFlushed) {
    SKIP_WITHOUT_LINUX_PROGRAM("strace");
    SKIP_UNDER_EMULATION("strace would trace the emulator's system calls, not the converter's");
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string(jobs) + " jobs");
        ScratchDir dir;
        Prepare(dir, false);
        const TracedRun traced = RunTraced(dir, {kTraced[0], kTraced[1] + ",fchmod"}, jobs);
        ASSERT_EQ(traced.run.exitStatus, 0) << traced.run.output << traced.run.errors;
        const std::optional<BothOutputs> outputs = FollowBoth(traced.trace);
        ASSERT_TRUE(outputs);
        for (const OutputCalls& output : {outputs->iwad, outputs->soundFont}) {
            const std::optional<size_t> readOnly =
                FindLine(traced.trace, "fchmod\\(" + output.fd + "<[^>]*>[^,]*, 0400", output.lastWrite);
            const std::optional<size_t> flush = FindLine(traced.trace, "fsync\\(" + output.fd + "<", output.lastWrite);
            ASSERT_TRUE(readOnly && flush);
            EXPECT_LT(*readOnly, *flush);
        }
    }
}

// Both files are written while the conversion runs: the SoundFont as soon
// as the sound stage is done, before the IWAD's first lump; the IWAD as its
// lumps are added, its header last, in place, once the lumps are counted;
// each in a few large writes rather than one per piece.
TEST(OutputSafety, BothFilesAreWrittenBeforeTheirTurns) {
    SKIP_WITHOUT_LINUX_PROGRAM("strace");
    SKIP_UNDER_EMULATION("strace would trace the emulator's system calls, not the converter's");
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
        app::FilesInMemory files;
        files.iwad.AppendOwned(Bytes(2, 'M'));
        files.iwad.AppendOwned(Bytes(3, 'M'));
        files.soundFont.AppendOwned(Bytes(5, 'R'));
        const cli::OutputDirectory directory = cli::OutputDirectory::Named(dir.path().string());
        cli::WriteAheadSink iwadAhead(directory.PathOf("MURKEN.WAD"), true);
        cli::WriteAheadSink soundFontAhead(directory.PathOf("ROVAROD.SF2"), true);
        if (ahead) {
            files.soundFont.HandTo(soundFontAhead);
            files.iwad.HandTo(iwadAhead);
        }
        cli::WriteOutputs(files, directory, {log, log}, iwadAhead, soundFontAhead);
        EXPECT_EQ(checker.seen, (std::vector<std::string>{"Writing IWAD File...\n\n",
                                                          "Sucessfully created " + directory.PathOf("MURKEN.WAD") + "\n",
                                                          "Writing Soundfont File...\n\n",
                                                          "Sucessfully created " + directory.PathOf("ROVAROD.SF2") + "\n"}));
        EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"MURKEN.WAD", "ROVAROD.SF2"}));
    }
}

// ---- A kill at any call on the outputs ----------------------------------

// A call a run makes on an output or on the outputs' directory, as strace
// finds it again to kill the run there: the `number`th call of its `kind`
// on its thread.
struct CallOnOutputs {
    std::string kind;
    size_t number = 0;
    bool operator==(const CallOnOutputs&) const = default;
};

const std::set<std::string> kKindsOfCallsOnOutputs = {"openat", "write",  "pwrite64", "fsync",  "linkat",
                                                      "rename", "renameat", "renameat2", "unlink", "unlinkat"};

// Whether the traced call concerns an output or its directory: strace's -y
// spells the descriptors, the current directory's among them, as the paths
// they stand for; a file is renamed or removed by its name. The ROM, the
// Content files and the console are no outputs. Nor is a call whose first
// path is absolute and elsewhere, though strace shows the current directory
// beside it (a sanitizer's runtime removes a file of its own under /tmp),
// unless it names an output too (a link from /proc/self/fd).
bool OnOutputs(const std::string& line, const std::string& directory) {
    const bool inTheDirectory =
        line.find("<" + directory + ">") != std::string::npos || line.find("<" + directory + "/") != std::string::npos;
    const bool named = line.find("MURKEN.WAD") != std::string::npos || line.find("ROVAROD.SF2") != std::string::npos;
    const bool input = line.find("Content") != std::string::npos || line.find("game.z64") != std::string::npos;
    static const std::regex consoleWrite("^[0-9]+ +write\\([12]<");
    static const std::regex absolutePathFirst("^[0-9]+ +[a-z0-9_]+\\((AT_FDCWD<[^>]*>, )?\"(/[^\"]*)\"");
    const bool console = std::regex_search(line, consoleWrite);
    std::smatch path;
    const bool elsewhere = std::regex_search(line, path, absolutePathFirst) && path[2].str() != directory &&
                           !path[2].str().starts_with(directory + "/");
    return (named || (inTheDirectory && !elsewhere)) && !input && !console;
}

// Every call on the outputs in the trace of a run in `directory`, in the
// order of the trace, each once.
std::vector<CallOnOutputs> CallsOnOutputs(const std::vector<std::string>& trace, const std::string& directory) {
    const std::regex call("^([0-9]+) +([a-z0-9_]+)\\(");
    std::map<std::pair<std::string, std::string>, size_t> counts;  // by thread and kind
    std::vector<CallOnOutputs> calls;
    for (const std::string& line : trace) {
        std::smatch match;
        if (!std::regex_search(line, match, call) || !kKindsOfCallsOnOutputs.contains(match[2].str())) {
            continue;
        }
        const CallOnOutputs counted{match[2].str(), ++counts[{match[1].str(), match[2].str()}]};
        if (OnOutputs(line, directory) && std::find(calls.begin(), calls.end(), counted) == calls.end()) {
            calls.push_back(counted);
        }
    }
    return calls;
}

// What a killed run may leave: each output the earlier one or the complete
// new one, the IWAD new before the SoundFont is, and at most one file under
// a temporary name, complete.
void ExpectWholeFilesAndAtMostATemporary(const ScratchDir& dir, size_t& temporariesLeft) {
    const Images& images = TestImages();
    const Bytes iwad = dir.ReadFile("MURKEN.WAD");
    const Bytes soundFont = dir.ReadFile("ROVAROD.SF2");
    EXPECT_TRUE(iwad == images.earlierIwad || iwad == images.newIwad);
    EXPECT_TRUE(soundFont == images.earlierSoundFont || soundFont == images.newSoundFont);
    EXPECT_TRUE(soundFont == images.earlierSoundFont || iwad == images.newIwad) << "the SoundFont named before the IWAD";
    size_t temporaries = 0;
    for (const std::string& name : Entries(dir.path())) {
        if (kInputsAndOutputs.contains(name)) {
            continue;
        }
        ++temporaries;
        const bool ofTheIwad = std::regex_match(name, std::regex("MURKEN\\.WAD" + kTemporarySuffix));
        const bool ofTheSoundFont = std::regex_match(name, std::regex("ROVAROD\\.SF2" + kTemporarySuffix));
        EXPECT_TRUE(ofTheIwad || ofTheSoundFont) << name << " left behind";
        if (ofTheIwad || ofTheSoundFont) {
            EXPECT_TRUE(dir.ReadFile(name) == (ofTheIwad ? images.newIwad : images.newSoundFont)) << name;
        }
    }
    EXPECT_LE(temporaries, 1u);
    temporariesLeft += temporaries;
}

// After a kill, the next run in the directory ends as a run does: the new
// outputs, and nothing that the killed run left.
void ExpectTheNextRunToLeaveOnlyItsOutputs(const ScratchDir& dir) {
    const RunResult next = RunProgram(kFixtureExe, {"game.z64"}, dir.path());
    EXPECT_EQ(next.exitStatus, 0) << next.output << next.errors;
    EXPECT_EQ(Entries(dir.path()), kInputsAndOutputs);
    EXPECT_TRUE(dir.ReadFile("MURKEN.WAD") == TestImages().newIwad);
    EXPECT_TRUE(dir.ReadFile("ROVAROD.SF2") == TestImages().newSoundFont);
}

struct KillCase {
    bool withEarlierOutputs;
    std::string jobs;  // "" for the default number
};

void PrintTo(const KillCase& c, std::ostream* out) {
    *out << (c.withEarlierOutputs ? "over earlier outputs" : "into an empty directory") << ", "
         << (c.jobs.empty() ? "the default jobs" : c.jobs + " job");
}

class OutputSafetyKill : public testing::TestWithParam<KillCase> {};

// SIGKILL, which no program can catch or hold back, at every call one run
// makes on its outputs and their directory (opening the hidden files and
// the directory, writing, flushing, linking, renaming, removing), found in
// a good run's trace: strace kills the run as the call begins. Between the
// IWAD's link under a temporary name and its rename over the earlier file,
// that name stays (no call links an unnamed file over a name that is
// taken); the next run removes it. With more jobs than one, each file's
// flush has a thread of its own, where each is that thread's first flush:
// such a kill ends the run at whichever comes first.
TEST_P(OutputSafetyKill, AKillAtAnyCallOnTheOutputsLeavesWholeFilesAndTheNextRunNothingElse) {
    SKIP_WITHOUT_LINUX_PROGRAM("strace");
    SKIP_UNDER_EMULATION("strace would trace the emulator's system calls, not the converter's");
    const KillCase& c = GetParam();
#ifdef MURKEN_ADDRESS_SANITIZER
    if (c.jobs.empty()) {
        GTEST_SKIP() << "AddressSanitizer's runtime writes to a pipe of its own on every thread, more or less often "
                        "as the threads meet, so that the count of writes strace kills at does not repeat";
    }
#endif
    std::vector<CallOnOutputs> calls;
    {
        ScratchDir dir;
        Prepare(dir, c.withEarlierOutputs);
        const TracedRun good = RunTraced(dir, {}, c.jobs);
        ASSERT_EQ(good.run.exitStatus, 0) << good.run.output << good.run.errors;
        calls = CallsOnOutputs(good.trace, fs::canonical(dir.path()).string());
    }
    std::set<std::string> kinds;
    for (const CallOnOutputs& call : calls) {
        kinds.insert(call.kind);
    }
    std::set<std::string> expected = {"openat", "write", "pwrite64", "fsync", "linkat"};
    if (c.withEarlierOutputs) {
        expected.insert("rename");
    }
    EXPECT_EQ(kinds, expected) << "the calls on the outputs are not those this test knows";

    size_t temporariesLeft = 0;
    for (const CallOnOutputs& call : calls) {
        SCOPED_TRACE("killed at " + call.kind + " " + std::to_string(call.number));
        ScratchDir dir;
        Prepare(dir, c.withEarlierOutputs);
        const TracedRun killed =
            RunTraced(dir, {"-e", "inject=" + call.kind + ":signal=KILL:when=" + std::to_string(call.number)}, c.jobs);
        ASSERT_EQ(killed.run.exitStatus, kKilledExitStatus) << "not killed";
        if (c.withEarlierOutputs) {
            ExpectWholeFilesAndAtMostATemporary(dir, temporariesLeft);
        } else {
            EXPECT_FALSE(dir.Exists("ROVAROD.SF2") && !dir.Exists("MURKEN.WAD")) << "the SoundFont named before the IWAD";
            for (const char* name : {"MURKEN.WAD", "ROVAROD.SF2"}) {
                if (dir.Exists(name)) {
                    EXPECT_TRUE(dir.ReadFile(name) == (name[0] == 'M' ? TestImages().newIwad : TestImages().newSoundFont));
                }
            }
            std::set<std::string> entries = Entries(dir.path());
            entries.erase("MURKEN.WAD");
            entries.erase("ROVAROD.SF2");
            EXPECT_EQ(entries, (std::set<std::string>{"Content", "game.z64"})) << "a file left behind";
        }
        ExpectTheNextRunToLeaveOnlyItsOutputs(dir);
    }
    if (c.withEarlierOutputs) {
        EXPECT_GT(temporariesLeft, 0u) << "no kill came between a link and its rename";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCall, OutputSafetyKill,
                         testing::Values(KillCase{true, "1"}, KillCase{true, ""}, KillCase{false, "1"}),
                         [](const testing::TestParamInfo<KillCase>& info) {
                             return std::string(info.param.withEarlierOutputs ? "ReplacingEarlierOutputs"
                                                                              : "IntoAnEmptyDirectory") +
                                    (info.param.jobs.empty() ? "WithTheDefaultJobs" : "OnOneThread");
                         });

// A write that fails ahead of its turn (once: the disk had no room for a
// moment) costs nothing but the time: both files are written again in their
// turns. A name taken by a directory fails in the IWAD's turn, and both
// hidden files vanish with the process.
TEST(OutputSafety, AFailureAheadIsWrittenAgainInTurnAndANameInTheWayFailsInTurn) {
    SKIP_WITHOUT_LINUX_PROGRAM("strace");
    SKIP_UNDER_EMULATION("strace would trace the emulator's system calls, not the converter's");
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
        // One hidden file begun and dropped to see that the directory takes
        // files, two opened ahead, two more in their turns.
        EXPECT_EQ(std::count_if(failed.trace.begin(), failed.trace.end(),
                                [](const std::string& line) { return line.find("O_TMPFILE") != std::string::npos; }),
                  5);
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
// before it is renamed. The temporaries opened before the last input (the
// ROM, a Content file) is read are those begun to see that the directory
// takes files, or to try writing ahead: each is removed at once, nothing
// written into it, so that none stands while an input is read and a kill
// then leaves the directory as it was.
TEST(OutputSafety, WithoutUnnamedFilesEachFileGoesThroughANamedTemporaryInItsTurn) {
    SKIP_WITHOUT_LINUX_PROGRAM("strace");
    SKIP_UNDER_EMULATION("strace would trace the emulator's system calls, not the converter's");
    ScratchDir dir;
    Prepare(dir, true);
    const TracedRun named = RunTraced(
        dir, {"-E", "LD_PRELOAD=" MURKEN_FILE_SYSTEM_LIBRARY, "-E", "MURKEN_NO_UNNAMED_FILES=1", "-E",
              "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0", "-e",
              "trace=openat,write,pwrite64,fsync,rename,unlink"});
    ASSERT_EQ(named.run.exitStatus, 0) << named.run.output << named.run.errors;
    EXPECT_EQ(named.run.output, TestImages().console);
    EXPECT_EQ(dir.ReadFile("MURKEN.WAD"), TestImages().newIwad);
    EXPECT_EQ(dir.ReadFile("ROVAROD.SF2"), TestImages().newSoundFont);
    EXPECT_EQ(Entries(dir.path()), kInputsAndOutputs);

    const std::string input = "openat\\(.*\"(Content/|game\\.z64)";
    const std::optional<size_t> lastInput = FindLastLine(named.trace, input, 0, named.trace.size());
    ASSERT_TRUE(lastInput);
    const std::regex temporary("openat\\(.*\"\\./((MURKEN\\.WAD|ROVAROD\\.SF2)" + kTemporarySuffix + ")\".*O_CREAT");
    size_t temporaries = 0;
    for (size_t opened = 0; opened < named.trace.size(); ++opened) {
        std::smatch name;
        if (!std::regex_search(named.trace[opened], name, temporary)) {
            continue;
        }
        ++temporaries;
        SCOPED_TRACE(named.trace[opened]);
        const std::string escaped = std::regex_replace(name[1].str(), std::regex("\\."), "\\.");
        const std::optional<size_t> gone = FindLine(named.trace, "(unlink|rename)\\(\"\\./" + escaped + "\"", opened);
        ASSERT_TRUE(gone) << "left behind";
        EXPECT_FALSE(FindLine(named.trace, input, opened, *gone)) << "it stands while an input is read";
        if (opened < *lastInput) {
            EXPECT_FALSE(FindLine(named.trace, "(write|pwrite64)\\([0-9]+<[^>]*" + escaped, opened, *gone))
                << "written before the last input is read";
        }
    }
    EXPECT_GE(temporaries, 2u);
    for (const std::string name : {"MURKEN\\.WAD", "ROVAROD\\.SF2"}) {
        SCOPED_TRACE(name);
        const std::optional<size_t> opened =
            FindLastLine(named.trace, "\"\\./" + name + kTemporarySuffix + "\".*O_CREAT", 0, named.trace.size());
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

// ---- A full disk ---------------------------------------------------------

// The converter run in `dir` with `jobs`, writing into `outputs`, through
// `launcher` (the program and arguments that start it, or none).
RunResult RunInto(const ScratchDir& dir, const std::string& outputs, const char* jobs,
                  std::vector<std::string> launcher = {}) {
    std::vector<std::string> arguments = {"--jobs", jobs, "-o", outputs, "game.z64"};
    if (launcher.empty()) {
        return RunProgram(kFixtureExe, arguments, dir.path());
    }
    const std::string program = launcher.front();
    launcher.erase(launcher.begin());
    launcher.push_back(kFixtureExe);
    launcher.insert(launcher.end(), arguments.begin(), arguments.end());
    return RunProgram(program, launcher, dir.path());
}

// A disk with room for the new IWAD and half the new SoundFont, besides the
// earlier outputs, in `disk` below `dir`; `run` converts into it. Whatever
// was written ahead is given up, which frees its room, and the run ends as
// one that writes each file in its turn: the new IWAD in place and
// reported, then the SoundFont's write refused with its count, the earlier
// SoundFont left; the same for any number of jobs.
void ExpectTheSoundFontsTurnToFail(const ScratchDir& dir, const fs::path& disk,
                                   const std::function<RunResult(const char* jobs)>& run) {
    const Images& images = TestImages();
    const std::string written = images.console.substr(0, images.console.find("Sucessfully created ./ROVAROD.SF2"));
    const std::string expected =
        std::regex_replace(written, std::regex("created \\./"), "created " + disk.filename().string() + "/");
    std::optional<std::string> firstRun;
    for (const char* jobs : {"1", "2", "8"}) {
        SCOPED_TRACE(std::string(jobs) + " jobs");
        PutEarlierOutputs(dir, disk);
        const RunResult result = run(jobs);
        EXPECT_EQ(result.exitStatus, 1);
        ASSERT_TRUE(result.output.starts_with(expected)) << result.output.substr(0, 400);
        EXPECT_TRUE(std::regex_match(result.output.substr(expected.size()),
                                     std::regex("ERROR: File_Write: Miscounted -?[0-9]+ < [0-9]+\n")))
            << result.output.substr(expected.size());
        EXPECT_EQ(result.output, firstRun.value_or(result.output)) << "the same count whatever the number of jobs";
        firstRun = result.output;
        EXPECT_TRUE(dir.ReadFile(disk.filename().string() + "/MURKEN.WAD") == images.newIwad);
        EXPECT_TRUE(dir.ReadFile(disk.filename().string() + "/ROVAROD.SF2") == images.earlierSoundFont);
        EXPECT_EQ(Entries(disk), (std::set<std::string>{"MURKEN.WAD", "ROVAROD.SF2"}));
        fs::permissions(disk / "MURKEN.WAD", fs::perms::owner_write, fs::perm_options::add);
        fs::permissions(disk / "ROVAROD.SF2", fs::perms::owner_write, fs::perm_options::add);
        fs::remove(disk / "MURKEN.WAD");
        fs::remove(disk / "ROVAROD.SF2");
    }
}

// The disk of a preloaded library, for anyone: it counts the room the
// files the converter makes take, and gives back that of a file dropped.
TEST(OutputSafety, AFullDiskFailsInTheTurnOfTheFileThatDoesNotFit) {
    SKIP_WITHOUT_LINUX_PROGRAM("env");
    SKIP_UNDER_EMULATION("a library of this machine's cannot be preloaded into the emulated converter");
    ScratchDir dir;
    Prepare(dir, false);
    const fs::path disk = dir / "disk";
    fs::create_directory(disk);
    const Images& images = TestImages();
    const std::string room = std::to_string(images.newIwad.size() + images.newSoundFont.size() / 2);
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    const std::vector<std::string> launcher = {
        "/usr/bin/env", "LD_PRELOAD=" MURKEN_FILE_SYSTEM_LIBRARY, "MURKEN_DISK_ROOM=" + room,
        "ASAN_OPTIONS=" + std::string(sanitizerOptions != nullptr ? sanitizerOptions : "") + ":verify_asan_link_order=0"};
    ExpectTheSoundFontsTurnToFail(dir, disk, [&](const char* jobs) { return RunInto(dir, "disk", jobs, launcher); });
}

#ifdef __linux__
// A disk that is really full: a small file system of its own (tmpfs), with
// room for the earlier outputs besides.
TEST(OutputSafety, AReallyFullDiskFailsInTheTurnOfTheFileThatDoesNotFit) {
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
    ExpectTheSoundFontsTurnToFail(dir, disk, [&](const char* jobs) { return RunInto(dir, "disk", jobs); });
}
#endif

}  // namespace
