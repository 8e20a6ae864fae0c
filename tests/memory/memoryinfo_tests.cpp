// Tests of the memory monitor.
#include "manual_clock.h"
#include "memory/zMemoryInfo.h"
#include "platform/memstatus.h"

#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>
#include <ostream>

// Texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Memory figures set by the test; every measurement reads the values standing at that moment.
class ScriptedMemory final : public platform::IMemoryStatus {
public:
    // Returning the optional as it stands lets a test hand std::nullopt through to the monitor,
    // which MeasuredFiguresAreLimitedAndNeverNegative expects to read as zero use.
    std::optional<qint64> HeapBytesInUse() const override { return Heap; }
    platform::TSystemMemoryStatus SystemStatus() const override { return System; }

    // Starts at 0, so a test that sets nothing measures no program memory in use.
    std::optional<qint64> Heap = 0;
    // Default-constructed; each test fills in only the system fields its expected text shows.
    platform::TSystemMemoryStatus System;
};

// A clock standing at 15 January 2026 10:00, scripted memory figures and an English locale
// (digit groups with ",").
class MemoryInfoTest : public ::testing::Test {
protected:
    // Figures are formatted with the default locale's digit groups, so every test pins English
    // grouping here; FPreviousLocale has already copied the old default, because members are built
    // before the constructor body runs.
    MemoryInfoTest() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Puts back the locale copied at construction, which also undoes the locales
    // FiguresUseTheLocaleDigitGroups sets case by case.
    ~MemoryInfoTest() override { QLocale::setDefault(FPreviousLocale); }

    // Starting figures: 40,000,000 bytes used, 8,000,000,000 physical and 1,000,000,000,000
    // virtual bytes available.
    void SetStart(TMemoryInfo& info, int multiplier = 4) {
        FMemory.Heap = 40000000;
        FMemory.System.AvailPhys = 8000000000;
        FMemory.System.AvailVirtual = 1000000000000;
        // SetStartingMemoryInfo reads the scripted figures when it is called, so the three
        // assignments must come first; with the default multiplier 4 the restart point becomes
        // 40,000,000 × 4 = 160,000,000.
        info.SetStartingMemoryInfo(multiplier);
    }

    // One capture of the name whose memory use goes from `from` to `to`.
    void Capture(TMemoryInfo& info, const QString& name, qint64 from, qint64 to) {
        // The monitor samples the heap in BeginCapture and again in EndCapture, so changing Heap
        // between the two calls scripts the difference: from 50,000 to 51,000 records +1,000.
        FMemory.Heap = from;
        info.BeginCapture(name);
        FMemory.Heap = to;
        info.EndCapture(name);
    }

    // Every text line ends with CR LF, so a text ending in CR LF splits into a final empty string.
    static QStringList Lines(const QString& text) { return text.split(QStringLiteral("\r\n")); }

    // The clock only moves through Advance, so the elapsed times and logging intervals the tests
    // check are exact.
    ManualClock FClock{1000, QDateTime(QDate(2026, 1, 15), QTime(10, 0, 0))};
    // Declared after FClock, so it is destroyed before the clock it refers to.
    platform::ScopedClock FClockScope{FClock};
    ScriptedMemory FMemory;
    // Declared after FMemory for the same reason: the scope ends before the scripted figures go
    // away.
    platform::ScopedMemoryStatus FMemoryScope{FMemory};

private:
    // A default-constructed QLocale copies whatever locale is the default at that moment.
    QLocale FPreviousLocale;
};

TEST_F(MemoryInfoTest, StartingBlockShowsTheStartingFiguresAndTheRestartPoint) {
    TMemoryInfo info;
    FMemory.Heap = 40000000;
    FMemory.System.AvailPhys = 8000000000;
    FMemory.System.AvailVirtual = 140000000000000; // beyond 2^44: shown limited
    info.SetStartingMemoryInfo(4);

    // The restart point is 40,000,000 × 4 = 160,000,000; the virtual figure of 140,000,000,000,000
    // is shown as 2^44 = 17,592,186,044,416.
    EXPECT_EQ(info.GetStartingMemoryInfoStr(),
              QStringLiteral("Starting Memory Info: \r\n"
                             "Memory Used Used by this program: 40,000,000 bytes\r\n"
                             "       Available physical memory: 8,000,000,000 bytes\r\n"
                             "        Available Virtual Memory: 17,592,186,044,416 bytes\r\n"
                             "      Restart Memory Usage Point: 160,000,000 bytes\r\n"
                             " Restart Memory Usage Multiplier: 4 times starting size\r\n"
                             "        Capture Logging Interval: 6 hours"));
}

