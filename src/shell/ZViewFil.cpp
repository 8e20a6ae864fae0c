// The log viewer window and its printing.
#include "ZViewFil.h"

#include "modal.h"

#include "config/zInter.h"
#include "platform/ui.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

QString ReadLogText(const QString& fileName) {
    QFile file(fileName);
    // A file that cannot be opened yields empty text, so the viewer shows nothing and Print stays
    // disabled.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(file.readAll());
    // CRLF pairs become single newlines, so no line keeps a trailing carriage return.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// The viewer keeps a tab as one character cell instead of expanding it.
void SetViewerFont(QPlainTextEdit* viewer, const QFont& font) {
    viewer->setFont(font);
    // The tab stop is one space wide, so a tab occupies a single character cell.
    viewer->setTabStopDistance(QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')));
}

} // namespace

TZViewLogForm::TZViewLogForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ZViewLogForm"));
    setWindowTitle(QStringLiteral("File Viewer"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    PrintBtn = new QPushButton(QStringLiteral("&Print"), this);
    FontBtn = new QPushButton(QStringLiteral("Font"), this);
    CloseBtn = new QPushButton(QStringLiteral("Close"), this);
    top->addWidget(PrintBtn);
    top->addWidget(FontBtn);
    top->addWidget(CloseBtn);
    top->addStretch(1);
    layout->addLayout(top);
    Hdg1 = new QLabel(this);
    Hdg2 = new QLabel(this);
    QFont bold = Hdg1->font();
    bold.setBold(true);
    Hdg1->setFont(bold);
    layout->addWidget(Hdg1);
    layout->addWidget(Hdg2);
    Viewer1 = new QPlainTextEdit(this);
    Viewer1->setReadOnly(true);
    Viewer1->setLineWrapMode(QPlainTextEdit::NoWrap);
    SetViewerFont(Viewer1, QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(Viewer1, 1);
    connect(PrintBtn, &QPushButton::clicked, this, &TZViewLogForm::PrintBtnClick);
    connect(FontBtn, &QPushButton::clicked, this, &TZViewLogForm::FontBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::close);
    // Maximised also where no window manager applies the state.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(Qt::WindowMaximized);
}

void TZViewLogForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormActivate();
}

void TZViewLogForm::closeEvent(QCloseEvent* e) {
    // Cleared on close, so the next show reads the file again.
    initialised = false;
    QDialog::closeEvent(e);
}

void TZViewLogForm::FormActivate() {
    // The file is loaded at the first show only, so ViewerFileName and ViewerHdg1 must be set
    // before the window is shown.
    if (initialised)
        return;
    initialised = true;
    Viewer1->setPlainText(ReadLogText(ViewerFileName));
    Hdg1->setText(ViewerHdg1);
    Hdg2->setText(QStringLiteral("File : ") + ViewerFileName);
    PrintBtn->setEnabled(!Viewer1->document()->isEmpty());
}

QStringList TZViewLogForm::LinesToPrint(TPrintRange range) const {
    const QTextDocument* doc = Viewer1->document();
    QStringList lines;
    // All lines means every block of the document. A selection range with no active selection, or
    // any other range, gives no lines and so nothing to print.
    if (range == TPrintRange::AllLines) {
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            lines << b.text();
        return lines;
    }
    const QTextCursor cursor = Viewer1->textCursor();
    if (range != TPrintRange::Selection || !cursor.hasSelection())
        return lines;
    const QTextBlock first = doc->findBlock(cursor.selectionStart());
    const QTextBlock last = doc->findBlock(cursor.selectionEnd());
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        QString line = b.text();
        // The last block is cut at the selection's end column.
        if (b == last)
            line.truncate(cursor.selectionEnd() - b.position());
        // On the first block, the columns before the selection become spaces, so the text keeps
        // its column. Selecting from column 4 in "abcdefgh" prints "    efgh". When first and last
        // are the same block, selecting columns 2 to 5 truncates to "abcde" and then prints "
        // cde".
        if (b == first) {
            const int startColumn = cursor.selectionStart() - b.position();
            line.replace(0, qMin(startColumn, int(line.size())),
                         QString(startColumn, QLatin1Char(' ')));
        }
        lines << line;
        // Stops at the selection's last block, so the lines after it are not taken.
        if (b == last)
            break;
    }
    return lines;
}

void TZViewLogForm::PrintTo(QPrinter& printer, TPrintRange range) const {
    const QStringList lines = LinesToPrint(range);
    if (lines.isEmpty())
        return;
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    // The font is resolved for the printer's device, so the metrics match its resolution.
    painter.setFont(QFont(Viewer1->font(), &printer));
    const QFontMetrics metrics = painter.fontMetrics();
    const int pageHeight = painter.viewport().height();
    int y = metrics.ascent();
    for (const QString& line : lines) {
        // A new page starts when the line's descent would pass the bottom of the viewport; y goes
        // back to one ascent below the top.
        if (y + metrics.descent() > pageHeight) {
            printer.newPage();
            y = metrics.ascent();
        }
        painter.drawText(0, y, line);
        y += metrics.lineSpacing();
    }
    painter.end();
}

void TZViewLogForm::PrintBtnClick() {
    QPrinter printer;
    QPrintDialog dialog(&printer, const_cast<TZViewLogForm*>(this));
    // Printing a selection is offered only while text is selected.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, Viewer1->textCursor().hasSelection());
    if (dialog.exec() != QDialog::Accepted)
        return;
    switch (printer.printRange()) {
    case QPrinter::Selection:
        PrintTo(printer, TPrintRange::Selection);
        break;
    case QPrinter::AllPages:
        PrintTo(printer, TPrintRange::AllLines);
        break;
    default:
        break; // a page range prints nothing
    }
}

void TZViewLogForm::FontBtnClick() {
    bool chosen = false;
    // Only monospaced fonts are offered, starting from the current one; a cancelled dialog leaves
    // the font unchanged.
    const QFont font = QFontDialog::getFont(&chosen, Viewer1->font(), this, QString(),
                                            QFontDialog::MonospacedFonts);
    if (chosen)
        SetViewerFont(Viewer1, font);
}

void ZViewFil_Execute(const QString& fileName, const QString& heading, QWidget* parent) {
    // A missing file gets a message and no viewer window.
    if (!QFile::exists(fileName)) {
        platform::UserInterface().ShowMessage(_zS(QStringLiteral("file to view: ")) + fileName +
                                              _zS(QStringLiteral(" does not exist")));
        return;
    }
    auto* viewer = new TZViewLogForm(parent);
    // The viewer is deleted when it closes, so each call makes a fresh window that loads the file
    // once.
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->ViewerFileName = fileName;
    viewer->ViewerHdg1 = heading;
    ShowModal(*viewer);
}
