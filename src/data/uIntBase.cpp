// The coded enumerations' error texts.
#include "uIntBase.h"

#include "config/zInter.h"

// The text passed to runtime_error is the class name, " Error:", CR LF and then the message,
// converted to a std::string so that what() returns it.
TuIntegerBaseTypeError::TuIntegerBaseTypeError(const QString& className, const QString& text)
    : std::runtime_error((className + QStringLiteral(" Error:\r\n") + text).toStdString()) {}

TuIntegerBaseType::TuIntegerBaseType()
    : FChildModuleClassName(QStringLiteral("TuIntegerBaseType")) {}

bool TuIntegerBaseType::OutOfBounds(int index) const {
    return index < 0 || index >= Count();
}

QString TuIntegerBaseType::GetText(int index) const {
    // A code with no text gives its number followed by the suffix. For example, code 5 in a list
    // of three texts gives "5" and then the translated "-not found", with no space between them.
    if (OutOfBounds(index))
        return QString::number(index) + _zS(QStringLiteral("-not found"));
    return FTypesStringList.at(index);
}
