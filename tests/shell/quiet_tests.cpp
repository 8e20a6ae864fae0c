// What the window costs while it runs for months: the log lists keep no history and at most
// their 300 lines, changing texts do not lay the window out again, and Qt's own messages go
// into the error log once each instead of onto standard error.
#include "shell_fixture.h"

#include "config/JexGLB.h"
#include "config/measurerun.h"
#include "logging/zLogger.h"
#include "shell/qtmessages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <thread>

namespace {

// The fixture's clock stands at Thursday 15 January 2026, 10:00:00.
const QString Stamp = QStringLiteral("[Thu 15Jan2026 10:00:00] ");

// Reads the whole file as UTF-8 and splits it on CRLF, dropping empty pieces, so "a\r\n\r\nb\r\n"
// gives {"a", "b"}. A file that cannot be opened gives an empty list, so a count of any line in it
// is then 0.
QStringList FileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Counts the requests to lay a window out again.
class LayoutRequests final : public QObject {
public:
    int Count = 0;

protected:
    // Counts each LayoutRequest that reaches the watched object. The event is then passed to the
    // base filter, which returns false, so the window still handles it.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::LayoutRequest)
            ++Count;
        return QObject::eventFilter(watched, e);
    }
};

class QuietWindowTest : public MainFormTest {};

TEST_F(QuietWindowTest, AThousandLinesLeaveAtMostThreeHundredInTheLogListAndNoUndoSteps) {
    for (int i = 0; i < 1000; ++i) {
        FForm->LogMsg(QStringLiteral("line %1").arg(i));
        if (i % 100 == 99)
            FForm->FlushDisplay(); // the list takes its waiting lines as the window repaints
    }
    FForm->FlushDisplay();
    const QTextDocument* document = FForm->MsgLogList->document();
    EXPECT_LE(document->blockCount(), 300);
    EXPECT_EQ(document->lastBlock().text(), Stamp + QStringLiteral("line 999"));
    EXPECT_EQ(document->availableUndoSteps(), 0);
    EXPECT_FALSE(document->isUndoAvailable());
}

// Showing the window and processing events first lets its first layout finish before the filter is
// installed. The minimum size is also taken only then, so only later changes count.
TEST_F(QuietWindowTest, ChangingTextsDoNotLayTheWindowOutAgain) {
    FForm->show();
    QCoreApplication::processEvents();
    const QSize minimum = FForm->minimumSizeHint();
    LayoutRequests requests;
    FForm->installEventFilter(&requests);
    // Eight copies of the sentence make a status far wider than the window. Odd seconds show it
    // and even seconds show "short", so the text's width changes on every pass. The last name also
    // grows by 40 characters each second.
    const QString longStatus =
        QStringLiteral("Land-line call-in 123456 of employee 4711 stored at site 12 post 3, ")
            .repeated(8);
    for (int second = 1; second <= 5; ++second) {
        FForm->WaitToEndMsgPanel->setText(
            QStringLiteral("%1 of 120 seconds elapsed so far waiting for next scheduled activity")
                .arg(second));
        FForm->DisplayStatus(second % 2 ? longStatus : QStringLiteral("short"));
        FForm->EmpLastName = QStringLiteral("Berg").repeated(second * 10);
        FForm->EmpFirstName = QStringLiteral("Anna");
        FForm->DisplayCurrentCaller();
        FForm->FlushDisplay();
        QCoreApplication::processEvents();
    }
    // The filter is removed before the checks. After five passes there must be no layout request
    // and the same minimum size. Second 5 is odd, so the long status is the one left standing.
    FForm->removeEventFilter(&requests);
    EXPECT_EQ(requests.Count, 0);
    EXPECT_EQ(FForm->minimumSizeHint(), minimum);
    EXPECT_EQ(FForm->InStatusMsgLb->text(), longStatus);
}

// The same warning is raised twice. The error log must hold the labelled, stamped line exactly
// once, and the normal log must not hold it at all.
TEST_F(QuietWindowTest, QtMessagesGoIntoTheErrorLogOnceEachWithALabel) {
    qWarning("This plugin does not support propagateSizeHints()");
    qWarning("This plugin does not support propagateSizeHints()");
    const QString line =
        Stamp + QStringLiteral("<Qt warning>: This plugin does not support propagateSizeHints()");
    const QString errorLog = FForm->Logger()->ErrorFullFileName();
    EXPECT_EQ(FileLines(errorLog).count(line), 1);
    EXPECT_FALSE(FileLines(FForm->Logger()->NormalFullFileName()).contains(line));
}