TEST_F(MemoryInfoTest, MultiplierBelowThreeIsRaisedToThree) {
    const struct {
        int Given;
        int Used;
    } cases[] = {{2, 3}, {1, 3}, {0, 3}, {-5, 3}, {3, 3}, {10, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Given);
        TMemoryInfo info;
        SetStart(info, c.Given);
        EXPECT_EQ(info.RestartMultiplier(), c.Used);
        EXPECT_EQ(info.AppMemoryUsedRestartPoint(), qint64(40000000) * c.Used);
    }
}

TEST_F(MemoryInfoTest, RestartOnlyWhenUseExceedsTheRestartPoint) {
    TMemoryInfo info;
    // Before SetStartingMemoryInfo the restart point is 0, so a use of a single byte is already
    // above it.
    FMemory.Heap = 1;
    EXPECT_TRUE(info.ShouldRestart()) << "before the starting figures any use restarts";

    SetStart(info, 4); // restart point 160,000,000
    const struct {
        qint64 Use;
        bool Restart;
    } cases[] = {{40000000, false}, {160000000, false}, {160000001, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Use);
        FMemory.Heap = c.Use;
        EXPECT_EQ(info.ShouldRestart(), c.Restart);
        EXPECT_EQ(info.AppMemoryUsed(), c.Use);
    }
}

TEST_F(MemoryInfoTest, HugeMultiplierGivesTheLimitNotAnOverflowedRestartPoint) {
    // The product is far beyond 64 bits; a wrapped restart point would restart every pass.
    TMemoryInfo info;
    FMemory.Heap = MaxMemSizeValue;
    info.SetStartingMemoryInfo(INT_MAX);
    // INT_MAX × MaxMemSizeValue is clamped to MaxMemSizeValue instead of wrapping.
    EXPECT_EQ(info.AppMemoryUsedRestartPoint(), MaxMemSizeValue);
    FMemory.Heap = qint64(1) << 50; // measured figures are limited as well
    // 2^50 is limited to MaxMemSizeValue before the comparison; that equals the restart point, and
    // only a use strictly above it restarts.
    EXPECT_FALSE(info.ShouldRestart());
}

TEST_F(MemoryInfoTest, CaptureStatisticsFollowEachDifference) {
    TMemoryInfo info;
    const struct {
        qint64 Diff;
        qint64 Peak, Total, Avg, Min;
    } steps[] = {
        {1000, 1000, 1000, 1000, 1000}, {3000, 3000, 4000, 2000, 1000},
        {-500, 3000, 3500, 750, -500}, // (-500 + 2000) / 2
        {0, 3000, 3500, 750, -500},    // a zero difference leaves average and minimum
        {-3, 3000, 3497, 373, -500},   // (-3 + 750) / 2 = 373.5, truncated
    };
    // The table follows these rules: Peak is the largest difference, Total the sum, Min the
    // smallest, and Avg the first difference, then (difference + previous average) / 2 with the
    // halving truncated; a zero difference changes neither Avg nor Min. Example: (3000 + 1000) / 2
    // = 2000.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Diff);
        Capture(info, QStringLiteral("Pass"), 50000, 50000 + s.Diff);
        // Every pass uses the same name, so the list keeps a single record at index 0.
        ASSERT_EQ(info.MemInfoCount(), 1);
        EXPECT_EQ(info.GetPeakDiffAppMemoryUsed(0), s.Peak);
        EXPECT_EQ(info.GetTotDiffAppMemoryUsed(0), s.Total);
        EXPECT_EQ(info.GetAvgDiffAppMemoryUsed(0), s.Avg);
        EXPECT_EQ(info.GetMinDiffAppMemoryUsed(0), s.Min);
    }
}

