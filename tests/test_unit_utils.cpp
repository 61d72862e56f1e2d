// The unit table and the unit lists, by their rules: each code once, a label
// for every code of a list, lookups that come back, lists of different
// quantities apart; and the edge cases the screens rely on.
#include "utils/unit_utils.h"

#include <QMap>
#include <QSet>
#include <QTest>

namespace {

// The codes the table holds.
QSet<int> table_codes()
{
    // The set hides repeated codes. It answers whether a code is listed; that each is listed once
    // is tested separately.
    QSet<int> codes;
    for (const auto &[code, label] : unit_map())
        codes.insert(code);
    return codes;
}

// The codes of every label, in table order.
QMap<QString, QList<int>> codes_by_label()
{
    // The first access to a label creates an empty list, so a label used by two codes ends up with
    // both, in table order. The tests of shared labels rely on that order.
    QMap<QString, QList<int>> codes;
    for (const auto &[code, label] : unit_map())
        codes[label] << code;
    return codes;
}

// Finds a list by its exact name. The result refers into the groups passed in, so these have to
// live as long as it is used. An unknown name gives an empty list and no failure, which is why a
// test should check for emptiness before it loops over the codes.
const std::vector<int> &group(const UnitGroups &groups, const char *name)
{
    // Static, because the function returns a reference and a local vector would be gone after the
    // return.
    static const std::vector<int> none;
    for (const auto &[group_name, codes] : groups) {
        if (group_name == QLatin1String(name))
            return codes;
    }
    return none;
}

// Repeated codes collapse into one, so comparing the size of the set with that of the vector
// reveals a duplicate.
QSet<int> as_set(const std::vector<int> &codes)
{
    return QSet<int>(codes.begin(), codes.end());
}

// Keeps the order of the groups, so the comparisons against it check the order as well as the
// names.
QStringList group_names(const UnitGroups &groups)
{
    QStringList names;
    for (const auto &entry : groups)
        names.append(entry.first);
    return names;
}

// A test row for each unit list, by its name (the vortex drivers hold them all).
void add_a_row_per_list()
{
    QTest::addColumn<QString>("name");
    // The rows come from the program's own groups, so a list added there is tested without a
    // change here.
    for (const auto &entry : vortex_unit_groups())
        QTest::newRow(qPrintable(entry.first)) << entry.first;
}

// The table as the program writes it, entry by entry in its order.
const std::vector<std::pair<int, QString>> UNIT_TABLE{
    {0, "безразмерно"}, {1, "пользовательские ед."}, {32, "°C"}, {33, "°F"}, {34, "°R"}, {35, "°K"}, {11, "Па"},
    {12, "кПа"}, {2, "дюйм рт.ст."}, {3, "фут вод.ст."}, {4, "мм вод.ст. (20°C)"}, {5, "мм рт.ст."}, {6, "psi"},
    {7, "бар"}, {8, "мбар"}, {9, "г/см²"}, {10, "кгс/см²"}, {13, "торр"}, {14, "атм"},
    {145, "дюйм вод.ст. (60°F)"}, {237, "МПа"}, {238, "дюйм вод.ст. (4°C)"}, {239, "мм вод.ст. (4°C)"},
    {15, "фут³/мин"}, {16, "галлон/мин"}, {17, "л/мин"}, {18, "галлон(UK)/мин"}, {19, "м³/ч"}, {22, "галлон/с"},
    {23, "млн галлон/сут"}, {24, "л/с"}, {25, "млн л/сут"}, {26, "фут³/с"}, {27, "фут³/сут"}, {28, "м³/с"},
    {29, "м³/сут"}, {30, "галлон(UK)/ч"}, {31, "галлон(UK)/сут"}, {121, "н.м³/ч"}, {122, "н.л/ч"},
    {123, "ст.фут³/мин"}, {130, "фут³/ч"}, {131, "м³/мин"}, {132, "баррель/с"}, {133, "баррель/мин"},
    {134, "баррель/ч"}, {135, "баррель/сут"}, {136, "галлон/ч"}, {137, "галлон(UK)/с"}, {138, "л/ч"},
    {235, "галлон/сут"}, {174, "н.л/сут"}, {175, "н.л/мин"}, {176, "н.л/с"}, {177, "ст.л/сут"}, {178, "ст.л/ч"},
    {179, "ст.л/мин"}, {180, "ст.л/с"}, {181, "н.м³/сут"}, {182, "н.м³/мин"}, {183, "н.м³/с"},
    {184, "ст.фут³/сут"}, {185, "ст.фут³/ч"}, {186, "ст.фут³/с"}, {187, "ст.м³/сут"}, {188, "н.м³/ч"},
    {189, "н.м³/мин"}, {190, "ст.м³/с"}, {70, "г/с"}, {71, "г/мин"}, {72, "г/ч"}, {73, "кг/с"}, {74, "кг/мин"},
    {75, "кг/ч"}, {76, "кг/сут"}, {77, "т/мин"}, {78, "т/ч"}, {79, "т/сут"}, {80, "фунт/с"}, {81, "фунт/мин"},
    {82, "фунт/ч"}, {83, "фунт/сут"}, {84, "тонна(кор.)/мин"}, {85, "тонна(кор.)/ч"}, {86, "тонна(кор.)/сут"},
    {87, "тонна(дл.)/ч"}, {88, "тонна(дл.)/сут"}, {20, "фут/с"}, {21, "м/с"}, {114, "дюйм/с"}, {115, "дюйм/мин"},
    {116, "фут/мин"}, {120, "м/ч"}, {40, "галлон"}, {41, "л"}, {42, "галлон(UK)"}, {43, "м³"}, {46, "баррель"},
    {110, "бушель"}, {111, "ярд³"}, {112, "фут³"}, {113, "дюйм³"}, {124, "баррель(US, жидк.)"}, {166, "н.м³"},
    {167, "н.л"}, {168, "ст.фут³"}, {236, "гл"}, {44, "фут"}, {45, "м"}, {47, "дюйм"}, {48, "см"}, {49, "мм"},
    {151, "фут+1/16″"}, {50, "мин"}, {51, "с"}, {52, "ч"}, {53, "сут"}, {60, "г"}, {61, "кг"}, {62, "т"},
    {63, "фунт"}, {64, "тонна (кор.)"}, {65, "тонна (дл.)"}, {125, "унция"}, {90, "отн. плотность"},
    {91, "г/см³"}, {92, "кг/м³ (ст. усл.)"}, {93, "фунт/галлон"}, {94, "фунт/фут³"}, {95, "г/мл"}, {96, "кг/л"},
    {97, "г/л"}, {98, "фунт/дюйм³"}, {99, "тонна(кор.)/ярд³"}, {100, "°Тваддель"}, {102, "°Боме (тяж.)"},
    {103, "°Боме (лёг.)"}, {104, "°API"}, {146, "мкг/л"}, {147, "мкг/м³"}, {54, "сСт"}, {55, "сП"}, {36, "мВ"},
    {58, "В"}, {39, "мА"}, {37, "Ом"}, {163, "кОм"}, {69, "Дж"}, {89, "декатерм"}, {126, "фунт-сила·фут"},
    {128, "кВт·ч"}, {162, "Мкал"}, {164, "МДж"}, {165, "БТЕ"}, {127, "кВт"}, {129, "л.с."}, {140, "Мкал/ч"},
    {141, "МДж/ч"}, {142, "БТЕ/ч"}, {117, "°/с"}, {118, "об/с"}, {119, "об/мин"}, {38, "Гц"}, {57, "%"},
    {59, "pH"}, {101, "°Брикс"}, {105, "% тв. (масс.)"}, {106, "% тв. (об.)"}, {107, "°Баллинга"},
    {108, "крепость (об.)"}, {109, "крепость (масс.)"}, {139, "ppm"}, {148, "% консистенции"}, {149, "об.%"},
    {150, "сухость пара, %"}, {152, "фут³/фунт"}, {153, "пФ"}, {154, "мл/л"}, {155, "мкл/л"}, {156, "дБ"},
    {160, "°Плато"}, {161, "%НКПР"}, {169, "ppb"}, {172, "н.м³"}, {240, "мл/с"}, {250, "не используется"},
    {251, "нет единицы"}, {252, "неизвестно"}, {253, "специальное"}
};

// The groups of flow units, which the screens offer for the range.
const char *const FLOW_GROUPS[] = {"flow", "emflow", "vortexflow", "vortexmassflow"};
// Groups of other quantities.
const char *const OTHER_GROUPS[] = {"volume", "mass", "temp", "current"};

// The mass-flow codes, which the vortex screen also takes when a driver has no
// mass-flow list of its own.
QSet<int> mass_flow_codes()
{
    // Codes 70 to 79 inclusive, ten in all, from г/с to т/сут. The mass flows in pounds and tons
    // from 80 on are in the unit table but stay outside this range.
    QSet<int> codes;
    for (int code = 70; code <= 79; ++code)
        codes.insert(code);
    return codes;
}

} // namespace

