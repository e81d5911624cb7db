/*
 * Declares one X-macro list for each of the module enumerations: field kinds, actions, grid
 * colours, reports, searches, form options, buttons, field options and module events.
 * BV_ENUM_DECLARE turns each list into an enum, and the "using enum" after it brings the bare
 * identifiers into scope. TCaseSet keeps a set of one such enumeration as a 64-bit word in which
 * bit n stands for the value n. It converts that set to and from the definition-file text, where
 * each member is written as its identifier followed by ";". The three aliases at the end name the
 * sets that modules and fields carry.
 */
#pragma once
// The enumerations and option sets of record modules and their definition files.
#include "libEnum.h"

#include <QString>

// TCaseSet's text conversion walks the values 0 to Count()-1 and casts each index back with E(i),
// so it depends on each list giving contiguous values from zero in the order written here.
#define CASE_FIELD_TYPE_LIST(X) \
    X(cftBoolean, "") X(cftDate, "") X(cftCombo, "") X(cftLookup, "") X(cftMemo, "") \
    X(cftNumeric, "") X(cftText, "") X(cftTime, "") X(cftImage, "") X(cftFrame, "") \
    X(cftSearchOptions, "") X(cftFile, "") X(cftNoDBText, "") X(cftNoDBTime, "") \
    X(cftNoDBDate, "") X(cftNoDBBoolean, "") X(cftNoDBNumeric, "") X(cftNoDBMemo, "") \
    X(cftNoDBCombo, "") X(cftNoDBLookup, "")
BV_ENUM_DECLARE(TCaseFieldType, CASE_FIELD_TYPE_LIST)
using enum TCaseFieldType;

#define CASE_ACTION_TYPE_LIST(X) X(catTop, "") X(catBottom, "")
BV_ENUM_DECLARE(TCaseActionType, CASE_ACTION_TYPE_LIST)
using enum TCaseActionType;

#define CASE_GRID_COLOR_TYPE_LIST(X) \
    X(cgcBlue, "") X(cgcYellow, "") X(cgcOrange, "") X(cgcRed, "") X(cgcGreen, "") X(cgcPurple, "") X(cgcSilver, "")
BV_ENUM_DECLARE(TCaseGridColorType, CASE_GRID_COLOR_TYPE_LIST)
using enum TCaseGridColorType;

#define CASE_REPORT_TYPE_LIST(X) X(crtAuto, "") X(crtFicha, "") X(crtLista, "") X(crtManual, "")
BV_ENUM_DECLARE(TCaseReportType, CASE_REPORT_TYPE_LIST)
using enum TCaseReportType;

#define CASE_SEARCH_TYPE_LIST(X) X(cstRapid, "") X(cstAlert, "")
BV_ENUM_DECLARE(TCaseSearchType, CASE_SEARCH_TYPE_LIST)
using enum TCaseSearchType;

#define CASE_FORM_OPTION_LIST(X) \
    X(cfooDisableRapidSearch, "") X(cfooDisableInput, "") X(cfooShowInTaskBar, "") \
    X(cfooShowMinimize, "") X(cfooShowMaximize, "")
BV_ENUM_DECLARE(TCaseFormOption, CASE_FORM_OPTION_LIST)
using enum TCaseFormOption;

#define CASE_FORM_BUTTON_LIST(X) X(cfbInsert, "") X(cfbEdit, "") X(cfbDelete, "")
BV_ENUM_DECLARE(TCaseFormButton, CASE_FORM_BUTTON_LIST)
using enum TCaseFormButton;

// This list has 25 entries, well inside the 64 bits a TCaseSet can hold.
#define CASE_FIELD_OPTION_LIST(X) \
    X(cfoAccessDenied, "") X(cfoAutoIncrement, "") X(cfoCalculated, "") X(cfoCEP, "") \
    X(cfoCnpjCpf, "") X(cfoCrypto, "") X(cfoCurrency, "") X(cfoCreateUUID, "") \
    X(cfoEliminateMillisecs, "") X(cfoEliminateSecs, "") X(cfoGTIN, "") X(cfoInternalCalc, "") \
    X(cfoFone, "") X(cfoListEditable, "") X(cfoPassword, "") X(cfoPercent, "") X(cfoReadOnly, "") \
    X(cfoReplaceFlags, "") X(cfoRequired, "") X(cfoShowButton, "") X(cfoShowInGridDefault, "") \
    X(cfoShowInGrid, "") X(cfoShowInInput, "") X(cfoShowInSearch, "") X(cfoUpperCase, "")
