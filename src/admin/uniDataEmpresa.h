#pragma once
// The company record (table EMPRESA, definition "empresa.xml") and company sharing. One database
// holds several companies; the logged user's company is the logged company, whose data every
// subsystem reads. Its sharing level decides, per module, whether it sees the rows of every
// company or only its own: the sharing filter narrows the module's statement, its searches and
// the lists of its lookup fields whenever the common event hub asks for it.
#include "libCase.h"

#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class TMemoryLookup;

// Sharing levels in ascending order (stored by identifier name in EMP_COMPARTILHA).
#define BV_ENUM_LIST_TEmpresaCompartilha(X) \
    X(itemIsolado, "") \
    X(itemParcial1, "") \
    X(itemParcial2, "") \
    X(itemParcial3, "") \
    X(itemTotal, "")
BV_ENUM_DECLARE(TEmpresaCompartilha, BV_ENUM_LIST_TEmpresaCompartilha)

// The number of a level name (letter case ignored): itemIsolado 1 (and any other text, empty
// included) .. itemTotal 5.
int CompartilhaNivelNumero(const QString& levelName);
// The level a module ID requires to be shared; "itemIsolado" for a module not listed.
QString CompartilhaNivelRequerido(const QString& moduleID);
// The extra condition that keeps built-in rows visible inside the company filter of a module ID
// ("OR PES_IDINTERNO IS NOT NULL" ...); empty for other modules.
QString CompartilhaSQLExtra(const QString& moduleID);

class TCaseEmpresa : public TCaseForm {
public:
    TCaseEmpresa();
    ~TCaseEmpresa() override;

    void Start() override;

    // The in-memory company combo (CreateMemoryLookup).
    std::unique_ptr<TMemoryLookup> CompanyLookupList;

    // Company record.
    void OpenLogged();
    void OpenCNPJ(const QString& cnpj);
    QString GetEnderecoCompleto();
    QString GetCertFileName();
    QString GetLogotipo();
    void AdjustReport();
    bool UpdateCodigoCidade();
    bool UpdateCodigoCidadeICMS();
    bool UpdateCodigoPais();
    void CreateMemoryLookup(QComboBox* combo);
    void DestroyMemoryLookup();
    QString GetMemoryLookupUUID();

    // Sharing.
    QString GetNivelRequeridoCompartilha(TCaseForm* module);
    QString GetSQLExtraCompartilha(TCaseForm* module);
    bool PodeVerTudo(TCaseForm* module);
    bool PodeVerTudo(const QString& levelName);
    QString GetSQLCompartilha(const QString& sql, const QString& extra, const QString& level, const QString& table);
    void AdjustCompartilha(TCaseForm* module, TCaseEventKind kind, TCaseItem* item, int phase);
    void AdjustFormVisibility(TCaseForm* module);
    void AdjustFieldVisibility(TCaseField* field);

    // The company filter of the logged company for a module, as a bare condition to AND with a
    // statement ("(T.EMP_UUID = 'key' <extra>)"); empty when the company sees every row of it.
    QString GetCondicaoCompartilha(TCaseForm* module);

private:
    void handleEvent(TCaseForm* sender, const QString& id, TCaseEventKind kind, int phase, TCaseItem* item);
};

// The program's company module (created on first use).
TCaseEmpresa* CaseEmpresa();
// Frees the program's instance (program end, tests).
void CaseEmpresaFree();

// The lookup fields whose list statement the module's own code replaced ("MODULE.FIELD;" entries).
QString ManagedLookupFields();
void ClearManagedLookupFields();

// The certificate settings file name for a tax number: "cert_" + its [0-9A-Z] characters + ".ini",
// or "certificado.ini" when none is left.
QString EmpresaCertFileName(const QString& cnpj);

// The document generation from the templates of a module (the reports subsystem installs it); the
// company module calls it for its report "DOCUMENTO". Nothing until installed.
using TCaseDocumentoExecutar = std::function<void(TCaseForm* module, const QString& title, const QString& key)>;
void SetCaseDocumentoExecutar(TCaseDocumentoExecutar executar);

// The logged company's sharing condition for a module (the program's company module); empty when
// it sees every row. For list windows that rebuild a module's statement.
QString EmpresaCondicaoCompartilha(TCaseForm* module);
