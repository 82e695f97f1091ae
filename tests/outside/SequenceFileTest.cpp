/*
 * Drives LoadSequence with good and faulty assembly sources, and checks both the routines it
 * returns and what it leaves behind. Accepted routines pass through LoadedHere before they are
 * called in this process, where their results are measured in ulps against acosl. Refusals are
 * mostly compared with the whole message text, so a change of wording fails here. The fixture
 * points TMPDIR at a scratch folder, and the tests look there for left-over folders and mapped
 * objects. One test runs the loader in a forked child, because it has to be killed while the
 * assembler is at work.
 */
#include "OutsideTesting.h"
#include "outside/OutsideErrors.h"
#include "outside/SequenceFile.h"
#include "worker/WorkerRoutine.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace outside;
using namespace outside_testing;

namespace {

std::string Fixture(const std::string& name) { return std::string(FIXTURES_FOLDER) + "/" + name; }
const std::string HalfAngle = std::string(EXAMPLES_FOLDER) + "/HalfAngle.s";

// The routine's distance from acosl in units of acosl's last place.
template <class T>
long double UlpsFromAcosl(long double value, T x)
{
    const long double reference = acosl(static_cast<long double>(x));
    const long double magnitude = fabsl(reference);
    // One ulp is the step from the magnitude up to the next long double. At x = 1 the reference is
    // 0 and the smallest denormal is the unit, so the division stays defined and a result of
    // exactly 0 counts as 0 ulps.
    const long double ulp =
        magnitude == 0 ? std::numeric_limits<long double>::denorm_min() : nextafterl(magnitude, INFINITY) - magnitude;
    return fabsl(value - reference) / ulp;
}

// fsqrt rounds correctly and fpatan within an ulp; acosl, the reference,
// errs by about as much.
constexpr long double FewUlps = 4;

// An even grid over [-1, 1], the 200 arguments next to each end, and
// arguments 2^-j (and a little more) from each end for every j the
// precision holds: there 1 - x*x cancels once x*x was rounded.
template <class T>
std::vector<T> AccuracyArguments()
{
    std::vector<T> arguments;
    // The step is 2/4000 = 0.0005, and both ends belong to the grid: i = 0 gives -1, i = 2000
    // gives 0 and i = 4000 gives 1, 4001 arguments in all.
    for (int i = 0; i <= 4000; ++i)
        arguments.push_back(static_cast<T>(-1.0L + 2.0L * i / 4000));
    T belowOne = 1, aboveMinusOne = -1;
    // Each pair is stored before the step towards 0, so the first pair is 1 and -1 themselves and
    // no argument leaves the domain of arccos.
    for (int i = 0; i < 200; ++i) {
        arguments.push_back(belowOne);
        arguments.push_back(aboveMinusOne);
        belowOne = std::nextafter(belowOne, T(0));
        aboveMinusOne = std::nextafter(aboveMinusOne, T(0));
    }
    // For j = 2 and m = 1.3, d is 0.325 and the arguments are 0.675 and -0.675. The difference is
    // taken in long double and rounded to T once. For a float the last j is 23, where 1 - 2^-23 is
    // still a float below 1.
    for (int j = 2; j < std::numeric_limits<T>::digits; ++j)
        for (const long double m : {1.0L, 1.3L, 1.7L}) {
            const long double d = ldexpl(m, -j);
            arguments.push_back(static_cast<T>(1 - d));
            arguments.push_back(static_cast<T>(-1 + d));
        }
    return arguments;
}

// Sets worst only when some argument errs by more than 0 ulps, so the caller has to initialise it.
// Of several arguments with the same largest error, the first one is kept.
template <class T>
long double LargestUlpsFromAcosl(const TRoutine& routine, T& worst)
{
    const TRoutineCall<T> call(routine);
    long double largest = 0;
    for (const T x : AccuracyArguments<T>()) {
        const long double ulps = UlpsFromAcosl(call(x), x);
        if (ulps > largest) {
            largest = ulps;
            worst = x;
        }
    }
    return largest;
}

// Every routine from outside is made in a folder of this test's own, so
// that what was left there and what was mapped from there can be seen.
class SequenceFileTest : public testing::Test {
protected:
    TScratchFolder temporary;
    // Has to stay below the folder: members are initialised in order of declaration, and this one
    // uses the folder's path. It is also destroyed first, while the folder object still exists.
    TEnvironmentSetting tmpdir{"TMPDIR", temporary.Path()};

