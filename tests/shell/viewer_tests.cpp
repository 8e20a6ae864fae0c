// Tests of the log viewer.
#include "shell_fixture.h"

#include "shell/About.h"
#include "shell/ZViewFil.h"
#include "shell/zInterWidgets.h"

#include "config/JexGLB.h"
#include "config/zInter.h"
#include "platform/toolcli.h"
#include "scripted_ui.h"
#include "temp_folder.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The viewer that ZViewFil_Execute left open (no display: it does not wait).
TZViewLogForm* OpenViewer() {
    // Scans the top-level widgets and returns the first visible log viewer, or nullptr if there is
    // none.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* viewer = qobject_cast<TZViewLogForm*>(w); viewer && viewer->isVisible())
            return viewer;
    }
    return nullptr;
}

class ViewerTest : public ::testing::Test {
protected:
    // Closes any viewer that a failed assertion left open, then processes events so it goes before
    // the next test.
    ~ViewerTest() override {
        if (TZViewLogForm* viewer = OpenViewer())
            viewer->close();
        QCoreApplication::processEvents();
    }

    TempFolder FTemp;
    ScriptedUserInterface FUi;
    platform::ScopedUserInterface FUiScope{FUi};
};

// The text of a PDF, through the system's pdftotext.
QString PdfText(const QString& pdf) {
    // Runs pdftotext with -layout and "-" so the text comes on standard output. It waits up to 20
    // seconds and gives an empty string if the tool is missing or fails.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST_F(ViewerTest, AMissingFileGivesAMessageAndNoViewer) {
    const QString name = FTemp.FilePath(QStringLiteral("MnHn_gone_Normal.Log"));
    ZViewFil_Execute(name, QStringLiteral("Normal Log"));
    EXPECT_EQ(FUi.Messages, QStringList({QStringLiteral("file to view: ") + name +
                                         QStringLiteral(" does not exist")}));
    EXPECT_EQ(OpenViewer(), nullptr);
}

// Three cases are checked. An empty file leaves Print disabled. A lone CRLF counts as a line and
// enables it. The viewer shows CRLF as "\n". QPointer becomes null only once the deferred delete
// has run, which shows that closing frees the viewer.
TEST_F(ViewerTest, ShowsTheFileWithItsHeadingsAndPrintOnlyWhenThereIsALine) {
    const struct {
        QByteArray content;
        bool printable;
    } cases[] = {{"", false}, {"[Mon] first\r\n\tsecond\r\n", true}, {"\r\n", true}};
    for (const auto& c : cases) {
        const QString name = FTemp.Write(QStringLiteral("view.Log"), c.content);
        ZViewFil_Execute(name, QStringLiteral("Error Log"));
        QPointer<TZViewLogForm> viewer = OpenViewer();
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->windowTitle(), QStringLiteral("File Viewer"));
        EXPECT_TRUE(viewer->windowState() & Qt::WindowMaximized);
        EXPECT_EQ(viewer->Hdg1->text(), QStringLiteral("Error Log"));
        EXPECT_EQ(viewer->Hdg2->text(), QStringLiteral("File : ") + name);
        EXPECT_EQ(viewer->PrintBtn->isEnabled(), c.printable) << c.content.toStdString();
        EXPECT_TRUE(viewer->Viewer1->isReadOnly());
        EXPECT_EQ(
            viewer->Viewer1->toPlainText(),
            QString::fromUtf8(c.content).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        viewer->close();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(viewer.isNull()) << "the viewer is freed when it closes";
    }
}

