/*
 * Holds the code-to-text tables as function-local statics, each built on its first call and
 * returned by reference, so callers share one read-only copy. code_text takes any of these tables
 * and turns a code into its text, with a fallback for codes the table lacks.
 */
#include "devices/code_tables.h"

const CodeTable &pulse_price_codes()
{
    // Codes start at 1 here, so code_text gives "неизвестно (0)" for 0.
    static const CodeTable table{
        {1, "0.01 Литр"}, {2, "0.1 Литр"}, {3, "1 Литр"}, {4, "0.001 м³"},
        {5, "0.01 м³"},   {6, "0.1 м³"},   {7, "1 м³"},
    };
    return table;
}

const CodeTable &dmf_price_codes()
{
    // The code is an index and not the number shown: code 4 reads "6" and code 10 reads "60".
    static const CodeTable table{
        {0, "1"}, {1, "2"},  {2, "3"},  {3, "4"},  {4, "6"},  {5, "8"},
        {6, "10"}, {7, "15"}, {8, "30"}, {9, "40"}, {10, "60"},
    };
    return table;
}

const CodeTable &dn_price_codes()
{
    static const CodeTable table{
        {0, "003"},  {1, "004"},  {2, "005"},  {3, "006"},  {4, "008"},  {5, "010"},
        {6, "015"},  {7, "020"},  {8, "025"},  {9, "032"},  {10, "040"}, {11, "050"},
        {12, "065"}, {13, "080"}, {14, "100"}, {15, "125"}, {16, "150"}, {17, "200"},
        {18, "250"}, {19, "300"}, {20, "350"}, {21, "400"}, {22, "450"}, {23, "500"},
        {24, "600"}, {25, "700"}, {26, "800"}, {27, "900"}, {28, "1000"},
    };
    return table;
}

const CodeTable &flow_direction_codes()
{
    static const CodeTable table{{0, "прямое"}, {1, "обратное"}};
    return table;
}

const CodeTable &transfer_function_codes()
{
    static const CodeTable table{{0, "линейная"}, {1, "квадратный корень"}};
    return table;
}

const CodeTable &on_off_codes()
{
    static const CodeTable table{{0, "выкл"}, {1, "вкл"}};
    return table;
}

QString code_text(const CodeTable &table, int code)
{
    // find leaves the shared table unchanged and lets an unlisted code be told from a listed one;
    // 11 looked up in dmf_price_codes gives "неизвестно (11)".
    const auto it = table.find(code);
    return it != table.end() ? it->second : QStringLiteral("неизвестно (%1)").arg(code);
}
