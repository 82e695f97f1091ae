// The processor-count test's worker threads, on the processors this
// process may use.
#include "platform/Exceptions.h"
#include "tests/sysinfo/SysinfoTesting.h"

#include <atomic>
#include <cerrno>
#include <future>
#include <map>
#include <mutex>
#include <sched.h>
#include <sstream>
#include <unistd.h>

namespace {

// Checks the code that starts one worker per processor, reads an identifier on each and reports
// whether one of them is odd, along with the processor counts and description text that must not
// change with affinity. Most tests first install a replacement source (a processor list, an
// identifier reader, the kernel's record or CPUID answers) and then call AnyOddApicId, whose
// workers pass their position in the list to the reader. Processors asked for beyond the usable
// ones are answered from the kernel's record. Other tests run on the real machine under a narrowed
// affinity mask, or compare the kernel's record with what the workers read.
class ApicIdTest : public SysinfoTest {};

// Restricts the calling thread, and so what sched_getaffinity reports for
// it, to the given processors for the guard's lifetime (taskset -c).
class TOnlyProcessors {
public:
    explicit TOnlyProcessors(const std::vector<int>& processors)
    {
        // The old mask has to be read before the new one is set, since the destructor puts it back
        // from here. Process number 0 means the calling thread, and threads it starts later
        // inherit the narrowed mask.
        sched_getaffinity(0, sizeof saved_, &saved_);
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int p : processors)
            CPU_SET(p, &some);
        sched_setaffinity(0, sizeof some, &some);
    }
    // Acts on whichever thread runs it, so the guard must end on the thread that made it.
    ~TOnlyProcessors() { sched_setaffinity(0, sizeof saved_, &saved_); }

private:
    cpu_set_t saved_;
};

}  // namespace

TEST_F(ApicIdTest, UsableProcessorsAreTheAffinityMask)
{
    cpu_set_t set;
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const std::vector<int> processors = UsableProcessors();
    ASSERT_EQ(processors.size(), std::size_t(CPU_COUNT(&set)));
    for (int p : processors)
        EXPECT_TRUE(CPU_ISSET(p, &set)) << p;
    EXPECT_TRUE(std::is_sorted(processors.begin(), processors.end()));
}

TEST_F(ApicIdTest, ARestrictedRunCountsTheMachinesProcessors)
{
    const std::vector<int> all = UsableProcessors();
    // Taken before the guard narrows the mask, so the restriction has no part in the expected
    // figure.
    const auto online = static_cast<std::uint32_t>(sysconf(_SC_NPROCESSORS_ONLN));
    const int last = all.back();
    TOnlyProcessors only({last});
    EXPECT_EQ(UsableProcessors(), std::vector<int>{last});
    // With zeros in every leaf CPUID offers no count, yet both readers must still arrive at the
    // machine's online processors.
    cpuprobes::SetCpuid([](std::uint32_t) { return TCpuidRegs{}; });
    EXPECT_EQ(ReadIntelCpuCounts().ProcessorCount, online);
    EXPECT_EQ(ReadAmdCpuCounts().ProcessorCount, online);
}

TEST_F(ApicIdTest, TheDescriptionIsTheSameWhateverTheAffinity)
{
    // This machine's own processor and counts, the clock left out of it.
    ClockMeasuredAt(1e9);
    const std::string unrestricted = GetCpuDescriptionText();
    const std::vector<int> all = UsableProcessors();
    struct Case {
        const char* What;
        std::vector<int> Processors;
    };
    // On a machine with one usable processor all four lists are the same; the minimum keeps the
    // third from running past the end.
    const Case cases[] = {
        {"the first only", {all.front()}},
        {"the last only", {all.back()}},
        {"the first four", std::vector<int>(all.begin(), all.begin() + std::min<std::size_t>(4, all.size()))},
        {"every second", [&] {
             std::vector<int> some;
             // Steps over positions, not processor numbers: usable processors 0, 1, 3 and 5 give 0
             // and 3.
             for (std::size_t i = 0; i < all.size(); i += 2)
                 some.push_back(all[i]);
             return some;
         }()},
    };
    for (const Case& c : cases) {
        TOnlyProcessors only(c.Processors);
        // Without a restriction in force the comparison below would pass while testing nothing.
        ASSERT_EQ(UsableProcessors(), c.Processors) << c.What;
        EXPECT_EQ(GetCpuDescriptionText(), unrestricted) << c.What;
    }
    RecordProperty("Description", unrestricted);
}

