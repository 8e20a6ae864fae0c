#include "platform/files.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

TEST(FamilyFile, ResolvesToTheExistingSpellingIgnoringAsciiCase) {
    TempFolder temp;
    temp.Write(QStringLiteral("TAVL.INI"), "[X]\n");
    temp.Write(QStringLiteral("Version.ini"), "");
    temp.Write(QStringLiteral("Äpfel.txt"), "");
    const QString dir = temp.Path();

    struct Case {
        QString asked;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("TAVL.INI"), QStringLiteral("TAVL.INI")},
        {QStringLiteral("tavl.ini"), QStringLiteral("TAVL.INI")},
        {QStringLiteral("TAVL.ini"), QStringLiteral("TAVL.INI")},
        {QStringLiteral("Version.INI"), QStringLiteral("Version.ini")},
        // New files keep the spelling given.
        {QStringLiteral("Language.INI"), QStringLiteral("Language.INI")},
        // Only ASCII letters fold.
        {QStringLiteral("äpfel.txt"), QStringLiteral("äpfel.txt")},
        {QStringLiteral("ÄPFEL.TXT"), QStringLiteral("Äpfel.txt")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::ResolveFamilyFile(dir, c.asked), dir + QLatin1Char('/') + c.expected)
            << c.asked.toStdString();
        EXPECT_EQ(platform::ResolveFamilyFile(dir + QLatin1Char('/') + c.asked),
                  dir + QLatin1Char('/') + c.expected)
            << c.asked.toStdString();
    }
    // A missing folder leaves the path alone.
    EXPECT_EQ(platform::ResolveFamilyFile(dir + QStringLiteral("/none/TAVL.INI")),
              dir + QStringLiteral("/none/TAVL.INI"));
}
