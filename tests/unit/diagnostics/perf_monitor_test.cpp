/*
 * Checks the CPU usage sampler against a driven clock and driven CPU times, so that no result
 * depends on the real machine. The fixture rebuilds the global PerfMonitor, primes its history and
 * starts the clock at 10000. Tests move the clock and times together through Advance and read the
 * result through Sample. The first Sample after set-up has no earlier times to compare with, so a
 * percentage needs a second one more than 200 ms later.
 */
#include <gtest/gtest.h>

#include "diagnostics/perf_monitor.h"
#include "platform/test_hooks.h"
#include "platform/win32.h"

namespace {

class PerfMonitorTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The record is a global, so it is destroyed and rebuilt in place to drop the history and
        // times of an earlier test. Priming has to follow, or the rebuild would discard it.
        PerfMonitor.~PerfMonitorRecord();
        new (&PerfMonitor) PerfMonitorRecord();
        PrimeCpuHistory();
        times.active = true;
        SetCpuTimesOverride(times);
        SetClockOverride(10000);
    }
    void TearDown() override
    {
        SetCpuTimesOverride(CpuTimesOverride{});
        SetClockOverride(-1);
    }
    // Advances the driven clocks: the machine's time by `system`, the process's by `process`, each split
    // between kernel and user time (the process's a third in the kernel: both count).
    void Advance(long ms, std::uint64_t system, std::uint64_t process)
    {
        now += ms;
        SetClockOverride(now);
        times.kernel += system / 2;
        // The second part takes the remainder, so integer division loses nothing: 500 process
        // units become 166 and 334.
        times.user += system - system / 2;
        times.processKernel += process / 3;
        times.processUser += process - process / 3;
        SetCpuTimesOverride(times);
    }
    std::int16_t Sample() { return static_cast<std::int16_t>(SampleCpuUsage()); }
    CpuTimesOverride times;
    long now = 10000;
};

TEST_F(PerfMonitorTest, PrimedHistoryHoldsNinetyNineZeros)
{
    EXPECT_EQ(PerfMonitor.usageHistory.size(), 99u);
    EXPECT_EQ(PerfMonitor.historyCapacity, 100);
}

TEST_F(PerfMonitorTest, FirstMeasurementOnlyRecordsTimes)
{
    EXPECT_EQ(Sample(), -1);
    EXPECT_EQ(PerfMonitor.usageHistory.size(), 100u);
    EXPECT_EQ(PerfMonitor.usageHistory.back(), 0);
    // Within 200 ms nothing is measured or appended.
    Advance(200, 1000, 500);
    EXPECT_EQ(Sample(), -1);
    EXPECT_EQ(PerfMonitor.usageHistory.size(), 100u);
    // This makes 201 ms since the first measurement, just past the limit; 500 of 1000 units give
    // 50.
    Advance(1, 0, 0);
    EXPECT_EQ(Sample(), 50);
    EXPECT_EQ(PerfMonitor.usageHistory.back(), 50);
}

TEST_F(PerfMonitorTest, UsageAboveHundredIsStoredClamped)
{
    Sample();
    Advance(300, 1000, 1200);
    // The returned value may exceed 100; the cap applies to the stored ones.
    EXPECT_EQ(Sample(), 120);
    EXPECT_EQ(PerfMonitor.currentUsage, 100);
    EXPECT_EQ(PerfMonitor.usageHistory.back(), 100);
    EXPECT_EQ(PerfMonitor.usageHistory.size(), 100u);
}

TEST_F(PerfMonitorTest, NoSystemTimeKeepsTheLastValue)
{
    Sample();
    Advance(300, 1000, 250);
    EXPECT_EQ(Sample(), 25);
    // With no system time passed there is nothing to divide by, so 25 stands.
    Advance(300, 0, 100);
    EXPECT_EQ(Sample(), 25);
}

TEST_F(PerfMonitorTest, FailingQueriesReturnThePreviousValueAndAppendNothing)
{
    Sample();
    Advance(300, 1000, 250);
    Sample();
    const std::size_t before = PerfMonitor.usageHistory.size();
    times.systemOk = false;
    // Advance also installs the systemOk flag changed above, which until then is set just in the
    // fixture's copy.
    Advance(300, 1000, 900);
    EXPECT_EQ(Sample(), 25);
    times.systemOk = true;
    times.processOk = false;
    SetCpuTimesOverride(times);
    EXPECT_EQ(Sample(), 25);
    EXPECT_EQ(PerfMonitor.usageHistory.size(), before);
}

TEST_F(PerfMonitorTest, BusyGuardSkipsTheMeasurementButStillAppends)
{
    Sample();
    Advance(300, 1000, 400);
    PerfMonitor.busy = 1;
    EXPECT_EQ(Sample(), -1);
    EXPECT_EQ(PerfMonitor.busy.load(), 1);
    EXPECT_EQ(PerfMonitor.usageHistory.back(), 0);
    PerfMonitor.busy = 0;
    // The skipped sample left the reference times alone, so 400 of 1000 units still count.
    EXPECT_EQ(Sample(), 40);
}

TEST_F(PerfMonitorTest, HistoryKeepsTheNewestHundred)
{
    Sample();
    for (int i = 0; i < 150; ++i) {
        // With 100 system units a step, the process units are the percentage; the last step, i =
        // 149, gives 49.
        Advance(201, 100, static_cast<std::uint64_t>(i % 100));
        Sample();
    }
    EXPECT_EQ(PerfMonitor.usageHistory.size(), 100u);
    EXPECT_EQ(PerfMonitor.usageHistory.back(), 49);
}

} // namespace
