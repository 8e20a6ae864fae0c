// Reading a secret line from standard input.
#pragma once

#include <QString>

namespace platform {

// One line from standard input without its line end. When standard input is a terminal the
// prompt goes to standard error and the typed characters are not shown. False at the end of
// the input.
bool ReadSecretLine(const QString& prompt, QString& line);

} // namespace platform
