// Tests of the loggers' texts.
#include "logging/zLogText.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// The break that WrapLogText and IndentLogText insert, and the separator these tests split their
// output on.
const QString CrLf = QStringLiteral("\r\n");

// Puts the application's default locale back when it goes.
class ScopedDefaultLocale {
public:
    // FPrevious is default-constructed before this body runs, and a default QLocale copies the
    // current default, so the old default is saved before setDefault replaces it.
    explicit ScopedDefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ScopedDefaultLocale() { QLocale::setDefault(FPrevious); }
    ScopedDefaultLocale(const ScopedDefaultLocale&) = delete;
    ScopedDefaultLocale& operator=(const ScopedDefaultLocale&) = delete;

private:
    // The default locale as it was at construction, put back by the destructor.
    QLocale FPrevious;
};

// One moment and the text each of the four stamp functions is expected to give for it.
struct TStampCase {
    QDateTime Moment;
    const char* Line;
    const char* TimeOnly;
    const char* FileStamp;
    const char* TitleTime;
};

// The default locale is German, yet every expected text uses English day and month names and
// AM/PM, so the stamps must not follow the default locale. The cases cover the 12-hour edges:
// 13:45 gives 01:45 PM, 00:05 gives 12:05 AM and 12:00 gives 12:00 PM. The file stamp leads with
// yyMMddhhmmss, so 2024-01-15 13:45:02 gives 240115134502.
TEST(LogText, StampsAreEnglishWhateverTheLocale) {
    const TStampCase cases[] = {
        {QDateTime(QDate(2024, 1, 15), QTime(13, 45, 2)), "[Mon 15Jan2024 13:45:02]", "[13:45:02]",
         "240115134502_Mon_15Jan2024", "Mon, 15Jan2024, 01:45:02 PM"},
        {QDateTime(QDate(2009, 12, 6), QTime(0, 5, 9)), "[Sun 06Dec2009 00:05:09]", "[00:05:09]",
         "091206000509_Sun_06Dec2009", "Sun, 06Dec2009, 12:05:09 AM"},
        {QDateTime(QDate(2030, 5, 4), QTime(12, 0, 0)), "[Sat 04May2030 12:00:00]", "[12:00:00]",
         "300504120000_Sat_04May2030", "Sat, 04May2030, 12:00:00 PM"},
    };
    // Declared after the cases and kept to the end of the test, so the German default covers every
    // call and is undone even when an expectation fails.
    const ScopedDefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
    for (const TStampCase& c : cases) {
        // Tags each failure with the case's line stamp, so a failing moment can be told apart.
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(LogDateTimeStamp(c.Moment), QString::fromLatin1(c.Line));
        EXPECT_EQ(LogTimeStamp(c.Moment), QString::fromLatin1(c.TimeOnly));
        EXPECT_EQ(LogFileStamp(c.Moment), QString::fromLatin1(c.FileStamp));
        EXPECT_EQ(LogTitleTime(c.Moment), QString::fromLatin1(c.TitleTime));
    }
}

// Every line of the wrapped text, the text without the inserted breaks, and the widest line.
void ExpectWrappedWithin(const QString& original, const QString& wrapped, int maxCol) {
    // Each line between inserted breaks must be no wider than maxCol.
    for (const QString& line : wrapped.split(CrLf))
        EXPECT_LE(line.size(), maxCol) << line.toStdString();
    // Removing every CrLf must give back the original, so the original is expected to hold no CrLf
    // of its own.
    EXPECT_EQ(QString(wrapped).remove(CrLf), original);
}

// The limit counts the break character itself. 149 x plus a space is 150 characters, so it fits.
// "aa-" plus 147 x puts the comma in column 151, so the break falls after the hyphen in column 3.
// A 200-character run with no break character is kept whole and broken at the space after it. The
// spaces inside the quotes would fit, but the break comes before the quote.
TEST(LogText, WrapBreaksAfterTheLastBreakCharacterThatFits) {
    struct {
        const char* What;
        QString Text;
        QStringList Expected;
    } const cases[] = {
        {"short text stays", QStringLiteral("a short line"), {QStringLiteral("a short line")}},
        {"a space in column 150 still fits",
         QString(149, QLatin1Char('x')) + QStringLiteral(" yyy"),
         {QString(149, QLatin1Char('x')) + QLatin1Char(' '), QStringLiteral("yyy")}},
        {"a comma in column 151 does not fit",
         QStringLiteral("aa-") + QString(147, QLatin1Char('x')) + QStringLiteral(",yy"),
         {QStringLiteral("aa-"), QString(147, QLatin1Char('x')) + QStringLiteral(",yy")}},
        {"a run without break characters stays whole",
         QString(200, QLatin1Char('x')) + QStringLiteral(" end"),
         {QString(200, QLatin1Char('x')) + QLatin1Char(' '), QStringLiteral("end")}},
        {"quoted text is not broken",
         QString(140, QLatin1Char('a')) + QStringLiteral(" 'one two three four' tail"),
         {QString(140, QLatin1Char('a')) + QLatin1Char(' '),
          QStringLiteral("'one two three four' tail")}},
        {"an existing break starts the count again",
         QString(100, QLatin1Char('a')) + CrLf + QString(100, QLatin1Char('b')) +
             QStringLiteral(" c"),
         {QString(100, QLatin1Char('a')), QString(100, QLatin1Char('b')) + QStringLiteral(" c")}},
    };
    // The width is passed as 150 here; the next test relies on the default.
    for (const auto& c : cases)
        EXPECT_EQ(WrapLogText(c.Text, 150).split(CrLf), c.Expected) << c.What;
}

