// Tests of splitting command lines.
#include "process_fixture.h"

#include "platform/cmdline.h"

#include <QSet>

namespace {

using platform::JoinCommandLine;
using platform::ResolveCommandLine;
using platform::SplitCommandLine;

TEST(CommandLine, SplitsByTheWindowsRules) {
    const struct {
        const char* Line;
        QStringList Items;
    } cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"prog a b", {"prog", "a", "b"}},
        {"  prog\ta  \t b  ", {"prog", "a", "b"}},
        // quotes group blanks and are dropped, also in the middle of an argument
        {R"(prog "a b" c)", {"prog", "a b", "c"}},
        {R"(prog x"a b"y)", {"prog", "xa by"}},
        {R"("/opt/my app/prog" --dir "/srv/a b")", {"/opt/my app/prog", "--dir", "/srv/a b"}},
        // backslashes are plain unless they precede a quote
        {R"(prog a\\b c\d)", {"prog", R"(a\\b)", R"(c\d)"}},
        {R"(prog a\"b)", {"prog", R"(a"b)"}},
        {R"(prog a\\"b c")", {"prog", R"(a\b c)"}},
        {R"(prog a\\\"b)", {"prog", R"(a\"b)"}},
        {R"(prog "a\\" b)", {"prog", R"(a\)", "b"}},
        {R"(prog "C:\dir\\")", {"prog", R"(C:\dir\)"}},
        // a doubled quote inside quotes is a literal quote
        {R"(prog a"b"" c d)", {"prog", R"(ab" c d)"}},
        // empty arguments
        {R"(prog "" b)", {"prog", "", "b"}},
        {R"(prog a "")", {"prog", "a", ""}},
        {R"(prog "" "")", {"prog", "", ""}},
        // an unterminated quote runs to the end
        {R"(prog "a b)", {"prog", "a b"}},
        // the program name takes backslashes as they stand
        {R"("C:\dir\" a)", {R"(C:\dir\)", "a"}},
        {R"(C:\a\"b c" d)", {R"(C:\a\b c)", "d"}},
        {R"("" a)", {"", "a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(SplitCommandLine(QString::fromUtf8(c.Line)), c.Items);
    }
}

TEST(CommandLine, JoinedArgumentsSplitBackUnchanged) {
    const QStringList nasty{
        QStringLiteral("/opt/tavl/tavl-mirn-handler"),
        QStringLiteral("plain"),
        QString(),
        QStringLiteral("with blank"),
        QStringLiteral("tab\there"),
        QStringLiteral(R"(quote"inside)"),
        QStringLiteral(R"(ends\)"),
        QStringLiteral(R"(ends with blank\)"),
        QStringLiteral(R"(\\server\share\)"),
        QStringLiteral(R"(back\"slash quote)"),
        QStringLiteral(R"(\\")"),
        QStringLiteral("\""),
        QStringLiteral("Ünïcode blank"),
    };
    EXPECT_EQ(SplitCommandLine(JoinCommandLine(nasty)), nasty);
    EXPECT_EQ(SplitCommandLine(JoinCommandLine({QStringLiteral("/my dir/prog"), QString()})),
              (QStringList{QStringLiteral("/my dir/prog"), QString()}));
}

TEST(CommandLine, ShowsArgumentsAsWindowsDoes) {
    const struct {
        const char* Argument;
        const char* Shown;
    } cases[] = {
        {"plain", "plain"},         {"", R"("")"},           {"a b", R"("a b")"},
        {R"(a\b)", R"(a\b)"},       {R"(a"b)", R"("a\"b")"}, {R"(a b\)", R"("a b\\")"},
        {R"(a\"b)", R"("a\\\"b")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Argument);
        EXPECT_EQ(platform::QuoteArgument(QString::fromUtf8(c.Argument)),
                  QString::fromUtf8(c.Shown));
    }
    EXPECT_EQ(platform::QuoteProgramName(QStringLiteral("/opt/my app/prog")),
              QStringLiteral(R"("/opt/my app/prog")"));
    EXPECT_EQ(platform::QuoteProgramName(QStringLiteral("/opt/app/prog")),
              QStringLiteral("/opt/app/prog"));
}

TEST(CommandLine, UnquotedProgramWithBlanksIsFoundAsWindowsFindsIt) {
    const QSet<QString> programs{QStringLiteral("/home/ops/TAVL Handler/XRePgmRestarter.exe"),
                                 QStringLiteral("/a"), QStringLiteral("/a b")};
    const auto isProgram = [&](const QString& p) { return programs.contains(p); };
    const struct {
        const char* Line;
        const char* Program;
        QStringList Arguments;
    } cases[] = {
        {R"(/home/ops/TAVL Handler/XRePgmRestarter.exe "x y" "t")",
         "/home/ops/TAVL Handler/XRePgmRestarter.exe",
         {"/home/ops/TAVL Handler/XRePgmRestarter.exe", "x y", "t"}},
        // the shortest name that exists wins, as on Windows
        {"/a b c", "/a", {"/a", "b", "c"}},
        // a quoted name is taken as written, even when it does not exist
        {R"("/missing dir/prog" a)", "/missing dir/prog", {"/missing dir/prog", "a"}},
        // no candidate exists: the first name stands
        {"/no such/prog a", "/no", {"/no", "such/prog", "a"}},
        // a piece with a quote ends the search
        {R"(/no such "/a b")", "/no", {"/no", "such", "/a b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        const platform::TProgramAndArguments line =
            ResolveCommandLine(QString::fromUtf8(c.Line), isProgram);
        EXPECT_EQ(line.Program, QString::fromUtf8(c.Program));
        EXPECT_EQ(line.Arguments, c.Arguments);
    }
}

} // namespace