// A slot whose name ends in _data fills the table for the test of the same name, which then runs
// once for each row. A failed check ends only the current row, so the other rows still report.
class TestUnitUtils : public QObject
{
    Q_OBJECT

private slots:
    void every_code_once_with_its_label();
    void labels_data();
    void labels();
    void codes_outside_the_table_fall_back();
    void shared_labels_data();
    void shared_labels();
    void label_lookup_comes_back();
    void every_code_of_a_list_has_a_label_data();
    void every_code_of_a_list_has_a_label();
    void list_labels_come_back_to_the_list_data();
    void list_labels_come_back_to_the_list();
    void lists_of_different_quantities_do_not_overlap();
    void volume_and_mass_flow_lists_apart();
    void driver_families();
    void screen_edge_cases();
    void missing_groups_data();
    void missing_groups();
    void codes_without_label_skipped();
};

void TestUnitUtils::every_code_once_with_its_label()
{
    // Collected during the loop and not taken from table_codes(), whose set would already have
    // swallowed a repeated code.
    QSet<int> seen;
    for (const auto &[code, label] : unit_map()) {
        // The bounds are those of one unsigned byte.
        QVERIFY2(code >= 0 && code <= 255, qPrintable(QString::number(code)));
        QVERIFY2(!seen.contains(code), qPrintable(QStringLiteral("code %1 listed twice").arg(code)));
        seen.insert(code);
        // A label with a space at either end would look the same on the screen but fail an exact
        // lookup, so none may have one.
        QVERIFY2(!label.trimmed().isEmpty() && label == label.trimmed(), qPrintable(QString::number(code)));
        QCOMPARE(get_unit_name(code), label);
    }
    // A unit added to or removed from the program's table needs this number and UNIT_TABLE changed
    // along with it.
    QCOMPARE(unit_map().size(), std::size_t(189));
    // Must come before the loop: equal sizes keep the index i within both tables.
    QCOMPARE(unit_map().size(), UNIT_TABLE.size());
    // Compares position by position, because the order carries meaning: for a label with two
    // codes, the lookup returns the one further down.
    for (std::size_t i = 0; i < UNIT_TABLE.size(); ++i) {
        QCOMPARE(unit_map()[i].first, UNIT_TABLE[i].first);
        QCOMPARE(unit_map()[i].second, UNIT_TABLE[i].second);
    }
}

