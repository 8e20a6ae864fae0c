// Laying out a program folder for a test.
#include "program_folder.h"

#include <QDir>

// Lays out the folders before the INI files; LogFilePath points into Logs/ under the program
// folder, and both data keys name the same data folder.
ProgramFolder::ProgramFolder(const QString& webAddress) {
    QDir().mkpath(FTemp.FilePath(QStringLiteral("Temp")));
    QDir().mkpath(FTemp.FilePath(QStringLiteral("Logs")));
    const QString data = DataDir();
    FTemp.Write(QStringLiteral("TAVL.INI"),
                QStringLiteral("[Global]\r\nMirnWebIdlTime=2\r\nLogFilePath=%1Logs/\r\n"
                               // No daily restart unless a test asks for one.
                               "[Setup]\r\nMirnWebHandlerReStartLastDate=2999.12.31\r\n"
                               "[Database Setup]\r\nFirstCompanyDBPath=%2\r\n"
                               "[URL]\r\nIP=%3\r\n[DATA]\r\npath=%2\r\n")
                    .arg(ExeDir(), data, webAddress)
                    .toUtf8());
    FTemp.Write(QStringLiteral("Version.INI"), "[Version]\r\nVersionNo=2016.3\r\nUpdateNo=7\r\n");
    FTemp.Write(QStringLiteral("data/TAVLSys.ini"), "[Branches]\r\nBrnID=4\r\n");
    // The MIRN section is named after the web address, so it matches the address written under
    // [URL] in TAVL.INI.
    FTemp.Write(QStringLiteral("data/qivsys.ini"),
                QStringLiteral("[MIRN=%1]\r\nLastLandLineCallId=100\r\nLastGpsPatrolId=200\r\n")
                    .arg(webAddress)
                    .toUtf8());
}
