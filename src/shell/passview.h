#pragma once

#include "webclient/httppost.h"

#include <QDateTime>
#include <QObject>
#include <QString>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QLayout;
class QPlainTextEdit;
class QProgressBar;
class QStatusBar;
class QWidget;
class TDisplayThrottle;

// The two lists of a pass, in the order they are downloaded.
enum TPassList { tplLandLine, tplMobile, tplCount };

// Counts of records as the Statistics page shows them.
struct TPassFigures {
    qint32 Total = 0;
    qint32 Succeeded = 0;
    qint32 Failed = 0;
    qint32 Skipped = 0;
};

// What the window tells the operator about the pass besides its status line: how far the list
// in hand has come, how the last pass went (the status bar, until the next pass ends), the
// counts since the program started, the wait for the web service, and why the window does not
// close. Every text goes through the window's display throttle, so a backlog costs no more
// repaints than before.
class TPassView final : public QObject, public IHttpWaitObserver {
public:
    TPassView(QWidget* window, TDisplayThrottle& display);
    ~TPassView() override;
    TPassView(const TPassView&) = delete;
    TPassView& operator=(const TPassView&) = delete;

    // ---- Building the controls into the window's pages ----
    // The progress line (list, "n of N" and a bar) in the grid of the Progress page.
    void AddProgressLine(QGridLayout* grid, int row);
    // The "Skipped" row of the pass in the record count grid.
    void AddSkippedRow(QGridLayout* grid, int row);
    // The pass's record count group with the counts since start beside it.
    QLayout* WithTotalsBeside(QWidget* passCounts);
    void AddStatusBar(QStatusBar* bar);

    // ---- The pass ----
    // A pass begins: the figures of the one before are added to the totals.
    void PassBegins(const TPassFigures& previousPass);
    // The pass's counts changed (the window's own labels show the pass).
    void ShowFigures(const TPassFigures& pass);
    void ListBegins(TPassList list);
    void ListPageCounted(qint32 totalCount);
    void ListRecordTaken();
    void ListFailed(const QString& reason);
    // The list's cycle came back; stopped: a stop request ended it.
    void ListEnds(bool stopped);
    // The download step ended early: the reason for the list in hand, or for every list not
    // yet checked (no connection).
    void DownloadStepFailed(const QString& reason, bool everyList);
    void RecordSkipped();
    void Warned();
    // The download step is over: the status bar shows the pass until the next one ends.
    void PassEnds(const QDateTime& at, const TPassFigures& pass);
    void NextPassAt(const QDateTime& at);
    void NoNextPass();

    // ---- Notices ----
    void CloseRefused();
    void ClearNotice();

    // The wait of a request for the web service's response.
    void Waiting(quint32 elapsedMs, quint32 timeOutMs) override;
    void WaitOver() override;

    // The controls (for the window and its tests).
    QWidget* ProgressLine = nullptr;
    QLabel* ProgressListLb = nullptr;
    QLabel* ProgressLb = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* SkipTimesLb = nullptr;
    QLabel* AllReadTimesLb = nullptr;
    QLabel* AllSuccTimesLb = nullptr;
    QLabel* AllFailTimesLb = nullptr;
    QLabel* AllSkipTimesLb = nullptr;
    QLabel* LastPassLb = nullptr; // the pass's counts
    QLabel* ListsLb = nullptr;    // each list's outcome and the next pass
    QLabel* WaitLb = nullptr;
    QLabel* NoticeLb = nullptr;

private:
    enum class TOutcome { NotChecked, Running, Done, Stopped, Failed };
    struct TListState {
        TOutcome Outcome = TOutcome::NotChecked;
        qint32 Taken = 0;
        qint32 Count = 0;
        QString Reason;
    };

    void ShowProgress();
    void ApplyBar();
    void ApplyNotices();
    void ShowLastPass();
    QString ListOutcomeHtml(TPassList list) const;

    TDisplayThrottle& FDisplay;
    QLabel* FProgressCaption = nullptr;
    TListState FLists[tplCount];
    int FCurrent = -1;  // the list in hand, -1 when none
    TPassFigures FPast; // the passes before this one
    qint32 FSkipped = 0;
    qint32 FWarnings = 0;
    // What the status bar shows of the last pass.
    QWidget* FLastPass = nullptr;
    QWidget* FNotices = nullptr;
    QString FLastPassText;
    QString FListsHtml;
    QString FNextPassText;
    bool FHasLastPass = false;
    // The bar's values wait for the next repaint like the texts.
    bool FBarDirty = false;
    bool FBarShown = false;
    int FBarValue = 0;
    int FBarMaximum = 0;
    quint32 FWaitShownSecs = 0;
    IHttpWaitObserver* FPreviousObserver = nullptr;
};

// Shows in a tooltip the whole entry of a log list under the mouse: its line and the
// continuation lines that belong to it (a record's names and ids), however wide. Nothing is
// computed until the mouse rests on a line.
void InstallFullEntryTips(QPlainTextEdit* list);
// The entry of the list that holds the line with this number (0 the first).
QString LogEntryAt(const QPlainTextEdit& list, int lineNumber);
