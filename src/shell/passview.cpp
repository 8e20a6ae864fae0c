/*
 * Builds the pass's controls into the main window's pages and status bar, then turns the pass's
 * events into texts for them. Events update one state per list in FLists plus the skip and warning
 * counters; FCurrent marks the list in hand, and the list events do nothing while it is -1, so
 * ListBegins must come first. Every label text goes through the display throttle's SetText. The
 * progress bar and the notice row change only in flushes registered with AddFlush. A tooltip
 * filter on a log list finds a line's whole entry by its time stamps.
 */
#include "passview.h"

#include "quietlabel.h"

#include "displaythrottle.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// Indexed by TPassList, so the order must match the enum: land line first, then mobile.
const char* const ListNames[tplCount] = {"Land Line Call In", "RCheckIn (Mobile Event)"};
constexpr int LongestReason = 60;
// Caps both the walk back to an entry's stamp and the number of lines a tip gathers.
constexpr int LongestTipLines = 40;

QString ListName(int list) {
    return QString::fromLatin1(ListNames[list]);
}

QLabel* NewValue() {
    auto* value = new QLabel;
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return value;
}

// A caption and a value label on one row of a grid.
QLabel* AddFigureRow(QGridLayout* grid, int row, const QString& caption) {
    grid->addWidget(new QLabel(caption), row, 0);
    QLabel* value = NewValue();
    grid->addWidget(value, row, 1);
    return value;
}

QString DateTimeText(const QDateTime& at) {
    return at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// One line, short enough for the status bar.
QString ShortReason(const QString& reason) {
    QString text = reason.simplified();
    // Example: a 100-character reason keeps its first 57 characters plus "...", 60 in all;
    // simplified() has already folded line breaks into spaces, so it stays one line.
    if (text.size() > LongestReason)
        text = text.left(LongestReason - 3) + QStringLiteral("...");
    return text;
}

} // namespace

TPassView::TPassView(QWidget* window, TDisplayThrottle& display)
    : QObject(window), FDisplay(display) {
    // Flushes run in the order they were added, after the texts, so the bar changes together with
    // its labels.
    FDisplay.AddFlush([this] { ApplyBar(); });
    // This view is the HTTP wait observer while it lives; the destructor puts back the observer it
    // replaced.
    FPreviousObserver = SetHttpWaitObserver(this);
}

TPassView::~TPassView() {
    SetHttpWaitObserver(FPreviousObserver);
}

// ---- Building -------------------------------------------------------------------------------

// Only labels carry names: the window's saved layout (its named controls other than labels
// and buttons) stays as it was.

void TPassView::AddProgressLine(QGridLayout* grid, int row) {
    ProgressLine = new QWidget;
    auto* line = new QHBoxLayout(ProgressLine);
    line->setContentsMargins(0, 0, 0, 0);
    ProgressListLb = new QLabel;
    ProgressLb = new QLabel;
    ProgressLb->setObjectName(QStringLiteral("ProgressLb"));
    ProgressBar = new QProgressBar;
    ProgressBar->setTextVisible(false);
    line->addWidget(ProgressListLb);
    line->addWidget(ProgressLb);
    line->addWidget(ProgressBar, 1);
    // Stays hidden until ApplyBar shows it after the first progress of a list.
    ProgressLine->setVisible(false);
    FProgressCaption = new QLabel(QStringLiteral("Progress:"));
    FProgressCaption->setVisible(false); // shown only with the line
    grid->addWidget(FProgressCaption, row, 0, Qt::AlignTop);
    grid->addWidget(ProgressLine, row, 1, Qt::AlignTop);
}

void TPassView::AddSkippedRow(QGridLayout* grid, int row) {
    SkipTimesLb = AddFigureRow(grid, row, QStringLiteral("Skipped"));
    SkipTimesLb->setObjectName(QStringLiteral("SkipTimesLb"));
}