BV_ENUM_DECLARE(TCaseFieldOption, CASE_FIELD_OPTION_LIST)
using enum TCaseFieldOption;

#define CASE_EVENT_KIND_LIST(X) \
    X(cekView, "") X(cekInput, "") X(cekSearch, "") X(cekDefaultValues, "") X(cekNoDBValues, "") \
    X(cekOpenDataset, "") X(cekInsert, "") X(cekSubInsert, "") X(cekEdit, "") X(cekSubEdit, "") \
    X(cekEditField, "") X(cekDelete, "") X(cekSubDelete, "") X(cekSave, "") X(cekCancel, "") \
    X(cekAction, "") X(cekReport, "") X(cekFieldButton, "") X(cekControlEnter, "") \
    X(cekControlExit, "") X(cekCreateControl, "") X(cekUpdateControl, "") X(cekRefreshLookupSql, "") \
    X(cekDatasetOpen, "") X(cekDatasetClose, "") X(cekDatasetScroll, "") X(cekDatasetInsert, "") \
    X(cekDatasetEdit, "") X(cekDatasetDelete, "") X(cekDatasetPost, "") X(cekDatasetCancel, "") \
    X(cekDatasetCalcFields, "") X(cekExport, "") X(cekImportFile, "") X(cekImportRecords, "") \
    X(cekImportRecord, "") X(cekCloneRecord, "") X(cekAlertCount, "") X(cekPageChange, "")
BV_ENUM_DECLARE(TCaseEventKind, CASE_EVENT_KIND_LIST)
using enum TCaseEventKind;

// A set of values of an enumeration of at most 64 values.
template <class E>
class TCaseSet {
public:
    TCaseSet() = default;
    // Include is idempotent, so a value repeated in the initializer list leaves the same set as a
    // single mention.
    TCaseSet(std::initializer_list<E> values) { for (E v : values) Include(v); }
    // Membership is bit int(v), so every value must lie in 0..63; shifting a 64-bit word by 64 or
    // more is undefined, which is why the set is limited to enumerations of at most 64 values.
    bool Has(E v) const { return (bits_ >> int(v)) & 1u; }
    void Include(E v) { bits_ |= quint64(1) << int(v); }
    void Exclude(E v) { bits_ &= ~(quint64(1) << int(v)); }
    void Clear() { bits_ = 0; }
    bool Empty() const { return bits_ == 0; }
    quint64 Bits() const { return bits_; }
    // The defaulted comparison looks only at bits_, so two sets are equal exactly when they hold
    // the same members, whatever order they were built in.
    bool operator==(const TCaseSet& o) const = default;

    // The definition file form: each identifier of E that occurs (letter case ignored) followed by
    // ";" is included; everything else is ignored.
    static TCaseSet FromText(const QString& text)
    {
        // Matching is by substring with the semicolon attached: "cfoRequired; cfoReadOnly" gives
        // only cfoRequired, because "CFOREADONLY" has no ";" after it; unknown words in the text
        // are ignored.
        TCaseSet s;
        // Upper-casing both the text and each identifier is what makes the match ignore letter
        // case.
        const QString upper = text.toUpper();
        for (int i = 0; i < TBVEnumHelper<E>::Count(); ++i)
            if (upper.contains(TBVEnumHelper<E>::EnumToString(E(i)).toUpper() + QLatin1Char(';'))) s.Include(E(i));
        return s;
    }
    // Each included identifier followed by ";".
    QString ToText() const
    {
        // Output follows enumeration order, not the order of inclusion: {cfoRequired, cfoCEP}
        // gives "cfoCEP;cfoRequired;", and FromText of that text returns the same set.
        QString out;
        for (int i = 0; i < TBVEnumHelper<E>::Count(); ++i)
            if (Has(E(i))) out += TBVEnumHelper<E>::EnumToString(E(i)) + QLatin1Char(';');
        return out;
    }

private:
    // Zero is the empty set, which is what Clear and the default constructor leave.
    quint64 bits_ = 0;
};

using TCaseFieldOptions = TCaseSet<TCaseFieldOption>;
using TCaseFormOptions = TCaseSet<TCaseFormOption>;
using TCaseFormButtons = TCaseSet<TCaseFormButton>;
