// The project variables: loaded from the INI files or the shared block, and published.
#include "JexPVAR.h"

#include "JexGLB.h"
#include "zInter.h"

#include "platform/files.h"
#include "platform/ui.h"
#include "util/ansi.h"
#include "util/inifiles.h"
#include "util/strrtns.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <array>
#include <optional>

// Owns the single tProjectVar of the run. The functions below dereference it without a check, so
// it must exist before any of them runs.
std::unique_ptr<tProjectVar> ProjectVar;
QString SysVarsFullFileName;
QString VersionFullFileName;
QString SysInfoFullFileName;

namespace {

// Together with the branch id placed between them, these name the shared block: branch "7" gives
// "Jex_Global_Variable_File_7.PVR".
const QString BlockNamePrefix = QStringLiteral("Jex_Global_Variable_File_");
const QString BlockNameSuffix = QStringLiteral(".PVR");
// The value stored in Version and UpdateNo when the version file lacks the key.
const QString ErrorReading = QStringLiteral("Error Reading");
const QString RunSetup = QStringLiteral("Run setup to reinstall the program correctly.");
const QString CR = QStringLiteral("\r");
// Appended to the passed program name before it is compared with this executable's name.
const QString ExecutableSuffix;

// ---- Short texts in the single-byte code page (Windows-1252) -------------------------------

constexpr int ShortTextSlot = 256;
// One byte of each 256-byte slot holds the length, and a single byte can count up to 255.
constexpr int ShortTextMax = 255;

// Length byte and characters, cut to 255; the rest of the slot stays zero.
void PutShortText(QByteArray& record, int offset, const QString& text) {
    // Longer texts are cut after conversion, so a 300-character user id is stored, and read back,
    // as its first 255 bytes.
    const QByteArray bytes = ToAnsi(text).left(ShortTextMax);
    record[offset] = char(bytes.size());
    record.replace(offset + 1, bytes.size(), bytes);
}

QString GetShortText(const QByteArray& record, int offset) {
    // The length byte is read unsigned, so a length of 200 stays 200 instead of turning negative.
    return FromAnsi(record.mid(offset + 1, quint8(record[offset])));
}

// ---- Record layout ----------------------------------------------------------------------

constexpr int OffPassed = 0;
// Each text slot is 256 bytes, so the offsets step by 256 from 1 up to PassedString1 at 2049,
// whose slot ends at 2304.
constexpr int OffPgmNameWoExe = 1;
constexpr int OffSubSystemName = 257;
constexpr int OffUserId = 513;
constexpr int OffAuthStr = 769;
constexpr int OffUserFirstName = 1025;
constexpr int OffUserLastName = 1281;
// 1537: the slot of ExePath, never written or read.
constexpr int OffDataPath = 1793;
constexpr int OffPassedString1 = 2049;
// 2305: padding.
constexpr int OffPassedSmallInt1 = 2306;
constexpr int OffPassedLongInt1 = 2308;
constexpr int OffBrnID = 2312;
// The twelve texts from BrnName to UpdateNo fill bytes 2316 to 5387.
constexpr int OffBrnName = 2316; // then the company data, Version and UpdateNo, 256 each
// 5388: reserved up to the end of the record.

// The short texts of the record in their order, each with its offset.
template <typename Var, typename Fn> void ForEachShortText(Var& pv, Fn fn) {
    // ToRecord and FromRecord both use this list, so they always agree on the order. With a const
    // tProjectVar the callback gets read-only texts; with a mutable one it can assign them.
    // ExePath is absent, so its slot stays zero.
    fn(OffPgmNameWoExe, pv.PgmNameWoExe);
    fn(OffSubSystemName, pv.SubSystemName);
    fn(OffUserId, pv.UserId);
    fn(OffAuthStr, pv.AuthStr);
    fn(OffUserFirstName, pv.UserFirstName);
    fn(OffUserLastName, pv.UserLastName);
    fn(OffDataPath, pv.DataPath);
    fn(OffPassedString1, pv.PassedString1);
    // Worked: BrnName sits at 2316, CompanyName1 at 2572, and UpdateNo, the twelfth, at 2316 + 11
    // × 256 = 5132.
    int offset = OffBrnName;
    for (auto* text :
         {&pv.BrnName, &pv.CompanyName1, &pv.CompanyName2, &pv.Address1, &pv.Address2, &pv.Address3,
          &pv.Address4, &pv.Telephone1, &pv.Fax1, &pv.Product, &pv.Version, &pv.UpdateNo}) {
        fn(offset, *text);
        offset += ShortTextSlot;
    }
}

// ---- Files and messages -----------------------------------------------------------------

bool FamilyFileExists(const QString& fileName) {
    // An empty name counts as missing without any look at the file system. A folder of that name
    // also counts as missing.
    return !fileName.isEmpty() && QFileInfo(platform::ResolveFamilyFile(fileName)).isFile();
}

// The value of the key, or the default when the file, the section or the key is missing (an
// empty value is a value).
QString IniValueOr(const QString& fileName, const QString& section, const QString& key,
                   const QString& missing) {
    QFile file(platform::ResolveFamilyFile(fileName));
    // A file that cannot be opened gives the default, just as a missing key does.
    if (!file.open(QIODevice::ReadOnly))
        return missing;
    return inifile::ReadValue(file.readAll(), section, key).value_or(missing);
}

void ShowPvarMessage(const QString& text) {
    const platform::CursorGuard cursor(platform::IUserInterface::Cursor::Default);
    platform::UserInterface().ShowMessage(text);
}

// What to do on this system about a missing file of the installation.
QString MissingFileHint(const QString& what) {
    // Only the system-variables file, which lives in the data folder, gets the data-folder hint.
    // Every other file gets the program-folder hint.
    if (what == QLatin1String("System Variables"))
        return QStringLiteral("On this system: the key path of section [DATA] in TAVL.INI names "
                              "the data folder that holds TAVLSys.ini; ") +
               QStringLiteral("scripts/make-program-folder.sh DIR lays out a complete one.");
    return ProgramFolderHint();
}

void ReportMissingFile(const QString& what, const QString& fileName) {
    ShowPvarMessage(QStringLiteral("Unable to locate ") + what + CR + QStringLiteral("ini file:") +
                    fileName + CR + RunSetup + CR + MissingFileHint(what));
    // This only asks for the end. The caller returns, and its own caller goes on, so later steps
    // still run.
    RequestTerminate();
}

void BuildSystemFileNames() {
    // DataPath is used as a plain prefix, so it must end with "/": "data/" gives
    // "data/TAVLSys.ini", while "data" would give "dataTAVLSys.ini".
    SysVarsFullFileName = ProjectVar->DataPath + QStringLiteral("TAVLSys.ini");
    SysInfoFullFileName.clear(); // this installation has no system-information file
    // Built from ExePath, which FromRecord never changes, rather than from anything the block
    // carries.
    VersionFullFileName = ProjectVar->ExePath + QStringLiteral("Version.ini");
}

QString ThisExecutableName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

} // namespace