// The log lives in its own block so that it is gone before the comparison. The repeated warning is
// dropped, but the same text as a critical counts as a new message, because the kind is part of
// what makes it distinct.
TEST(QtMessageLog, EachDistinctMessageOfEachKindIsWrittenOnce) {
    QStringList lines;
    {
        TQtMessageLog log([&](const QString& line) { lines << line; });
        qWarning("no plugin");
        qWarning("no plugin");
        qCritical("no plugin");
        qInfo("a note");
    }
    EXPECT_EQ(lines, (QStringList{QStringLiteral("<Qt warning>: no plugin"),
                                  QStringLiteral("<Qt critical>: no plugin"),
                                  QStringLiteral("<Qt info>: a note")}));
}

// The log made without a writer stands for the program's start. The warning raised then is held,
// and it is written once the log with a writer exists. The same text raised again after that is
// not written a second time.
TEST(QtMessageLog, MessagesHeldBeforeTheLogExistsAreWrittenWhenItComes) {
    const TQtMessageLog holder; // the program's start, before the window
    qWarning("XDG_RUNTIME_DIR not set");
    QStringList lines;
    {
        TQtMessageLog log([&](const QString& line) { lines << line; });
        qWarning("XDG_RUNTIME_DIR not set");
        qWarning("after the window came");
    }
    EXPECT_EQ(lines, (QStringList{QStringLiteral("<Qt warning>: XDG_RUNTIME_DIR not set"),
                                  QStringLiteral("<Qt warning>: after the window came")}));
}

// Nothing is written while the other thread runs, even after it has been joined. The line appears
// only when events are processed on the test's thread, and the writer records that thread's id.
TEST(QtMessageLog, AMessageOfAnotherThreadIsWrittenOnTheMainThread) {
    QStringList lines;
    std::thread::id writer;
    TQtMessageLog log([&](const QString& line) {
        lines << line;
        writer = std::this_thread::get_id();
    });
    std::thread other([] { qWarning("from a pool thread"); });
    other.join();
    EXPECT_TRUE(lines.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(lines, QStringList{QStringLiteral("<Qt warning>: from a pool thread")});
    EXPECT_EQ(writer, std::this_thread::get_id());
}

// Fifty more distinct texts than the limit are raised. The output is each text up to the limit
// plus one notice line; the other 49 texts are not written.
TEST(QtMessageLog, BeyondTheLimitOfDistinctTextsOneLineSaysSo) {
    QStringList lines;
    TQtMessageLog log([&](const QString& line) { lines << line; });
    for (int i = 0; i < TQtMessageLog::MaxDistinctTexts + 50; ++i)
        qWarning("message %d", i);
    ASSERT_EQ(lines.size(), TQtMessageLog::MaxDistinctTexts + 1);
    EXPECT_EQ(lines.last(), QStringLiteral("<Qt messages>: more than %1 different messages; "
                                           "further ones are not logged")
                                .arg(TQtMessageLog::MaxDistinctTexts));
}

// The global idle time is set to 2 and restored at the end. Even so, the unset case expects 120
// seconds and no note. A set variable always produces a note. "0", "5" and " 7 " (with spaces
// around the number) are taken as given. "-1", "soon" and "86401" fall back to 120.
TEST(MeasurementRun, TheIdleVariableShortensTheWaitOnlyWithAValidValue) {
    const int saved = GlbMirnWebHandlerIdlTime;
    GlbMirnWebHandlerIdlTime = 2;
    const struct {
        const char* Value; // nullptr: not set
        int Seconds;
        bool Noted;
    } cases[] = {{nullptr, 120, false}, {"0", 0, true},      {"5", 5, true},      {" 7 ", 7, true},
                 {"-1", 120, true},     {"soon", 120, true}, {"86401", 120, true}};
    for (const auto& c : cases) {
        // Each failure is labelled with the value under test, or "not set".
        SCOPED_TRACE(c.Value ? c.Value : "not set");
        if (c.Value)
            qputenv(MeasureIdleVariable, c.Value);
        else
            qunsetenv(MeasureIdleVariable);
        EXPECT_EQ(IdleSecondsBetweenPasses(), c.Seconds);
        EXPECT_EQ(!MeasurementIdleNote().isEmpty(), c.Noted);
    }
    qunsetenv(MeasureIdleVariable);
    GlbMirnWebHandlerIdlTime = saved;
}

} // namespace
