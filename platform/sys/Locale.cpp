/*
 * Turns a QLocale into a Windows LANGID: the primary language in the low 10 bits, the sub-language
 * in the 6 bits above. The first hit wins: the C locale, an exact pair of language and territory,
 * Spanish of any other territory, the primary language with sub-language 1, and last a neutral
 * value. GetUserDefaultLangID runs the same lookup on Qt's default locale.
 */
#include "platform/sys/Locale.h"

#include <QLocale>

// There is no failure signal: a language found in neither table comes back as 0x0400. Script is
// not looked at, so Chinese is told apart by territory alone.
WORD LangIdFromLocale(const QLocale& locale) {
    struct Entry {
        QLocale::Language language;
        QLocale::Territory territory;
        WORD id;
    };
    // Ids are written out whole because the sub-language number cannot be computed from the
    // territory. Australia's 0x0C09 is sub-language 3 shifted left by 10 (0x0C00) plus English,
    // 0x09. A territory without a row falls through to the default: English in Kenya gives 0x0409.
    static const Entry table[] = {
        {QLocale::English, QLocale::UnitedStates, 0x0409},
        {QLocale::English, QLocale::UnitedKingdom, 0x0809},
        {QLocale::English, QLocale::Australia, 0x0C09},
        {QLocale::English, QLocale::Canada, 0x1009},
        {QLocale::English, QLocale::NewZealand, 0x1409},
        {QLocale::English, QLocale::Ireland, 0x1809},
        {QLocale::English, QLocale::SouthAfrica, 0x1C09},
        {QLocale::English, QLocale::Jamaica, 0x2009},
        {QLocale::English, QLocale::Belize, 0x2809},
        {QLocale::English, QLocale::TrinidadAndTobago, 0x2C09},
        {QLocale::English, QLocale::Zimbabwe, 0x3009},
        {QLocale::English, QLocale::Philippines, 0x3409},
        {QLocale::English, QLocale::India, 0x4009},
        {QLocale::English, QLocale::Malaysia, 0x4409},
        {QLocale::English, QLocale::Singapore, 0x4809},
        {QLocale::Spanish, QLocale::Spain, 0x0C0A},
        {QLocale::Spanish, QLocale::Mexico, 0x080A},
        {QLocale::Spanish, QLocale::Guatemala, 0x100A},
        {QLocale::Spanish, QLocale::CostaRica, 0x140A},
        {QLocale::Spanish, QLocale::Panama, 0x180A},
        {QLocale::Spanish, QLocale::DominicanRepublic, 0x1C0A},
        {QLocale::Spanish, QLocale::Venezuela, 0x200A},
        {QLocale::Spanish, QLocale::Colombia, 0x240A},
        {QLocale::Spanish, QLocale::Peru, 0x280A},
        {QLocale::Spanish, QLocale::Argentina, 0x2C0A},
        {QLocale::Spanish, QLocale::Ecuador, 0x300A},
        {QLocale::Spanish, QLocale::Chile, 0x340A},
        {QLocale::Spanish, QLocale::Uruguay, 0x380A},
        {QLocale::Spanish, QLocale::Paraguay, 0x3C0A},
        {QLocale::Spanish, QLocale::Bolivia, 0x400A},
        {QLocale::Spanish, QLocale::ElSalvador, 0x440A},
        {QLocale::Spanish, QLocale::Honduras, 0x480A},
        {QLocale::Spanish, QLocale::Nicaragua, 0x4C0A},
        {QLocale::Spanish, QLocale::PuertoRico, 0x500A},
        {QLocale::Spanish, QLocale::UnitedStates, 0x540A},
        {QLocale::German, QLocale::Germany, 0x0407},
        {QLocale::German, QLocale::Switzerland, 0x0807},
        {QLocale::German, QLocale::Austria, 0x0C07},
        {QLocale::German, QLocale::Luxembourg, 0x1007},
        {QLocale::German, QLocale::Liechtenstein, 0x1407},
        {QLocale::French, QLocale::France, 0x040C},
        {QLocale::French, QLocale::Belgium, 0x080C},
        {QLocale::French, QLocale::Canada, 0x0C0C},
        {QLocale::French, QLocale::Switzerland, 0x100C},
        {QLocale::French, QLocale::Luxembourg, 0x140C},
        {QLocale::French, QLocale::Monaco, 0x180C},
        {QLocale::Italian, QLocale::Italy, 0x0410},
        {QLocale::Italian, QLocale::Switzerland, 0x0810},
        {QLocale::Portuguese, QLocale::Brazil, 0x0416},
        {QLocale::Portuguese, QLocale::Portugal, 0x0816},
        {QLocale::Chinese, QLocale::Taiwan, 0x0404},
        {QLocale::Chinese, QLocale::China, 0x0804},
        {QLocale::Chinese, QLocale::HongKong, 0x0C04},
        {QLocale::Chinese, QLocale::Singapore, 0x1004},
        {QLocale::Chinese, QLocale::Macao, 0x1404},
        {QLocale::Dutch, QLocale::Netherlands, 0x0413},
        {QLocale::Dutch, QLocale::Belgium, 0x0813},
        {QLocale::Swedish, QLocale::Sweden, 0x041D},
        {QLocale::Swedish, QLocale::Finland, 0x081D},
    };
    // Primary language ids, used with the default sub-language (1) for other territories.
    struct Primary {
        QLocale::Language language;
        WORD id;
    };
    // A language with rows in the first table is listed here too, so that its other territories
    // still resolve: German in Italy matches no pair and ends as 0x0407.
    static const Primary primaries[] = {
        {QLocale::Arabic, 0x01},     {QLocale::Bulgarian, 0x02},
        {QLocale::Catalan, 0x03},    {QLocale::Chinese, 0x04},
        {QLocale::Czech, 0x05},      {QLocale::Danish, 0x06},
        {QLocale::German, 0x07},     {QLocale::Greek, 0x08},
        {QLocale::English, 0x09},    {QLocale::Spanish, 0x0A},
        {QLocale::Finnish, 0x0B},    {QLocale::French, 0x0C},
        {QLocale::Hebrew, 0x0D},     {QLocale::Hungarian, 0x0E},
        {QLocale::Icelandic, 0x0F},  {QLocale::Italian, 0x10},
        {QLocale::Japanese, 0x11},   {QLocale::Korean, 0x12},
        {QLocale::Dutch, 0x13},      {QLocale::NorwegianBokmal, 0x14},
        {QLocale::Polish, 0x15},     {QLocale::Portuguese, 0x16},
        {QLocale::Romanian, 0x18},   {QLocale::Russian, 0x19},
        {QLocale::Croatian, 0x1A},   {QLocale::Slovak, 0x1B},
        {QLocale::Albanian, 0x1C},   {QLocale::Swedish, 0x1D},
        {QLocale::Thai, 0x1E},       {QLocale::Turkish, 0x1F},
        {QLocale::Indonesian, 0x21}, {QLocale::Ukrainian, 0x22},
        {QLocale::Slovenian, 0x24},  {QLocale::Estonian, 0x25},
        {QLocale::Latvian, 0x26},    {QLocale::Lithuanian, 0x27},
        {QLocale::Persian, 0x29},    {QLocale::Vietnamese, 0x2A},
        {QLocale::Hindi, 0x39},
    };
    const QLocale::Language lang = locale.language();
    // Qt reports C as a language of its own, which neither table lists; without this test it would
    // end as the neutral 0x0400.
    if (lang == QLocale::C) return 0x0409;  // the C locale writes like American English
    for (const Entry& e : table)
        if (e.language == lang && e.territory == locale.territory()) return e.id;
    // Spanish of Spain is the modern sort (0x0C0A), the default sub-language of Spanish.
    if (lang == QLocale::Spanish) return 0x0C0A;
    // 0x0400 is sub-language 1 shifted left by 10, so Japanese, 0x11, becomes 0x0411, and
    // Portuguese in Angola becomes 0x0416, the same id as Brazil. Spanish has to be settled before
    // this loop, which would make it 0x040A.
    for (const Primary& p : primaries)
        if (p.language == lang) return static_cast<WORD>(p.id | 0x0400);
    // Primary language 0 with sub-language 1.
    return 0x0400;  // neutral
}

// A default-constructed QLocale is the system's locale unless QLocale::setDefault has replaced it,
// so the answer can change while the program runs.
WORD GetUserDefaultLangID() {
    return LangIdFromLocale(QLocale());
}
