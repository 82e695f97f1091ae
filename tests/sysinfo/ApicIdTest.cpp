// The processor-count test's worker threads, on the processors this
// process may use.
#include "platform/Exceptions.h"
#include "tests/sysinfo/SysinfoTesting.h"

#include <atomic>
#include <cerrno>
#include <future>
#include <sched.h>

namespace {

class ApicIdTest : public SysinfoTest {};

// Restricts the calling thread, and so what sched_getaffinity reports for
// it, to one processor for the guard's lifetime.
class TOnlyProcessor {
public:
    explicit TOnlyProcessor(int processor)
    {
        sched_getaffinity(0, sizeof saved_, &saved_);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(processor, &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    ~TOnlyProcessor() { sched_setaffinity(0, sizeof saved_, &saved_); }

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

TEST_F(ApicIdTest, ARestrictedRunCountsOnlyItsProcessors)
{
    const std::vector<int> all = UsableProcessors();
    const int last = all.back();
    TOnlyProcessor only(last);
    EXPECT_EQ(UsableProcessors(), std::vector<int>{last});
    cpuprobes::SetCpuid([](std::uint32_t) { return TCpuidRegs{}; });
    EXPECT_EQ(ReadIntelCpuCounts().ProcessorCount, 1u);
    EXPECT_EQ(ReadAmdCpuCounts().ProcessorCount, 1u);
}

TEST_F(ApicIdTest, AnyOddIdentifier)
{
    struct Case {
        std::vector<std::uint32_t> Ids;
        bool Odd;
    };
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
    EXPECT_FALSE(AnyOddApicId(2));
    EXPECT_TRUE(AnyOddApicId(3));
}

TEST_F(ApicIdTest, EachWorkerRunsOnItsProcessorFromItsFirstInstruction)
{
    const std::vector<int> processors = UsableProcessors();
    std::vector<std::atomic<int>> ranOn(processors.size());
    sysinfosources::SetApicIdReader([&](std::size_t position) {
        ranOn[position] = sched_getcpu();
        // Odd when the worker is where it was sent.
        return std::uint32_t(ranOn[position] == processors[position]);
    });
    EXPECT_TRUE(AnyOddApicId(static_cast<std::uint32_t>(processors.size())));
    for (std::size_t i = 0; i < processors.size(); ++i)
        EXPECT_EQ(ranOn[i], processors[i]) << i;
}

TEST_F(ApicIdTest, ThreadProcStoresTheIdentifierAndReturnsZero)
{
    TApicIdSlot slot;
    slot.Position = 3;
    slot.Reader = std::make_shared<const TApicIdReader>([](std::size_t position) { return std::uint32_t(40 + position); });
    EXPECT_EQ(ApicIdThreadProc(slot), 0u);
    EXPECT_EQ(slot.Id, 43u);

    // Without a reader: the initial APIC identifier of CPUID leaf 1.
    cpuprobes::SetCpuid([](std::uint32_t leaf) { return leaf == 1 ? TCpuidRegs{0, 0x2B000800, 0, 0} : TCpuidRegs{}; });
    TApicIdSlot real;
    EXPECT_EQ(ApicIdThreadProc(real), 0u);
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
        sysinfosources::SetApicIdReader([](std::size_t) { return 1u; });
        try {
            AnyOddApicId(static_cast<std::uint32_t>(c.Processors.size()));
            ADD_FAILURE() << c.What << ": no error";
        } catch (const platform::EOSError& e) {
            EXPECT_EQ(e.ErrorCode(), EINVAL) << c.What;
        }
    }
}

TEST_F(ApicIdTest, MoreProcessorsThanUsableIsAnError)
{
    WithApicIds({0, 1});
    EXPECT_THROW(AnyOddApicId(3), platform::EOSError);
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
    sysinfosources::RestoreSystemSources();
    release->set_value();
    done.wait();
}