// ---- tProjectVar --------------------------------------------------------------------------

tProjectVar::tProjectVar(const QString& BrnID)
    : ShareStr(
          std::make_unique<TShareStr>(BlockNamePrefix + BrnID + BlockNameSuffix, PvarBlockChars)) {}

tProjectVar::~tProjectVar() = default;

void tProjectVar::LoadFromSystemFiles(const QString& SystemVarsIniFileName,
                                      const QString& SysInfoFileName,
                                      const QString& VersionVarsIniFileName,
                                      const QString& MainIniVarsIniFileName) {
    // The order is system, version, then main. No step checks whether an earlier one asked to end,
    // so each missing file gets its own message.
    LoadFromSystemVars(SystemVarsIniFileName);
    LoadFromVersionVars(VersionVarsIniFileName);
    // The company display data come from the product's system-information file, which this
    // installation does not have: they stay empty.
    Q_UNUSED(SysInfoFileName);
    LoadFromMainIniVars(MainIniVarsIniFileName);
}

void tProjectVar::LoadFromSystemVars(const QString& SystemVarsIniFileName) {
    if (!FamilyFileExists(SystemVarsIniFileName)) {
        ReportMissingFile(QStringLiteral("System Variables"), SystemVarsIniFileName);
        return;
    }
    // BrnID is the only value taken from this file.
    BrnID = GetIniInt(SystemVarsIniFileName, QStringLiteral("Branches"), QStringLiteral("BrnID"));
}

void tProjectVar::LoadFromVersionVars(const QString& VersionVarsIniFileName) {
    if (!FamilyFileExists(VersionVarsIniFileName)) {
        ReportMissingFile(QStringLiteral("Version"), VersionVarsIniFileName);
        return;
    }
    const QString section = QStringLiteral("VERSION");
    // A key that is present but empty gives an empty Version, not "Error Reading".
    Version =
        IniValueOr(VersionVarsIniFileName, section, QStringLiteral("VersionNo"), ErrorReading);
    UpdateNo =
        IniValueOr(VersionVarsIniFileName, section, QStringLiteral("UpdateNo"), ErrorReading);
}

void tProjectVar::LoadFromMainIniVars(const QString& MainIniVarsIniFileName) {
    // Reported through ReportMissingMainIni rather than ReportMissingFile, so these texts pass
    // through _zS.
    if (!FamilyFileExists(MainIniVarsIniFileName))
        ReportMissingMainIni(MainIniVarsIniFileName);
}

QByteArray tProjectVar::ToRecord() const {
    // Starting from all zeros keeps the unused bytes of each slot, the padding byte at 2305, the
    // ExePath slot and the tail from 5388 to 6667 at zero.
    QByteArray record(PvarRecordSize, '\0');
    record[OffPassed] = Passed ? '\1' : '\0';
    ForEachShortText(
        *this, [&record](int offset, const QString& text) { PutShortText(record, offset, text); });
    char* data = record.data();
    // Fixed little-endian writes give the same bytes whatever the host's byte order.
    qToLittleEndian<qint16>(PassedSmallInt1, data + OffPassedSmallInt1);
    qToLittleEndian<qint32>(PassedLongInt1, data + OffPassedLongInt1);
    qToLittleEndian<qint32>(BrnID, data + OffBrnID);
    return record;
}

