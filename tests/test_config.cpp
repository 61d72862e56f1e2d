// A meter's configuration against the in-process simulator: the file written
// and read back, files refused, and save → change on the meter → compare →
// restore → compare, with the simulator's record of requests proving what
// was written.
#include "config/config_families.h"
#include "config/config_file.h"
#include "config/config_operations.h"
#include "devices/electromag_exp_device.h"
#include "devices/vortex_exp_device.h"
#include "flaky_link.h"
#include "journal/journal_reader.h"
#include "request_record.h"
#include "simulated_meter.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// A meter of a family on the simulator, its configuration operations and
// what they said.
struct ConfigBench {
    // The initialisers read `family` and then `instrument`, which works because the members are
    // declared in that same order. Vortex and Generic pick their own simulator kind; whatever else
    // is passed gets the electromagnetic one.
    explicit ConfigBench(DriverClass family_)
        : family(family_),
          instrument(std::make_shared<sim::Instrument>(family == DriverClass::Vortex    ? sim::DeviceKind::Vortex
                                                       : family == DriverClass::Generic ? sim::DeviceKind::Generic
                                                                                        : sim::DeviceKind::Electromag)),
          link(std::make_shared<sim::SimLink>(instrument))
    {
    }

    // The configuration operations on the meter as detection found it, on
    // `port` when given (one wrapping `link`).
    ConfigMeter meter(std::shared_ptr<HartLink> port = {})
    {
        // The address is the device type bytes followed by the device ID bytes, copied from the
        // state at this moment. A test that gives the meter another device ID has to do so before
        // calling meter(), or the operations would go on using the old address and serial number.
        const QByteArray address = state().device_type + state().device_id;
        DeviceIdentity identity;
        identity.model = family == DriverClass::Vortex ? QStringLiteral("Кредан-А") : QStringLiteral("Сорвел-А");
        // Upper-case hex of the device type, so bytes C1 A4 become "C1A4". The unit's own three ID
        // bytes go into serial_number below.
        identity.device_id = QString::fromLatin1(state().device_type.toHex()).toUpper();
        // The three ID bytes are joined with the highest first: 01 E2 40 gives 0x01E240, which is
        // 123456. The casts to quint8 matter because QByteArray holds char, which may be signed,
        // and E2 would otherwise be widened as a negative number.
        identity.serial_number = quint32(quint8(state().device_id[0])) << 16
                                 | quint32(quint8(state().device_id[1])) << 8 | quint8(state().device_id[2]);
        // The callback does nothing, so whatever is reported through it is dropped. The tests
        // judge an operation by its outcome, by the lines from say() and by the simulator's
        // requests.
        return ConfigMeter(family, identity, port ? port : link, address,
                           [](const std::optional<QString> &, const QString &) {});
    }
    // Gives the live state by reference, so a test can alter the meter behind the operations' back
    // without sending a request that commands() or writes() would then count.
    sim::State &state() { return instrument->state(); }

    // The sink holds a pointer to this bench and appends to `lines`, so it must not be called
    // after the bench is gone. Lines pile up over successive operations until mark() or the test
    // itself clears them.
    LineSink say()
    {
        return [this](const QString &line) { lines << line; };
    }
    // The command numbers received since the last mark, command 0 left out.
    QList<int> commands() const { return long_request_commands(instrument->requests().mid(mark_at)); }
    // Those that write.
    QList<int> writes() const
    {
        // Writes are found by exclusion: a command missing from this set counts as a write. An
        // operation that starts to use another read command needs it added here, or the tests
        // expecting no writes, or an exact list of them, will fail.
        static const QSet<int> reads{3, 12, 13, 15, 20, 128, 132, 144};
        QList<int> out;
        for (int c : commands())
            if (!reads.contains(c))
                out << c;
        return out;
    }
    // Starts a fresh observation by remembering how long the request log is now and dropping the
    // collected lines. The log itself is kept. Tests call it after saved() and after preparing the
    // meter, so that the traffic and lines of the preparation do not enter the checks.
    void mark()
    {
        mark_at = instrument->requests().size();
        lines.clear();
    }

    // Saves through the real operation and loads the result from disk, so the returned
    // configuration has passed through both the writer and the reader. An outcome other than Done
    // is only logged here, with the lines that explain it; the calling test notices it by its own
    // checks.
    MeterConfig saved()
    {
        ConfigMeter m = meter();
        const QString path = dir.filePath(QStringLiteral("meter.json"));
        const ConfigOutcome outcome = save_config(m, path, say());
        if (outcome.kind != ConfigOutcome::Done)
            qWarning() << lines;
        return load_config_file(path);
    }

    DriverClass family;
    std::shared_ptr<sim::Instrument> instrument;
    std::shared_ptr<sim::SimLink> link;
    // Holds the saved files and the journal; QTemporaryDir deletes the directory together with the
    // bench, so each bench starts with an empty one.
    QTemporaryDir dir;
    QStringList lines;
    // Index into the simulator's request log where commands() and writes() start. Zero takes in
    // everything since the bench was built.
    qsizetype mark_at = 0;
};

