// Every number entry of the four screens against the simulated meter: a
// decimal comma is the decimal point, the meter receives the same frames as
// for the point, and a text that is no number is refused as before.
#include "devices/electromag_device.h"
#include "devices/electromag_exp_device.h"
#include "devices/vortex_exp_device.h"
#include "guis/choice_box.h"
#include "guis/electromag_exp_gui.h"
#include "guis/electromag_exp_identity_block.h"
#include "guis/electromag_extra_block.h"
#include "guis/electromag_gui.h"
#include "guis/electromag_outputs_block.h"
#include "guis/vortex_exp_gui.h"
#include "guis/vortex_gui.h"
#include "guis/vortex_media_block.h"
#include "guis/vortex_outputs_block.h"
#include "screen_fixture.h"

#include <QLineEdit>
#include <QTest>

namespace {

// What one write sent and logged.
struct Outcome {
    QStringList requests;
    QStringList lines;
};

// Types `text` into the electromagnetic screen's entry `entry` and presses its write.
template <typename Screen, typename Driver>
Outcome write_electromag(const QString &entry, const QString &text)
{
    ScreenFixture<Screen, Driver> f;
    f.mark();
    if (entry == "range") {
        f.screen->outputs_block()->upper_range_entry()->setText(text);
        f.screen->outputs_block()->write_settings();
        settle();
    } else if (entry == "cutoff") {
        f.screen->extra_block()->cutoff_entry()->setText(text);
        f.screen->extra_block()->write_extra_params();
        settle();
    } else if constexpr (std::is_same_v<Screen, ElectromagExpReaderFrame>) {
        f.screen->identity_block()->sensor_coeff_entry()->setText(text);
        f.screen->identity_block()->write_sensor_coeff();
        settle();
    }
    return {f.requests(), f.lines()};
}

// The same on a vortex screen; the other entries of the write hold numbers.
template <typename Screen, typename Driver>
Outcome write_vortex(const QString &entry, const QString &text)
{
    ScreenFixture<Screen, Driver> f;
    VortexOutputsBlock *outputs = f.screen->outputs_block();
    VortexMediaBlock *media = f.screen->media_block();
    outputs->upv_entry()->setText(entry == "range" ? text : QStringLiteral("100"));
    outputs->avg_damping_entry()->setText(entry == "damping" ? text : QStringLiteral("1"));
    const QList<std::pair<QString, QLineEdit *>> media_entries{{"liquid density", media->liquid_density_entry()},
                                                               {"gas density", media->gas_density_entry()},
                                                               {"gas pressure", media->gas_press_entry()},
                                                               {"gas temperature", media->gas_temp_entry()}};
    for (const auto &[name, field] : media_entries)
        field->setText(entry == name ? text : QStringLiteral("5"));
    const bool gas = entry.startsWith("gas");
    ChoiceBox *mode = media->media_mode_combobox();
    const int index = mode->findData(gas ? 2 : 0);   // gas or liquid, volume flow
    mode->setCurrentIndex(index);
    emit mode->activated(index);
    f.mark();
    if (entry == "range" || entry == "damping")
        outputs->write_settings();
    else
        media->write_media_params();
    settle();
    return {f.requests(), f.lines()};
}

Outcome write_on(const QString &screen, const QString &entry, const QString &text)
{
    if (screen == "electromag")
        return write_electromag<ElectromagReaderFrame, ElectromagDevice>(entry, text);
    if (screen == "electromag service")
        return write_electromag<ElectromagExpReaderFrame, ElectromagExpDevice>(entry, text);
    if (screen == "vortex")
        return write_vortex<VortexReaderFrame, VortexDevice>(entry, text);
    return write_vortex<VortexExpReaderFrame, VortexExpDevice>(entry, text);
}

} // namespace

class TestNumberEntries : public QObject {
    Q_OBJECT
private slots:
    void comma_is_the_decimal_point_data();
    void comma_is_the_decimal_point();
};

void TestNumberEntries::comma_is_the_decimal_point_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("point");
    QTest::addColumn<int>("write_command");   // the command that carries the value
    QTest::addColumn<QString>("refusal");     // what a text that is no number logs

    const QString range_junk = "❌ Некорректное значение диапазона: «%1» не является числом";
    const QString vortex_range_junk = "❌ Некорректное значение диапазона: «%1» — не число";
    const QString media_junk = "❌ Некорректное числовое значение: «%1» — не число";
    for (const QString screen : {"electromag", "electromag service"}) {
        QTest::addRow("%s: range", qPrintable(screen)) << screen << "range" << "120.5" << 35 << range_junk;
        QTest::addRow("%s: cut-off", qPrintable(screen))
            << screen << "cutoff" << "2.5" << 133 << "ℹ️ Изменений нет — записывать нечего";
    }
    QTest::newRow("electromag service: sensor coefficient")
        << "electromag service" << "coefficient" << "1.25" << 133 << "⚠️ Неверный К-фактор: %1";
    for (const QString screen : {"vortex", "vortex service"}) {
        QTest::addRow("%s: range", qPrintable(screen)) << screen << "range" << "120.5" << 35 << vortex_range_junk;
        QTest::addRow("%s: damping", qPrintable(screen))
            << screen << "damping" << "2.5" << 34 << "❌ Некорректное значение демпфирования: «%1» — не число";
        for (const QString entry : {"liquid density", "gas density", "gas pressure", "gas temperature"})
            QTest::addRow("%s: %s", qPrintable(screen), qPrintable(entry))
                << screen << entry << "12.5" << 149 << media_junk;
    }
}

void TestNumberEntries::comma_is_the_decimal_point()
{
    QFETCH(QString, screen);
    QFETCH(QString, entry);
    QFETCH(QString, point);
    QFETCH(int, write_command);
    QFETCH(QString, refusal);

    const Outcome with_point = write_on(screen, entry, point);
    const auto value_writes = [write_command](const QStringList &requests) {
        return requests.filter(QRegularExpression(QStringLiteral("^%1:").arg(write_command)));
    };
    QVERIFY2(!value_writes(with_point.requests).isEmpty(), qPrintable(with_point.lines.join('\n')));

    QString comma = point;
    comma.replace('.', ',');
    const Outcome with_comma = write_on(screen, entry, comma);
    QCOMPARE(with_comma.requests, with_point.requests);

    for (const QString junk : {"1,2.3", "1,000,000", "12 5", "abc"}) {
        const Outcome refused = write_on(screen, entry, junk);
        QCOMPARE(value_writes(refused.requests), QStringList());
        QVERIFY2(refused.lines.contains(refusal.contains("%1") ? refusal.arg(junk) : refusal),
                 qPrintable(refused.lines.join('\n')));
    }
}

QTEST_MAIN(TestNumberEntries)
#include "test_number_entries.moc"