QLayout* TPassView::WithTotalsBeside(QWidget* passCounts) {
    auto* totals = new QGroupBox(QStringLiteral("Since the program started"));
    auto* grid = new QGridLayout(totals);
    AllReadTimesLb = AddFigureRow(grid, 0, QStringLiteral("Total"));
    AllSuccTimesLb = AddFigureRow(grid, 1, QStringLiteral("Successful"));
    AllFailTimesLb = AddFigureRow(grid, 2, QStringLiteral("Failed"));
    AllSkipTimesLb = AddFigureRow(grid, 3, QStringLiteral("Skipped"));
    grid->setColumnStretch(1, 1);
    auto* beside = new QHBoxLayout;
    beside->addWidget(passCounts, 1);
    beside->addWidget(totals, 1);
    return beside;
}

void TPassView::AddStatusBar(QStatusBar* bar) {
    // Two lines: the pass's counts, then each list's outcome and the next pass; a third one
    // only while there is a wait or a notice.
    FLastPass = new QWidget;
    auto* lines = new QVBoxLayout(FLastPass);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    LastPassLb = new QLabel;
    LastPassLb->setObjectName(QStringLiteral("LastPassLb"));
    // The counts stay plain text; ListsLb is rich text for the red failure span, so
    // ListOutcomeHtml and ShowLastPass escape every part they put in.
    LastPassLb->setTextFormat(Qt::PlainText);
    ListsLb = new QLabel;
    ListsLb->setObjectName(QStringLiteral("ListsLb"));
    ListsLb->setTextFormat(Qt::RichText);
    for (QLabel* line : {LastPassLb, ListsLb}) {
        // A long reason must not widen the window, and no text of the bar lays the window out
        // again; the tip holds a reason whole.
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        lines->addWidget(line);
        HoldLabelQuietly(line, 1);
    }
    FNotices = new QWidget;
    auto* notices = new QHBoxLayout(FNotices);
    notices->setContentsMargins(0, 0, 0, 0);
    WaitLb = new QLabel;
    WaitLb->setObjectName(QStringLiteral("WaitLb"));
    NoticeLb = new QLabel;
    NoticeLb->setObjectName(QStringLiteral("NoticeLb"));
    notices->addWidget(WaitLb);
    notices->addWidget(NoticeLb, 1);
    HoldLabelQuietly(WaitLb, 1);
    HoldLabelQuietly(NoticeLb, 1);
    // Hidden until ApplyNotices finds a wait or notice text that is not empty.
    FNotices->setVisible(false);
    lines->addWidget(FNotices);
    bar->addWidget(FLastPass, 1);
    FDisplay.AddFlush([this] { ApplyNotices(); });
}

// Runs with the throttle's flush, after the texts.
void TPassView::ApplyNotices() {
    const bool shown = !WaitLb->text().isEmpty() || !NoticeLb->text().isEmpty();
    // Visibility is set only when it differs from what is wanted, e.g. hidden while a text is
    // present; an unchanged row causes no new layout.
    if (FNotices->isHidden() == shown)
        FNotices->setVisible(shown);
}

// ---- The pass -------------------------------------------------------------------------------

void TPassView::PassBegins(const TPassFigures& previousPass) {
    // The previous pass's skips come from FSkipped, this view's own count, and not from
    // previousPass.Skipped.
    FPast.Total += previousPass.Total;
    FPast.Succeeded += previousPass.Succeeded;
    FPast.Failed += previousPass.Failed;
    FPast.Skipped += FSkipped;
    FSkipped = 0;
    FWarnings = 0;
    // The states go back to NotChecked, but the status bar keeps the last pass's texts until
    // PassEnds builds new ones.
    for (TListState& state : FLists)
        state = TListState();
    FCurrent = -1;
}

