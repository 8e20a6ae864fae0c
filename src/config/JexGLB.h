#pragma once

#include <QString>

// The handler's process-wide settings and the identifiers of the family's registered
// window messages. Read once at start; the other subsystems only read them.

// Program folder (with a trailing "/"): the executable's folder unless --program-dir names
// another.
extern QString GlbExePath;

// Idle time between two passes, in minutes (a value below 1 becomes 2).
extern int GlbMirnWebHandlerIdlTime;
// Base address of the web service.
extern QString GLbUrlWeb;
// Run without the scheduling product's database.
extern bool GlbNotIntegratedWithQIVMode;

extern QString VersionNo;
extern QString UpdVersionNo;

// Another copy of the handler runs (or start-up must not go on).
extern bool QuitSystem;

// Window title by which a running copy is found, and the log-name prefix.
extern QString JexCallHandlerFormCaption;
extern QString JexCallHandlerLogNamePrefix;

// The family's "VYX_TAVL_" messages.
extern quint16 JEXRestore;
extern quint16 JEXOpenConnection;
extern quint16 JEXCloseConnection;
extern quint16 JEXEndConnectionNow;
extern quint16 JEXEndCallHandlerNow;
extern quint16 JEXEndConnectionWait;
extern quint16 JEXEndCallHandlerWait;
extern quint16 JEXOpenCallHandler;
extern quint16 JEXCloseCallHandler;
extern quint16 JEXOpenActyHandler;
extern quint16 JEXCloseActyHandler;
extern quint16 JEXEndActyHandlerNow;
extern quint16 JEXEndActyHandlerWait;
extern quint16 JEXOpenEmpHandler;
extern quint16 JEXCloseEmpHandler;
extern quint16 JEXEndEmpHandlerNow;
extern quint16 JEXEndEmpHandlerWait;

// Registers the 17 "VYX_TAVL_" messages into the globals above.
void RegisterTavlMessages();