TEST_F(MemoryInfoTest, NegativeFirstDifferenceKeepsThePeakAtZeroAndAveragesTowardZero) {
    TMemoryInfo info;
    Capture(info, QStringLiteral("Shrink"), 10000, 9000);
    // The first difference is −1000 and the second −3; the peak starts at 0 and only rises, so it
    // stays 0, and −501.5 truncates toward zero to −501.
    Capture(info, QStringLiteral("Shrink"), 10000, 9997); // (-3 + -1000) / 2 = -501.5
    EXPECT_EQ(info.GetPeakDiffAppMemoryUsed(0), 0);
    EXPECT_EQ(info.GetMinDiffAppMemoryUsed(0), -1000);
    EXPECT_EQ(info.GetAvgDiffAppMemoryUsed(0), -501);
    EXPECT_EQ(info.GetTotDiffAppMemoryUsed(0), -1003);
}

TEST_F(MemoryInfoTest, EndWithoutBeginCountsTheWholeUse) {
    TMemoryInfo info;
    FMemory.Heap = 70000;
    info.EndCapture(QStringLiteral("NoBegin"));
    // Without a BeginCapture the begin figure is 0, so the whole 70,000 in use at EndCapture
    // counts as the difference.
    EXPECT_EQ(info.GetBeginAppMemoryUsed(0), 0);
    EXPECT_EQ(info.GetPeakDiffAppMemoryUsed(0), 70000);
}

TEST_F(MemoryInfoTest, NamesAreTrimmedAndFoundWhateverTheirLetterCase) {
    TMemoryInfo info;
    // Leading and trailing spaces and tabs are removed before the name is stored or looked up.
    Capture(info, QStringLiteral("  WebUrl_InzProcessing\t"), 0, 100);
    Capture(info, QStringLiteral("WEBURL_inzprocessing"), 0, 300);
    Capture(info, QStringLiteral("UrlLine_ProcessCallMainLine"), 0, 5);
    ASSERT_EQ(info.MemInfoCount(), 2);
    EXPECT_EQ(info.MemInfoName(0), QStringLiteral("WebUrl_InzProcessing"));
    // The differently cased name finds the same record, which keeps its first trimmed spelling;
    // its total is 100 + 300 = 400.
    EXPECT_EQ(info.GetTotDiffAppMemoryUsed(0), 400);
    // A name not yet in the list is added after the existing records, in the order of first
    // capture.
    EXPECT_EQ(info.MemInfoName(1), QStringLiteral("UrlLine_ProcessCallMainLine"));
}

TEST_F(MemoryInfoTest, CaptureSummaryShowsStatisticsAndOneFittedLinePerCapture) {
    TMemoryInfo info;
    SetStart(info);
    Capture(info, QStringLiteral("  WebUrl_InzProcessing "), 0, 1000);
    Capture(info, QStringLiteral("weburl_inzprocessing"), 0, 3000);
    // The four captures of this name give differences 1000, 3000, −500 and 0, the same sequence as
    // in CaptureStatisticsFollowEachDifference, so Peak 3,000, Min −500, Avg 750 and Total 3,500.
    Capture(info, QStringLiteral("weburl_inzprocessing"), 1000, 500);
    Capture(info, QStringLiteral("weburl_inzprocessing"), 0, 0);
    Capture(info, QStringLiteral("An_Unusually_Long_Capture_Name_35ch"), 0, 1234567890);
    // These current figures are read when GetCaptureStr runs: 45,000,000 − 40,000,000 = 5,000,000,
    // 7,500,000,000 − 8,000,000,000 = −500,000,000, and 999,000,000,000 − 1,000,000,000,000 =
    // −1,000,000,000.
    FMemory.Heap = 45000000;
    FMemory.System.AvailPhys = 7500000000;
    FMemory.System.AvailVirtual = 999000000000;
    // (26 × 60 + 5) × 60,000 = 93,900,000 ms, shown as whole days, hours and minutes.
    FClock.Advance(((24 + 2) * 60 + 5) * 60 * 1000); // 1 day 2 hours 5 minutes

    // In the long-name line the 35-character name is cut to 30, and each field, such as "  Peak:
    // 1,234,567,890 bytes" at 27 characters, is cut to 25, which leaves "byt".
    EXPECT_EQ(Lines(info.GetCaptureStr()),
              (QStringList{
                  QStringLiteral("Memory Statistics: "),
                  QStringLiteral("Memory Used Used by this program - Starting: 40,000,000 bytes"),
                  QStringLiteral("                                    Current: 45,000,000 bytes"),
                  QStringLiteral("                                 Difference: 5,000,000 bytes"),
                  QStringLiteral("       Available physical memory - Starting: 8,000,000,000 "
                                 "bytes"),
                  QStringLiteral("                                    Current: 7,500,000,000 "
                                 "bytes"),
                  QStringLiteral("                                 Difference: -500,000,000 "
                                 "bytes"),
                  QStringLiteral("        Available Virtual Memory - Starting: "
                                 "1,000,000,000,000 bytes"),
                  QStringLiteral("                                    Current: 999,000,000,000 "
                                 "bytes"),
                  QStringLiteral("                                 Difference: -1,000,000,000 "
                                 "bytes"),
                  QStringLiteral("         Elasped Time Since Program Restart: 1 days 2 hours 5 "
                                 "mins"),
                  QStringLiteral("Capture Info:"),
                  // name right-aligned in 30, then four fields of 25
                  QStringLiteral("          WebUrl_InzProcessing"
                                 "  Peak: 3,000 bytes      "
                                 "   Min: -500 bytes       "
                                 "   Avg: 750 bytes        "
                                 " Total: 3,500 bytes      "),
                  // the name cut to its first 30 characters, the ten-digit figures to 25
                  QStringLiteral("An_Unusually_Long_Capture_Name"
                                 "  Peak: 1,234,567,890 byt"
                                 "   Min: 1,234,567,890 byt"
                                 "   Avg: 1,234,567,890 byt"
                                 " Total: 1,234,567,890 byt"),
                  QString(), // every capture line ends with CR LF
              }));
}

