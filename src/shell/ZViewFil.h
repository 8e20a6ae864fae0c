// A read-only viewer of a log file that can print it.
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPrinter;
class QPushButton;

// A read-only viewer of a log file that can print it.
class TZViewLogForm : public QDialog {
    Q_OBJECT
public:
    enum class TPrintRange { AllLines, Selection, PageRange };

    explicit TZViewLogForm(QWidget* parent = nullptr);

    QString ViewerFileName;
    QString ViewerHdg1;
    bool initialised = false;

    QPushButton* PrintBtn = nullptr;
    QPushButton* FontBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
    QLabel* Hdg1 = nullptr;
    QLabel* Hdg2 = nullptr;
    QPlainTextEdit* Viewer1 = nullptr;

    // The lines that a print of the range puts on paper: every line as shown; for the
    // selection its lines, the first blanked before the selection's start column and the last
    // cut at its end column; nothing for a page range.
    QStringList LinesToPrint(TPrintRange range) const;
    // Prints those lines with the viewer's font, one printed line per file line.
    void PrintTo(QPrinter& printer, TPrintRange range) const;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void FormActivate();
    void PrintBtnClick();
    void FontBtnClick();
};

// Shows the file in a new viewer, modally (without a display: left open, not waiting), and
// frees the viewer when it closes. A missing file gives a message instead.
void ZViewFil_Execute(const QString& fileName, const QString& heading, QWidget* parent = nullptr);
