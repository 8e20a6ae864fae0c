// The process result of a call-in row (LocalJEXMaster.AutoProcessResult).
#pragma once

#include "uIntBase.h"

// The process result of a call-in row (LocalJEXMaster.AutoProcessResult).
enum TJexProcessResultType {
    tjcrUnknown = 0,
    tjcrUnProcessed = 1,
    tjcrOnTime = 2,
    tjcrAlreadyCheckIn = 3,
    tjcrNotOnTime = 4,
    tjcrNotScheduledtoWork = 5,
    tjcrUnableToLocateEmp = 6,
    tjcrClosedWithoutReview = 7,
    tjcrPresentedForReview = 8,
    tjcrUnknownCallTypeFound = 9,
    tjcrUnableToOpenCurrSchedule = 10,
    tjcrUnableToOpenPrevSchedule = 11,
    tjcrUnableToOpenNextSchedule = 12,
    tjcrUnableToDoTznCalc = 13,
    tjcrUnableLocateTznId = 14,
    tjcrEarlyOn = 15,
    tjcrOnTimeOn = 16,
    tjcrLateOn = 17,
    tjcrEarlyOff = 18,
    tjcrOnTimeOff = 19,
    tjcrLateOff = 20,
    tjcrAlreadyCheckOut = 21,
    tjcrUnableToLocateSchId = 22,
    tjcrUnableToGetSchVar = 23,
    tjcrBestGuessAndSchTznIdMisMatch = 24,
    tjcrMatchedSchDatesOutOfRange = 25,
    tjcrLunchHrsNeedsAdjustment = 26,
    tjcrPayHrsMoreIfMatchIsApplied = 27,
    tjcrUnableToDoSchTznCalc = 28,
    tjcrSystemExceptionError = 29,
    tjcrNotUpdSchFromNonAuthNum = 30,
    tjcrNoShiftRecordsFound = 31,
    tjcrAShiftRecordMatchnotfound = 32,
};

// The time zone match level of a call-in row (LocalJEXMaster.TznMatchLevel); no text table.
enum TJexTznMatchLevelType {
    tjtmUnknown = 0,
    tjtmNotMatched = 1,
    tjtmSameday = 2,
    tjtmNextDay = 3,
    tjtmPrevDay = 4,
    tjtmManuallyMatched = 5,
    tjtmMatchNotNeeded = 6,
    tjtmAnyDay = 7,
};

// The texts of the process results, one per TJexProcessResultType code ("On Time" stands for
// codes 2, 16 and 19).
class TuJexProcessResult : public TuIntegerBaseType {
public:
    TuJexProcessResult();
};
