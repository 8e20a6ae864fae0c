// The call type of a call-in row (LocalJEXMaster.CallType).
#pragma once

#include "uIntBase.h"

// The call type of a call-in row (LocalJEXMaster.CallType).
enum TJexCallTypeType {
    tjctUnknown = 0,
    tjctCheckIn = 1,
    tjctCheckOut = 2,
    tjctVisitStart = 3,
    tjctVisitEnd = 4,
    tjctIncident = 5,
    tjctMobilePatrol = 6,
    tjctLunchCheckOut = 7,
    tjctLunchCheckIn = 8,
    tjctScratchPadTag = 9,
    tjctSiteCheckIn = 10,
    tjctSiteCheckOut = 11,
    tjctSiteLunchCheckIn = 12,
    tjctSiteLunchCheckOut = 13,
};

// The texts of the call types, one per TJexCallTypeType code.
class TuJexCallType : public TuIntegerBaseType {
public:
    TuJexCallType();
};
