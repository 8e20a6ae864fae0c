// What the operator sees of the passes: the progress through a list, the last pass in the
// status bar, the totals since start, the wait for the web service, the full log entries.
#include "shell_fixture.h"

#include "config/JexGLB.h"
#include "mirn_sim_process.h"
#include "platform/clock.h"
#include "temp_folder.h"
#include "util/inifiles.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QToolTip>

namespace {

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// Builds one land-line call-in record for the simulator. Only `id` and `landLineCallInId` vary;
// the time, phone, employee and name are fixed. The cases below pass 101 to 103 as known ids, 999
// as an id nobody has, and a null value for a record of nobody.
QJsonObject LandLine(int id, const QJsonValue& empId) {
    return {{"id", id},
            {"callInTime", "2026-01-15T13:03:59Z"},
            {"eventType", 10},
            {"callFromPhoneNo", "+15550100"},
            {"employeeId", 7001},
            {"firstName", "Ann"},
            {"lastName", "Archer"},
            {"landLineCallInId", empId}};
}

// Builds one mobile check-in record, with event type 60 and a device id in place of the phone
// number. Only `id` and `landLineCallInId` vary, as in `LandLine`.
QJsonObject Mobile(int id, const QJsonValue& empId) {
    return {{"id", id},
            {"trackTime", "2026-07-04T02:30:00Z"},
            {"eventType", 60},
            {"deviceHardwareId", "dev-1"},
            {"employeeId", 7002},
            {"firstName", "Bob"},
            {"lastName", "Baker"},
            {"landLineCallInId", empId}};
}

// The status bar's last pass as the operator reads it, its two lines joined by " | ".
QString LastPass(const TPassView& view) {
    // No pass has ended yet. Returning an empty string, rather than " | " with an empty second
    // line, lets a test compare against "" or find no text at all.
    if (view.LastPassLb->text().isEmpty())
        return QString();
    // `ListsLb` holds rich text, since a failed list is coloured. Turning it into plain text lets
    // `contains` and `endsWith` see only the words.
    return view.LastPassLb->text() + " | " +
           QTextDocumentFragment::fromHtml(view.ListsLb->text()).toPlainText();
}

// The real clock, except that once told to, it stands still and each of the next waits moves
// it on by a second: a request that the simulator holds reaches its time-out in moments, and
// every whole second of the wait comes up once. BeforeWait runs as each wait begins.
class FastForwardClock final : public platform::IClock {
public:
    // Called at the start of every wait, before the real sleep. A test uses it to sample labels at
    // the moments the form is waiting.
    std::function<void()> BeforeWait;
    // Freezes the reported time at the current real tick and arms `seconds` one-second steps. For
    // example, `FastForward(32)` at tick T reads T, then T+1000 after one wait, then T+2000 after
    // two, and so on.
    void FastForward(int seconds) {
        FStood = FReal.TickCount();
        FSteps = seconds;
    }
    // While steps remain, time is the frozen tick plus the seconds added so far. Once they run
    // out, real ticks resume but `FExtra` is kept, so the clock stays 32 seconds ahead rather than
    // jumping back.
    quint32 TickCount() const override {
        return (FSteps > 0 ? FStood : FReal.TickCount()) + FExtra;
    }
    QDateTime Now() const override { return FReal.Now(); }
    void WaitForEventOrTimeout(int timeoutMs) override {
        if (BeforeWait)
            BeforeWait();
        // Each real sleep is capped at 10 ms so a wait meant to last seconds spins quickly.
        // Fast-forwarded time comes only from `FExtra`.
        FReal.WaitForEventOrTimeout(qMin(timeoutMs, 10));
        // Each wait spends one step and adds exactly one second, so every whole second of a held
        // request is seen once.
        if (FSteps > 0) {
            --FSteps;
            FExtra += 1000;
        }
    }

private:
    platform::SystemClock FReal;
    quint32 FStood = 0;
    // The seconds added by waits, in milliseconds. It grows by 1000 per step and is never reset.
    quint32 FExtra = 0;
    // The remaining one-second steps. Zero means the clock follows real time, apart from `FExtra`.
    int FSteps = 0;
};

// The window with its real cycles against the simulator, for one pass that ends at the
// restart check (Cancel), on a clock that runs in real time.
class PassViewTest : public SimMainFormTest {
protected:
    void StartSim(const QJsonArray& landLineCalls, const QJsonArray& gpsPatrols) {
        ServeFromSim(landLineCalls, gpsPatrols);
        // Pressing Cancel at the restart check ends the loop after its first pass, so
        // `RunUntilIdle` returns.
        FForm->OnRestartCheck = [this] { FForm->CancelBtn->click(); };
    }