TEST_F(ApicIdTest, AnyOddIdentifier)
{
    struct Case {
        std::vector<std::uint32_t> Ids;
        bool Odd;
    };
    // One odd identifier anywhere is enough, even in the last position as in 0, 0, 0, 3; no
    // identifiers at all means none is odd.
    const Case cases[] = {
        {{}, false},
        {{0}, false},
        {{1}, true},
        {{0, 1}, true},
        {{0, 2}, false},
        {{2, 4, 6, 8}, false},
        {{0, 0, 0, 3}, true},
        {{0xFE, 0xFF}, true},
        {std::vector<std::uint32_t>(40, 6), false},  // more than 32 processors
    };
    for (const Case& c : cases) {
        WithApicIds(c.Ids);
        EXPECT_EQ(AnyOddApicId(static_cast<std::uint32_t>(c.Ids.size())), c.Odd) << c.Ids.size();
    }
}

TEST_F(ApicIdTest, AskingForFewerThanTheUsableProcessorsStartsOnlyThose)
{
    WithApicIds({0, 2, 5});
    // The odd identifier 5 is at position 2, so a count of 2 reads only 0 and 2, and a count of 3
    // reaches it.
    EXPECT_FALSE(AnyOddApicId(2));
    EXPECT_TRUE(AnyOddApicId(3));
}

TEST_F(ApicIdTest, EachWorkerRunsOnItsProcessorFromItsFirstInstruction)
{
    const std::vector<int> processors = UsableProcessors();
    // Sized once, since atomics cannot be moved by a growing vector; each worker writes only the
    // element at its position.
    std::vector<std::atomic<int>> ranOn(processors.size());
    sysinfosources::SetApicIdReader([&](std::size_t position) {
        ranOn[position] = sched_getcpu();
        // Odd when the worker is where it was sent.
        return std::uint32_t(ranOn[position] == processors[position]);
    });
    EXPECT_TRUE(AnyOddApicId(static_cast<std::uint32_t>(processors.size())));
    // The result above needs just one worker in place, so each is checked here. This also requires
    // the call to wait for every worker and not return at the first odd one.
    for (std::size_t i = 0; i < processors.size(); ++i)
        EXPECT_EQ(ranOn[i], processors[i]) << i;
}

TEST_F(ApicIdTest, ThreadProcStoresTheIdentifierAndReturnsZero)
{
    TApicIdSlot slot;
    // A position other than 0 shows that the slot's own position reaches the reader: 40 + 3 gives
    // 43.
    slot.Position = 3;
    slot.Reader =
        std::make_shared<const TApicIdReader>([](std::size_t position) { return std::uint32_t(40 + position); });
    EXPECT_EQ(ApicIdThreadProc(slot), 0u);
    EXPECT_EQ(slot.Id, 43u);

    // Without a reader: the initial APIC identifier of CPUID leaf 1.
    cpuprobes::SetCpuid([](std::uint32_t leaf) { return leaf == 1 ? TCpuidRegs{0, 0x2B000800, 0, 0} : TCpuidRegs{}; });
    TApicIdSlot real;
    EXPECT_EQ(ApicIdThreadProc(real), 0u);
    // The identifier is the top byte of EBX: 0x2B000800 shifted right by 24 bits is 0x2B, and the
    // 8 lower down must not leak in.
    EXPECT_EQ(real.Id, 0x2Bu);
}

