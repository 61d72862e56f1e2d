#include "utils/unit_utils.h"

#include <QSet>
#include <QtTest>

namespace {

// The codes of the HART common table that carry no label of their own.
QSet<int> codes_without_label()
{
    QSet<int> codes{56, 66, 67, 68, 143, 144, 157, 158, 159, 170, 171, 173, 254, 255};
    for (int code = 191; code <= 234; ++code)
        codes.insert(code);
    for (int code = 241; code <= 249; ++code)
        codes.insert(code);
    return codes;
}

int position_in_table(int code)
{
    const auto &table = unit_map();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].first == code)
            return static_cast<int>(i);
    }
    return -1;
}

QStringList group_names(const UnitGroups &groups)
{
    QStringList names;
    for (const auto &group : groups)
        names.append(group.first);
    return names;
}

} // namespace

class TestUnitUtils : public QObject
{
    Q_OBJECT

private slots:
    void table_covers_every_byte();
    void labels_data();
    void labels();
    void fallback_data();
    void fallback();
    void shared_labels_data();
    void shared_labels();
    void label_lookup();
    void group_labels_data();
    void group_labels();
    void driver_families();
    void missing_groups_data();
    void missing_groups();
    void codes_without_label_skipped();
};

void TestUnitUtils::table_covers_every_byte()
{
    const QSet<int> unlabelled = codes_without_label();
    QCOMPARE(unit_map().size(), std::size_t(189));

    QSet<int> seen;
    for (const auto &[code, label] : unit_map()) {
        QVERIFY2(!seen.contains(code), qPrintable(QStringLiteral("code %1 listed twice").arg(code)));
        seen.insert(code);
        QVERIFY2(!unlabelled.contains(code), qPrintable(QStringLiteral("code %1 should have no label").arg(code)));
        QVERIFY(!label.isEmpty());
        QCOMPARE(get_unit_name(code), label);
    }
    for (int code = 0; code <= 255; ++code)
        QVERIFY2(seen.contains(code) || unlabelled.contains(code), qPrintable(QStringLiteral("code %1 lost").arg(code)));

    QCOMPARE(unit_map().front(), std::make_pair(0, QStringLiteral("безразмерно")));
    QCOMPARE(unit_map().back(), std::make_pair(253, QStringLiteral("специальное")));
}

void TestUnitUtils::labels_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("label");

    QTest::newRow("cubic metres per hour") << 19 << QStringLiteral("м³/ч");
    QTest::newRow("percent") << 57 << QStringLiteral("%");
    QTest::newRow("special code unknown, no number") << 252 << QStringLiteral("неизвестно");
    QTest::newRow("degree sign") << 32 << QStringLiteral("°C");
    QTest::newRow("superscript two") << 9 << QStringLiteral("г/см²");
    QTest::newRow("double prime") << 151 << QStringLiteral("фут+1/16″");
    QTest::newRow("middle dot") << 126 << QStringLiteral("фунт-сила·фут");
    QTest::newRow("milliampere") << 39 << QStringLiteral("мА");
    QTest::newRow("megapascal") << 237 << QStringLiteral("МПа");
    QTest::newRow("millilitres per second") << 240 << QStringLiteral("мл/с");
    QTest::newRow("not used") << 250 << QStringLiteral("не используется");
}

void TestUnitUtils::labels()
{
    QFETCH(int, code);
    QTEST(get_unit_name(code), "label");
}

void TestUnitUtils::fallback_data()
{
    QTest::addColumn<int>("code");

    const QList<int> unlabelled = codes_without_label().values();
    for (int code : unlabelled)
        QTest::addRow("code %d", code) << code;
    QTest::newRow("negative") << -1;
    QTest::newRow("beyond a byte") << 256;
}

