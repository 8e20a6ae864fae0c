// Tests of saving and restoring the window layout.
#include "shell_fixture.h"

#include "config/JexGLB.h"
#include "config/registry.h"

namespace {

// Key builds a path under RegPath that already holds the window's key, so Key(Own + "\\FormState")
// names the nested RegPath\JEXCallHandlerMainForm\JEXCallHandlerMainForm\FormState, and
// Key(QString()) names the outer window key alone.
QString Key(const QString& tail) {
    return RegPath + QStringLiteral("\\JEXCallHandlerMainForm") + tail;
}

const QString Own = QStringLiteral("\\JEXCallHandlerMainForm");

} // namespace

// Deleting RegPath first means every value read below was written by this close; selecting page 2
// before showing is what makes PageControlStatus read back as 2.
TEST_F(MainFormTest, ClosingSavesTheLayoutOfTheWindowAndItsContainers) {
    RegDeleteKey(RegPath);
    FForm->PageControl1->setCurrentIndex(2);
    FForm->show();
    ASSERT_TRUE(FForm->close());

    // One variable serves every read, so each EXPECT_EQ checks the value of the read just before
    // it.
    int value = -1;
    EXPECT_TRUE(RegReadInteger(Key(Own + QStringLiteral("\\FormState")),
                               QStringLiteral("WindowState"), value));
    EXPECT_TRUE(
        RegReadInteger(Key(Own + QStringLiteral("\\FormState")), QStringLiteral("Width"), value));
    EXPECT_EQ(value, FForm->width());
    EXPECT_TRUE(RegReadInteger(Key(Own + QStringLiteral("\\PageControl1\\PageControlStatus")),
                               QStringLiteral("PageControl1"), value));
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(RegReadInteger(Key(Own + QStringLiteral("\\ToolBar1\\WinControlState")),
                               QStringLiteral("WinControlAlign"), value));
    EXPECT_EQ(value, 1) << "tool bar at the top";
    EXPECT_TRUE(RegReadInteger(Key(Own + QStringLiteral("\\ToolBar1\\WinControlState")),
                               QStringLiteral("Height"), value));
    EXPECT_TRUE(RegReadInteger(Key(Own + QStringLiteral("\\Panel1\\WinControlState")),
                               QStringLiteral("WinControlAlign"), value));
    EXPECT_EQ(value, 5) << "the client area";
    // Panel1 fills the client area, so its state holds an alignment but no Top value.
    EXPECT_FALSE(RegReadInteger(Key(Own + QStringLiteral("\\Panel1\\WinControlState")),
                                QStringLiteral("Top"), value));
    EXPECT_TRUE(RegKeyExists(Key(Own + QStringLiteral("\\MsgLogList\\WinControlState"))));
    // Labels save nothing.
    EXPECT_FALSE(RegKeyExists(Key(Own + QStringLiteral("\\pnlTitle\\WinControlState"))));
}

// NeedSaveStatus set to 0 stops saving at the key where it is written. At the outer key, nothing
// is saved. At the nested Own key, FormState is still written but no component's state is.
TEST_F(MainFormTest, NeedSaveStatusStopsTheSavingAtEachLevel) {
    const QString formState = Key(Own + QStringLiteral("\\FormState"));
    const QString pages = Key(Own + QStringLiteral("\\PageControl1\\PageControlStatus"));

    // Under the window's key: nothing at all is saved.
    RegDeleteKey(RegPath);
    RegWriteIntegers(Key(QString()), {{QStringLiteral("NeedSaveStatus"), 0}});
    FForm->show();
    ASSERT_TRUE(FForm->close());
    EXPECT_FALSE(RegKeyExists(formState));
    EXPECT_FALSE(RegKeyExists(pages));

    // One level deeper: the window's own values, none of its components'.
    RegDeleteKey(RegPath);
    RegWriteIntegers(Key(Own), {{QStringLiteral("NeedSaveStatus"), 0}});
    FForm->show();
    ASSERT_TRUE(FForm->close());
    EXPECT_TRUE(RegKeyExists(formState));
    EXPECT_FALSE(RegKeyExists(pages));
}