// Every word ends with a space, so the text offers a break point every few characters. The loop
// stops once the text reaches 400 characters.
TEST(LogText, AFourHundredCharacterMessageWrapsIntoLinesThatFit) {
    QString text;
    for (int word = 0; text.size() < 400; ++word)
        text += QStringLiteral("word%1 ").arg(word);
    const QString wrapped = WrapLogText(text);
    // More than 400 characters cannot fit in two lines of at most 150, so at least two breaks are
    // needed.
    EXPECT_GE(wrapped.count(CrLf), 2);
    ExpectWrappedWithin(text, wrapped, 150);
    // mid(0, count) takes every line but the last; each must end with the space it was broken
    // after.
    for (const QString& line : wrapped.split(CrLf).mid(0, wrapped.count(CrLf)))
        EXPECT_TRUE(line.endsWith(QLatin1Char(' '))) << "breaks fall after a space";
}

// Continuation lines get 27 spaces, and the level text goes only before the first line. Of three
// breaks in a row, one blank line is dropped, so two breaks remain.
TEST(LogText, IndentationDropsBlankLinesAndMovesContinuationsIn) {
    // The 27-space indent put after each break that IndentLogText keeps.
    const QString continuation(27, QLatin1Char(' '));
    struct {
        const char* What;
        QString Text;
        QString Level;
        QString Expected;
    } const cases[] = {
        {"a blank line inside disappears",
         QStringLiteral("first") + CrLf + CrLf + QStringLiteral("second"), QString(),
         QStringLiteral("first") + CrLf + continuation + QStringLiteral("second")},
        {"the level spaces go before the first line only",
         QStringLiteral("a") + CrLf + QStringLiteral("b"), QStringLiteral("        "),
         QStringLiteral("        a") + CrLf + continuation + QStringLiteral("b")},
        {"three breaks in a row leave two",
         QStringLiteral("a") + CrLf + CrLf + CrLf + QStringLiteral("b"), QString(),
         QStringLiteral("a") + CrLf + continuation + CrLf + continuation + QStringLiteral("b")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IndentLogText(c.Text, c.Level), c.Expected) << c.What;
}

// No text, whatever it holds, starts a line of its own at column 0: every kind of line break
// becomes a continuation line, other control characters are shown.
TEST(LogText, EveryLineBreakContinuesTheLineAndControlsAreShown) {
    // Each break in the output is CrLf followed by the 27-space continuation indent.
    const QString continuation = CrLf + QString(27, QLatin1Char(' '));
    struct {
        const char* What;
        QString Text;
        QString Expected;
    } const cases[] = {
        {"LF", QStringLiteral("Ann\n[Sat] <Error>: x"),
         QStringLiteral("Ann") + continuation + QStringLiteral("[Sat] <Error>: x")},
        {"CR", QStringLiteral("Ann\rX"),
         QStringLiteral("Ann") + continuation + QStringLiteral("X")},
        {"CR LF", QStringLiteral("Ann\r\nX"),
         QStringLiteral("Ann") + continuation + QStringLiteral("X")},
        {"LF CR is two breaks, and a blank line goes", QStringLiteral("Ann\n\rX"),
         QStringLiteral("Ann") + continuation + QStringLiteral("X")},
        {"two LF", QStringLiteral("a\n\nb"),
         QStringLiteral("a") + continuation + QStringLiteral("b")},
        {"VT, FF, FS, GS, RS",
         QStringLiteral("a\vb\fc\x1c"
                        "d\x1d"
                        "e\x1e"
                        "f"),
         QStringLiteral("a") + continuation + QStringLiteral("b") + continuation +
             QStringLiteral("c") + continuation + QStringLiteral("d") + continuation +
             QStringLiteral("e") + continuation + QStringLiteral("f")},
        {"NEL, LS, PS",
         QStringLiteral("a") + QChar(0x85) + QStringLiteral("b") + QChar(0x2028) +
             QStringLiteral("c") + QChar(0x2029) + QStringLiteral("d"),
         QStringLiteral("a") + continuation + QStringLiteral("b") + continuation +
             QStringLiteral("c") + continuation + QStringLiteral("d")},
        {"a break at the end", QStringLiteral("Ann\n"), QStringLiteral("Ann") + continuation},
        {"NUL, ESC, DEL and a C1 control are shown",
         QStringLiteral("a") + QChar(0) + QStringLiteral("b\x1b[2Jc\x7f") + QChar(0x9b),
         QStringLiteral("a<NUL>b<ESC>[2Jc<DEL><U+009B>")},
        {"tabs and other text stay", QStringLiteral("a\tb \u00e4\u2027"),
         QStringLiteral("a\tb \u00e4\u2027")},
    };
    // LF CR counts as two breaks, with the empty line between them dropped. A break at the end
    // still gets its continuation. Named controls become <NUL>, <ESC> or <DEL>, and others become
    // <U+XXXX>. Tabs and printable non-ASCII text pass through unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(IndentLogText(c.Text, QString()), c.Expected) << c.What;
    // On a line of its own (the title block) a break is shown like any control.
    EXPECT_EQ(LogVisibleText(QStringLiteral("a\r\nb\tc") + QChar(0x2028)),
              QStringLiteral("a<CR><LF>b\tc<U+2028>"));
}

} // namespace