void TPassView::ShowFigures(const TPassFigures& pass) {
    // Nothing is shown until both the skipped row and the totals group exist.
    if (!SkipTimesLb || !AllReadTimesLb)
        return;
    FDisplay.SetText(SkipTimesLb, QString::number(FSkipped));
    // Totals are the finished passes plus the pass in hand, e.g. FPast.Total 120 and pass.Total 7
    // show 127.
    FDisplay.SetText(AllReadTimesLb, QString::number(FPast.Total + pass.Total));
    FDisplay.SetText(AllSuccTimesLb, QString::number(FPast.Succeeded + pass.Succeeded));
    FDisplay.SetText(AllFailTimesLb, QString::number(FPast.Failed + pass.Failed));
    FDisplay.SetText(AllSkipTimesLb, QString::number(FPast.Skipped + FSkipped));
}

void TPassView::ListBegins(TPassList list) {
    FCurrent = list;
    FLists[list] = TListState();
    FLists[list].Outcome = TOutcome::Running;
}

// The list's size is what was taken before this page and what the page says is after it.
void TPassView::ListPageCounted(qint32 totalCount) {
    if (FCurrent < 0)
        return;
    TListState& state = FLists[FCurrent];
    // Example: with 50 taken and a page saying 30 remain, Count becomes 80; a negative count
    // counts as 0.
    state.Count = state.Taken + qMax<qint32>(0, totalCount);
    if (state.Count > 0)
        ShowProgress();
}

void TPassView::ListRecordTaken() {
    if (FCurrent < 0)
        return;
    TListState& state = FLists[FCurrent];
    ++state.Taken;
    // Count never falls below Taken, so "n of N" never shows n above N, even before any page
    // count.
    state.Count = qMax(state.Count, state.Taken);
    ShowProgress();
}

void TPassView::ListFailed(const QString& reason) {
    if (FCurrent < 0)
        return;
    // Failed survives ListEnds, which only replaces Running.
    FLists[FCurrent].Outcome = TOutcome::Failed;
    FLists[FCurrent].Reason = reason;
}

void TPassView::ListEnds(bool stopped) {
    if (FCurrent < 0)
        return;
    TListState& state = FLists[FCurrent];
    if (state.Outcome == TOutcome::Running)
        state.Outcome = stopped ? TOutcome::Stopped : TOutcome::Done;
    FCurrent = -1;
    // The bar is hidden at the next flush; Schedule makes that flush come even when no text waits.
    FBarShown = false;
    FBarDirty = true;
    FDisplay.Schedule();
}

void TPassView::DownloadStepFailed(const QString& reason, bool everyList) {
    for (TListState& state : FLists) {
        // Example: with no connection during the land line list, everyList true fails both the
        // running land line and the unchecked mobile list; false fails only the running one. Done
        // lists keep their outcome.
        if (state.Outcome == TOutcome::Running ||
            (everyList && state.Outcome == TOutcome::NotChecked)) {
            state.Outcome = TOutcome::Failed;
            state.Reason = reason;
        }
    }
    // The list in hand ends as not stopped; its outcome is already Failed, so ListEnds keeps it.
    if (FCurrent >= 0)
        ListEnds(false);
}

void TPassView::RecordSkipped() {
    ++FSkipped;
}

void TPassView::Warned() {
    ++FWarnings;
}

void TPassView::PassEnds(const QDateTime& at, const TPassFigures& pass) {
    // A list still in hand when the pass ends counts as stopped.
    if (FCurrent >= 0)
        ListEnds(true);
    FLastPassText =
        QStringLiteral("Last pass ended %1: written %2, skipped %3, failed %4, warnings %5")
            .arg(DateTimeText(at))
            .arg(pass.Succeeded)
            .arg(FSkipped)
            .arg(pass.Failed)
            .arg(FWarnings);
    QStringList outcomes, reasons;
    // One outcome per list for the bar, and each failed list's whole reason for the tooltip.
    for (int list = 0; list < tplCount; ++list) {
        outcomes << ListOutcomeHtml(TPassList(list));
        if (FLists[list].Outcome == TOutcome::Failed)
            reasons << ListName(list) + QStringLiteral(": failed: ") + FLists[list].Reason;
    }
    FListsHtml = outcomes.join(QStringLiteral(" | "));
    if (FLastPass) // not painted: seen only when the mouse rests on the bar
        FLastPass->setToolTip((QStringList{FLastPassText} + reasons).join(QLatin1Char('\n')));
    FHasLastPass = true;
    // A new pass shows no next pass until NextPassAt or NoNextPass is called.
    FNextPassText.clear();
    ShowLastPass();
}

