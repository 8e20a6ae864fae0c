// Tests of the Windows-1252 conversions.
#include "util/ansi.h"

#include <gtest/gtest.h>

// Characters outside Windows-1252 become '?', and a surrogate pair counts as one character. Bytes
// 0x80 and 0x9F decode to € and Ÿ. AnsiFit cuts to the length it is given and also replaces
// unmappable characters.
TEST(UtilAnsi, ConvertsToWindows1252AndCuts) {
    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("abc"), QByteArray("abc")},
        {QStringLiteral("€ü"), QByteArray("\x80\xFC")},
        {QStringLiteral("Ωx"), QByteArray("?x")}, // not in the code page
        {QStringLiteral("😀"), QByteArray("?")},   // one character, not two
        {QString(), QByteArray()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToAnsi(c.text).toHex(), c.bytes.toHex()) << c.text.toStdString();
        // The texts are compared after decoding, since characters outside the code page cannot
        // come back.
        EXPECT_EQ(FromAnsi(ToAnsi(c.text)), FromAnsi(c.bytes));
    }
    EXPECT_EQ(FromAnsi(QByteArray("\x80\x9F")), QStringLiteral("€Ÿ"));
    EXPECT_EQ(AnsiFit(QString(300, QLatin1Char('x')), 255).size(), 255);
    EXPECT_EQ(AnsiFit(QStringLiteral("Ω€"), 255), QStringLiteral("?€"));
}