// Handed to restore_config wherever it expects something to run on the link; the empty body
// returns at once, so the restores under test take no extra time there.
const auto no_wait = [](HartLink &) {};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. The class has no fields: every test builds its own ConfigBench, so none
// depends on another having run before it.
class TestConfig : public QObject {
    Q_OBJECT
private slots:
    void saved_file_reads_back_data();
    void saved_file_reads_back();
    void value_not_given_is_absent();
    void unanswered_values_come_before_any_match();
    void refused_files_data();
    void refused_files();
    void save_change_compare_restore_data();
    void save_change_compare_restore();
    void restore_writes_the_files_lower_range();
    void restore_to_another_meter_keeps_its_identity();
    void identity_texts_go_where_asked_data();
    void identity_texts_go_where_asked();
    void refused_write_is_told_and_compared();
    void refused_range_says_whether_the_unit_changed_data();
    void refused_range_says_whether_the_unit_changed();
    void other_family_is_refused();
    void every_setting_is_read_and_written_data();
    void every_setting_is_read_and_written();
    void companion_is_the_files_else_the_meters_data();
    void companion_is_the_files_else_the_meters();
    void refused_mode_keeps_the_range_data();
    void refused_mode_keeps_the_range();
    void a_pulled_port_stops_the_restore();
};

// Each row names the complete set of keys expected in a family's file, in any order, since the
// test sorts them. A setting added to one of these two families must be added to its row as well.
void TestConfig::saved_file_reads_back_data()
{
    QTest::addColumn<DriverClass>("family");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("electromagnetic")
        << DriverClass::Electromag
        << QStringList{"tag", "descriptor", "date", "message", "long_tag", "range_unit", "range_lower", "range_upper",
                       "pulse_weight", "flow_direction", "low_flow_cutoff", "damping", "empty_pipe_diagnostics",
                       "k_factor"};
    QTest::newRow("vortex") << DriverClass::Vortex
                            << QStringList{"tag", "descriptor", "date", "message", "long_tag", "measuring_mode",
                                           "range_unit", "range_lower", "range_upper", "damping", "liquid_density",
                                           "gas_density", "gas_pressure", "gas_temperature"};
}

void TestConfig::saved_file_reads_back()
{
    QFETCH(DriverClass, family);
    QFETCH(QStringList, keys);
    ConfigBench bench{family};
    bench.state().tag = QStringLiteral("LINE-7");
    // 42.5 has an exact binary form, so the float in the meter and the double read from the file
    // are the same number and rounding plays no part in the check below.
    bench.state().upper_range = 42.5f;
    const MeterConfig file = bench.saved();

    // The keys are gathered in the order the container yields them and are not sorted here, so the
    // comparison also relies on `values` iterating in key order. Equality of the whole lists
    // catches an extra key as well as a missing one.
    QStringList saved;
    for (const auto &[key, value] : file.values)
        saved << key;
    std::sort(keys.begin(), keys.end());
    QCOMPARE(saved, keys);
    QCOMPARE(std::get<QString>(file.values.at("tag").value), QString("LINE-7"));
    QCOMPARE(std::get<double>(file.values.at("range_upper").value), 42.5);
    // The unit travels with the number: 19 is the code the meter holds for м³/ч, and a range value
    // without it could not be compared or restored meaningfully.
    QCOMPARE(file.values.at("range_upper").unit_code, std::optional<int>(19));
    QCOMPARE(file.meter.family, family);
    QCOMPARE(device_id_text(file.meter.device_id), QString::fromLatin1(bench.state().device_id.toHex()).toUpper());
    QVERIFY(file.saved_at.isValid());

    // The meter just saved compares clean.
    ConfigMeter meter = bench.meter();
    const ConfigOutcome outcome = compare_config(meter, file, bench.say());
    QCOMPARE(outcome.kind, ConfigOutcome::Done);
    QCOMPARE(bench.lines.last(), QString("✅ Конфигурация совпадает с файлом"));
}

void TestConfig::value_not_given_is_absent()
{
    ConfigBench bench{DriverClass::Electromag};
    // With command 20 unanswered the save must still produce a file, reporting PartlyFailed and
    // leaving the value out, instead of giving up or storing an empty text that a later restore
    // could write to the meter.
    bench.instrument->faults().silent_commands = {20};   // the long tag
    ConfigMeter meter = bench.meter();
    const QString path = bench.dir.filePath("meter.json");
    QCOMPARE(save_config(meter, path, bench.say()).kind, ConfigOutcome::PartlyFailed);
    QCOMPARE(bench.lines.first(), QString("⚠️ Конфигурация сохранена в %1 без того, что прибор не дал:").arg(path));
    const MeterConfig file = load_config_file(path);
    QVERIFY(!file.values.count("long_tag"));
    QVERIFY(file.values.count("tag"));
    // The raw bytes are searched as well, because a null or blank entry under this key could be
    // dropped by the reader and so go unseen in the parsed configuration.
    QFile raw(path);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QVERIFY(!raw.readAll().contains("long_tag"));

    // Compared later, the value the file lacks is no difference.
    bench.instrument->faults().silent_commands.clear();
    bench.lines.clear();
    // The meter now answers command 20 and has a long tag that the file lacks. The outcome is
    // still Done, because the comparison goes by the values the file holds.
    QCOMPARE(compare_config(meter, file, bench.say()).kind, ConfigOutcome::Done);
}

// A meter that does not give a value the file has: the comparison says so
// first, and what it could compare matches without a «✅» that would cover all.
void TestConfig::unanswered_values_come_before_any_match()
{
    ConfigBench bench{DriverClass::Electromag};
    const MeterConfig file = bench.saved();
    // The fault is set after saved(), so the file does contain the long tag and it is the
    // comparison alone that cannot get it from the meter. Set any earlier, this would repeat the
    // case of a value absent from the file.
    bench.instrument->faults().silent_commands = {20};   // the long tag
    ConfigMeter meter = bench.meter();
    bench.mark();
    compare_config(meter, file, bench.say());
    QCOMPARE(bench.lines, (QStringList{"⚠️ Прибор не дал значений, сравнить не с чем: Длинная метка",
                                       "ℹ️ Остальные значения совпадают с файлом"}));
}

