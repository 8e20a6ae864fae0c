// Folder checks, multi-level folder creation and the loggers' text-file handle.
#pragma once

#include <QFile>
#include <QString>

// Folder checks, multi-level folder creation and the text-file handle that the loggers write
// through, with operations that retry before they give up.

// True when the folder exists.
bool DirExists(const QString& dir);

// Creates every missing level of the folder path ("/" separates levels) and returns true
// when the whole path exists afterwards. The first level is taken as it stands and never
// created ("" for an absolute path). A path beginning with "//" (a network share) returns
// false without creating anything, as does a relative path whose first level is missing.
bool MkMultiDir(const QString& dir);

// I/O result codes of a text file, numbered as the classic run-time I/O errors.
enum TIOResultCode : int {
    ioSuccess = 0,
    ioFileNotFound = 2,
    ioPathNotFound = 3,
    ioAccessDenied = 5,
    ioDiskWriteError = 101,
    ioFileNotAssigned = 102,
    ioFileNotOpen = 103,
};

// A buffered text-file handle. Each operation leaves an I/O result code (0 on success),
// which IOResult() reads and resets; no operation throws on an I/O failure.
class ITextFile {
public:
    virtual ~ITextFile() = default;

    // Binds a file name to the handle.
    virtual void Assign(const QString& fileName) = 0;
    // Creates the file, or empties an existing one, for writing.
    virtual void Rewrite() = 0;
    // Opens an existing file for writing at its end; fails when the file does not exist.
    virtual void Append() = 0;
    // Writes the text followed by CR LF.
    virtual void Writeln(const QString& text) = 0;
    // Writes out what is buffered and closes the file.
    virtual void Close() = 0;
    // The code of the last operation; reading it resets it to 0.
    virtual int IOResult() = 0;
};

// The real handle over a file: lines are UTF-8 (the system's 8-bit code page) ending in
// CR LF, buffered until Close.
class TTextFile final : public ITextFile {
public:
    TTextFile() = default;
    // An open file is closed, and its buffered lines written, when the handle goes.
    ~TTextFile() override;
    TTextFile(const TTextFile&) = delete;
    TTextFile& operator=(const TTextFile&) = delete;

    void Assign(const QString& fileName) override;
    void Rewrite() override;
    void Append() override;
    void Writeln(const QString& text) override;
    void Close() override;
    int IOResult() override;

    // Hands what is buffered to the system now; false when that fails or nothing is open.
    bool Flush();
    bool IsOpen() const { return FFile.isOpen(); }
    // The open file is still the one its name names (not deleted, moved or replaced).
    bool IsStillAtItsName() const;
    QString FileName() const { return FFile.fileName(); }

private:
    void OpenForWriting(QIODevice::OpenMode mode);
    int OpenFailureCode(bool mustExist) const;
    bool FlushAndClose();

    QFile FFile;
    int FIOResult = ioSuccess;
};

// The attempts of a file operation before it gives up.
inline constexpr int FileRetryAttempts = 10;

// The five operations, each tried up to 10 times with a 5 ms message-pumping pause after
// every failed attempt (also the last): true on success. An attempt fails when its I/O result
// code is not 0 or when the operation throws. A failing routine thus takes at least 50 ms and
// leaves the handle as the last attempt left it.
bool AssignFileRetry(ITextFile& file, const QString& fileName);
bool RewriteFileRetry(ITextFile& file);
bool AppendFileRetry(ITextFile& file);
// A retry writes the whole line again.
bool WritelnRetry(ITextFile& file, const QString& text);
bool CloseFileRetry(ITextFile& file);
// The same with the number of attempts given; one attempt makes no pause, for a caller that
// already knows that the file fails.
bool AssignFileTries(ITextFile& file, const QString& fileName, int attempts);
bool RewriteFileTries(ITextFile& file, int attempts);
bool AppendFileTries(ITextFile& file, int attempts);
bool WritelnTries(ITextFile& file, const QString& text, int attempts);
bool CloseFileTries(ITextFile& file, int attempts);
