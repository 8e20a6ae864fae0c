#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The kinds of the data module's one message callback to the main window.
enum TGeneralMsgTypes {
    tgmsgUnknown = 0,
    tgmsgDisplayCurrentActivity = 1,
    tgmsgDisplayActivityTime = 2,
    tgmsgDisplayStatus = 3,
    tgmsgDisplayStatusAndLog = 4,
    tgmsgDoCriticalError = 5,
    tgmsgLogMsg = 6,
    tgmsgLogMsgWithDesc = 7,
    tgmsgLogFailMsgWithDesc = 8,
    tgmsgLogFailMsg = 9,
};

using TGeneralMsgEvent = std::function<void(TGeneralMsgTypes GMSgType, const QString& S)>;

// The data module: owns the databases and tables and offers the small database services of
// the download cycles. It is parented to the application object, so closing all of the
// application's datasets reaches its tables.
//
// Until the table layer exists its operations succeed and open nothing.
class TJexDb_Dm : public QObject {
    Q_OBJECT
public:
    explicit TJexDb_Dm(QObject* parent = nullptr);
    ~TJexDb_Dm() override;

    // The main window's handler; a message raised while it is empty is dropped.
    TGeneralMsgEvent OnGeneralMsg;
    // An abort is pending (mirrors the main window's flag).
    bool Aborted = false;

    bool ReadInCompanyIniVars();
    void InzVars();
    bool OpenDatabases();
    bool OpenLocalDBTables();
    void CloseAllOpenDBTable();
    // Description of the current call-in record, appended to "with description" log lines.
    QString GetCurrJexRecDesc() const;

protected:
    void GeneralMsg(TGeneralMsgTypes kind, const QString& text) const;
};
