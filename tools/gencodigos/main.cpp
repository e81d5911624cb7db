// gencodigos <shared data folder> <output folder>: writes municipios_ibge.ini and paises_bacen.ini.
#include "gencodigos.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // arguments() includes the program name, so exactly two operands are needed; a wrong count
    // exits with 2, a failed generation with 1 and the reason on stderr, success with 0.
    if (args.size() != 3) {
        std::fprintf(stderr, "uso: gencodigos <pasta de dados públicos> <pasta de saída>\n");
        return 2;
    }
    QString error;
    if (!GeraTabelasCodigos(args.at(1), args.at(2), error)) {
        std::fprintf(stderr, "gencodigos: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
