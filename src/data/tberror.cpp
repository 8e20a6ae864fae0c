// The database error texts.
#include "tberror.h"

EDatabaseError::EDatabaseError(const QString& message)
    : std::runtime_error(message.toUtf8().toStdString()) {}