TEST_F(ApicIdTest, AProcessorThatCannotBePinnedToRaises)
{
    struct Case {
        const char* What;
        std::vector<int> Processors;
    };
    const int usable = UsableProcessors().at(0);
    const Case cases[] = {
        {"beyond any machine", {1 << 20}},
        {"negative", {-1}},
        {"largest number", {2147483647}},
        {"second of two", {usable, 1 << 20}},
    };
    for (const Case& c : cases) {
        sysinfosources::SetProcessorList([&] { return c.Processors; });
        // Every reading is odd, so a call that overlooked the failed pinning would return true. In
        // the last case the first worker can run and reads 1, and the error must still win.
        sysinfosources::SetApicIdReader([](std::size_t) { return 1u; });
        try {
            AnyOddApicId(static_cast<std::uint32_t>(c.Processors.size()));
            ADD_FAILURE() << c.What << ": no error";
        } catch (const platform::EOSError& e) {
            EXPECT_EQ(e.ErrorCode(), EINVAL) << c.What;
        }
    }
}

TEST_F(ApicIdTest, ProcessorsBeyondTheUsableAnswerFromTheKernelsRecord)
{
    // Two workers read 0 and 2; the kernel's record (processor: identifier)
    // answers for the rest, skipping the usable processor p.
    const int p = PinnableProcessors(1)[0];
    // Far above real processor numbers, so they do not clash with a usable one, and ascending,
    // which decides who is asked first.
    const int q = 100000, r = 100001, t = 100002;
    struct Case {
        const char* What;
        std::uint32_t Count;
        std::map<int, std::uint32_t> Record;
        bool Odd;
    };
    // The record fills only the count left after the two workers. With a count of 4 and q 0, r 7,
    // t 2, the two lowest are taken and r is odd; with a count of 3, q 2 is taken and r 7 is never
    // reached.
    const Case cases[] = {
        {"the usable ones only", 2, {{q, 1}}, false},
        {"one more, odd", 3, {{q, 3}}, true},
        {"one more, even", 3, {{q, 4}}, false},
        {"no record", 3, {}, false},
        {"fewer recorded than asked", 4, {{q, 4}}, false},
        {"fewer recorded than asked, odd", 4, {{q, 5}}, true},
        {"only as many as asked, in ascending order", 3, {{q, 2}, {r, 7}}, false},
        {"the last of those asked", 4, {{t, 2}, {r, 7}, {q, 0}}, true},
        {"the usable processor's record does not count", 3, {{p, 1}, {q, 2}}, false},
    };
    for (const Case& c : cases) {
        WithApicIds({0, 2});
        sysinfosources::SetKernelApicIds([&] { return c.Record; });
        EXPECT_EQ(AnyOddApicId(c.Count), c.Odd) << c.What;
    }
}

TEST_F(ApicIdTest, AnOddWorkerNeedsNoRecord)
{
    WithApicIds({0, 1});
    bool asked = false;
    sysinfosources::SetKernelApicIds([&] {
        asked = true;
        return std::map<int, std::uint32_t>{};
    });
    // Three of the five processors lie beyond the workers, but the 1 already read settles the
    // answer.
    EXPECT_TRUE(AnyOddApicId(5));
    EXPECT_FALSE(asked);
}

