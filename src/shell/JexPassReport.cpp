// What the main window tells its pass view: the lists of a pass, their progress and
// outcome, the pass's figures.
#include "JexCaMn.h"

#include "platform/clock.h"

void TJEXCallHandlerMainForm::RunList(TPassList list, void (TJEXCallHandlerMainForm::*cycle)()) {
    FPassView->ListBegins(list);
    (this->*cycle)();
    FPassView->ListEnds(FAbort || CancelRequested || Aborted);
}

TPassFigures TJEXCallHandlerMainForm::PassFigures() const {
    TPassFigures figures;
    figures.Total = TotalCallsCounter;
    figures.Succeeded = TotalCallsSuccededCounter;
    figures.Failed = TotalCallsCounter - TotalCallsSuccededCounter;
    return figures;
}

void TJEXCallHandlerMainForm::ReportPassEnd() {
    FPassView->PassEnds(platform::Clock().Now(), PassFigures());
}

void TJEXCallHandlerMainForm::ListPageCounted(qint32 totalCount) {
    FPassView->ListPageCounted(totalCount);
}

// The statistics follow each record, within the window's repaint budget.
void TJEXCallHandlerMainForm::ListRecordTaken() {
    FPassView->ListRecordTaken();
    DisplayStatistics();
}

void TJEXCallHandlerMainForm::ListFailed(const QString& reason) {
    FPassView->ListFailed(reason);
}

void TJEXCallHandlerMainForm::RecordSkipped() {
    FPassView->RecordSkipped();
}
