// Loading the interface-text table and translating texts through it.
#include "zInter.h"

#include "platform/bus.h"
#include "platform/files.h"
#include "util/inifiles.h"
#include "util/othrtns.h"
#include "util/strrtns.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cstdio>

QString LanguageIniFileName;
QString ResourceStrFileName;
QStringList sResStrList;
QStringList tResStrList;
bool IsArabic = false;
quint16 msgChangeLanguage = 0;

namespace {

const QString SetupSection = QStringLiteral("Setup");
const QString RecStrFileKey = QStringLiteral("RecStrFileName");
const QString FieldDelimiter = QStringLiteral("~|~");

// A byte-order mark chooses UTF-8 or UTF-16; without one the text is the system's 8-bit
// encoding, which is UTF-8 here.
QString DecodeText(const QByteArray& bytes) {
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    if (bytes.startsWith("\xFF\xFE"))
        encoding = QStringConverter::Utf16LE;
    else if (bytes.startsWith("\xFE\xFF"))
        encoding = QStringConverter::Utf16BE;
    QStringDecoder decoder(encoding); // skips the byte-order mark
    return decoder(bytes);
}

// The lines of the text, ended by CR LF, CR or LF; a final line end adds no empty line.
QStringList SplitLines(const QString& text) {
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normal.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool NamesPartnerFile() {
    return ResourceStrFileName.toUpper().contains(QStringLiteral("PARTNER"));
}

} // namespace

QString _zS(const QString& S) {
    return GetResStr(S);
}

QString GetResStr(const QString& S) {
    if (UTrim(S).isEmpty())
        return QString();
    const QString key = ASTrim(S);
    for (qsizetype i = 0; i < sResStrList.size(); ++i) {
        if (QString::compare(sResStrList.at(i), key, Qt::CaseInsensitive) != 0)
            continue;
        const QString& translation = tResStrList.at(i);
        if (translation.isEmpty())
            return S;
        // The partner layouts need room for their wider glyphs.
        return NamesPartnerFile() ? translation + Spaces(int(translation.size() / 4)) : translation;
    }
    return S;
}

void LoadResStr() {
    sResStrList.clear();
    tResStrList.clear();
    IsArabic = false;
    ResourceStrFileName = GetIniStr(LanguageIniFileName, SetupSection, RecStrFileKey);
    IsArabic =
        StrBeginBy(QFileInfo(ResourceStrFileName).fileName().toUpper(), QStringLiteral("ARAB"));
    if (ResourceStrFileName.isEmpty())
        return;
    QFile file(platform::ResolveFamilyFile(ResourceStrFileName));
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (const QString& line : SplitLines(DecodeText(file.readAll()))) {
        sResStrList.append(ASTrim(ParseString(line, FieldDelimiter, 1)));
        tResStrList.append(ParseString(line, FieldDelimiter, 2));
    }
}

void SetRecStrFile(const QString& FileName) {
    SetIniStr(LanguageIniFileName, SetupSection, RecStrFileKey, FileName);
    LoadResStr();
    platform::DefaultBus().Broadcast({msgChangeLanguage, 0, 0});
}

void InitResourceStrings(const QString& exeDir) {
    LanguageIniFileName = exeDir + QStringLiteral("Language.INI");
    msgChangeLanguage = RegStr(QStringLiteral("VYX International Language Changing"));
    sResStrList.clear();
    tResStrList.clear();
    try {
        SetRecStrFile(GetIniStr(LanguageIniFileName, SetupSection, RecStrFileKey));
    } catch (const EIniFileException& e) {
        // A read-only program folder must not keep the handler from starting: the table
        // still comes from the file that is named.
        std::fprintf(stderr, "%s\n", e.what());
        std::fflush(stderr);
        LoadResStr();
    }
}