void TestConfig::refused_files_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // A well-formed meter block shared by the rows built with file(), so that the reader gets past
    // it and the refusal comes from the one thing the row spoils.
    const QByteArray meter =
        R"("meter": {"family": "electromag", "model": "M", "manufacturer_code": 193, "device_type": "C1A4", "device_id": "01E240", "polling_address": 0})";
    // Both arguments are pasted in as raw JSON. `version` may therefore be a number or a quoted
    // string, and a non-empty `rest` has to bring its own leading comma, as in `, "identity":
    // {"tag": 7}`.
    const auto file = [&](const QByteArray &version, const QByteArray &rest) {
        return R"({"format": "tarvolen-config", "version": )" + version + ", " + meter + rest + "}";
    };
    QTest::newRow("not JSON") << QByteArray("{\"format\": ") << "файл повреждён: это не JSON";
    // The text ends in "0}}", so chopping three characters removes the polling address's value and
    // both closing braces, as in a file whose writing was interrupted.
    QTest::newRow("cut short") << file("1", "").chopped(3) << "файл повреждён: это не JSON";
    QTest::newRow("another file") << QByteArray(R"({"name": "x"})") << "это не файл конфигурации Tarvolen";
    QTest::newRow("a list") << QByteArray("[1, 2]") << "это не файл конфигурации Tarvolen";
    QTest::newRow("newer format") << file("2", "")
                                  << "файл формата 2 записан более новой программой; эта читает формат 1";
    QTest::newRow("version not a number") << file("\"1\"", "") << "файл повреждён: version";
    // This meter block also lacks the model and the IDs, yet the expected reason names the family,
    // so the family has to be judged before the absent fields are complained about.
    QTest::newRow("unknown family") << QByteArray(R"({"format": "tarvolen-config", "version": 1, "meter": {"family": "pump"}})")
                                    << "файл повреждён: meter.family — неизвестный тип прибора «pump»";
    QTest::newRow("tag a number") << file("1", R"(, "identity": {"tag": 7})") << "файл повреждён: identity.tag — нужен текст";
    // Nine characters against the eight a tag can hold. The text must be refused with its key
    // named, not shortened silently.
    QTest::newRow("tag too long") << file("1", R"(, "identity": {"tag": "ABCDEFGHI"})")
                                  << "файл повреждён: identity.tag — длиннее 8 символов, которые хранит прибор";
    QTest::newRow("tag the meter cannot hold")
        << file("1", R"(, "identity": {"tag": "ТЕГ"})")
        << "файл повреждён: identity.tag — символ «Т» прибор сохранить не может";
    QTest::newRow("code out of range") << file("1", R"(, "configuration": {"range_unit": {"code": 300}})")
                                       << "файл повреждён: configuration.range_unit.code — нужно целое число от 0 до 255";
    QTest::newRow("number as text") << file("1", R"(, "configuration": {"range_upper": {"value": "100"}})")
                                    << "файл повреждён: configuration.range_upper.value — нужно число";
    // 1e300 is a valid JSON number and fits a double, but it is far above the largest float, about
    // 3.4e38. Without a range check of its own it would pass as a number and become infinite on
    // conversion to float.
    QTest::newRow("number too large for the meter")
        << file("1", R"(, "calibration": {"k_factor": {"value": 1e300}})")
        << "файл повреждён: calibration.k_factor.value — число больше, чем хранит прибор";
    QTest::newRow("group not an object") << file("1", R"(, "configuration": [])")
                                         << "файл повреждён: configuration — нужен объект";
}

void TestConfig::refused_files()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // QFAIL records the failure when parsing returns normally. Only ConfigFileError is caught, so
    // an exception of another type leaves the test and counts as a failure too.
    try {
        parse_config_file(bytes);
        QFAIL("the file was taken");
    } catch (const ConfigFileError &e) {
        // Only the beginning of the message is compared, which leaves room for further detail
        // after the reason, such as where the parser stopped.
        QVERIFY2(QString::fromUtf8(e.what()).startsWith(reason), e.what());
    }
}

