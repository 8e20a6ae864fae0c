// Interface-text translation (_zS) from a resource-string file.
#pragma once

#include <QString>
#include <QStringList>

// Interface-text translation: a table of source texts and their translations, loaded once at
// start from the resource-string file that the language INI file names. Every translatable
// text that is shown or logged passes through _zS.

// The language INI file: program folder + "Language.INI".
extern QString LanguageIniFileName;
// The resource-string file named in the language INI file ([Setup] RecStrFileName); empty
// when not set.
extern QString ResourceStrFileName;
// Source texts (trimmed of spaces), one per entry, in the order of the file's lines.
extern QStringList sResStrList;
// Translations; entry i belongs to entry i of sResStrList.
extern QStringList tResStrList;
// The resource-string file's name starts with "ARAB" (letter case ignored).
extern bool IsArabic;
// "VYX International Language Changing", broadcast when the resource-string file changes.
extern quint16 msgChangeLanguage;

// The interface text to use for S (same as GetResStr).
QString _zS(const QString& S);

// The translation of S when the table has a non-empty one for S without its surrounding
// spaces (first entry wins, letter case ignored); S unchanged otherwise; "" for a blank S.
QString GetResStr(const QString& S);

// (Re)loads the table from the file named in the language INI file. A missing file leaves
// the table empty, so no text is translated.
void LoadResStr();

// Stores the name in the language INI file, reloads the table and broadcasts
// msgChangeLanguage (0, 0). Throws EIniFileException when the INI file cannot be written.
void SetRecStrFile(const QString& FileName);

// Start-up, before any window exists: names the language INI file in exeDir (ending with
// "/"), registers msgChangeLanguage and passes the configured file name to SetRecStrFile, so
// every start writes the key back. When the language INI file cannot be written the table is
// still loaded and the reason goes to standard error.
void InitResourceStrings(const QString& exeDir);
