// A program folder as an installation lays it out.
#pragma once

#include "temp_folder.h"

#include <QString>

// A program folder as an installation lays it out: TAVL.INI (with the data folder and the
// web address), Version.INI, Temp/, Logs/ and a data folder with TAVLSys.ini and qivsys.ini.
// Tests change single keys afterwards with SetIniStr.
class ProgramFolder {
public:
    explicit ProgramFolder(const QString& webAddress = QStringLiteral("http://127.0.0.1:9"));

    // The program folder, ending with "/".
    QString ExeDir() const { return FTemp.Path() + QLatin1Char('/'); }
    // The data folder, ending with "/".
    QString DataDir() const { return ExeDir() + QStringLiteral("data/"); }
    QString MainIni() const { return ExeDir() + QStringLiteral("TAVL.INI"); }
    QString Path(const QString& name) const { return FTemp.FilePath(name); }
    QString Write(const QString& name, const QByteArray& bytes) const {
        return FTemp.Write(name, bytes);
    }

private:
    TempFolder FTemp;
};