    void RunOnePass(platform::IClock& clock) {
        // `clockScope` keeps the given clock in place while the run lasts.
        platform::ScopedClock clockScope(clock);
        RunUntilIdle();
        // Flushes the display so the labels show the state at the end of the pass before the test
        // reads them.
        FForm->FlushDisplay();
    }

    void RunOnePass() {
        platform::SystemClock realClock;
        RunOnePass(realClock);
    }

    TPassView& View() { return *FForm->PassView(); }
};

} // namespace

TEST_F(PassViewTest, ProgressCountsThroughTheBacklogPageByPageAndIsHiddenAfterwards) {
    // 250 records, all for employee 101, so each one is processed and the count must run across
    // more than one page of the download.
    QJsonArray backlog;
    for (int id = 1; id <= 250; ++id)
        backlog.append(LandLine(id, 101));
    StartSim(backlog, {});
    QStringList shown;
    int largestBar = 0;
    // Samples the view only on "Processing Call In record" lines, one per record. It flushes the
    // display first so the labels match that record.
    FForm->OnStatusAndLog = [&](const QString& text) {
        if (!text.startsWith("Processing Call In record"))
            return;
        FForm->FlushDisplay();
        // A label is counted only while the progress line is visible. `shown.size() == 250`
        // therefore also proves the line was shown for every record.
        if (!View().ProgressLine->isHidden())
            shown << View().ProgressLb->text();
        // The bar's maximum must reach the whole backlog (250), not the size of one page.
        largestBar = qMax(largestBar, View().ProgressBar->maximum());
    };
    RunOnePass();
    ASSERT_EQ(shown.size(), 250);
    EXPECT_EQ(shown.first(), "1 of 250");
    EXPECT_EQ(shown[99], "100 of 250");
    // The 101st record must read "101 of 250", so the count goes on from the first page instead of
    // restarting at 1.
    EXPECT_EQ(shown[100], "101 of 250") << "the second page goes on from the first";
    EXPECT_EQ(shown.last(), "250 of 250");
    EXPECT_EQ(largestBar, 250);
    EXPECT_EQ(View().ProgressListLb->text(), "Land Line Call In:");
    EXPECT_TRUE(View().ProgressLine->isHidden()) << "nothing is downloaded now";
    // After the pass, the status bar keeps the list's final figure of 250 of 250.
    EXPECT_TRUE(LastPass(View()).contains("Land Line Call In: 250 of 250 records"));
}

namespace {

struct TStatusBarCase {
    // The case's name, printed by `PrintTo` in failure messages.
    const char* What;
    QJsonArray LandLines;
    QJsonArray Mobiles;
    // An empty object means no fault is injected. Otherwise it is handed to the simulator as is.
    QJsonObject Fault;
    // Substrings that must all appear in the joined status bar text.
    QStringList Parts;
    // The expected text of the pass's skipped counter.
    QString Skipped;
};

void PrintTo(const TStatusBarCase& c, std::ostream* os) {
    *os << c.What;
}

class PassViewStatusBarTest : public PassViewTest,
                              public ::testing::WithParamInterface<TStatusBarCase> {};

} // namespace

TEST_P(PassViewStatusBarTest, TellsHowTheLastPassWent) {
    const TStatusBarCase& c = GetParam();
    StartSim(c.LandLines, c.Mobiles);
    if (!c.Fault.isEmpty()) {
        // `ASSERT` is used because, if the simulator refused the fault, the case would test a good
        // pass under a failing name.
        ASSERT_TRUE(FSim->AddFault(c.Fault));
    }
    RunOnePass();
    const QString bar = LastPass(View());
    // The bar must start with the end time of the pass as YYYY-MM-DD hh:mm:ss, followed by ": ".
    EXPECT_TRUE(QRegularExpression("^Last pass ended \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d: ")
                    .match(bar)
                    .hasMatch())
        << bar.toStdString();
    for (const QString& part : c.Parts)
        EXPECT_TRUE(bar.contains(part)) << part.toStdString() << "\n" << bar.toStdString();
    // Cancel at the restart check leaves no next pass, and the bar says so.
    EXPECT_TRUE(bar.endsWith("| no next pass: stopped")) << bar.toStdString();
    // Colour markup appears exactly when a fault was injected, and never for a pass whose
    // downloads all worked.
    EXPECT_EQ(View().ListsLb->text().contains("color:"), !c.Fault.isEmpty())
        << "a failed download is shown in red";
    EXPECT_EQ(View().SkipTimesLb->text(), c.Skipped);
}

