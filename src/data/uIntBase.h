// The base of the coded enumerations and their exception.
#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

// The exception of the coded enumerations: "<class name> Error:", CR LF, the text.
class TuIntegerBaseTypeError : public std::runtime_error {
public:
    TuIntegerBaseTypeError(const QString& className, const QString& text);
};

// An integer-coded enumeration with a text per code: the code of a text is its position in
// the list, counted from 0. Each subclass sets its class name and appends its texts in code
// order.
class TuIntegerBaseType {
public:
    TuIntegerBaseType();
    virtual ~TuIntegerBaseType() = default;

    int Count() const { return int(FTypesStringList.size()); }
    const QStringList& TypesStringList() const { return FTypesStringList; }
    // The text of a code (GetText).
    QString Items(int index) const { return GetText(index); }
    const QString& ChildModuleClassName() const { return FChildModuleClassName; }

    // True when index is negative or not below Count.
    bool OutOfBounds(int index) const;
    // The text of the code; for a code out of bounds, the decimal code followed directly by
    // the translated "-not found".
    QString GetText(int index) const;

protected:
    QStringList FTypesStringList;
    QString FChildModuleClassName;
};