    // Looks at the direct entries of the scratch folder only. The rfind from position 0 is a test
    // for the prefix, so whatever follows it in the name does not matter.
    bool AssemblyFolderLeft() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(temporary.Path()))
            if (entry.path().filename().string().rfind("arccos-sequence-", 0) == 0)
                return true;
        return false;
    }
};

// Loaded into this process, to be called here.
std::vector<TRoutine> LoadedHere(const std::vector<TRoutine>& routines)
{
    // The order is kept, so index 0, 1 and 2 still mean Single, Double and Extended for the
    // callers. The call below needs its namespace, as this function has the same name and takes a
    // vector.
    std::vector<TRoutine> loaded;
    for (const TRoutine& routine : routines)
        loaded.push_back(worker::LoadedHere(routine));
    return loaded;
}

// Holds for any accepted sequence: one source file gives three routines, which share name, kind
// and source and differ in precision. The count is asserted first because everything after it
// indexes 0 to 2.
void ExpectRoutines(const std::vector<TRoutine>& routines, const std::string& name, const std::string& file)
{
    ASSERT_EQ(routines.size(), 3u);
    const TPrecision precisions[] = {TPrecision::Single, TPrecision::Double, TPrecision::Extended};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(routines[i].Name, name);
        EXPECT_EQ(routines[i].Kind, TRoutineKind::Sequence);
        EXPECT_EQ(routines[i].Source, file);
        EXPECT_EQ(routines[i].Precision(), precisions[i]);
    }
    // Each routine must offer its entry under the type of its own precision, since TRoutineCall is
    // later made with that same type.
    EXPECT_NE(routines[0].X87<float>(), nullptr);
    EXPECT_NE(routines[1].X87<double>(), nullptr);
    EXPECT_NE(routines[2].X87<long double>(), nullptr);
}

// Checks the accepted path from end to end: the routines' descriptions, then the absence of
// mappings, then the numbers from calls in this process.
TEST_F(SequenceFileTest, HalfAngleExampleIsLoadedAndAgreesWithAcoslAtEveryPrecision)
{
    const auto accepted = LoadSequence(HalfAngle);
    ExpectRoutines(accepted, "HalfAngle", HalfAngle);
    // Kept as a sealed copy for the workers, never mapped from the folder.
    EXPECT_EQ(ObjectsMappedFrom(temporary.Path()), 0);
    // Comes after the mapping check on purpose, since this is the step that brings the code into
    // this process.
    const auto routines = LoadedHere(accepted);
    EXPECT_FALSE(AssemblyFolderLeft());

    // The worst arguments serve the failure messages only; the verdict rests on the ulps returned.
    float worstSingle = 0;
    double worstDouble = 0;
    long double worstExtended = 0;
    EXPECT_LE(LargestUlpsFromAcosl<float>(routines[0], worstSingle), FewUlps) << "at x = " << worstSingle;
    EXPECT_LE(LargestUlpsFromAcosl<double>(routines[1], worstDouble), FewUlps) << "at x = " << worstDouble;
    EXPECT_LE(LargestUlpsFromAcosl<long double>(routines[2], worstExtended), FewUlps) << "at x = " << worstExtended;
    // At the ends a few ulps are not enough: x = 1 must give exactly 0, and x = -1 the very long
    // double that acosl gives.
    EXPECT_EQ(TRoutineCall<long double>(routines[2])(1.0L), 0.0L);
    EXPECT_EQ(TRoutineCall<long double>(routines[2])(-1.0L), acosl(-1.0L));
}

