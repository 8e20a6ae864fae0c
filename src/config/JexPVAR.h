// The project variables shared with the family's programs.
#pragma once

#include "zSharStr.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The project variables: who signed on, where the data folder is, the branch, the company's
// display data and the version. A chained start takes them from the shared block that the
// starting program filled; any other start loads them from the installation's files and
// publishes them in the block.

// Length of the block in characters: the block holds twice as many bytes, plus one.
constexpr int PvarBlockChars = 6668;
// Size of the project-variables record at the start of the block.
constexpr int PvarRecordSize = 6668;

class tProjectVar {
public:
    // Create: opens (or creates) the block "Jex_Global_Variable_File_" + BrnID + ".PVR".
    // Throws TShareStrError when the block cannot be made.
    explicit tProjectVar(const QString& BrnID);
    // Destroy: releases the block.
    ~tProjectVar();
    tProjectVar(const tProjectVar&) = delete;
    tProjectVar& operator=(const tProjectVar&) = delete;

    // Runs LoadFromSystemVars, LoadFromVersionVars, the company display data and
    // LoadFromMainIniVars, each even when an earlier one asked the application to end. The
    // product's system-information file is not available here: the company display data
    // stay empty.
    void LoadFromSystemFiles(const QString& SystemVarsIniFileName, const QString& SysInfoFileName,
                             const QString& VersionVarsIniFileName,
                             const QString& MainIniVarsIniFileName);
    // BrnID from [Branches] BrnID; a missing file is reported and ends the application.
    void LoadFromSystemVars(const QString& SystemVarsIniFileName);
    // Version and UpdateNo from [VERSION] ("Error Reading" for a missing key); a missing file
    // is reported and ends the application.
    void LoadFromVersionVars(const QString& VersionVarsIniFileName);
    // Only checks that the main INI file exists; reports and ends the application otherwise.
    void LoadFromMainIniVars(const QString& MainIniVarsIniFileName);

    // Writes the record into the block and announces it (msgRefreshShareData).
    void SavePvar();
    // Reads the record from the block into every field but ExePath.
    void CopyIn();

    // The record as it lies in the block: short texts (length byte, then Windows-1252
    // characters, "?" for the others, at most 255), little-endian integers.
    QByteArray ToRecord() const;
    void FromRecord(const QByteArray& record);

    bool Passed = false;
    QString PgmNameWoExe;
    QString SubSystemName;
    QString UserId;
    QString AuthStr;
    QString UserFirstName;
    QString UserLastName;
    // This program's folder, ending with "/"; never taken from or put into the block.
    QString ExePath;
    // The installation's data folder, used as a plain prefix of file names.
    QString DataPath;
    QString PassedString1;
    qint16 PassedSmallInt1 = 0;
    qint32 PassedLongInt1 = 0;
    // The branch number (not the text of the command line that names the block).
    qint32 BrnID = 0;
    QString BrnName;
    QString CompanyName1;
    QString CompanyName2;
    QString Address1;
    QString Address2;
    QString Address3;
    QString Address4;
    QString Telephone1;
    QString Fax1;
    QString Product;
    QString Version;
    QString UpdateNo;
    std::unique_ptr<TShareStr> ShareStr;
};

// The project variables of this run, created by the global settings' start-up.
extern std::unique_ptr<tProjectVar> ProjectVar;

// DataPath + "TAVLSys.ini", ExePath + "Version.ini", and the product's system-information
// file (empty: this installation has none).
extern QString SysVarsFullFileName;
extern QString VersionFullFileName;
extern QString SysInfoFullFileName;

// Not chained: checks the main INI file and its data folder ([DATA] path), then loads the
// variables from the files and publishes them. A missing file or data folder is reported
// and ends the application.
// The line that says how to get a program folder on this system.
QString ProgramFolderHint();
// "Unable to locate Main ini file:" with the file and what to do; the program is to end.
void ReportMissingMainIni(const QString& fileName);

void SetProjectVariables();
void SetProjectVariablesFromFiles();
void LoadProjectVarFromSystemFiles();

// Chained: takes the variables from the block and checks that they were meant for this
// program and name a signed-on user; reports and ends the application otherwise.
void GetPassedVariables();
