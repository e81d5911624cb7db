#pragma once
// Search text typed by the user to an SQL condition on one column.
#include <QString>

// Terms separated by ";" match anywhere in the column (LIKE '%term%'); a term written "--term"
// excludes the rows that contain it. The positive terms are joined with OR, the negative ones with
// AND, and the exclusions restrict the whole search:
//   "joao;maria;--silva" -> "(((F LIKE '%JOAO%') OR (F LIKE '%MARIA%')) AND ((F NOT LIKE '%SILVA%')))"
// With the upper-case flag the column is compared through UPPER() and the text upper-cased. The
// column expression must be an identifier of the program, never user text; the terms travel as
// quoted literals with inner apostrophes doubled. An empty search gives "F LIKE '%%'".
QString sql_desmebra(const QString& campo, const QString& texto, bool maiusculas);