// The same measure tells the square form's cancellation near ±1 apart:
// x*x is exact for a float, not for a double or a long double.
TEST_F(SequenceFileTest, SquareFormWithANamedConstantIsLoadedAndCancelsNearTheEnds)
{
    // A float has 24 significant bits, so its square needs at most 48 and fits the 64 of an x87
    // register. The square of a double can need 106 bits and is rounded, which is why only the
    // first routine is held to FewUlps.
    const std::string file = Fixture("SquareForm.s");
    const auto routines = LoadedHere(LoadSequence(file));
    ExpectRoutines(routines, "SquareForm", file);

    float worstSingle = 0;
    double worstDouble = 0;
    long double worstExtended = 0;
    EXPECT_LE(LargestUlpsFromAcosl<float>(routines[0], worstSingle), FewUlps) << "at x = " << worstSingle;
    // Here the error has to be large, and the worst argument has to lie beyond 0.99 in magnitude.
    // Together the two checks tie the error to the cancellation near the ends rather than to a
    // routine that is wrong everywhere.
    EXPECT_GT(LargestUlpsFromAcosl<double>(routines[1], worstDouble), 1000);
    EXPECT_GT(std::fabs(worstDouble), 0.99);
    EXPECT_GT(LargestUlpsFromAcosl<long double>(routines[2], worstExtended), 1000);
    EXPECT_GT(fabsl(worstExtended), 0.99L);
}

