#pragma once
// Telephone numbers: the usual written form of a Brazilian number kept as digits.
#include <QString>

// "08001234567" -> "0800-123-4567"; 10 digits -> "(11)3234-5678" (without the hyphen flag
// "(11)32345678"); 11 digits -> "(11)93234-5678"; 8 and 9 digits get the hyphen only with the flag.
// Any other count of digits: the text as received.
QString val_telefone(const QString& text, bool hifen);