TEST_F(ApicIdTest, InitialIdentifiersOfTheKernelsProcessorText)
{
    struct Case {
        const char* What;
        const char* Text;
        std::map<int, std::uint32_t> Ids;
    };
    // An identifier counts only after a valid processor line in the same block, and its value must
    // be digits to the end of the line: "-1" and "4 " are dropped, leaving 7 with 12.
    const Case cases[] = {
        {"empty", "", {}},
        {"two processors",
         "processor\t: 0\nvendor_id\t: AuthenticAMD\napicid\t\t: 8\ninitial apicid\t: 0\n\n"
         "processor\t: 1\napicid\t\t: 9\ninitial apicid\t: 1\n\n",
         {{0, 0}, {1, 1}}},
        {"numbers beyond the count of blocks",
         "processor : 4\ninitial apicid : 13\n\nprocessor : 9\ninitial apicid : 255\n",
         {{4, 13}, {9, 255}}},
        {"apicid alone is not the initial one", "processor\t: 0\napicid\t\t: 3\n", {}},
        {"no processor line before it", "initial apicid\t: 3\n", {}},
        {"a blank line ends the block", "processor\t: 2\n\ninitial apicid\t: 3\n", {}},
        {"malformed values left out",
         "processor\t: x\ninitial apicid\t: 3\n\nprocessor\t: 5\ninitial apicid\t: -1\n\n"
         "processor\t: 6\ninitial apicid\t: 4 \n\nprocessor\t: 7\ninitial apicid\t: 12\n",
         {{7, 12}}},
        {"a longer key is another key",
         "processor\t: 1\ninitial apicids\t: 3\nprocessors\t: 8\ninitial apicid\t: 6\n",
         {{1, 6}}},
        {"no final newline", "processor\t: 3\ninitial apicid\t: 6", {{3, 6}}},
    };
    for (const Case& c : cases) {
        std::istringstream text(c.Text);
        EXPECT_EQ(sysinfosources::InitialApicIdsOf(text), c.Ids) << c.What;
    }
}

TEST_F(ApicIdTest, TheKernelsRecordIsWhatTheWorkersRead)
{
    const std::map<int, std::uint32_t> record = sysinfosources::SystemKernelApicIds();
    if (record.empty())
        GTEST_SKIP() << "no initial apicid in /proc/cpuinfo";
    EXPECT_EQ(record.size(), sysinfosources::SystemProcessorCount());
    const std::vector<int> processors = UsableProcessors();
    // The workers run at the same time and inserting into a map is not thread-safe.
    std::mutex lock;
    std::map<int, std::uint32_t> read;
    sysinfosources::SetApicIdReader([&](std::size_t position) {
        // CPUID answers for the processor executing it, so this must run on the worker itself.
        const std::uint32_t id = sysinfosources::SystemApicId();
        const std::lock_guard<std::mutex> guard(lock);
        read[processors[position]] = id;
        return 0u;
    });
    ASSERT_NO_THROW(AnyOddApicId(static_cast<std::uint32_t>(processors.size())));
    ASSERT_EQ(read.size(), processors.size());
    // CPUID leaf 1 holds the identifier's low eight bits.
    for (const auto& [processor, id] : read) {
        ASSERT_TRUE(record.count(processor)) << processor;
        // A recorded 0x105 would match a reading of 0x05.
        EXPECT_EQ(record.at(processor) & 0xFF, id) << processor;
    }
}

TEST_F(ApicIdTest, WorkersNotDoneInTimeRaiseAndKeepTheirSlots)
{
    // A worker that waits for the test: the wait ends first, and the worker,
    // let go afterwards, still finds its reader and its slot.
    auto release = std::make_shared<std::promise<void>>();
    auto finished = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    std::future<void> done = finished->get_future();
    sysinfosources::SetProcessorList([] { return PinnableProcessors(2); });
    // The promise and future are captured by value for the same reason. Position 0 answers at
    // once, so only position 1 holds up the wait.
    sysinfosources::SetApicIdReader([released, finished](std::size_t position) {
        if (position == 1) {
            released.wait();
            finished->set_value();
        }
        return std::uint32_t(position);
    });
    sysinfosources::SetApicIdWait(std::chrono::milliseconds(50));
    try {
        AnyOddApicId(2);
        ADD_FAILURE() << "no time-out";
    } catch (const platform::EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), ETIMEDOUT);
    }
    // Must come before the release: the installed reader is dropped while the worker is still
    // inside it, so only the worker's own share keeps it alive.
    sysinfosources::RestoreSystemSources();
    release->set_value();
    // Keeps the test from ending before the late worker has woken and got through its wait.
    done.wait();
}