void TestUnitUtils::labels_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("label");

    QTest::newRow("cubic metres per hour") << 19 << QStringLiteral("м³/ч");
    QTest::newRow("percent") << 57 << QStringLiteral("%");
    // Code 252 has a label of its own, without a number. A code that is not listed gets the same
    // word with its number behind it, so 56 becomes "неизвестно (56)", and the two cases can be
    // told apart.
    QTest::newRow("special code unknown, no number") << 252 << QStringLiteral("неизвестно");
    // The characters beyond ASCII come out as written.
    QTest::newRow("degree sign") << 32 << QStringLiteral("°C");
    QTest::newRow("superscript two") << 9 << QStringLiteral("г/см²");
    QTest::newRow("double prime") << 151 << QStringLiteral("фут+1/16″");
    QTest::newRow("middle dot") << 126 << QStringLiteral("фунт-сила·фут");
}

void TestUnitUtils::labels()
{
    QFETCH(int, code);
    // QTEST fetches the expected value from the column named "label" itself, so only the code has
    // to be fetched above.
    QTEST(get_unit_name(code), "label");
}

void TestUnitUtils::codes_outside_the_table_fall_back()
{
    const QSet<int> listed = table_codes();
    // Runs one step beyond the byte range on both sides, so that -1 and 256 must also get the
    // fallback text and not fail.
    for (int code = -1; code <= 256; ++code) {
        if (!listed.contains(code))
            QCOMPARE(get_unit_name(code), QStringLiteral("неизвестно (%1)").arg(code));
    }
    // Two fixed cases beside the loop: 56 is a gap between listed codes, and 255 lies behind the
    // last one. They hold the exact text even if the loop's set of listed codes were wrong.
    QCOMPARE(get_unit_name(56), QStringLiteral("неизвестно (56)"));
    QCOMPARE(get_unit_name(255), QStringLiteral("неизвестно (255)"));
}

