// The name proposed for a meter's configuration file.
#include "config/config_file_name.h"

#include <QTest>

// QFETCH and addColumn move values through QVariant, so DriverClass must be a registered metatype
// before it can be the type of a data column.
Q_DECLARE_METATYPE(DriverClass)

class TestConfigFileName : public QObject {
    Q_OBJECT
private slots:
    // QTest runs this slot first and then calls the test below once for each row added here.
    void names_the_family_the_meter_and_the_time_data();
    void names_the_family_the_meter_and_the_time();
};

void TestConfigFileName::names_the_family_the_meter_and_the_time_data()
{
    QTest::addColumn<DriverClass>("family");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<quint32>("device_id");
    QTest::addColumn<QString>("name");
    QTest::newRow("tag") << DriverClass::Electromag << "FT-101" << quint32(0x00abcd)
                         << "electromag_FT-101_20261215_093005.json";
    QTest::newRow("tag in Cyrillic") << DriverClass::Vortex << "Расход-2" << quint32(1)
                                     << "vortex_Расход-2_20261215_093005.json";
    // The outer spaces are trimmed and contribute nothing, while the inner space, slashes, dots
    // and colon each become one underscore. The four characters of "/../" therefore give four
    // underscores, and no path separator is left in the name.
    QTest::newRow("spaces around, inside and a path") << DriverClass::Vortex << "  FV 205/../a:b.c  " << quint32(1)
                                                      << "vortex_FV_205____a_b_c_20261215_093005.json";
    // An empty tag is replaced by the device id as six uppercase hex digits with leading zeros
    // kept, so 0xabcd gives 00ABCD.
    QTest::newRow("no tag") << DriverClass::Electromag << "" << quint32(0x00abcd)
                            << "electromag_00ABCD_20261215_093005.json";
    QTest::newRow("only spaces") << DriverClass::Vortex << "        " << quint32(0xfedcba)
                                 << "vortex_FEDCBA_20261215_093005.json";
}

void TestConfigFileName::names_the_family_the_meter_and_the_time()
{
    QFETCH(DriverClass, family);
    QFETCH(QString, tag);
    QFETCH(quint32, device_id);
    QFETCH(QString, name);
    // The time is passed in, so the expected names are fixed. Hour 9 and second 5 show that single
    // digits are padded: 093005.
    const QDateTime at(QDate(2026, 12, 15), QTime(9, 30, 5));
    QCOMPARE(config_file_name(family, tag, device_id, at), name);
}

QTEST_GUILESS_MAIN(TestConfigFileName)
#include "test_config_file_name.moc"