// File is a name inside the fixtures folder, and Message is the complete text expected, not a part
// of it.
struct TFaultySequence {
    const char* File;
    const char* Message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failing case would be printed as the raw bytes of two pointers.
void PrintTo(const TFaultySequence& faulty, std::ostream* out) { *out << faulty.File; }

class FaultySequenceTest : public SequenceFileTest, public testing::WithParamInterface<TFaultySequence> {};

// One second for the endless loop, so the test does not wait for five.
constexpr std::chrono::milliseconds ShortLimit{1000};

// The good example is loaded right after each refusal, in the same process, so a refusal that
// spoiled the loader for later files would show.
TEST_P(FaultySequenceTest, IsRefusedWithItsReasonAndNothingLoadedWhileTheExampleIsAccepted)
{
    const auto& faulty = GetParam();
    // The limit is part of the expected text of Endless.s, "within 1 s", so changing ShortLimit
    // means changing that message too.
    EXPECT_EQ(MessageOf<ERefused>([&] { LoadSequence(Fixture(faulty.File), ShortLimit); }), faulty.Message);
    EXPECT_EQ(ObjectsMappedFrom(temporary.Path()), 0);
    EXPECT_FALSE(AssemblyFolderLeft());

    ExpectRoutines(LoadSequence(HalfAngle, ShortLimit), "HalfAngle", HalfAngle);
    EXPECT_EQ(ObjectsMappedFrom(temporary.Path()), 0);
}

// Each message names the fault and the argument where it was seen. CrashesAtMinusOne and
// CrashesNearOne are caught at -1 and 0.9995117 instead of 0.5, so trying a single argument would
// not be enough to refuse them all with these texts.
INSTANTIATE_TEST_SUITE_P(
    Refusals, FaultySequenceTest,
    testing::Values(
        TFaultySequence{"Leaky.s",
                        "routine Leaky (Single) refused: it left 2 values on the x87 stack at x = 0.5 "
                        "(the result alone must be there)"},
        TFaultySequence{"ChangesControlWord.s",
                        "routine ChangesControlWord (Single) refused: it changed the x87 "
                        "control word from 0x1332 to 0x137F at x = 0.5"},
        TFaultySequence{"ChangesMxcsr.s",
                        "routine ChangesMxcsr (Single) refused: it changed MXCSR from 0x1F80 to 0x7F80 at x = 0.5"},
        TFaultySequence{"ClobbersRbx.s",
                        "routine ClobbersRbx (Single) refused: it changed the register rbx, which "
                        "it must keep, at x = 0.5"},
        TFaultySequence{"MovesRsp.s", "routine MovesRsp (Single) refused: it moved rsp by +8 bytes at x = 0.5"},
        TFaultySequence{"CrashesAtMinusOne.s",
                        "routine CrashesAtMinusOne (Single) refused: it crashed with signal "
                        "SIGSEGV (Segmentation fault) at x = -1"},
        TFaultySequence{"DividesByZero.s",
                        "routine DividesByZero (Single) refused: it crashed with signal SIGFPE "
                        "(Floating point exception) at x = 0.5"},
        TFaultySequence{"Endless.s", "routine Endless (Single) refused: it did not return within 1 s at x = 0.5"},
        TFaultySequence{"WritesThroughRdi.s",
                        "routine WritesThroughRdi (Single) refused: it crashed with signal SIGSEGV "
                        "(Segmentation fault) at x = 0.5"},
        TFaultySequence{"CrashesNearOne.s",
                        "routine CrashesNearOne (Single) refused: it crashed with signal SIGSEGV "
                        "(Segmentation fault) at x = 0.9995117"}),
    [](const testing::TestParamInfo<TFaultySequence>& info) {
        // GoogleTest allows no dot in a test's name, so the extension is cut off: "Leaky.s"
        // becomes "Leaky". Two files that differ in their extension alone would clash.
        const std::string file = info.param.File;
        return file.substr(0, file.find('.'));
    });

// Equality, not a search, is what proves that the error is shown once and that nothing else from
// the assembler surrounds it. The 6 is the line in the fixture itself, so inserting a line above
// it there breaks this test.
TEST_F(SequenceFileTest, AssemblerErrorIsShownOnceUnderTheFileAndItsLine)
{
    const std::string file = Fixture("SyntaxError.s");
    EXPECT_EQ(MessageOf<EUsageError>([&] { LoadSequence(file); }), file + ":6: Error: no such instruction: `fsqr'");
    EXPECT_FALSE(AssemblyFolderLeft());
}

// The hyphen is what makes the name unusable. The message has to quote the whole path as given and
// state which characters are allowed.
TEST_F(SequenceFileTest, FileWhoseNameNamesNoRoutineIsRejectedBeforeAnythingRuns)
{
    const std::string file = Fixture("bad-name.s");
    const std::string message = MessageOf<EUsageError>([&] { LoadSequence(file); });
    EXPECT_NE(message.find("'" + file + "'"), std::string::npos) << message;
    EXPECT_NE(message.find("letters, digits and _ only"), std::string::npos) << message;
    EXPECT_FALSE(AssemblyFolderLeft());
}

// Only the last extension goes: "two.dots.s" leaves "two.dots", and the dot still in it makes the
// name unusable. A dot in a folder's name, as in "dir.d/NoExtension", is no extension, and letters
// outside ASCII do not count as letters.
TEST(SequenceName, IsTheFileNameWithoutItsLastExtensionWhenThatCanNameARoutine)
{
    const std::pair<const char*, const char*> cases[] = {
        {"examples/HalfAngle.s", "HalfAngle"},
        {"Mine_2.asm", "Mine_2"},
        {"dir.d/NoExtension", "NoExtension"},
        {"/abs/path/x.s", "x"},
        {"bad-name.s", ""},
        {"two.dots.s", ""},
        {".s", ""},
        {"folder/", ""},
        {"Umlaut\xc3\xa4.s", ""},
    };
    for (const auto& [file, name] : cases)
        EXPECT_EQ(SequenceName(file), name) << file;
}

TEST_F(SequenceFileTest, MissingFileIsNamedWithTheReason)
{
    // The file is never created, so the open fails with the system's own reason, which must end
    // the message.
    const std::string file = temporary.File("Missing.s");
    EXPECT_EQ(MessageOf<EUsageError>([&] { LoadSequence(file); }),
              "cannot read the sequence file '" + file + "': No such file or directory");
}

// Returns void because ASSERT_TRUE leaves the function with a plain return.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

// A FIFO with no writer would hold a plain open for ever.
TEST_F(SequenceFileTest, FileThatIsNotARegularOneIsRefusedWithoutWaiting)
{
    TScratchFolder source;
    const std::string fifo = source.File("Pipe.s");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = source.File("Folder.s");
    std::filesystem::create_directory(folder);
    // A folder gets the system's text for a directory, the other two the loader's own wording, so
    // the reasons are listed case by case.
    const std::pair<std::string, std::string> cases[] = {
        {fifo, "it is not a regular file"},
        {"/dev/null", "it is not a regular file"},
        {folder, "Is a directory"},
    };
    for (const auto& [file, reason] : cases)
        EXPECT_EQ(MessageOf<EUsageError>([&] { LoadSequence(file); }),
                  "cannot read the sequence file '" + file + "': " + reason);
    EXPECT_FALSE(AssemblyFolderLeft());
}

// Tool is the phrase by which the message names the program that hit the limit.
struct THugeBody {
    const char* Name;
    const char* Body;
    const char* Tool;
};

// One object over the limit, and three objects under it that the linker
// puts together over it.
TEST_F(SequenceFileTest, BodyThatMakesAFileOverTheLimitIsRefusedNamingIt)
{
    // The first body alone is 10 * 1,000,000 bytes, so a single object already passes 8 MB. The
    // second is 3,000,000 bytes per object, which is allowed, but three of them linked together
    // make 9,000,000.
    const THugeBody bodies[] = {
        {"HugeObject.s", ".rept 10\n.fill 1000000, 1, 0x90\n.endr\n", "the GNU assembler 'as'"},
        {"HugeLibrary.s", ".rept 3\n.fill 1000000, 1, 0x90\n.endr\n", "the GNU linker 'ld'"},
    };
    TScratchFolder source;
    for (const auto& huge : bodies) {
        const std::string file = source.File(huge.Name);
        WriteText(file, huge.Body);
        const std::string expected = "the sequence '" + file + "' makes " + huge.Tool +
                                     " write more than 8 MB, the limit for an assembled routine";
        EXPECT_EQ(MessageOf<EUsageError>([&] { LoadSequence(file); }), expected);
        EXPECT_FALSE(AssemblyFolderLeft()) << huge.Name;
    }
}

// The processes whose parent is the given one, with the kernel's name of each.
std::vector<std::pair<pid_t, std::string>> ChildrenOf(pid_t parent)
{
    std::vector<std::pair<pid_t, std::string>> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Process folders in /proc are named by their number alone; everything else there is
        // passed over.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // "PID (COMM) STATE PPID ...", COMM itself may hold ") ".
        const std::size_t open = stat.find('('), close = stat.rfind(')');
        // A process may end between the listing and the read. Its line is then empty, neither
        // bracket is found, and it is skipped.
        if (open == std::string::npos || close == std::string::npos || close < open)
            continue;
        // For "41 (as) R 40 ..." the rest starts after the last bracket, so state becomes R and
        // ppid 40, and the name kept is "as".
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        pid_t ppid = 0;
        if (rest >> state >> ppid && ppid == parent)
            children.emplace_back(std::stoi(name), stat.substr(open + 1, close - open - 1));
    }
    return children;
}