// The selection runs from position 6, just after "alpha ", to five characters into the third line.
TEST_F(ViewerTest, PrintingASelectionFollowsItsColumns) {
    const QString name = FTemp.Write(QStringLiteral("print.Log"),
                                     "alpha beta gamma\r\nsecond line here\r\nthird line end\r\n"
                                     "fourth\r\n");
    ZViewFil_Execute(name, QStringLiteral("Normal Log"));
    TZViewLogForm* viewer = OpenViewer();
    ASSERT_NE(viewer, nullptr);
    QTextCursor cursor(viewer->Viewer1->document());
    cursor.setPosition(6); // before "beta"
    const int thirdLine = viewer->Viewer1->document()->findBlockByNumber(2).position();
    cursor.setPosition(thirdLine + 5, QTextCursor::KeepAnchor); // after "third"
    viewer->Viewer1->setTextCursor(cursor);

    using Range = TZViewLogForm::TPrintRange;
    // The first line is padded with six spaces where "alpha " was, so the columns stay in place.
    // The middle line is whole, and the last line is cut at the selection's end. All lines give
    // five, because the final CRLF leaves an empty last block.
    EXPECT_EQ(viewer->LinesToPrint(Range::Selection),
              QStringList({QStringLiteral("      beta gamma"), QStringLiteral("second line here"),
                           QStringLiteral("third")}));
    EXPECT_EQ(viewer->LinesToPrint(Range::AllLines).size(), 5) << "every line, the last empty";
    EXPECT_TRUE(viewer->LinesToPrint(Range::PageRange).isEmpty());

    // The selection is printed to a PDF and read back, comparing trimmed lines so that padding and
    // layout spaces do not count. Neither "alpha" nor "fourth" may appear.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(FTemp.FilePath(QStringLiteral("selection.pdf")));
    viewer->PrintTo(printer, Range::Selection);
    const QStringList printed =
        PdfText(printer.outputFileName()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(printed.size(), 3) << printed.join('|').toStdString();
    EXPECT_EQ(printed[0].trimmed(), QStringLiteral("beta gamma"));
    EXPECT_EQ(printed[1].trimmed(), QStringLiteral("second line here"));
    EXPECT_EQ(printed[2].trimmed(), QStringLiteral("third"));
    EXPECT_FALSE(printed.join(' ').contains(QStringLiteral("alpha")));
    EXPECT_FALSE(printed.join(' ').contains(QStringLiteral("fourth")));

    printer.setOutputFileName(FTemp.FilePath(QStringLiteral("range.pdf")));
    // A page range gives no lines, so no PDF file is written at all.
    viewer->PrintTo(printer, Range::PageRange);
    EXPECT_FALSE(QFile::exists(printer.outputFileName())) << "a page range prints nothing";
}

// The translation lists match by position: each entry of sResStrList is replaced by the entry of
// tResStrList at the same index. The translated "Versión: " ends in its own space, so the version
// follows it directly. "Update: " is not translated. The old version text is saved as UTF-8 and
// put back at the end.
TEST_F(ViewerTest, AboutBoxShowsTheTranslatedVersionLabels) {
    const QByteArray savedVersion = VersionNo.toUtf8();
    VersionNo = QStringLiteral("2016.3");
    UpdVersionNo = QStringLiteral("7");
    sResStrList = {QStringLiteral("Version:"), QStringLiteral("About"), QStringLiteral("&OK")};
    tResStrList = {QStringLiteral("Versión: "), QStringLiteral("Acerca de"),
                   QStringLiteral("&Aceptar")};
    TAboutBox about;
    GetCompRecStrs(&about);
    about.show();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Acerca de"));
    EXPECT_EQ(about.VersionLb->text(), QStringLiteral("Versión: 2016.3"));
    EXPECT_EQ(about.UpdVerLb->text(), QStringLiteral("Update: 7"));
    // The build's version too, as every program's --version prints it.
    EXPECT_EQ(about.BuildLb->text(), QStringLiteral("Build: ") + platform::BuildVersion());
    auto* ok = about.findChild<QPushButton*>(QStringLiteral("OKButton"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("&Aceptar"));
    ok->click();
    EXPECT_FALSE(about.isVisible());
    sResStrList.clear();
    tResStrList.clear();
    VersionNo = QString::fromUtf8(savedVersion);
}

TEST_F(ViewerTest, AboutBoxIsCentredOnTheScreen) {
    QWidget mainWindow;
    // The parent sits near the screen's corner, so a box centred on its parent would fail the
    // check against the screen's available area.
    mainWindow.setGeometry(10, 10, 300, 200); // its centre is far from the screen's
    mainWindow.show();
    TAboutBox about(&mainWindow);
    about.show();
    ASSERT_NE(about.screen(), nullptr);
    EXPECT_EQ(about.frameGeometry().center(), about.screen()->availableGeometry().center());
    about.close();
}

namespace {

// Sends a left-button press and release at (2, 2) straight to the widget. sendEvent delivers them
// at once, without the window system, so a label's click handling runs before the call returns.
void Click(QWidget* widget) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

} // namespace

TEST_F(MainFormTest, LogNamesOpenTheViewerOnlyWhileTheLoopIsStopped) {
    ScriptedUserInterface ui;
    const platform::ScopedUserInterface uiScope(ui);
    TZViewLogForm* openedWhileRunning = nullptr;
    // At the second wait the loop is still running. Clicking the log name must then show the
    // refusal and open no viewer. Cancel then lets the loop end.
    FScript = [&](int wait) {
        if (wait == 2) {
            Click(FForm->LogNameLabel);
            openedWhileRunning = OpenViewer();
            FForm->CancelBtn->click();
        }
    };
    RunUntilIdle();
    EXPECT_EQ(openedWhileRunning, nullptr);
    EXPECT_EQ(ui.Messages, QStringList({QStringLiteral(
                               "You must stop/cancel the program from running if you wish to "
                               "view the log file")}));

    // Once the loop has stopped, each label opens the viewer. The error log heading opens the
    // normal log, as the log name does. Only the error log name opens the error log. A single
    // message at the end shows no further refusal was given.
    const struct {
        QLabel* label;
        const char* heading;
        QString file;
    } cases[] = {
        {FForm->LogNameLabel, "Normal Log", FForm->Logger()->NormalFullFileName()},
        {FForm->ErrorLogHdgLb, "Normal Log", FForm->Logger()->NormalFullFileName()},
        {FForm->ErrorLogNameLabel, "Error Log", FForm->Logger()->ErrorFullFileName()},
    };
    for (const auto& c : cases) {
        Click(c.label);
        TZViewLogForm* viewer = OpenViewer();
        ASSERT_NE(viewer, nullptr) << c.heading;
        EXPECT_EQ(viewer->Hdg1->text(), QString::fromLatin1(c.heading));
        EXPECT_EQ(viewer->ViewerFileName, c.file);
        viewer->close();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(ui.Messages.size(), 1);
}