// Each row alters exactly two values, because the test expects the number 2 in the lines and in
// the plan. `writes` lists the command numbers in the order sent, which can be longer than two
// when one write needs several commands.
void TestConfig::save_change_compare_restore_data()
{
    QTest::addColumn<DriverClass>("family");
    QTest::addColumn<std::function<void(sim::State &)>>("change");
    QTest::addColumn<QStringList>("differences");
    QTest::addColumn<QList<int>>("writes");

    QTest::newRow("electromagnetic: tag and flow direction")
        << DriverClass::Electromag
        << std::function<void(sim::State &)>([](sim::State &s) {
               s.tag = QStringLiteral("OTHER");
               s.byte_slots[3] = 1;
           })
        << QStringList{"   • Тег: в файле «FT-101», в приборе «OTHER»",
                       "   • Направление потока: в файле прямое, в приборе обратное"}
        << QList<int>{18, 129};
    // Two planned writes but three commands: the range goes out as 44 for the unit and then 35 for
    // the limits, even though only the upper limit differs here, and the K-factor follows with
    // 133.
    QTest::newRow("electromagnetic: range and K-factor")
        << DriverClass::Electromag
        << std::function<void(sim::State &)>([](sim::State &s) {
               s.upper_range = 80.0f;
               s.float_slots[1].value = 2.0f;
           })
        << QStringList{"   • Верхняя граница диапазона: в файле 100 м³/ч, в приборе 80 м³/ч",
                       "   • К-фактор: в файле 1.0234, в приборе 2"}
        << QList<int>{44, 35, 133};
    // The measuring mode and the gas pressure both travel in command 149, one command for each
    // value, hence the same number twice.
    QTest::newRow("vortex: mode and gas pressure")
        << DriverClass::Vortex
        << std::function<void(sim::State &)>([](sim::State &s) {
               s.vortex_mode = 2;
               s.gas_pressure = 250.0f;
           })
        << QStringList{"   • Режим измерения: в файле Жидкость, объёмный расход, в приборе Газ, объёмный расход",
                       "   • Давление газа или пара: в файле 101.325 кПа, в приборе 250 кПа"}
        << QList<int>{149, 149};
    QTest::newRow("vortex: message and damping")
        << DriverClass::Vortex
        << std::function<void(sim::State &)>([](sim::State &s) {
               s.message = QStringLiteral("CHANGED");
               s.damping = 2.0f;
           })
        << QStringList{"   • Сообщение: в файле «KREDAN DN50», в приборе «CHANGED»",
                       "   • Демпфирование: в файле 5 с, в приборе 2 с"}
        << QList<int>{17, 34};
    QTest::newRow("HART device: transfer function and damping")
        << DriverClass::Generic
        << std::function<void(sim::State &)>([](sim::State &s) {
               s.transfer_function = 1;
               s.damping = 2.0f;
           })
        << QStringList{"   • Демпфирование: в файле 0.5 с, в приборе 2 с",
                       "   • Передаточная функция: в файле линейная, в приборе квадратный корень"}
        << QList<int>{34, 47};
}

void TestConfig::save_change_compare_restore()
{
    QFETCH(DriverClass, family);
    QFETCH(std::function<void(sim::State &)>, change);
    QFETCH(QStringList, differences);
    QFETCH(QList<int>, writes);
    ConfigBench bench{family};
    const MeterConfig file = bench.saved();
    // The change comes after the save, so the file holds the original values and the meter the
    // altered ones; the restore must bring the meter back to the file.
    change(bench.state());

    ConfigMeter meter = bench.meter();
    bench.mark();
    const ConfigOutcome compared = compare_config(meter, file, bench.say());
    QCOMPARE(compared.kind, ConfigOutcome::Differs);
    QCOMPARE(bench.lines, QStringList{"⚠️ Отличий от файла: 2"} + differences);
    QVERIFY(bench.writes().isEmpty());

    // Declined: nothing is written.
    bench.mark();
    // The confirmation returns false. The outcome stays Differs, as the meter still does not
    // match, and the empty list of writes shows that the question comes before the first write.
    QCOMPARE(restore_config(meter, file, bench.say(), [](auto &, auto &) { return false; }, no_wait).kind,
             ConfigOutcome::Differs);
    QVERIFY(bench.writes().isEmpty());

    bench.mark();
    int asked = 0;
    // The confirmation doubles as a check of the plan: with any size other than 2 it declines, and
    // the list of writes below then comes out empty and fails the test. The counter makes sure
    // that one restore asks once, not once per write.
    const ConfigOutcome restored = restore_config(
        meter, file, bench.say(),
        [&](const ConfigComparison &, const RestorePlan &plan) {
            ++asked;
            return plan.writes.size() == 2;
        },
        no_wait);
    QCOMPARE(asked, 1);
    QCOMPARE(bench.writes(), writes);
    QCOMPARE(restored.kind, ConfigOutcome::Done);
    // The number counts values, not commands: the row with range and K-factor sends three commands
    // and still reports 2.
    QVERIFY(bench.lines.contains("✅ Записано значений: 2"));
    QCOMPARE(bench.lines.last(), QString("✅ Конфигурация совпадает с файлом"));

    // Nothing differs now: nothing to confirm, nothing written.
    bench.mark();
    // This confirmation would agree, so the absence of writes can only come from there being
    // nothing to write. The same ConfigMeter is used again, so it must also see the restored
    // values and not those it read before the restore.
    QCOMPARE(restore_config(meter, file, bench.say(), [](auto &, auto &) { return true; }, no_wait).kind,
             ConfigOutcome::Done);
    QVERIFY(bench.writes().isEmpty());
    QVERIFY(bench.lines.contains("ℹ️ Записывать нечего"));
}

// A file whose lower range is not 0 (set on the meter by another tool):
// command 35 carries it with the upper range, and the meter then matches.
void TestConfig::restore_writes_the_files_lower_range()
{
    ConfigBench bench{DriverClass::Electromag};
    MeterConfig file = bench.saved();
    // The file is altered in memory after loading. The new lower limit borrows the unit of the
    // upper one, since both limits go to the meter under a single unit.
    file.values["range_lower"] = ConfigValue{5.0, file.values.at("range_upper").unit_code};

    ConfigMeter meter = bench.meter();
    bench.mark();
    const ConfigOutcome restored =
        restore_config(meter, file, bench.say(), [](auto &, auto &) { return true; }, no_wait);
    // Although just the lower limit differs, the write is the whole range: 44 first and then 35
    // with both limits, each sent once.
    QCOMPARE(bench.writes(), (QList<int>{44, 35}));
    QCOMPARE(bench.state().lower_range, 5.0f);
    QVERIFY2(bench.lines.contains("✅ Нижняя граница диапазона: 0 м³/ч → 5 м³/ч"), qPrintable(bench.lines.join('\n')));
    QCOMPARE(restored.kind, ConfigOutcome::Done);
    QCOMPARE(bench.lines.last(), QString("✅ Конфигурация совпадает с файлом"));
}

