#include "JexGLB.h"

#include "util/othrtns.h"

QString GlbExePath;
int GlbMirnWebHandlerIdlTime = 2;
QString GLbUrlWeb;
bool GlbNotIntegratedWithQIVMode = false;
QString VersionNo;
QString UpdVersionNo;
bool QuitSystem = false;
QString JexCallHandlerFormCaption = QStringLiteral("TAVL - MIRN WEB Handler");
QString JexCallHandlerLogNamePrefix = QStringLiteral("MnHn");

quint16 JEXRestore = 0;
quint16 JEXOpenConnection = 0;
quint16 JEXCloseConnection = 0;
quint16 JEXEndConnectionNow = 0;
quint16 JEXEndCallHandlerNow = 0;
quint16 JEXEndConnectionWait = 0;
quint16 JEXEndCallHandlerWait = 0;
quint16 JEXOpenCallHandler = 0;
quint16 JEXCloseCallHandler = 0;
quint16 JEXOpenActyHandler = 0;
quint16 JEXCloseActyHandler = 0;
quint16 JEXEndActyHandlerNow = 0;
quint16 JEXEndActyHandlerWait = 0;
quint16 JEXOpenEmpHandler = 0;
quint16 JEXCloseEmpHandler = 0;
quint16 JEXEndEmpHandlerNow = 0;
quint16 JEXEndEmpHandlerWait = 0;

void RegisterTavlMessages() {
    const struct {
        quint16* Id;
        const char* Name;
    } messages[] = {
        {&JEXRestore, "VYX_TAVL_Launch_Pgm_Restore"},
        {&JEXOpenConnection, "VYX_TAVL_Open_Connection"},
        {&JEXCloseConnection, "VYX_TAVL_Close_Connection"},
        {&JEXEndConnectionNow, "VYX_TAVL_End_Connection_Now"},
        {&JEXEndCallHandlerNow, "VYX_TAVL_End_CallHandler_Now"},
        {&JEXEndConnectionWait, "VYX_TAVL_End_Connection_Wait"},
        {&JEXEndCallHandlerWait, "VYX_TAVL_End_CallHandler_Wait"},
        {&JEXOpenCallHandler, "VYX_TAVL_Open_CallHandler"},
        {&JEXCloseCallHandler, "VYX_TAVL_Close_CallHandler"},
        {&JEXOpenActyHandler, "VYX_TAVL_Open_ActyHandler"},
        {&JEXCloseActyHandler, "VYX_TAVL_Close_ActyHandler"},
        {&JEXEndActyHandlerNow, "VYX_TAVL_End_ActyHandler_Now"},
        {&JEXEndActyHandlerWait, "VYX_TAVL_End_ActyHandler_Wait"},
        {&JEXOpenEmpHandler, "VYX_TAVL_Open_EmployeeHandler"},
        {&JEXCloseEmpHandler, "VYX_TAVL_Close_EmployeeHandler"},
        {&JEXEndEmpHandlerNow, "VYX_TAVL_End_EmployeeHandler_Now"},
        {&JEXEndEmpHandlerWait, "VYX_TAVL_End_EmployeeHandler_Wait"},
    };
    for (const auto& m : messages)
        *m.Id = RegStr(QString::fromLatin1(m.Name));
}
