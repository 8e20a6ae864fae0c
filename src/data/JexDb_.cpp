#include "JexDb_.h"

#include "util/othrtns.h"

TJexDb_Dm::TJexDb_Dm(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("JexDb_Dm"));
}

TJexDb_Dm::~TJexDb_Dm() {
    OnGeneralMsg = nullptr;
    CloseAllCompDataSet(this);
}

bool TJexDb_Dm::ReadInCompanyIniVars() {
    return true;
}

void TJexDb_Dm::InzVars() {}

bool TJexDb_Dm::OpenDatabases() {
    return true;
}

bool TJexDb_Dm::OpenLocalDBTables() {
    return true;
}

void TJexDb_Dm::CloseAllOpenDBTable() {
    CloseAllCompDataSet(this);
}

QString TJexDb_Dm::GetCurrJexRecDesc() const {
    return QString();
}

void TJexDb_Dm::GeneralMsg(TGeneralMsgTypes kind, const QString& text) const {
    if (OnGeneralMsg)
        OnGeneralMsg(kind, text);
}