void TestConfig::restore_to_another_meter_keeps_its_identity()
{
    // The source meter differs from a default one in four values: three that belong to the
    // individual meter (tag, descriptor and K-factor) and one that is plain configuration (the
    // pulse weight in byte_slots[4]). A restore to another meter must carry over just the last.
    ConfigBench source{DriverClass::Electromag};
    source.state().tag = QStringLiteral("OLD-1");
    source.state().descriptor = QStringLiteral("111111");
    source.state().float_slots[1].value = 1.5f;
    source.state().byte_slots[4] = 3;
    const MeterConfig file = source.saved();

    ConfigBench replacement{DriverClass::Electromag};
    // The device ID is what makes this another meter for the restore. It is set before meter(),
    // which copies it into the address and the serial number.
    replacement.state().device_id = QByteArray::fromHex("0A0B0C");
    ConfigMeter meter = replacement.meter();
    replacement.mark();
    const ConfigOutcome outcome =
        restore_config(meter, file, replacement.say(), [](auto &, auto &) { return true; }, no_wait);

    QCOMPARE(replacement.writes(), QList<int>{129});   // the pulse weight only
    // These are the simulator's own starting values, so equality here shows that the file's OLD-1,
    // 111111 and 1.5 were not written.
    QCOMPARE(replacement.state().tag, QString("FT-101"));
    QCOMPARE(replacement.state().descriptor, QString("123456"));
    QCOMPARE(replacement.state().float_slots[1].value, 1.0234f);
    QCOMPARE(replacement.state().byte_slots[4], quint8(3));
    QVERIFY(replacement.lines.contains(
        "ℹ️ Файл снят с другого прибора (ID 01E240, подключён ID 0A0B0C): записывается только конфигурация; тег, "
        "дескриптор, дата, сообщение, длинная метка и калибровка остаются как есть"));
    // The line names only the values that differ and are held back. Date, message and long tag are
    // the same on both simulated meters and so do not appear.
    QVERIFY(replacement.lines.contains("ℹ️ Не записываются (другой прибор): Тег, Дескриптор (зав№), К-фактор"));
    // The tag, descriptor and K-factor still differ from the file, yet the closing comparison
    // reports a match, because it leaves out what the restore deliberately did not write.
    QCOMPARE(replacement.lines.last(), QString("✅ Конфигурация совпадает с файлом"));
    QCOMPARE(outcome.kind, ConfigOutcome::Done);
}

// Command 129, for the pulse weight, appears in every row because the configuration is written
// whatever is asked about identity. Command 18 joins it exactly in the rows where the tag should
// end up as OLD-1.
void TestConfig::identity_texts_go_where_asked_data()
{
    QTest::addColumn<bool>("other_meter");
    // Stored as an int and cast back to IdentityWrites where the test calls restore_config.
    QTest::addColumn<int>("identity");   // an IdentityWrites
    QTest::addColumn<QList<int>>("writes");
    QTest::addColumn<QString>("tag");    // the meter's, after the restore
    QTest::addColumn<QString>("told");   // a line of the restore's
    const QString kept = "ℹ️ Не записываются (свои у прибора): Тег";
    const QString other = "ℹ️ Не записываются (другой прибор): Тег";
    const QString all = "ℹ️ Файл снят с другого прибора (ID 01E240, подключён ID 0A0B0C): записываются конфигурация, "
                        "тег, дескриптор, дата, сообщение и длинная метка; калибровка остаётся как есть";
    QTest::newRow("its own meter") << false << int(IdentityWrites::SameMeter) << QList<int>{18, 129} << "OLD-1"
                                   << "✅ Тег: «NEW-1» → «OLD-1»";
    QTest::newRow("its own meter, identity kept") << false << int(IdentityWrites::None) << QList<int>{129} << "NEW-1"
                                                  << kept;
    QTest::newRow("its own meter, identity to all") << false << int(IdentityWrites::Every) << QList<int>{18, 129}
                                                    << "OLD-1" << "✅ Тег: «NEW-1» → «OLD-1»";
    // For another meter, SameMeter and None lead to the same writes and the same explanation. It
    // is Every that lets the texts through, and even then the calibration stays.
    QTest::newRow("another meter") << true << int(IdentityWrites::SameMeter) << QList<int>{129} << "NEW-1" << other;
    QTest::newRow("another meter, identity kept") << true << int(IdentityWrites::None) << QList<int>{129} << "NEW-1"
                                                  << other;
    QTest::newRow("another meter, identity to all") << true << int(IdentityWrites::Every) << QList<int>{18, 129}
                                                    << "OLD-1" << all;
}