void TestUnitUtils::shared_labels_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("label");

    // The first code is the one that stands earlier in the table, since the test compares the pair
    // in that order.
    QTest::newRow("normal cubic metres per hour") << 121 << 188 << QStringLiteral("н.м³/ч");
    QTest::newRow("normal cubic metres per minute") << 182 << 189 << QStringLiteral("н.м³/мин");
    QTest::newRow("normal cubic metres") << 166 << 172 << QStringLiteral("н.м³");
}

void TestUnitUtils::shared_labels()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QString, label);

    // These are the only labels of two codes, the first one first in the table.
    const QMap<QString, QList<int>> codes = codes_by_label();
    // Two codes and no third, in table order.
    QCOMPARE(codes.value(label), (QList<int>{first, second}));
    int shared = 0;
    // Adds one for each label that has more than one code. With three such pairs, the 189 codes
    // have 186 different labels, so a new entry that reuses a label makes the count fail.
    for (const QList<int> &of_label : codes)
        shared += of_label.size() > 1;
    QCOMPARE(shared, 3);
    // The lookup gives the later code.
    QCOMPARE(unit_code_for_label(label), std::optional<int>(second));
}

void TestUnitUtils::label_lookup_comes_back()
{
    const QMap<QString, QList<int>> codes = codes_by_label();
    for (const auto &[code, label] : unit_map()) {
        const std::optional<int> found = unit_code_for_label(label);
        QVERIFY2(found.has_value(), qPrintable(label));
        // Holds for shared labels too: 121 gives "н.м³/ч", the lookup returns 188, and 188 has the
        // same label.
        QCOMPARE(get_unit_name(*found), label);
        // Only a label with a single code can lead back to the very code it came from.
        if (codes.value(label).size() == 1)
            QCOMPARE(*found, code);
    }
    // The fallback text is made up for display and is not in the table, so it must not turn back
    // into a code.
    QCOMPARE(unit_code_for_label(QStringLiteral("неизвестно (56)")), std::nullopt);
    QCOMPARE(unit_code_for_label(QString()), std::nullopt);
}

