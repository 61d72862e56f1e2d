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
    QSet<int> codes;
    for (const auto &[code, label] : unit_map())
        codes.insert(code);
    return codes;
}

// The codes of every label, in table order.
QMap<QString, QList<int>> codes_by_label()
{
    QMap<QString, QList<int>> codes;
    for (const auto &[code, label] : unit_map())
        codes[label] << code;
    return codes;
}

const std::vector<int> &group(const UnitGroups &groups, const char *name)
{
    static const std::vector<int> none;
    for (const auto &[group_name, codes] : groups) {
        if (group_name == QLatin1String(name))
            return codes;
    }
    return none;
}

QSet<int> as_set(const std::vector<int> &codes)
{
    return QSet<int>(codes.begin(), codes.end());
}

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
    for (const auto &entry : vortex_unit_groups())
        QTest::newRow(qPrintable(entry.first)) << entry.first;
}

// The groups of flow units, which the screens offer for the range.
const char *const FLOW_GROUPS[] = {"flow", "emflow", "vortexflow", "vortexmassflow"};
// Groups of other quantities.
const char *const OTHER_GROUPS[] = {"volume", "mass", "temp", "current"};

// The mass-flow codes, which the vortex screen also takes when a driver has no
// mass-flow list of its own.
QSet<int> mass_flow_codes()
{
    QSet<int> codes;
    for (int code = 70; code <= 79; ++code)
        codes.insert(code);
    return codes;
}

} // namespace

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
    QSet<int> seen;
    for (const auto &[code, label] : unit_map()) {
        QVERIFY2(code >= 0 && code <= 255, qPrintable(QString::number(code)));
        QVERIFY2(!seen.contains(code), qPrintable(QStringLiteral("code %1 listed twice").arg(code)));
        seen.insert(code);
        QVERIFY2(!label.trimmed().isEmpty() && label == label.trimmed(), qPrintable(QString::number(code)));
        QCOMPARE(get_unit_name(code), label);
    }
    QCOMPARE(unit_map().size(), std::size_t(189));
}

void TestUnitUtils::labels_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("label");

    QTest::newRow("cubic metres per hour") << 19 << QStringLiteral("м³/ч");
    QTest::newRow("percent") << 57 << QStringLiteral("%");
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
    QTEST(get_unit_name(code), "label");
}

void TestUnitUtils::codes_outside_the_table_fall_back()
{
    const QSet<int> listed = table_codes();
    for (int code = -1; code <= 256; ++code) {
        if (!listed.contains(code))
            QCOMPARE(get_unit_name(code), QStringLiteral("неизвестно (%1)").arg(code));
    }
    QCOMPARE(get_unit_name(56), QStringLiteral("неизвестно (56)"));
    QCOMPARE(get_unit_name(255), QStringLiteral("неизвестно (255)"));
}

void TestUnitUtils::shared_labels_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("label");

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
    QCOMPARE(codes.value(label), (QList<int>{first, second}));
    int shared = 0;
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
        QCOMPARE(get_unit_name(*found), label);
        if (codes.value(label).size() == 1)
            QCOMPARE(*found, code);
    }
    QCOMPARE(unit_code_for_label(QStringLiteral("неизвестно (56)")), std::nullopt);
    QCOMPARE(unit_code_for_label(QString()), std::nullopt);
}

void TestUnitUtils::every_code_of_a_list_has_a_label_data()
{
    add_a_row_per_list();
}

void TestUnitUtils::every_code_of_a_list_has_a_label()
{
    QFETCH(QString, name);
    const std::vector<int> &codes = group(vortex_unit_groups(), qPrintable(name));
    QVERIFY(!codes.empty());
    const QSet<int> listed = table_codes();
    QStringList labels;
    for (const int code : codes) {
        QVERIFY2(listed.contains(code), qPrintable(QStringLiteral("%1: code %2").arg(name).arg(code)));
        labels << get_unit_name(code);
    }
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
    const QMap<QString, QList<int>> by_label = codes_by_label();
    for (const QString &label : unit_names(vortex_unit_groups(), name)) {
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
    for (const char *name : FLOW_GROUPS)
        flow.unite(as_set(group(groups, name)));
    QSet<int> others;
    for (const char *name : OTHER_GROUPS) {
        const QSet<int> codes = as_set(group(groups, name));
        QVERIFY2(!codes.intersects(flow), name);
        QVERIFY2(!codes.intersects(others), name);
        others.unite(codes);
    }
}

void TestUnitUtils::volume_and_mass_flow_lists_apart()
{
    // The vortex screen tells mass flow from volume flow by these codes.
    const UnitGroups &groups = vortex_unit_groups();
    const QSet<int> mass = as_set(group(groups, "vortexmassflow"));
    QCOMPARE(mass, mass_flow_codes());
    for (const char *name : {"flow", "emflow", "vortexflow"})
        QVERIFY2(!as_set(group(groups, name)).intersects(mass), name);
    QSet<QString> mass_labels;
    for (const int code : mass)
        mass_labels.insert(get_unit_name(code));
    for (const QString &label : unit_names(groups, QStringLiteral("vortexflow")))
        QVERIFY2(!mass_labels.contains(label), qPrintable(label));
}

void TestUnitUtils::driver_families()
{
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
    QVERIFY(unit_names(electromag_unit_groups(), QStringLiteral("vortexflow")).isEmpty());
    QVERIFY(unit_names(electromag_unit_groups(), QStringLiteral("vortexmassflow")).isEmpty());
    const QStringList vortex_flow = unit_names(vortex_unit_groups(), QStringLiteral("vortexflow"));
    QCOMPARE(vortex_flow.size(), 9);
    QCOMPARE(vortex_flow.mid(7), (QStringList{"н.м³/ч", "н.м³/мин"}));
    // The range lists hold the screens' first choice.
    QVERIFY(unit_names(electromag_unit_groups(), QStringLiteral("emflow")).contains(get_unit_name(19)));
    QVERIFY(vortex_flow.contains(get_unit_name(19)));
}

void TestUnitUtils::missing_groups_data()
{
    QTest::addColumn<QString>("group");

    QTest::newRow("unknown name") << QStringLiteral("pressure");
    QTest::newRow("empty name") << QString();
    QTest::newRow("case differs") << QStringLiteral("Flow");
}

void TestUnitUtils::missing_groups()
{
    QFETCH(QString, group);
    QVERIFY(unit_names(electromag_unit_groups(), group).isEmpty());
    QVERIFY(unit_names(vortex_unit_groups(), group).isEmpty());
}

void TestUnitUtils::codes_without_label_skipped()
{
    const UnitGroups groups{{QStringLiteral("mixed"), {56, 19, 255, 57}}};
    QCOMPARE(unit_names(groups, QStringLiteral("mixed")), (QStringList{"м³/ч", "%"}));
}

QTEST_APPLESS_MAIN(TestUnitUtils)
#include "test_unit_utils.moc"