// The identity texts go to the file's own meter, to none or to every meter
// as asked; the configuration always, and the comparison after the writes
// covers what was written.
void TestConfig::identity_texts_go_where_asked()
{
    QFETCH(bool, other_meter);
    QFETCH(int, identity);
    QFETCH(QList<int>, writes);
    QFETCH(QString, tag);
    QFETCH(QString, told);
    ConfigBench source{DriverClass::Electromag};
    source.state().tag = QStringLiteral("OLD-1");
    source.state().byte_slots[4] = 3;
    const MeterConfig file = source.saved();

    ConfigBench other{DriverClass::Electromag};
    other.state().device_id = QByteArray::fromHex("0A0B0C");
    // The meter to restore is either the source itself, altered after its save, or a second one
    // with a different device ID. The lines below put the same NEW-1 and pulse weight code 1 on it
    // in both cases, so the rows differ only by whose meter it is and what was asked.
    ConfigBench &bench = other_meter ? other : source;
    bench.state().tag = QStringLiteral("NEW-1");
    bench.state().byte_slots[4] = 1;
    ConfigMeter meter = bench.meter();
    bench.mark();
    const ConfigOutcome outcome = restore_config(
        meter, file, bench.say(), [](auto &, auto &) { return true; }, no_wait, IdentityWrites(identity));

    QCOMPARE(bench.writes(), writes);
    // The tag is compared without surrounding spaces, so padding of a short text to the field's
    // full length does not matter.
    QCOMPARE(bench.state().tag.trimmed(), tag);
    QCOMPARE(bench.state().byte_slots[4], quint8(3));
    QVERIFY2(bench.lines.contains(told), qPrintable(bench.lines.join('\n')));
    QCOMPARE(bench.lines.last(), QString("✅ Конфигурация совпадает с файлом"));
    QCOMPARE(outcome.kind, ConfigOutcome::Done);
}

void TestConfig::refused_write_is_told_and_compared()
{
    ConfigBench bench{DriverClass::Electromag};
    const MeterConfig file = bench.saved();
    bench.state().byte_slots[3] = 1;
    bench.state().tag = QStringLiteral("OTHER");
    // The refusal is tied to command 18 alone. The flow direction's command 129 is left working,
    // so the test can tell a restore that carries on after a refused write from one that stops.
    bench.instrument->faults().response_code[18] = 7;   // the tag write is refused
    ConfigMeter meter = bench.meter();
    bench.mark();
    const ConfigOutcome outcome = restore_config(meter, file, bench.say(), [](auto &, auto &) { return true; }, no_wait);

    // The refused command is in the list too, since the simulator did receive it. 129 after it
    // shows that one refusal does not cancel the remaining writes.
    QCOMPARE(bench.writes(), (QList<int>{18, 129}));
    QVERIFY(bench.lines.contains("❌ Тег, дескриптор и дата: не записано — защита от записи (код 7)"));
    QVERIFY(bench.lines.contains("✅ Направление потока: обратное → прямое"));
    QVERIFY(bench.lines.contains("⚠️ Записано значений: 1 из 2"));
    // Everything after this heading belongs to the second comparison, so the check that follows
    // covers its complete output. If the heading were absent, indexOf would give -1 and the check
    // on `after` would fail first.
    const qsizetype after = bench.lines.indexOf("↻ Сравниваю прибор с файлом после записи…");
    QVERIFY(after > 0);
    QCOMPARE(bench.lines.mid(after + 1),
             (QStringList{"⚠️ Отличий от файла: 1", "   • Тег: в файле «FT-101», в приборе «OTHER»"}));
    QCOMPARE(outcome.kind, ConfigOutcome::PartlyFailed);
}

// The range is written in two steps, 44 for the unit and 35 for the limits. If the second is
// refused after the first was accepted, the meter holds its old limits under a new unit, and that
// needs a warning; with the unit already 19 nothing has shifted and the refusal line is enough.
void TestConfig::refused_range_says_whether_the_unit_changed_data()
{
    QTest::addColumn<int>("held_unit");     // the meter's unit before the restore; the file's is м³/ч
    QTest::addColumn<QStringList>("warning");
    QTest::newRow("unit the same: only the range's line") << 19 << QStringList{};
    QTest::newRow("unit changed") << 24
                                  << QStringList{"⚠️ Единица диапазона сменилась на «м³/ч», а диапазон не записан"};
}

void TestConfig::refused_range_says_whether_the_unit_changed()
{
    QFETCH(int, held_unit);
    QFETCH(QStringList, warning);
    ConfigBench bench{DriverClass::Electromag};
    const MeterConfig file = bench.saved();
    bench.state().range_unit = quint8(held_unit);
    // The upper limit differs in both rows, so the range is written even where the unit already
    // agrees with the file.
    bench.state().upper_range = 50.0f;
    bench.instrument->faults().response_code[35] = 16;   // the range is refused
    ConfigMeter meter = bench.meter();
    bench.mark();
    restore_config(meter, file, bench.say(), [](auto &, auto &) { return true; }, no_wait);

    // Only the first two commands are compared; the test makes no claim about what may be sent
    // after the refusal.
    QCOMPARE(bench.writes().mid(0, 2), (QList<int>{44, 35}));
    QVERIFY2(bench.lines.contains("❌ Диапазон: не записано — доступ ограничен (код 16)"),
             qPrintable(bench.lines.join('\n')));
    // filter() returns each line containing the text, so this checks both ways: exactly one
    // warning when the unit changed, and none at all when it did not.
    QCOMPARE(bench.lines.filter("Единица диапазона сменилась"), warning);
}

