#pragma once
// Enumeration helper: converts a value of an enumeration type between its three forms (the value,
// its identifier name as declared, its Portuguese display text) and builds the one-item-a-line
// lists (CR LF between items) that fill combo boxes and list fields. Values are stored in the
// database and in ini files by identifier name only, never as numbers.
//
// A type takes part by registration: its values are numbered 0..N-1 in declaration order and a
// TBVEnumInfo gives their identifier names in that order and their display texts. The usual way:
//
//   header:  #define MY_ENUM_LIST(X) X(abFirst, "PRIMEIRO") X(abSecond, "")
//            BV_ENUM_DECLARE(TMyEnum, MY_ENUM_LIST)
//   source:  BV_ENUM_REGISTER(TMyEnum, MY_ENUM_LIST, TBVEnumTextKind::Texts)
//
// An empty text means "no display text": the value is shown by its identifier name.
#include <QString>

#include <span>

enum class TBVEnumTextKind {
    NamesOnly,   // no display texts: every value is shown by its identifier name
    Texts,       // display texts written into the system, used exactly as written
    Described    // the fiscal pack's descriptions of the values, shown in capitals
};

struct TBVEnumInfo {
    const char* typeName;
    std::span<const char* const> names;   // identifier names in ordinal order
    std::span<const char* const> texts;   // one per value ("" = none), or empty for NamesOnly
    TBVEnumTextKind kind;
};

// Specialised for every registered type (BV_ENUM_TRAITS / BV_ENUM_DECLARE).
template <class T>
struct TBVEnumTraits;

// Operations on a registered type's table, by ordinal; the template below is a thin typed layer
// over these. Each catches its own errors and reports them to the trace log.
namespace TBVEnumCore {
bool FindEnum(const TBVEnumInfo& info, const QString& name);
int StringToEnum(const TBVEnumInfo& info, const QString& name);
QString EnumToString(const TBVEnumInfo& info, int ordinal);
QString EnumToStringList(const TBVEnumInfo& info);
QString EnumToTranslated(const TBVEnumInfo& info, int ordinal);
QString EnumToTranslatedList(const TBVEnumInfo& info);
int TranslatedToEnum(const TBVEnumInfo& info, const QString& text);
QString TranslatedToString(const TBVEnumInfo& info, const QString& text);
QString StringToTranslated(const TBVEnumInfo& info, const QString& name);
}

template <class T>
class TBVEnumHelper {
public:
    TBVEnumHelper() = delete;

    // True when Name is the identifier name of a value of T (letter case ignored, not trimmed).
    static bool FindEnum(QString name) { return TBVEnumCore::FindEnum(info(), name); }
    // The value named Name; the first value when Name is blank or no name of T.
    static T StringToEnum(QString name) { return T(TBVEnumCore::StringToEnum(info(), name)); }
    static QString EnumToString(T value) { return TBVEnumCore::EnumToString(info(), int(value)); }
    static QString EnumToStringList() { return TBVEnumCore::EnumToStringList(info()); }
    // The display text of Value; its identifier name when it has none.
    static QString EnumToTranslated(T value) { return TBVEnumCore::EnumToTranslated(info(), int(value)); }
    static QString EnumToTranslatedList() { return TBVEnumCore::EnumToTranslatedList(info()); }
    // The first value whose display form equals Text (letter case ignored); the first value when none.
    static T TranslatedToEnum(QString text) { return T(TBVEnumCore::TranslatedToEnum(info(), text)); }
    static QString TranslatedToString(QString text) { return TBVEnumCore::TranslatedToString(info(), text); }
    static QString StringToTranslated(QString name) { return TBVEnumCore::StringToTranslated(info(), name); }

    static int Count() { return int(info().names.size()); }

private:
    static const TBVEnumInfo& info() { return TBVEnumTraits<T>::info(); }
};

// Registration helpers.
#define BV_ENUM_TRAITS(T)                                                                          \
    template <>                                                                                    \
    struct TBVEnumTraits<T> {                                                                      \
        static const TBVEnumInfo& info();                                                          \
    };

#define BV_ENUM_VALUE_(name, text) name,
#define BV_ENUM_NAME_(name, text) #name,
#define BV_ENUM_TEXT_(name, text) text,

// Declares enum class T with the values of LIST, numbered from 0, and its traits.
#define BV_ENUM_DECLARE(T, LIST)                                                                   \
    enum class T : int { LIST(BV_ENUM_VALUE_) };                                                   \
    BV_ENUM_TRAITS(T)

// Defines the registration of T (in one source file).
#define BV_ENUM_REGISTER(T, LIST, KIND)                                                            \
    const TBVEnumInfo& TBVEnumTraits<T>::info()                                                    \
    {                                                                                              \
        static const char* const names[] = {LIST(BV_ENUM_NAME_)};                                  \
        static const char* const texts[] = {LIST(BV_ENUM_TEXT_)};                                  \
        static const TBVEnumInfo i{#T, names,                                                      \
            (KIND) == TBVEnumTextKind::NamesOnly ? std::span<const char* const>() : std::span<const char* const>(texts), \
            (KIND)};                                                                               \
        return i;                                                                                  \
    }
