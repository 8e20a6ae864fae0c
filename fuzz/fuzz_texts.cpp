// The interface-text loader over a text file: every line becomes one entry, and a text is
// translated by the first entry of its key, or stays as it is.
#include "fuzz_support.h"

#include "config/zInter.h"
#include "util/inifiles.h"
#include "util/strrtns.h"

#include <QFile>

#include <algorithm>

namespace {

// The lambda runs on the first call only. It points the language file's RecStrFileName at
// texts.txt, which every input then overwrites.
const QString& TextsFile() {
    static const QString file = [] {
        LanguageIniFileName = FuzzFolder() + QStringLiteral("Language.INI");
        const QString texts = FuzzFolder() + QStringLiteral("texts.txt");
        SetIniStr(LanguageIniFileName, QStringLiteral("Setup"), QStringLiteral("RecStrFileName"),
                  texts);
        return texts;
    }();
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QFile out(TextsFile());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    out.write(reinterpret_cast<const char*>(data), qsizetype(size));
    out.close();
    // Reads the file that the language setting names, filling the parallel key and translation
    // lists.
    LoadResStr();
    FuzzCheck(sResStrList.size() == tResStrList.size(), "keys and translations differ in number");
    FuzzCheck(GetResStr(QStringLiteral("   ")).isEmpty(), "a blank text is translated");
    // Only the first 50 keys are checked per input; blank keys are skipped.
    for (qsizetype i = 0; i < std::min<qsizetype>(sResStrList.size(), 50); ++i) {
        const QString& key = sResStrList.at(i);
        if (UTrim(key).isEmpty())
            continue;
        // Finds the first entry whose key equals the trimmed key, ignoring case.
        qsizetype first = 0;
        while (QString::compare(sResStrList.at(first), ASTrim(key), Qt::CaseInsensitive) != 0)
            ++first;
        // An empty translation leaves the text as it is.
        const QString expected = tResStrList.at(first).isEmpty() ? key : tResStrList.at(first);
        FuzzCheck(GetResStr(key) == expected, "a text is not translated by its first entry", key);
    }
    return 0;
}