void tProjectVar::FromRecord(const QByteArray& record) {
    // A short record is ignored whole and leaves every field as it was. A longer one is read only
    // up to byte 6668.
    if (record.size() < PvarRecordSize)
        return;
    // Any non-zero byte reads as true, not only the 1 that ToRecord writes.
    Passed = record[OffPassed] != '\0';
    ForEachShortText(*this,
                     [&record](int offset, QString& text) { text = GetShortText(record, offset); });
    const char* data = record.constData();
    PassedSmallInt1 = qFromLittleEndian<qint16>(data + OffPassedSmallInt1);
    PassedLongInt1 = qFromLittleEndian<qint32>(data + OffPassedLongInt1);
    BrnID = qFromLittleEndian<qint32>(data + OffBrnID);
}

void tProjectVar::SavePvar() {
    // The whole record is rewritten each time, so a field set to empty overwrites what the block
    // held.
    ShareStr->SetValue(ToRecord());
}

void tProjectVar::CopyIn() {
    // The value is cut to the record size. A block holding fewer bytes than the record leaves
    // every field unchanged.
    FromRecord(ShareStr->GetValue().left(PvarRecordSize));
}

// ---- Start-up -----------------------------------------------------------------------------

QString ProgramFolderHint() {
    return QStringLiteral("On this system: lay out a program folder with "
                          "scripts/make-program-folder.sh DIR and start the handler there, or "
                          "name one with --program-dir DIR.");
}

void ReportMissingMainIni(const QString& fileName) {
    ShowPvarMessage(_zS(QStringLiteral("Unable to locate Main")) + CR +
                    _zS(QStringLiteral("ini file:")) + fileName + CR + _zS(RunSetup) + CR +
                    ProgramFolderHint());
    RequestTerminate();
}

void SetProjectVariables() {
    // The file is checked before its [DATA] path is read, so a missing file gets its own message
    // instead of the data-path one.
    if (!FamilyFileExists(MainIniFileName)) {
        ReportMissingFile(QStringLiteral("Main"), MainIniFileName);
        return;
    }
    // This is a sentinel. A missing key returns it, and so does a path written literally as
    // "ERROR"; an empty path passes.
    const QString error = QStringLiteral("ERROR");
    ProjectVar->DataPath =
        IniValueOr(MainIniFileName, QStringLiteral("DATA"), QStringLiteral("path"), error);
    if (ProjectVar->DataPath == error) {
        ShowPvarMessage(QStringLiteral("Unable read System Data Path in") + CR +
                        QStringLiteral("ini file:") + MainIniFileName + CR +
                        QStringLiteral(".. This problem must be resolved ") +
                        QStringLiteral("before using the system !!!") + CR +
                        QStringLiteral("On this system: set the key path of section [DATA] in "
                                       "TAVL.INI to the local data folder."));
        RequestTerminate();
        return;
    }
    SetProjectVariablesFromFiles();
}

void SetProjectVariablesFromFiles() {
    // The file names are built first because the loads read them. The record is then published
    // even when a load asked the application to end.
    BuildSystemFileNames();
    LoadProjectVarFromSystemFiles();
    ProjectVar->SavePvar();
}

void LoadProjectVarFromSystemFiles() {
    ProjectVar->LoadFromSystemFiles(SysVarsFullFileName, SysInfoFullFileName, VersionFullFileName,
                                    MainIniFileName);
}

void GetPassedVariables() {
    tProjectVar& pv = *ProjectVar;
    // The passed flag from the block is overwritten at once, so being passed depends only on a
    // non-blank UserId.
    pv.CopyIn();
    pv.Passed = false;
    // Here the file names follow the DataPath that came from the block.
    BuildSystemFileNames();
    pv.Passed = !UTrim(pv.UserId).isEmpty();
    const QString restart = QStringLiteral(".. Restart application or/and Windows");
    if (!pv.Passed) {
        ShowPvarMessage(QStringLiteral("Unable to Pass data between modules") + CR + restart);
        RequestTerminate();
        return;
    }
    const QString passedName = pv.PgmNameWoExe + ExecutableSuffix;
    // A match ends the check with nothing shown. Otherwise both names, the user id and the data
    // path are shown, and the program is to end.
    if (UTrimEq(ThisExecutableName(), passedName))
        return;
    ShowPvarMessage(QStringLiteral("Program Name error: Unable to Pass data between modules") + CR +
                    QStringLiteral("Passed Name: ") + passedName + CR +
                    QStringLiteral("Application Name: ") + ThisExecutableName() + CR +
                    QStringLiteral("Passed User Id: ") + pv.UserId + CR +
                    QStringLiteral("Passed datapath: ") + pv.DataPath + CR + restart);
    RequestTerminate();
}
