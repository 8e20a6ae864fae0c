// Reading and writing the web service's JSON texts.
#include "jsontext.h"

#include "util/ansi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

namespace {

// Compact output has no spaces or line breaks, and the UTF-8 bytes Qt writes are turned back into
// a QString.
QString CompactText(const QJsonDocument& document) {
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

} // namespace

QString JsonValueText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // A one-element array gives the number in JSON's own form (whole numbers exactly).
        const QString text = CompactText(QJsonDocument(QJsonArray{value}));
        // The compact text is the number in brackets, so dropping the first and last characters
        // leaves the number: 5.0 gives "[5]", and mid(1, 1) gives "5".
        return text.mid(1, text.size() - 2);
    }
    case QJsonValue::Object:
        return CompactText(QJsonDocument(value.toObject()));
    case QJsonValue::Array:
        return CompactText(QJsonDocument(value.toArray()));
    default:
        return QStringLiteral("null");
    }
}

QJsonValue JsonMember(const QJsonObject& object, QStringView path) {
    QJsonValue current = object;
    // Each dotted step goes down one level: for "result.ticket" the value of "result" must be an
    // object, and its "ticket" is returned. A missing final member comes back from value() as
    // undefined.
    for (const QStringView step : path.split(u'.')) {
        if (!current.isObject())
            return QJsonValue(QJsonValue::Undefined);
        current = current.toObject().value(step);
    }
    return current;
}

QString JsonMemberText(const QJsonObject& object, QStringView path) {
    return JsonValueText(JsonMember(object, path));
}

bool HasJsonMember(const QJsonObject& object, QStringView path) {
    const QJsonValue value = JsonMember(object, path);
    // False, 0 and an empty string still count as present.
    return !value.isUndefined() && !value.isNull();
}

QString AsciiJson(const QJsonObject& object) {
    const QString text = CompactText(QJsonDocument(object));
    QString ascii;
    ascii.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            ascii.append(c);
        else
            ascii.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')));
    }
    return ascii;
}

QString ResponseText(const QByteArray& body) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(body);
    // An empty body decodes without error to empty text.
    return utf8.hasError() ? FromAnsi(body) : text;
}

bool ParseJsonObject(const QString& text, QJsonObject& object, QString& error) {
    // Whitespace alone gets its own message instead of a parse error.
    if (text.trimmed().isEmpty()) {
        error = QStringLiteral("the response body is empty");
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (document.isNull()) {
        error = QStringLiteral("the response is not JSON (%1 at offset %2)")
                    .arg(parseError.errorString())
                    .arg(parseError.offset);
        return false;
    }
    object = document.object();
    return true;
}