void TestConfig::other_family_is_refused()
{
    ConfigBench vortex{DriverClass::Vortex};
    const MeterConfig file = vortex.saved();
    ConfigBench electromag{DriverClass::Electromag};
    ConfigMeter meter = electromag.meter();
    electromag.mark();
    QCOMPARE(restore_config(meter, file, electromag.say(), [](auto &, auto &) { return true; }, no_wait).kind,
             ConfigOutcome::Failed);
    QCOMPARE(electromag.lines, QStringList{"❌ Восстановление невозможно: файл снят с прибора «Кредан-А» (вихревой "
                                           "расходомер), а подключён электромагнитный расходомер"});
    // The check uses commands(), not writes(): the family is compared before the meter is even
    // read. Command 0 is the one exception, since commands() leaves it out.
    QVERIFY(electromag.commands().isEmpty());
}

// The rows come from the table of families itself, so a family added there is tested without a
// change here.
void TestConfig::every_setting_is_read_and_written_data()
{
    QTest::addColumn<DriverClass>("family");
    for (const auto &[family, row] : config_families().rows())
        QTest::newRow(qPrintable(family.key())) << family;
}

// Each setting of the family's file is in the full read and carried by
// exactly one write, so a setting added without either is caught here.
void TestConfig::every_setting_is_read_and_written()
{
    QFETCH(DriverClass, family);
    const ConfigFamily &rows = config_families().at(family);
    QVERIFY(!rows.settings.isEmpty());
    // Addresses are compared, not contents: config_settings() has to return the very list in the
    // table, so the indexes held by the writes refer to the same settings for every caller.
    QCOMPARE(&config_settings(family), &rows.settings);
    // One counter per setting, at the same index as in rows.settings. Each write adds one for
    // every setting it claims to carry.
    QList<int> carried(rows.settings.size(), 0);
    for (const ConfigWrite &write : rows.writes) {
        QVERIFY(!write.label.isEmpty());
        QVERIFY2(write.write, qPrintable(write.label));
        QVERIFY2(!write.settings.isEmpty(), qPrintable(write.label));
        for (const int i : write.settings) {
            // This must come before the increment: on failure QVERIFY2 leaves the test, so an
            // index outside the list cannot reach carried[i].
            QVERIFY2(i >= 0 && i < rows.settings.size(), qPrintable(write.label));
            ++carried[i];
        }
    }
    QSet<QString> keys;
    for (int i = 0; i < rows.settings.size(); ++i) {
        const ConfigSetting &setting = rows.settings[i];
        // Zero means that the setting is read and compared but could never be restored; two or
        // more means that separate writes would both send it.
        QVERIFY2(carried[i] == 1, qPrintable(setting.key));
        // The file's values are looked up by key, so two settings sharing one would end up in a
        // single entry and one of them would be lost.
        QVERIFY2(!keys.contains(setting.key), qPrintable(setting.key));
        keys << setting.key;
    }
    QVERIFY(rows.read_steps > 0);

    ConfigBench bench{family};
    // The table alone does not prove that a value is read, so a default meter of the family is
    // saved and each setting is looked for in the resulting file.
    const MeterConfig file = bench.saved();
    for (const ConfigSetting &setting : rows.settings)
        QVERIFY2(file.values.count(setting.key), qPrintable(setting.key));
}

// Command 18 cannot carry the date alone, so a tag has to be sent with it even when no tag needs
// restoring. The rows cover both sources: the file when it has one, otherwise the meter's present
// tag.
void TestConfig::companion_is_the_files_else_the_meters_data()
{
    QTest::addColumn<QStringList>("left_out");   // what the file lacks
    QTest::addColumn<QString>("tag");            // the tag written beside the date
    QTest::newRow("the file's tag") << QStringList{} << "FT-101";
    QTest::newRow("no tag in the file: the meter's") << QStringList{"tag"} << "OTHER";
}

// Only the date differs: command 18 carries the tag and the descriptor too.
void TestConfig::companion_is_the_files_else_the_meters()
{
    QFETCH(QStringList, left_out);
    QFETCH(QString, tag);
    ConfigBench bench{DriverClass::Electromag};
    MeterConfig file = bench.saved();
    for (const QString &key : left_out)
        file.values.erase(key);
    // The meter's tag is changed only when the file has none. With a tag in the file, changing it
    // would add a second difference and the date would no longer be the only one.
    if (!left_out.isEmpty())
        bench.state().tag = QStringLiteral("OTHER");
    bench.state().day = 9;
    ConfigMeter meter = bench.meter();
    bench.mark();
    const ConfigOutcome outcome = restore_config(meter, file, bench.say(), [](auto &, auto &) { return true; }, no_wait);

    QCOMPARE(bench.writes(), QList<int>{18});
    // In the second row OTHER must survive: sending an empty or default tag beside the date would
    // wipe out a text that nobody asked to change.
    QCOMPARE(bench.state().tag.trimmed(), tag);
    QCOMPARE(bench.state().descriptor.trimmed(), QString("123456"));
    QCOMPARE(bench.state().day, quint8(std::get<DayMonthYear>(file.values.at("date").value).day));
    // One value is reported, although the command carried three: the tag and the descriptor merely
    // accompany the date and were not different.
    QVERIFY2(bench.lines.contains("✅ Записано значений: 1"), qPrintable(bench.lines.join('\n')));
    QCOMPARE(outcome.kind, ConfigOutcome::Done);
}