void TPassView::NextPassAt(const QDateTime& at) {
    FNextPassText = QStringLiteral("next pass at ") + DateTimeText(at);
    ShowLastPass();
}

void TPassView::NoNextPass() {
    FNextPassText = QStringLiteral("no next pass: stopped");
    ShowLastPass();
}

QString TPassView::ListOutcomeHtml(TPassList list) const {
    const TListState& state = FLists[list];
    const QString name = ListName(list) + QStringLiteral(": ");
    switch (state.Outcome) {
    case TOutcome::NotChecked:
        // Escaped because ListsLb is rich text: a "<" or "&" in a name would otherwise be read as
        // markup.
        return (name + QStringLiteral("not checked")).toHtmlEscaped();
    case TOutcome::Failed:
        return name.toHtmlEscaped() + QStringLiteral("<span style=\"color:#d00000\">") +
               (QStringLiteral("failed: ") + ShortReason(state.Reason)).toHtmlEscaped() +
               QStringLiteral("</span>");
    case TOutcome::Running:
    // Running and Stopped read alike, as how many were taken of the list's count.
    case TOutcome::Stopped:
        return (name + QStringLiteral("stopped at %1 of %2").arg(state.Taken).arg(state.Count))
            .toHtmlEscaped();
    case TOutcome::Done:
        break;
    }
    // A finished list whose count stayed 0 had no records to take.
    if (state.Count == 0)
        return (name + QStringLiteral("no new records")).toHtmlEscaped();
    return (name + QStringLiteral("%1 of %2 records").arg(state.Taken).arg(state.Count))
        .toHtmlEscaped();
}

void TPassView::ShowLastPass() {
    // A next-pass text given before the first PassEnds is stored but never shown, since PassEnds
    // clears it.
    if (!LastPassLb || !FHasLastPass)
        return;
    QString html = FListsHtml;
    if (!FNextPassText.isEmpty())
        html += QStringLiteral(" | ") + FNextPassText.toHtmlEscaped();
    FDisplay.SetText(LastPassLb, FLastPassText);
    FDisplay.SetText(ListsLb, html);
}

void TPassView::ShowProgress() {
    if (!ProgressLb)
        return;
    // FCurrent is a valid index here: both callers return early while it is -1.
    const TListState& state = FLists[FCurrent];
    FDisplay.SetText(ProgressListLb, ListName(FCurrent) + QStringLiteral(":"));
    FDisplay.SetText(ProgressLb, QStringLiteral("%1 of %2").arg(state.Taken).arg(state.Count));
    FBarShown = true;
    // Only stored: the bar itself changes in ApplyBar at the next flush.
    FBarValue = state.Taken;
    FBarMaximum = state.Count;
    FBarDirty = true;
}

// Runs with the throttle's flush: the bar and the line's visibility change with the texts.
void TPassView::ApplyBar() {
    if (!FBarDirty || !ProgressLine)
        return;
    FBarDirty = false;
    if (FBarShown) {
        // The maximum is at least 1, so a list with count 0 gives the range 0..1 and not 0..0,
        // which a QProgressBar draws as a busy indicator.
        ProgressBar->setRange(0, qMax(1, FBarMaximum));
        ProgressBar->setValue(FBarValue);
    }
    if (ProgressLine->isHidden() == FBarShown) {
        ProgressLine->setVisible(FBarShown);
        FProgressCaption->setVisible(FBarShown);
    }
}

// ---- Notices ----------------------------------------------------------------------------------

void TPassView::CloseRefused() {
    if (NoticeLb)
        FDisplay.SetText(NoticeLb, QStringLiteral("The handler is running: press Cancel first, "
                                                  "then close the window."));
}