TEST_F(MemoryInfoTest, CaptureSummaryIsDueAfterSevenWholeHours) {
    TMemoryInfo info;
    // 6 h 59 min is 25,140,000 ms, which fits in quint32.
    const quint32 sixHours59 = (6 * 60 + 59) * 60 * 1000;
    const quint32 oneMinute = 60 * 1000;

    FClock.Advance(sixHours59);
    EXPECT_FALSE(info.ShouldLogCapture()) << "6 h 59 min after the start";
    FClock.Advance(oneMinute);
    // The summary is due once seven whole hours have passed since the start; a single minute more
    // turns the answer.
    EXPECT_TRUE(info.ShouldLogCapture()) << "7 h after the start";
    EXPECT_TRUE(info.ShouldLogCapture()) << "asking does not restart the interval";

    // Only producing the summary starts a new interval at the current clock time; asking
    // ShouldLogCapture never does.
    info.GetCaptureStr(); // the summary restarts the interval
    EXPECT_FALSE(info.ShouldLogCapture());
    FClock.Advance(sixHours59);
    EXPECT_FALSE(info.ShouldLogCapture());
    FClock.Advance(oneMinute);
    EXPECT_TRUE(info.ShouldLogCapture());
}

TEST_F(MemoryInfoTest, MeasuredFiguresAreLimitedAndNeverNegative) {
    TMemoryInfo info;
    const struct {
        std::optional<qint64> Heap;
        qint64 Used;
    } cases[] = {
        {std::nullopt, 0}, // the allocator could not tell: no use, no error
        {-5, 0},
        {123, 123},
        {MaxMemSizeValue + 1, MaxMemSizeValue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Used);
        // A new figure is set before each check, and each call reads the figure standing at that
        // moment.
        FMemory.Heap = c.Heap;
        // Before the starting figures the restart point is 0: only a use above it restarts.
        EXPECT_EQ(info.ShouldRestart(), c.Used > 0);
        EXPECT_EQ(info.AppMemoryUsed(), c.Used);
    }
}

TEST_F(MemoryInfoTest, FullSystemBlockShowsEveryFigure) {
    TMemoryInfo info;
    FMemory.Heap = 2500000;
    // Fields in the order the text shows them: percent in use, total physical, available physical,
    // paging file size, available paging, total virtual, available virtual, extended. The
    // available virtual figure, 2^47 − 300,000,000, is still above the limit, so it is shown as
    // 2^44 too.
    FMemory.System = {42,
                      16000000000,
                      9280000000,
                      20000000000,
                      -7,              // raised to 0
                      qint64(1) << 47, // limited to 2^44
                      (qint64(1) << 47) - 300000000,
                      0};
    EXPECT_EQ(info.GetAllMemoryInfoStr(),
              QStringLiteral("Memory Statistics\r\n"
                             "        Memory Used by this program: 2,500,000 bytes\r\n"
                             "                      Memory in use: 42%\r\n"
                             "                    Physical memory: 16,000,000,000 bytes\r\n"
                             "          Available physical memory: 9,280,000,000 bytes\r\n"
                             "                  Paging file size : 20,000,000,000 bytes\r\n"
                             "          Available in Paging file : 0 bytes\r\n"
                             "               Total Virtual Memory: 17,592,186,044,416 bytes\r\n"
                             "           Available Virtual Memory: 17,592,186,044,416 bytes\r\n"
                             "         Total Free Extended Memory: 0 bytes\r\n"));
}