// The choice of range units depends on the measuring mode, so the mode is written first with 149,
// and 44 and 35 follow only if it was accepted. After a refusal the range must be reported as not
// written, with that dependency as the reason.
void TestConfig::refused_mode_keeps_the_range_data()
{
    QTest::addColumn<bool>("mode_refused");
    QTest::addColumn<QList<int>>("writes");
    QTest::addColumn<QString>("range_line");
    QTest::newRow("mode taken: then the range") << false << QList<int>{149, 44, 35}
                                                << "✅ Верхняя граница диапазона: 80 м³/ч → 60 м³/ч";
    QTest::newRow("mode refused: no range")
        << true << QList<int>{149}
        << "❌ Диапазон: не записано — режим измерения не записан, а единицы диапазона зависят от него";
}

void TestConfig::refused_mode_keeps_the_range()
{
    QFETCH(bool, mode_refused);
    QFETCH(QList<int>, writes);
    QFETCH(QString, range_line);
    ConfigBench bench{DriverClass::Vortex};
    const MeterConfig file = bench.saved();
    bench.state().vortex_mode = 2;
    bench.state().upper_range = 80.0f;
    if (mode_refused)
        bench.instrument->faults().response_code[149] = 7;
    ConfigMeter meter = bench.meter();
    bench.mark();
    restore_config(meter, file, bench.say(), [](auto &, auto &) { return true; }, no_wait);

    QCOMPARE(bench.writes(), writes);
    QVERIFY2(bench.lines.contains(range_line), qPrintable(bench.lines.join('\n')));
}

// The modem is pulled while the meter is asked for the range unit: that write's
// outcome is unknown, the later ones are not sent, and the meter is not read
// again into values it cannot give.
void TestConfig::a_pulled_port_stops_the_restore()
{
    // Four fields are changed but six values are planned: the tag, the flow direction and the
    // damping count as one each, and the range accounts for the other three, since a different
    // unit affects its limits too.
    ConfigBench bench{DriverClass::Electromag};
    const MeterConfig file = bench.saved();
    bench.state().tag = QStringLiteral("OTHER");
    bench.state().range_unit = 24;
    bench.state().byte_slots[3] = 1;
    // Adding one guarantees a difference from the file whatever the code was before; the cast
    // wraps 255 to 0.
    bench.state().byte_slots[0] = quint8(bench.state().byte_slots[0] + 1);
    // The wrapper sits in front of the bench's own link, so requests that it lets through still
    // reach the simulator and its record, while those it swallows do not.
    auto flaky = std::make_shared<FlakyLink>(bench.link);
    ConfigMeter meter = bench.meter(flaky);
    auto journal = std::make_shared<JournalContext>();
    journal->journal = std::make_shared<WriteJournal>(bench.dir.filePath("journal.jsonl"));
    // The journal is attached to the driver before the restore, so that each attempted or
    // abandoned write leaves a record that can be checked against the lines shown to the user.
    meter.driver().journal = journal;
    // Exchanges 0 to 10 read the meter, 11 writes the tag; the range unit's
    // request goes out unanswered and its repeat finds the port gone.
    flaky->silent = {12};
    flaky->break_at = 13;
    bench.mark();
    const ConfigOutcome outcome =
        restore_config(meter, file, bench.say(), [](auto &, auto &) { return true; }, no_wait);

    // The unit's command 44 is missing here because the link kept it from the simulator. The
    // restore cannot know that, which is why its outcome is reported as unknown and not as unsent.
    QCOMPARE(bench.writes(), (QList<int>{18}));
    // Exchanges 0 to 13 make 14. A higher number would mean that something was still tried after
    // the port had gone.
    QCOMPARE(flaky->exchanges, 14);
    const qsizetype written = bench.lines.indexOf("Будет записано значений: 6");
    QVERIFY2(written >= 0, qPrintable(bench.lines.join('\n')));
    // Seven lines are skipped: the heading found above and one line for each of the six planned
    // values. The rest is compared in full, so a comparison started after the loss of the port
    // would show up as extra lines.
    QCOMPARE(bench.lines.mid(written + 7),
             (QStringList{"✅ Тег: «OTHER» → «FT-101»",
                          "⚠️ Единица диапазона: результат неизвестен — порт пропал после отправки",
                          "❌ Направление потока: не отправлено: порт пропал",
                          "❌ Демпфирование: не отправлено: порт пропал", "⚠️ Записано значений: 1 из 6",
                          "❌ Восстановление остановлено: порт пропал, прибор не сравнивается с файлом"}));
    QCOMPARE(outcome.kind, ConfigOutcome::PartlyFailed);
    QCOMPARE(outcome.reason, QString("записано значений: 1 из 6, затем порт пропал"));

    QStringList records;
    // The journal is read back from its file, so this checks what was really stored. Returning
    // true lets the reader go on to the next record.
    JournalReader(journal->journal->path()).read([&records](const JournalRecord &r) {
        records << QStringLiteral("%1 | %2 | %3")
                       .arg(r.intent.label, QString::number(r.intent.command), outcome_text(r));
        return true;
    });
    // Records are kept per write, not per value, so six values give four records. The range stands
    // under 44, the command at which it broke off, and the two writes never sent are recorded as
    // well, with the reason.
    QCOMPARE(records, (QStringList{"Тег, дескриптор и дата | 18 | выполнено", "Диапазон | 44 | результат неизвестен",
                                   "Направление потока | 129 | не отправлено: порт пропал",
                                   "Демпфирование | 129 | не отправлено: порт пропал"}));
}

// QTEST_MAIN supplies main(), which runs the slots of the class. The .moc file is included after
// it because a Q_OBJECT class defined in a .cpp file needs its generated code compiled in the same
// unit.
QTEST_MAIN(TestConfig)
#include "test_config.moc"