INSTANTIATE_TEST_SUITE_P(
    Passes, PassViewStatusBarTest,
    ::testing::Values(TStatusBarCase{"a good pass",
                                     {LandLine(1, 101), LandLine(2, 102)},
                                     {Mobile(11, 103)},
                                     {},
                                     {"written 3, skipped 0, failed 0, warnings 0",
                                      "Land Line Call In: 2 of 2 records",
                                      "RCheckIn (Mobile Event): 1 of 1 records"},
                                     "0"},
                      TStatusBarCase{"an unknown employee and a record of nobody",
                                     {LandLine(1, 101), LandLine(2, 999)},
                                     {Mobile(11, QJsonValue())},
                                     {},
                                     {"written 1, skipped 2, failed 0, warnings 1",
                                      "Land Line Call In: 2 of 2 records",
                                      "RCheckIn (Mobile Event): 1 of 1 records"},
                                     "2"},
                      TStatusBarCase{"a list that cannot be downloaded",
                                     {LandLine(1, 101)},
                                     {},
                                     {{"target", "landLine"},
                                      {"kind", "httpError"},
                                      {"message", "Service down"},
                                      {"details", "maintenance"}},
                                     {"written 0, skipped 0, failed 0, warnings 0",
                                      "Land Line Call In: failed: Service down",
                                      "RCheckIn (Mobile Event): no new records"},
                                     "0"}),
    [](const ::testing::TestParamInfo<TStatusBarCase>& info) {
        // Cases are named by index because gtest test names may not hold the spaces in `What`.
        return std::to_string(info.index);
    });

TEST_F(PassViewTest, TheWaitForAHeldRequestIsCountedAgainstItsTimeOut) {
    StartSim({LandLine(1, 101)}, {});
    // Holds the first land-line request for 600 seconds, once. That is far beyond the 30-second
    // time-out, so the request can only end by timing out.
    ASSERT_TRUE(FSim->AddFault(
        {{"target", "landLine"}, {"kind", "delay"}, {"delayMs", 600000}, {"times", 1}}));
    FastForwardClock clock;
    // The simulator reports the held request, and from then on each wait of the form moves the
    // clock by one second. 32 steps carry it past the 30-second time-out.
    FSim->OnLine([&](const QString& line) {
        if (line.contains("holding"))
            clock.FastForward(32);
    });
    QStringList counts;
    // Records each distinct non-empty wait label once, in the order seen, just before the form
    // waits.
    clock.BeforeWait = [&] {
        FForm->FlushDisplay();
        if (const QString text = View().WaitLb->text(); !text.isEmpty() && !counts.contains(text))
            counts << text;
    };
    RunOnePass(clock);
    // The hook captures locals of this test, so it is cleared before they go.
    clock.BeforeWait = nullptr;
    // Whole seconds, rising, up to the time-out.
    const QRegularExpression count("^Waiting for the MIRN server: (\\d+) of 30 seconds$");
    int last = 0;
    // Every label must match the pattern and show a larger number than the one before it.
    for (const QString& text : counts) {
        const QRegularExpressionMatch m = count.match(text);
        ASSERT_TRUE(m.hasMatch()) << text.toStdString();
        EXPECT_GT(m.captured(1).toInt(), last);
        last = m.captured(1).toInt();
    }
    EXPECT_EQ(counts.value(0), "Waiting for the MIRN server: 1 of 30 seconds");
    // At least 29 of the 30 seconds must have been shown, so the count ran up to the time-out.
    EXPECT_GE(last, 29) << counts.join("\n").toStdString();
    // Once the wait ends, the label is empty again.
    EXPECT_EQ(View().WaitLb->text(), "") << "the count goes with the wait";
    // The timed-out request ends the pass with the land-line list marked as failed.
    EXPECT_TRUE(LastPass(View()).contains("Land Line Call In: failed: "))
        << LastPass(View()).toStdString();
}

TEST_F(MainFormTest, TheTotalsSinceStartGrowOverPassesWhileThePassFiguresRestart) {
    // Each pass: three records taken, two written, one passed over.
    int pass = 0;
    QStringList atPassStart;
    FForm->OnLandLine = [&] {
        // One call of this hook per pass. It runs at the start of the pass's land-line step.
        ++pass;
        FForm->FlushDisplay();
        const TPassView& view = *FForm->PassView();
        // Records the pass's read count, the total read so far, and the counts part of the last
        // pass. The first " | " field is the first line; the text after its first ": " drops "Last
        // pass ended <time>". For example, the second pass records "0/3 written 2, …": the pass
        // figure has restarted while the total keeps 3.
        atPassStart << FForm->ReadTimesLb->text() + "/" + view.AllReadTimesLb->text() + " " +
                           LastPass(view).section(" | ", 0, 0).section(": ", 1);
        // Fakes the figures instead of downloading: three read, two written, one skipped with a
        // warning.
        FForm->TotalCallsCounter = 3;
        FForm->TotalCallsSuccededCounter = 2;
        FForm->RecordSkipped();
        FForm->LogWarnMsg("Call InRecord skipped. QIV Emp ID [999] not found in QIV Emp Table");
        FForm->DisplayStatistics();
    };
    // Cancelling only at the second restart check gives exactly two passes.
    FForm->OnRestartCheck = [&] {
        if (pass == 2)
            FForm->CancelBtn->click();
    };
    RunUntilIdle();
    FForm->FlushDisplay();
    const TPassView& view = *FForm->PassView();
    EXPECT_EQ(atPassStart, QStringList({"0/0 ", "0/3 written 2, skipped 1, failed 1, warnings 1"}))
        << "the last pass stays in the status bar until the next one ends";
    // Pass figures show the last pass alone: 3, 2 and 1. The totals add both passes: 6 read, 4
    // written, 2 failed and 2 skipped.
    EXPECT_EQ(FForm->ReadTimesLb->text(), "3");
    EXPECT_EQ(FForm->SuccTimesLb->text(), "2");
    EXPECT_EQ(view.SkipTimesLb->text(), "1");
    EXPECT_EQ(view.AllReadTimesLb->text(), "6");
    EXPECT_EQ(view.AllSuccTimesLb->text(), "4");
    EXPECT_EQ(view.AllFailTimesLb->text(), "2");
    EXPECT_EQ(view.AllSkipTimesLb->text(), "2");
}

