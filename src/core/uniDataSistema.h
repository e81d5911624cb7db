#pragma once
// The database version (table SISTEMA) against the program's own version, and the update scripts
// of "Update/". Every routine works on the data module's database manager.
#include <QString>
#include <QStringList>

// The program's version: 2023.52.387. Only the third part (the build number) orders versions: it
// is the highest update script the program applies and the lowest database build it runs with.
// Its one place is the project VERSION of the top CMakeLists.txt.
constexpr int SisVersaoPrograma1 = MERCATOR_VERSION1;
constexpr int SisVersaoPrograma2 = MERCATOR_VERSION2;
constexpr int SisVersaoPrograma3 = MERCATOR_VERSION3;
// "2023.52.387".
QString SisVersaoProgramaStr();

// The database version text ("2023.52.387"); empty when there is no row or the query fails.
QString SisVersaoStr();
// Part 1, 2 or 3 of the database version; 0 for another part, no row or a failed query.
int SisVersaoNum(int part);
// Stamps a version on every SISTEMA row; a 0 argument stands for the program's own part.
// False when the statement failed.
bool SisUpdateVersaoDB(int first, int second, int build);
// Gives the build number of four old second parts (45..48) their build.
void SisCorrige();
// True when the database build is at least the program's. Below it: the error dialog naming both
// versions, and the data module is asked to end the program with exit code 0.
bool SisPodeExecutar();
// The refusal text of SisPodeExecutar for a database version text.
QString SisPodeExecutarMensagem(const QString& databaseVersion);
// True unless the program was started with the word "TOOLS" (services mode).
bool SisDesktop();

// Update scripts. The name of a script is "upd_" + three decimal numbers joined by "_" + ".txt"
// (letters case ignored); false for any other name.
bool SisUpdateFileName(const QString& fileName, int& first, int& second, int& build);
// The statements of a script: each ends with the separator "@@FIM_DE_COMANDO_SQL@@"; a non-blank
// text after the last separator (or a whole script without separator) is one more statement.
QStringList SisUpdateStatements(const QString& script);
// The update scripts of a folder (full paths), ordered by build number, then by name; names that are
// not update-script names are left out.
QStringList SisUpdateFiles(const QString& folder);
