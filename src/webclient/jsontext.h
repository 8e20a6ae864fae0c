// How the web client reads and writes JSON texts.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>

// How the web client reads and writes JSON texts.

// The text of a value as the client hands it on: a string's content; the compact JSON text of
// a number, boolean, object or array; "null" for a missing value or JSON null.
QString JsonValueText(const QJsonValue& value);

// The member at a dotted path such as "result.ticket"; undefined when a step is missing or
// not an object.
QJsonValue JsonMember(const QJsonObject& object, QStringView path);

// JsonValueText of the member at the path.
QString JsonMemberText(const QJsonObject& object, QStringView path);

// The member is there and not JSON null.
bool HasJsonMember(const QJsonObject& object, QStringView path);

// Compact JSON text of the object in which every character outside ASCII is a \u escape, so
// its bytes are the same in the single-byte code page and in UTF-8 and any JSON reader gets
// the characters back.
QString AsciiJson(const QJsonObject& object);

// A response body as text: UTF-8 when the bytes are valid UTF-8 (as JSON is sent), the
// single-byte code page otherwise.
QString ResponseText(const QByteArray& body);

// Parses the text as a JSON object or array (an array reads as an object without members).
// False, with the reason, when the text is empty or not JSON.
bool ParseJsonObject(const QString& text, QJsonObject& object, QString& error);
