#pragma once
// Text utilities. Positions and counts are Unicode code points of the text, 1-based.
#include <QString>

int TextLength(const QString& s);
QString TextCopy(const QString& s, int index, int count);
int TextPos(const QString& sub, const QString& s);
QString TextUpperCase(const QString& s);
QString TextLowerCase(const QString& s);
// Removes characters with codes up to 32 at both ends.
QString TextTrim(const QString& s);