void TestUnitUtils::every_code_of_a_list_has_a_label_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("labels");
    // The expected labels are written out in the order of the list, because the test compares
    // order as well as content. Unlike the rows made from the groups, these are kept by hand: a
    // new list or a new unit in a list has to be entered here.
    QTest::newRow("flow") << "flow"
                          << QStringList{"л/мин", "м³/ч", "л/с", "м³/сут", "фут/с", "л/ч", "галлон/ч", "галлон/сут",
                                         "баррель/ч", "баррель/сут", "мл/с"};
    QTest::newRow("emflow") << "emflow" << QStringList{"м³/с", "м³/мин", "м³/ч", "л/с", "л/мин", "л/ч"};
    QTest::newRow("vortexflow") << "vortexflow"
                                << QStringList{"м³/сут", "м³/ч", "м³/мин", "м³/с", "л/ч", "л/мин", "л/с", "н.м³/ч",
                                               "н.м³/мин"};
    QTest::newRow("vortexmassflow") << "vortexmassflow"
                                    << QStringList{"кг/сут", "кг/ч", "кг/мин", "кг/с", "т/сут", "т/ч", "т/мин", "г/ч",
                                                   "г/мин", "г/с"};
    QTest::newRow("volume") << "volume" << QStringList{"л", "м³", "галлон", "баррель"};
    QTest::newRow("mass") << "mass" << QStringList{"г", "кг", "т"};
    QTest::newRow("temp") << "temp" << QStringList{"°C", "°F", "°K"};
    QTest::newRow("current") << "current" << QStringList{"мА"};
}

void TestUnitUtils::every_code_of_a_list_has_a_label()
{
    QFETCH(QString, name);
    QFETCH(QStringList, labels);
    const std::vector<int> &codes = group(vortex_unit_groups(), qPrintable(name));
    // A name that matches no group would give an empty list, and the loop over the codes would
    // then pass without checking anything.
    QVERIFY(!codes.empty());
    const QSet<int> listed = table_codes();
    // Every code needs an entry in the table, because unit_names leaves out codes without a label
    // and the unit would vanish from the choice without a word.
    for (const int code : codes)
        QVERIFY2(listed.contains(code), qPrintable(QStringLiteral("%1: code %2").arg(name).arg(code)));
    QCOMPARE(as_set(codes).size(), int(codes.size()));   // each code once
    QCOMPARE(unit_names(vortex_unit_groups(), name), labels);   // none skipped, in the list's order
}

void TestUnitUtils::list_labels_come_back_to_the_list_data()
{
    add_a_row_per_list();
}

void TestUnitUtils::list_labels_come_back_to_the_list()
{
    QFETCH(QString, name);
    // A label chosen from a list turns back into that list's code, unless
    // the label stands for two codes (the screens keep the list's code then).
    const std::vector<int> &codes = group(vortex_unit_groups(), qPrintable(name));
    // Covers the whole table and not just the list: the second code of a shared label may belong
    // to no list at all, yet the lookup can still return it.
    const QMap<QString, QList<int>> by_label = codes_by_label();
    for (const QString &label : unit_names(vortex_unit_groups(), name)) {
        // In "vortexflow" this passes over "н.м³/ч" and "н.м³/мин". The lookup gives 188 and 189
        // for them whichever code the list holds, so the result says nothing about the list.
        if (by_label.value(label).size() > 1)
            continue;
        const std::optional<int> code = unit_code_for_label(label);
        QVERIFY2(code && as_set(codes).contains(*code), qPrintable(label));
    }
}

void TestUnitUtils::lists_of_different_quantities_do_not_overlap()
{
    const UnitGroups &groups = vortex_unit_groups();
    QSet<int> flow;
    // The flow lists are merged without a check among themselves, since they share units on
    // purpose: "л/с" is in three of them.
    for (const char *name : FLOW_GROUPS)
        flow.unite(as_set(group(groups, name)));
    QSet<int> others;
    for (const char *name : OTHER_GROUPS) {
        const QSet<int> codes = as_set(group(groups, name));
        QVERIFY2(!codes.intersects(flow), name);
        // Checked before the group is added to the set. The other way round, each group would
        // collide with its own codes.
        QVERIFY2(!codes.intersects(others), name);
        others.unite(codes);
    }
}

