#pragma once
// Settings of the whole database (table AJUSTE, one row a setting keyed by its name "cfg...").
// Which settings exist comes from the settings catalogue "ajustes.xml" in the settings folder; at
// every start the catalogue is written into AJUSTE (SetDefaultValues) and the stored values that
// change the running program are applied (ApplyAllAjustes). Every subsystem reads settings through
// the program-wide instance's getters (CaseAjuste()->GetConfigValue("cfg...")); each getter reads
// the database: there is no cache.
#include "libCase.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// One catalogue entry.
class TAjusteItem {
public:
    QString UUID;
    QString Categoria;
    QString Nome;
    QString Detalhes;
    QString IdConfig;
    QString Value;
    QString BoolFormat;
    QString ListItems;    // one item a line
    QString ListValues;   // one value a line
    TCaseFieldType CaseType = cftBoolean;
};

// What applying settings needs of later modules, installed by them. Unset: nothing is done.
struct TAjusteHooks {
    std::function<void()> CriaGorjeta;          // the product module: built-in tip product
    std::function<void()> CriaRecargaCelular;   // the product module: built-in phone-recharge product
    // The display-mode window: edits the hidden-field list; true when confirmed.
    std::function<bool(QString& hidden, const QString& compact, const QString& ignoreForms)> ModoExibeCase;
    // The receipt-details frame of the contract settings: create it in the panel (bound false) or
    // bind the existing one (bound true), then fill it for the setting key.
    std::function<void(TCaseForm* module, TCaseField* field, bool bound, const QString& key)> FrameRecibo;
};
void SetAjusteHooks(TAjusteHooks hooks);

class TCaseAjuste : public TCaseForm {
public:
    TCaseAjuste();
    ~TCaseAjuste() override;

    std::vector<std::unique_ptr<TAjusteItem>> Items;

    void Start() override;

    // Reads the catalogue "ajustes.xml" of the settings folder into Items.
    void LoadFromFile();
    TAjusteItem* FindConfig(const QString& key);
    // Writes the catalogue into AJUSTE: new settings take their default, user values are kept;
    // settings no catalogue listed for more than two days are removed (never when the catalogue
    // yielded no entry).
    void SetDefaultValues();
    void ApplyAllAjustes();
    void ApplyAjuste(bool createProducts);

    QString GetConfigValue(const QString& key);
    int GetConfigValueInt(const QString& key);
    double GetConfigValueFloat(const QString& key);
    bool GetConfigValueBool(const QString& key);
    QString GetConfigIdent(const QString& key);

    void AdjustControl();
    void RestoreDefault();
    void AdjustFrameRecibo(bool bound);
    static QString GetCaseModoCompacto();
    static QString GetCaseModoIgnoreForms();

    // The catalogue's full file name.
    static QString CatalogueFile();

private:
    void handler(TCaseForm* sender, const QString& id, TCaseEventKind kind, int phase, TCaseItem* item);
};

// The program-wide instance (made on first use, MainDatabase 1).
TCaseAjuste* CaseAjuste();
void CaseAjusteFree();