void TestUnitUtils::fallback()
{
    QFETCH(int, code);
    QCOMPARE(get_unit_name(code), QStringLiteral("неизвестно (%1)").arg(code));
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

    QCOMPARE(get_unit_name(first), label);
    QCOMPARE(get_unit_name(second), label);
    QVERIFY(position_in_table(first) < position_in_table(second));
    QCOMPARE(unit_code_for_label(label), std::optional<int>(second));
}

void TestUnitUtils::label_lookup()
{
    for (const auto &[code, label] : unit_map()) {
        const std::optional<int> found = unit_code_for_label(label);
        QVERIFY2(found.has_value(), qPrintable(label));
        QCOMPARE(get_unit_name(*found), label);
    }
    QCOMPARE(unit_code_for_label(QStringLiteral("м³/ч")), std::optional<int>(19));
    QCOMPARE(unit_code_for_label(QStringLiteral("неизвестно (56)")), std::nullopt);
    QCOMPARE(unit_code_for_label(QString()), std::nullopt);
}

void TestUnitUtils::group_labels_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("flow") << QStringLiteral("flow")
                          << QStringList{"л/мин", "м³/ч", "л/с", "м³/сут", "фут/с", "л/ч", "галлон/ч",
                                         "галлон/сут", "баррель/ч", "баррель/сут", "мл/с"};
    QTest::newRow("emflow") << QStringLiteral("emflow")
                            << QStringList{"м³/с", "м³/мин", "м³/ч", "л/с", "л/мин", "л/ч"};
    QTest::newRow("vortexflow") << QStringLiteral("vortexflow")
                                << QStringList{"м³/сут", "м³/ч", "м³/мин", "м³/с", "л/ч", "л/мин", "л/с",
                                               "н.м³/ч", "н.м³/мин"};
    QTest::newRow("vortexmassflow") << QStringLiteral("vortexmassflow")
                                    << QStringList{"кг/сут", "кг/ч", "кг/мин", "кг/с", "т/сут", "т/ч", "т/мин",
                                                   "г/ч", "г/мин", "г/с"};
    QTest::newRow("volume") << QStringLiteral("volume") << QStringList{"л", "м³", "галлон", "баррель"};
    QTest::newRow("mass") << QStringLiteral("mass") << QStringList{"г", "кг", "т"};
    QTest::newRow("temp") << QStringLiteral("temp") << QStringList{"°C", "°F", "°K"};
    QTest::newRow("current") << QStringLiteral("current") << QStringList{"мА"};
}

void TestUnitUtils::group_labels()
{
    QFETCH(QString, group);
    QFETCH(QStringList, expected);

    QCOMPARE(unit_names(vortex_unit_groups(), group), expected);
    const bool electromag_holds = group != QLatin1String("vortexflow") && group != QLatin1String("vortexmassflow");
    QCOMPARE(unit_names(electromag_unit_groups(), group), electromag_holds ? expected : QStringList());
}

void TestUnitUtils::driver_families()
{
    QCOMPARE(group_names(electromag_unit_groups()),
             (QStringList{"flow", "emflow", "volume", "mass", "temp", "current"}));
    QCOMPARE(group_names(vortex_unit_groups()),
             (QStringList{"flow", "emflow", "vortexflow", "vortexmassflow", "volume", "mass", "temp", "current"}));

    for (const auto &[name, codes] : electromag_unit_groups()) {
        const auto same = std::find_if(vortex_unit_groups().begin(), vortex_unit_groups().end(),
                                       [&name = name](const auto &group) { return group.first == name; });
        QVERIFY(same != vortex_unit_groups().end());
        QCOMPARE(same->second, codes);
    }

    // The vortex screen tells mass flow from volume flow by these codes.
    const auto mass_flow = std::find_if(vortex_unit_groups().begin(), vortex_unit_groups().end(),
                                        [](const auto &group) { return group.first == QLatin1String("vortexmassflow"); });
    QVERIFY(mass_flow != vortex_unit_groups().end());
    QCOMPARE(mass_flow->second, (std::vector<int>{76, 75, 74, 73, 79, 78, 77, 72, 71, 70}));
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
