#include "callins.h"

#include "callinhost.h"

// The web service client and the local tables are not in place yet: a cycle finds nothing
// to download.
void ProcessLandLineCallInMainLine(ICallInHost&) {}

void ProcessRCheckInDataMainLine(ICallInHost&) {}