void TestUnitUtils::volume_and_mass_flow_lists_apart()
{
    // The vortex screen tells mass flow from volume flow by these codes.
    const UnitGroups &groups = vortex_unit_groups();
    const QSet<int> mass = as_set(group(groups, "vortexmassflow"));
    // Compared as sets, so the order of the list does not matter here, but a missing code or one
    // too many does.
    QCOMPARE(mass, mass_flow_codes());
    // A mass-flow code in one of these lists would make a volume flow look like a mass flow.
    for (const char *name : {"flow", "emflow", "vortexflow"})
        QVERIFY2(!as_set(group(groups, name)).intersects(mass), name);
    // The labels are compared as well as the codes, because two codes can share one label: a
    // different code alone would not prove that the user sees a different unit.
    const QSet<QString> mass_labels{"г/с", "г/мин", "г/ч", "кг/с", "кг/мин", "кг/ч", "кг/сут", "т/мин", "т/ч", "т/сут"};
    for (const QString &label : unit_names(groups, QStringLiteral("vortexflow")))
        QVERIFY2(!mass_labels.contains(label), qPrintable(label));
}

void TestUnitUtils::driver_families()
{
    // The names are compared with their order. The vortex groups are the same six with
    // "vortexflow" and "vortexmassflow" placed after "emflow".
    QCOMPARE(group_names(electromag_unit_groups()),
             (QStringList{"flow", "emflow", "volume", "mass", "temp", "current"}));
    QCOMPARE(group_names(vortex_unit_groups()),
             (QStringList{"flow", "emflow", "vortexflow", "vortexmassflow", "volume", "mass", "temp", "current"}));

    // Groups of the same name hold the same codes in every driver family.
    for (const auto &[name, codes] : electromag_unit_groups())
        QCOMPARE(group(vortex_unit_groups(), qPrintable(name)), codes);
}

void TestUnitUtils::screen_edge_cases()
{
    QCOMPARE(unit_names(electromag_unit_groups(), QStringLiteral("temp")), (QStringList{"°C", "°F", "°K"}));
    // A family without a list gives an empty answer and no error, so a caller can ask for any list
    // and look at whether something came back.
    QVERIFY(unit_names(electromag_unit_groups(), QStringLiteral("vortexflow")).isEmpty());
    QVERIFY(unit_names(electromag_unit_groups(), QStringLiteral("vortexmassflow")).isEmpty());
    const QStringList vortex_flow = unit_names(vortex_unit_groups(), QStringLiteral("vortexflow"));
    QCOMPARE(vortex_flow.size(), 9);
    // Positions 7 and 8, the last two of the nine: the units at normal conditions come after the
    // ordinary flows.
    QCOMPARE(vortex_flow.mid(7), (QStringList{"н.м³/ч", "н.м³/мин"}));
    // The range lists hold the screens' first choice.
    QVERIFY(unit_names(electromag_unit_groups(), QStringLiteral("emflow")).contains("м³/ч"));
    QVERIFY(vortex_flow.contains("м³/ч"));
}

void TestUnitUtils::missing_groups_data()
{
    QTest::addColumn<QString>("group");

    QTest::newRow("unknown name") << QStringLiteral("pressure");
    QTest::newRow("empty name") << QString();
    // Names are matched exactly, so "Flow" does not find "flow".
    QTest::newRow("case differs") << QStringLiteral("Flow");
}

void TestUnitUtils::missing_groups()
{
    QFETCH(QString, group);
    // Asked of both families, since neither may answer an unknown name with some other list.
    QVERIFY(unit_names(electromag_unit_groups(), group).isEmpty());
    QVERIFY(unit_names(vortex_unit_groups(), group).isEmpty());
}

void TestUnitUtils::codes_without_label_skipped()
{
    // Codes 56 and 255 are not in the table, while 19 and 57 are. The two without a label are left
    // out, not shown with the fallback text, and the others keep their order: "м³/ч", then "%". A
    // position in the names is therefore not always the same position in the codes.
    const UnitGroups groups{{QStringLiteral("mixed"), {56, 19, 255, 57}}};
    QCOMPARE(unit_names(groups, QStringLiteral("mixed")), (QStringList{"м³/ч", "%"}));
}

// Runs the tests without creating an application object, which is enough here, as they work on
// tables and strings with no event loop or window.
QTEST_APPLESS_MAIN(TestUnitUtils)
#include "test_unit_utils.moc"
