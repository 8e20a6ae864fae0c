// The process results of a call-in row and their texts.
#include "UJexPRst.h"

// Fills the base type's text list so that each text's position is its TJexProcessResultType code,
// 0 to 32, 33 texts in all. For example, code 14 (tjcrUnableLocateTznId), which the data module's
// UTCTimeToLocalTime gives when the dispatch zone is not usable, reads "Unable to locate Time Zone
// ID".
TuJexProcessResult::TuJexProcessResult() {
    // The class name is kept as literal text in the base type's field, so renaming the class
    // leaves this string unchanged unless it is edited too.
    FChildModuleClassName = QStringLiteral("TuJexProcessResult");
    // The order is the contract with the enum. A new result must be appended here and in
    // TJexProcessResultType together; inserting or removing a text in the middle moves every later
    // code onto the wrong text. Codes 2, 16 and 19 all read "On Time", so a stored or displayed
    // text alone cannot tell which of these codes a row had.
    FTypesStringList = QStringList{
        QStringLiteral("Unknown"),                                                      // 0
        QStringLiteral("UnProcessed"),                                                  // 1
        QStringLiteral("On Time"),                                                      // 2
        QStringLiteral("Already Checked In"),                                           // 3
        QStringLiteral("Not On Time"),                                                  // 4
        QStringLiteral("Not Scheduled to work on this day"),                            // 5
        QStringLiteral("Unable to locate Employee in Schedule"),                        // 6
        QStringLiteral("Closed without review"),                                        // 7
        QStringLiteral("Presented For Review"),                                         // 8
        QStringLiteral("Unknown Call type found"),                                      // 9
        QStringLiteral("Unable to Open Current Week Schedule"),                         // 10
        QStringLiteral("Unable to Open Previous Week Schedule"),                        // 11
        QStringLiteral("Unable to Open Next Week Schedule"),                            // 12
        QStringLiteral("Unable to Perform Time Zone Calculations"),                     // 13
        QStringLiteral("Unable to locate Time Zone ID"),                                // 14
        QStringLiteral("Early On"),                                                     // 15
        QStringLiteral("On Time"),                                                      // 16
        QStringLiteral("Late On"),                                                      // 17
        QStringLiteral("Early Off"),                                                    // 18
        QStringLiteral("On Time"),                                                      // 19
        QStringLiteral("Late Off"),                                                     // 20
        QStringLiteral("Already Checked Out"),                                          // 21
        QStringLiteral("Unable to locate Schedule Id After Match"),                     // 22
        QStringLiteral("Unable to Get Schedule Variables After Match"),                 // 23
        QStringLiteral("Best Guess and Schedule Timezone Id Mismatch"),                 // 24
        QStringLiteral("Matched Schedule Dates out of range"),                          // 25
        QStringLiteral("Lunch hours needs adjustment to process Match"),                // 26
        QStringLiteral("Pay Hrs increases, if Match is Applied"),                       // 27
        QStringLiteral("Unable to do Schedule Time Zone Calculations"),                 // 28
        QStringLiteral("System Exception Error"),                                       // 29
        QStringLiteral("Do Not Update Schedule if call in from Non Authorized Number"), // 30
        QStringLiteral("Shift Records not found"),                                      // 31
        QStringLiteral("A Shift Record Match not found"),                               // 32
    };
}
