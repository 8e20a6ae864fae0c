// The call types of a call-in row and their texts.
#include "UJexCtyp.h"

TuJexCallType::TuJexCallType() {
    FChildModuleClassName = QStringLiteral("TuJexCallType");
    FTypesStringList = QStringList{
        QStringLiteral("Unknown"),              // tjctUnknown
        QStringLiteral("Check In"),             // tjctCheckIn
        QStringLiteral("Check Out"),            // tjctCheckOut
        QStringLiteral("Visit Start"),          // tjctVisitStart
        QStringLiteral("Visit End"),            // tjctVisitEnd
        QStringLiteral("Incident"),             // tjctIncident
        QStringLiteral("Mobile Patrol"),        // tjctMobilePatrol
        QStringLiteral("Lunch Check Out"),      // tjctLunchCheckOut
        QStringLiteral("Lunch Check In"),       // tjctLunchCheckIn
        QStringLiteral("Scratch Pad Tag"),      // tjctScratchPadTag
        QStringLiteral("Site Check In"),        // tjctSiteCheckIn
        QStringLiteral("Site Check Out"),       // tjctSiteCheckOut
        QStringLiteral("Site Lunch Check In"),  // tjctSiteLunchCheckIn
        QStringLiteral("Site Lunch Check Out"), // tjctSiteLunchCheckOut
    };
}
