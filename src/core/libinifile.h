#pragma once
// Workstation settings: one call reads or writes one value of an ini file in "Configura/".
// Writes go to a temporary file in the same folder that replaces the old one by a rename.
#include "libDateTime.h"

#include <QString>
#include <QVariant>

QString IniFilePath(const QString& file);
bool IniExists(const QString& file);

int IniLoadInteger(const QString& file, const QString& section, const QString& key, int def);
void IniSaveInteger(const QString& file, const QString& section, const QString& key, int value);
QString IniLoadString(const QString& file, const QString& section, const QString& key, const QString& def);
void IniSaveString(const QString& file, const QString& section, const QString& key, const QString& value);
bool IniLoadBool(const QString& file, const QString& section, const QString& key, bool def);
void IniSaveBool(const QString& file, const QString& section, const QString& key, bool value);
double IniLoadFloat(const QString& file, const QString& section, const QString& key, double def);
void IniSaveFloat(const QString& file, const QString& section, const QString& key, double value);
TDateTime IniLoadTime(const QString& file, const QString& section, const QString& key, TDateTime def);
void IniSaveTime(const QString& file, const QString& section, const QString& key, TDateTime value);
void IniDropValue(const QString& file, const QString& section, const QString& key);
bool IniValueExists(const QString& file, const QString& section, const QString& key);
QString IniSectionList(const QString& file);
QString IniValueList(const QString& file, const QString& section);

// Reads a value from ini text held in memory, by the kind of the default (see the variant kinds
// of OLE Automation: integers answer int, floats double, dates, bools and texts their own kind).
// kind: the OLE variant code of the default; QVariant's own type is used when kind < 0.
QVariant IniMemoryLoad(const QString& text, const QString& section, const QString& key, const QVariant& def, int kind = -1);

// Writes a whole file (owner-only when asked), replacing it atomically. Used for protected settings.
bool IniWriteRaw(const QString& path, const QByteArray& content, bool ownerOnly = false);

// IniLoadString for large read-only data files looked up many times: the file is parsed once and
// kept while its identity, size and time stamp stay the same. Same answers as IniLoadString.
QString IniLoadStringCached(const QString& file, const QString& section, const QString& key, const QString& def);