// Orphans come to this process while it is held, so that the test can wait
// for a tool whose program has ended.
class TSubreaper {
public:
    TSubreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    // The setting belongs to the whole process, so the end of a copy would switch it off while the
    // original still counts on it.
    TSubreaper(const TSubreaper&) = delete;
    TSubreaper& operator=(const TSubreaper&) = delete;
    ~TSubreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
};

// The bounds below only keep a broken build from hanging the test: the
// assembler is seen within milliseconds, and killed as soon as the program
// ends.
constexpr auto Patience = std::chrono::seconds(30);

TEST_F(SequenceFileTest, SigtermDuringAssemblyLeavesNoFolderAndNoAssembler)
{
    // The assembler works on this for minutes and writes nothing for it.
    TScratchFolder source;
    const std::string file = source.File("Slow.s");
    // 100000 * 100000 empty repetitions keep the assembler busy without any output that could run
    // into the size limit.
    WriteText(file, ".rept 100000\n.rept 100000\n.endr\n.endr\n");

    // Has to be in force before the program dies, or its orphan would go to another process and
    // the waitpid on it below would fail.
    const TSubreaper subreaper;
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        // The child must not return into GoogleTest, which would run further tests twice. _exit
        // also skips the destructors, so the parent's scratch folders are not touched by the
        // child's copies.
        try {
            LoadSequence(file);
        } catch (...) {
        }
        ::_exit(0);
    }

    pid_t assembler = 0;
    // Polls every 5 ms for a direct child of the program named "as". The loop ends at the deadline
    // too, and the program is then killed all the same.
    for (const auto until = std::chrono::steady_clock::now() + Patience;
         assembler == 0 && std::chrono::steady_clock::now() < until;) {
        for (const auto& [pid, name] : ChildrenOf(program))
            if (name == "as")
                assembler = pid;
        if (assembler == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(program, SIGTERM);
    int status = 0;
    // Reaped before the check that the assembler was seen, so that a failure there leaves no
    // zombie behind.
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    ASSERT_NE(assembler, 0) << "the assembler was never seen running";
    // The program must die of the signal itself; cleaning up and then exiting normally would not
    // pass.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_FALSE(AssemblyFolderLeft());

    // The assembler led a group of its own; an orphan now, it is this
    // process's to wait for.
    int assemblerStatus = 0;
    pid_t ended = 0;
    for (const auto until = std::chrono::steady_clock::now() + Patience;
         ended == 0 && std::chrono::steady_clock::now() < until;) {
        // WNOHANG gives 0 while the assembler still runs, its pid once it has ended, and -1 if it
        // is not this process's child. Either of the last two ends the loop.
        ended = ::waitpid(assembler, &assemblerStatus, WNOHANG);
        if (ended == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Clears up so that a failing test does not leave the assembler running for minutes: the
    // negative number signals its whole group.
    if (ended != assembler) {
        ::kill(-assembler, SIGKILL);
        ::waitpid(assembler, &assemblerStatus, 0);
        ADD_FAILURE() << "the assembler went on after the program ended";
    }
    EXPECT_TRUE(WIFSIGNALED(assemblerStatus) && WTERMSIG(assemblerStatus) == SIGKILL) << assemblerStatus;
    // Signal 0 delivers nothing and only asks whether the group exists. The wait above has to come
    // first, since a zombie still counts as a member; ESRCH then means that no process of the
    // group is left.
    EXPECT_EQ(::kill(-assembler, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST_F(SequenceFileTest, WithoutTheAssemblerTheMessageSaysWhichPackageToInstall)
{
    // With PATH reduced to an empty folder no 'as' can be found, while the sequence itself is the
    // accepted example, so the missing tool is the only possible cause.
    TScratchFolder emptyFolder;
    const TEnvironmentSetting path("PATH", emptyFolder.Path());
    EXPECT_EQ(MessageOf<EUsageError>([&] { LoadSequence(HalfAngle); }),
              "the GNU assembler 'as' is needed for --sequence: install the Debian package binutils");
    EXPECT_FALSE(AssemblyFolderLeft());
}

}  // namespace