TEST_F(MainFormTest, TheStatusBarNamesTheNextPassAndWhyTheWindowDoesNotClose) {
    QString whileIdling, afterClose;
    FScript = [&](int wait) {
        // At the second wait the loop is idling between passes. The close is refused while the
        // handler runs, and the notice is read before Cancel clears it.
        if (wait == 2) {
            FForm->close();
            FForm->FlushDisplay();
            whileIdling = LastPass(*FForm->PassView());
            afterClose = FForm->PassView()->NoticeLb->text();
            FForm->CancelBtn->click();
        }
    };
    RunUntilIdle();
    FForm->FlushDisplay();
    // The manual clock starts at 10:00:00; the idle wait is two minutes.
    EXPECT_TRUE(QRegularExpression("\\| next pass at 2026-01-15 10:0[23]:\\d\\d$")
                    .match(whileIdling)
                    .hasMatch())
        << whileIdling.toStdString();
    EXPECT_EQ(afterClose, "The handler is running: press Cancel first, then close the window.");
    EXPECT_EQ(FForm->PassView()->NoticeLb->text(), "") << "Cancel was pressed";
    EXPECT_TRUE(LastPass(*FForm->PassView()).endsWith("| no next pass: stopped"));
}

TEST_F(MainFormTest, ALogLinesTipHoldsItsWholeEntry) {
    GlbNotIntegratedWithQIVMode = true; // the window without its loop
    FForm->show();
    QCoreApplication::processEvents();
    // The `\r\n` splits one entry over two lines of the list. The tests below check that either
    // line gives the whole entry.
    FForm->LogMsg("Processing Call In record from MIRN \r\nName: Ann Archer, QIV Emp Id : 101, "
                  "MIRN Emp Id : 7101, MIRN Call In Log Id :4711 ");
    FForm->LogMsg("Downloaded Land Line Call In Record successfully processed.");
    FForm->FlushDisplay();
    const QPlainTextEdit& list = *FForm->MsgLogList;
    int first = -1;
    // Finds the block that starts the entry, the first one holding its opening words.
    for (QTextBlock b = list.document()->begin(); b.isValid(); b = b.next())
        if (first < 0 && b.text().contains("Processing Call In record"))
            first = b.blockNumber();
    ASSERT_GE(first, 0);
    const QString entry = LogEntryAt(list, first);
    EXPECT_TRUE(entry.contains("Processing Call In record from MIRN")) << entry.toStdString();
    EXPECT_TRUE(entry.endsWith("MIRN Call In Log Id :4711 ")) << entry.toStdString();
    // The continuation line maps back to the same entry, not to a fragment of its own.
    EXPECT_EQ(LogEntryAt(list, first + 1), entry) << "from its continuation line too";
    // The next line belongs to the following message and must not take in the first entry's text.
    EXPECT_FALSE(LogEntryAt(list, first + 2).contains("4711"));

    // The mouse resting on the continuation line brings up the tip.
    FForm->PageControl1->setCurrentIndex(2);
    QCoreApplication::processEvents();
    // A tool-tip help event is sent at the centre of the continuation line's cursor rectangle,
    // with its global position, as if the mouse rested there.
    const QTextBlock line = list.document()->findBlockByNumber(first + 1);
    QTextCursor cursor(line);
    const QPoint at = list.cursorRect(cursor).center();
    QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list.viewport(), &help);
    // The tip may be rich text, so it is turned into plain text before the check.
    const QString tip = QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText();
    EXPECT_TRUE(tip.contains("MIRN Call In Log Id :4711")) << tip.toStdString();
}
