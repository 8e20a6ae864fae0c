// Tests of translating windows.
#include "shell/zInterWidgets.h"

#include "config/zInter.h"
#include "temp_folder.h"

#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each line pairs a source text with its translation, split by "~|~" and ended by CRLF. The
// progress bar's hint has an entry too, so its staying "Bar tip" shows that the widget's kind, not
// a missing entry, keeps it untranslated.
const QByteArray Table = "About~|~Info\r\n"
                         "Product~|~Produit\r\n"
                         "Details~|~Details FR\r\n"
                         "Panel tip~|~Astuce\r\n"
                         "Group~|~Groupe\r\n"
                         "&OK~|~&D'accord\r\n"
                         "Hidden~|~Cachee\r\n"
                         "Bar tip~|~Barre\r\n";

// A dialog with a frame holding a label and a button, a group box, and a progress bar (a kind
// the table does not translate) that holds another label.
struct TDialogUnderTest {
    QDialog Dialog;
    QFrame* Panel = new QFrame(&Dialog);
    QLabel* Label = new QLabel(QStringLiteral("Product"), Panel);
    QPushButton* Button = new QPushButton(QStringLiteral("&OK"), Panel);
    QGroupBox* Group = new QGroupBox(QStringLiteral("Group"), &Dialog);
    QProgressBar* Bar = new QProgressBar(&Dialog);
    // A label whose parent is of the untranslated kind; the test expects it to be translated all
    // the same.
    QLabel* Inner = new QLabel(QStringLiteral("Hidden"), Bar);

    TDialogUnderTest() {
        Dialog.setWindowTitle(QStringLiteral("About"));
        Dialog.setToolTip(QStringLiteral("Details"));
        Panel->setToolTip(QStringLiteral("Panel tip"));
        Bar->setToolTip(QStringLiteral("Bar tip"));
    }
};

class CompRecStrsTest : public ::testing::Test {
protected:
    // Empties the loaded texts, the file name and the Arabic flag that InitResourceStrings fills,
    // so the next test starts with no table loaded.
    ~CompRecStrsTest() override {
        sResStrList.clear();
        tResStrList.clear();
        ResourceStrFileName.clear();
        IsArabic = false;
    }

    // Writes the table under the given file name and a Language.INI whose [Setup] RecStrFileName
    // names that file, then loads it from the folder; the folder path handed over ends with "/".
    void StartWith(const QString& name) {
        const QString path = FTemp.Write(name, Table);
        FTemp.Write(QStringLiteral("Language.INI"),
                    "[Setup]\r\nRecStrFileName=" + path.toUtf8() + "\r\n");
        InitResourceStrings(FTemp.Path() + QLatin1Char('/'));
    }

    TempFolder FTemp;
};

TEST_F(CompRecStrsTest, TranslatesEachKindAndSetsTheCharacterSet) {
    // Each pair is a table file name and the charset value that every translated object must then
    // carry; the second pass calls StartWith again with the other name.
    for (const auto& [file, charset] : {std::pair{"ARABIC.TXT", 178}, std::pair{"french.txt", 1}}) {
        StartWith(QString::fromLatin1(file));
        // A fresh dialog for each pass is needed because the first pass's widgets already hold
        // translated texts, which are not in the table's source column.
        TDialogUnderTest ui;
        GetCompRecStrs(&ui.Dialog);

        const struct {
            const char* What;
            QObject* Object;
            std::function<QString()> Text;
            const char* Expected;
            bool HasCharset;
        } cases[] = {
            {"dialog title", &ui.Dialog, [&] { return ui.Dialog.windowTitle(); }, "Info", true},
            {"dialog hint", &ui.Dialog, [&] { return ui.Dialog.toolTip(); }, "Details FR", true},
            {"panel hint", ui.Panel, [&] { return ui.Panel->toolTip(); }, "Astuce", true},
            {"label", ui.Label, [&] { return ui.Label->text(); }, "Produit", true},
            {"button", ui.Button, [&] { return ui.Button->text(); }, "&D'accord", true},
            {"group box", ui.Group, [&] { return ui.Group->title(); }, "Groupe", true},
            {"other kind", ui.Bar, [&] { return ui.Bar->toolTip(); }, "Bar tip", false},
            {"label in other kind", ui.Inner, [&] { return ui.Inner->text(); }, "Cachee", true},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(c.Text(), QString::fromUtf8(c.Expected)) << file << ": " << c.What;
            // An object that was given no charset property yields an invalid QVariant, which the
            // untranslated kind must give.
            const QVariant set = c.Object->property("charset");
            if (c.HasCharset)
                EXPECT_EQ(set.toInt(), charset) << file << ": " << c.What;
            else
                EXPECT_FALSE(set.isValid()) << file << ": " << c.What;
        }
    }
}

} // namespace