void TPassView::ClearNotice() {
    if (NoticeLb)
        FDisplay.SetText(NoticeLb, QString());
}

// A request answered within its first second shows nothing.
void TPassView::Waiting(quint32 elapsedMs, quint32 timeOutMs) {
    // Example: 2500 ms gives 2 seconds; further calls within the same second change nothing, so
    // the text changes at most once a second.
    const quint32 secs = elapsedMs / 1000;
    if (!WaitLb || secs == 0 || secs == FWaitShownSecs)
        return;
    FWaitShownSecs = secs;
    FDisplay.SetText(WaitLb, QStringLiteral("Waiting for the MIRN server: %1 of %2 seconds")
                                 .arg(secs)
                                 .arg(timeOutMs / 1000));
}

void TPassView::WaitOver() {
    // Clears only when a wait was shown, so a quick answer sets no text.
    if (!WaitLb || FWaitShownSecs == 0)
        return;
    FWaitShownSecs = 0;
    FDisplay.SetText(WaitLb, QString());
}

// ---- The whole entry of a log line ----------------------------------------------------------

namespace {

// A log entry begins with its time stamp ("[Sun 13Dec2026 06:10:31]" or "[06:10:31]"); the
// lines after it without one are its continuation lines.
bool BeginsEntry(const QString& line) {
    // Optional "weekday ddMonyyyy " then hh:mm:ss, in brackets at the line's start; an empty line
    // also counts as a beginning, so an entry ends at a blank line.
    static const QRegularExpression stamp(
        QStringLiteral("^\\[(\\w{3} \\d{2}\\w{3}\\d{4} )?\\d{2}:\\d{2}:\\d{2}\\]"));
    return line.isEmpty() || stamp.match(line).hasMatch();
}

class TFullEntryTips final : public QObject {
public:
    explicit TFullEntryTips(QPlainTextEdit* list) : QObject(list), FList(list) {
        list->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Other events pass on untouched; returning true for a tooltip keeps the viewport's
        // default tip from showing.
        if (e->type() != QEvent::ToolTip || watched != FList->viewport())
            return false;
        const auto* help = static_cast<QHelpEvent*>(e);
        // The line under the mouse comes from the cursor at the event's position in viewport
        // coordinates.
        const QTextBlock block = FList->cursorForPosition(help->pos()).block();
        const QString entry = block.isValid() ? LogEntryAt(*FList, block.blockNumber()) : QString();
        // A blank entry hides any tip already shown instead of showing an empty one.
        if (entry.trimmed().isEmpty())
            QToolTip::hideText();
        else
            // As rich text the tip wraps its long lines instead of running off the screen.
            QToolTip::showText(help->globalPos(),
                               Qt::convertFromPlainText(entry, Qt::WhiteSpaceNormal),
                               FList->viewport());
        return true;
    }

private:
    QPlainTextEdit* FList;
};

} // namespace

QString LogEntryAt(const QPlainTextEdit& list, int lineNumber) {
    const QTextDocument* const doc = list.document();
    QTextBlock first = doc->findBlockByNumber(lineNumber);
    if (!first.isValid())
        return QString();
    // Walks back to the stamped line, at most 40 lines; with no stamp in reach, the entry starts
    // 40 lines back or at the first line.
    for (int back = 0;
         back < LongestTipLines && !BeginsEntry(first.text()) && first.previous().isValid(); ++back)
        first = first.previous();
    QStringList lines{first.text()};
    // Adds the following continuation lines until the next stamped or blank line, the end of the
    // list, or 40 lines in all.
    for (QTextBlock next = first.next();
         next.isValid() && !BeginsEntry(next.text()) && lines.size() < LongestTipLines;
         next = next.next())
        lines << next.text();
    return lines.join(QLatin1Char('\n'));
}

void InstallFullEntryTips(QPlainTextEdit* list) {
    new TFullEntryTips(list); // child of the list
}