TEST_F(MemoryInfoTest, FiguresUseTheLocaleDigitGroups) {
    const struct {
        QLocale Locale;
        qint64 Value;
        QString Line;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), 1234567,
         QStringLiteral("   Min: 1,234,567 bytes")},
        {QLocale(QLocale::English, QLocale::UnitedStates), -1234567,
         QStringLiteral("   Min: -1,234,567 bytes")},
        {QLocale(QLocale::English, QLocale::UnitedStates), 0, QStringLiteral("   Min: 0 bytes")},
        {QLocale(QLocale::German, QLocale::Germany), 1234567,
         QStringLiteral("   Min: 1.234.567 bytes")},
        {QLocale::c(), 1234567, QStringLiteral("   Min: 1,234,567 bytes")},
    };
    for (const auto& c : cases) {
        // Each case replaces the default locale; the fixture's destructor restores the original
        // one after the loop.
        QLocale::setDefault(c.Locale);
        // The C locale case expects the same "," groups as the English one, and German uses "."
        // instead.
        EXPECT_EQ(TMemoryInfo::FormatMemLine(QStringLiteral("   Min: "), c.Value), c.Line);
    }
}

TEST_F(MemoryInfoTest, IndexOutsideTheCaptureListRaisesNamingTheRoutine) {
    TMemoryInfo info;
    // Only index 0 exists, so both 1 (one past the end) and −1 are out of range.
    Capture(info, QStringLiteral("Only"), 0, 1);
    const struct {
        const char* Routine;
        std::function<void(int)> Call;
    } cases[] = {
        {"GetMemInfoRec", [&](int i) { info.GetMemInfoRec(i); }},
        {"GetBeginAppMemoryUsed", [&](int i) { info.GetBeginAppMemoryUsed(i); }},
        {"GetTotDiffAppMemoryUsed", [&](int i) { info.GetTotDiffAppMemoryUsed(i); }},
        {"GetPeakDiffAppMemoryUsed", [&](int i) { info.GetPeakDiffAppMemoryUsed(i); }},
        {"GetAvgDiffAppMemoryUsed", [&](int i) { info.GetAvgDiffAppMemoryUsed(i); }},
        {"GetMinDiffAppMemoryUsed", [&](int i) { info.GetMinDiffAppMemoryUsed(i); }},
        {"SetAvgDiffAppMemoryUsed", [&](int i) { info.SetAvgDiffAppMemoryUsed(i, 1); }},
        {"SetMinDiffAppMemoryUsed", [&](int i) { info.SetMinDiffAppMemoryUsed(i, 1); }},
        {"SetBeginAppMemoryUsed", [&](int i) { info.SetBeginAppMemoryUsed(i, 1); }},
        {"SetTotDiffAppMemoryUsed", [&](int i) { info.SetTotDiffAppMemoryUsed(i, 1); }},
        {"SetPeakDiffAppMemoryUsed", [&](int i) { info.SetPeakDiffAppMemoryUsed(i, 1); }},
    };
    for (const auto& c : cases) {
        for (const int index : {1, -1}) {
            SCOPED_TRACE(std::string(c.Routine) + " " + std::to_string(index));
            try {
                c.Call(index);
                // Reached only when the call returns without throwing.
                ADD_FAILURE() << "no error raised";
            } catch (const TzMemoryInfoError& e) {
                // The message has two CR characters after the header and one before the routine's
                // name, followed by the offending index and the routine's name.
                EXPECT_EQ(e.Message(), QStringLiteral("(TzMemoryInfo) Error  :\r\r"
                                                      "Index out of bounds :%1\rin rtn: %2")
                                           .arg(index)
                                           .arg(QLatin1String(c.Routine)));
            }
        }
    }
    // A rejected setter leaves the stored record untouched, so the total from the single capture
    // is still 1.
    EXPECT_EQ(info.GetTotDiffAppMemoryUsed(0), 1) << "the record in the list is untouched";
}

} // namespace
