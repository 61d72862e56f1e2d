// Judging a write from the instrument's reply.
#include "devices/electromag_device.h"
#include "devices/vortex_outcome.h"
#include "devices/write_outcome.h"
#include "simulated_meter.h"

#include <QTest>

// Checks how a reply to a write becomes a kind and a reason. One table of replies drives a test
// that feeds each row to the judge for universal writes, the judge for device-specific commands
// and the refusal text, and expects the three to agree. Two further tests send an out-of-range
// write to a simulated meter and compare the program's response texts with the layout file's. The
// metatype declaration lets the kind be a column of the table.
Q_DECLARE_METATYPE(WriteOutcome::Kind)

class TestWriteOutcome : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this slot with judge() by the _data suffix and runs judge() once for each row.
    void judge_data();
    void judge();
    void refused_write_is_never_done();
    void layout_file_speaks_as_the_program();
};

void TestWriteOutcome::judge_data()
{
    // Column names and types must match the QFETCH lines in judge(); a mismatch shows up only at
    // run time.
    QTest::addColumn<bool>("answered");
    QTest::addColumn<int>("response_code");   // -1: the reply had none
    QTest::addColumn<WriteOutcome::Kind>("kind");
    QTest::addColumn<QString>("reason");
    // The 0 here is a filler: judge() reads the code only when there was an answer.
    QTest::newRow("no reply") << false << 0 << WriteOutcome::Failed << "прибор не ответил";
    QTest::newRow("no response code") << true << -1 << WriteOutcome::Failed << "в ответе нет кода ответа";
    QTest::newRow("success") << true << 0 << WriteOutcome::Done << "";
    // Codes 8 and 14 are warnings while 7 and 11 are failures, so no single threshold separates
    // the kinds.
    QTest::newRow("set to nearest possible value")
        << true << 8 << WriteOutcome::DoneWithWarning << "предупреждение: установлено ближайшее допустимое значение (код 8)";
    QTest::newRow("span too small") << true << 14 << WriteOutcome::DoneWithWarning << "предупреждение: диапазон слишком узок (код 14)";
    QTest::newRow("write protect") << true << 7 << WriteOutcome::Failed << "защита от записи (код 7)";
    QTest::newRow("upper range too high") << true << 11 << WriteOutcome::Failed << "верхняя граница диапазона слишком велика (код 11)";
    QTest::newRow("busy") << true << 32 << WriteOutcome::Failed << "прибор занят (код 32)";
    QTest::newRow("not implemented") << true << 64 << WriteOutcome::Failed << "команда не поддерживается (код 64)";
    QTest::newRow("unknown error code") << true << 90 << WriteOutcome::Failed << "неизвестный код ответа (код 90)";
    // Same wording as for 90 but another kind: having no known text does not decide whether the
    // write counts as done.
    QTest::newRow("device-specific warning") << true << 100 << WriteOutcome::DoneWithWarning
                                             << "неизвестный код ответа (код 100)";
    // 0x88 is 0x80 + 8. Judged by its low bits alone it would pass as the warning of code 8, so
    // the high bit has to take precedence.
    QTest::newRow("communication error, even with a warning's low bits")
        << true << 0x88 << WriteOutcome::Failed << "ошибка связи: ошибка продольной чётности (код 0x88)";
}

void TestWriteOutcome::judge()
{
    QFETCH(bool, answered);
    QFETCH(int, response_code);
    QFETCH(WriteOutcome::Kind, kind);
    QFETCH(QString, reason);
    // Stays empty for "no reply"; a Response whose code is left unset stands for "no response
    // code".
    std::optional<Response> response;
    if (answered) {
        response = Response{};
        // Without this check -1 would be cast to 255 and judged as a real code.
        if (response_code >= 0)
            response->response_code = static_cast<quint8>(response_code);
    }
    const WriteOutcome outcome = judge_write(response);
    QCOMPARE(outcome.kind, kind);
    QCOMPARE(outcome.reason, reason);
    // A write done with a warning counts as applied too.
    QCOMPARE(outcome.applied(), kind != WriteOutcome::Failed);

    // A vortex device-specific command with the same reply is judged alike, in
    // the words its layout file gives.
    const bool coded = answered && response_code >= 0;
    // A result without a code stands for both the silent and the codeless rows, so the two look
    // alike to judge_command.
    CommandResult result;
    result.response_text = QStringLiteral("текст из файла описания");
    if (coded)
        result.response_code = response_code;
    const WriteOutcome command = judge_command(result);
    QCOMPARE(command.kind, kind);
    // The file's text is passed on as it is, with no "(код N)" added, and success drops it.
    QCOMPARE(command.reason, kind == WriteOutcome::Done ? QString() : result.response_text);

    // The text a full read records for a read the instrument refused: only a
    // code after which nothing was carried out has one.
    const std::optional<QString> refusal = refusal_text(coded ? std::optional<int>(response_code) : std::nullopt);
    // Code 7 gives its reason, codes 0 and 8 give nothing. A missing code gives nothing either,
    // though judge_write calls it a failure.
    QCOMPARE(refusal, coded && kind == WriteOutcome::Failed ? std::optional<QString>(reason) : std::nullopt);
}

void TestWriteOutcome::refused_write_is_never_done()
{
    SimulatedMeter<ElectromagDevice> meter(sim::DeviceKind::Electromag);
    const float before = meter.state().upper_range;
    const auto resp = meter.device->write_command_35(19, 100000.0);   // beyond the sensor's limit
    // A missing reply would be judged Failed as well, so it is ruled out before the kind is
    // checked.
    QVERIFY(resp);   // a reply came, so the driver returns it
    const WriteOutcome outcome = judge_write(resp);
    QCOMPARE(outcome.kind, WriteOutcome::Failed);
    QCOMPARE(outcome.reason, QString("верхняя граница диапазона слишком велика (код 11)"));
    // The state is read again after the write; exact equality holds because the refused value must
    // leave the range untouched.
    QCOMPARE(meter.state().upper_range, before);
}

// A response code reads the same whether a universal write or a vortex
// device-specific command met it: the shipped layout file's texts are the
// program's own, code for code.
void TestWriteOutcome::layout_file_speaks_as_the_program()
{
    // Written out in full as a third copy, so a change made to both the program's table and the
    // file still fails here.
    const CodeTexts texts{
        {0, "успешно"},
        {1, "не определено"},
        {2, "недопустимый выбор"},
        {3, "переданный параметр слишком велик"},
        {4, "переданный параметр слишком мал"},
        {5, "получено слишком мало байт данных"},
        {6, "ошибка команды, специфичной для прибора"},
        {7, "защита от записи"},
        {8, "предупреждение: установлено ближайшее допустимое значение"},
        {9, "нижняя граница диапазона слишком велика"},
        {10, "нижняя граница диапазона слишком мала"},
        {11, "верхняя граница диапазона слишком велика"},
        {12, "верхняя граница диапазона слишком мала"},
        {13, "обе границы диапазона вне допустимых пределов"},
        {14, "предупреждение: диапазон слишком узок"},
        {16, "доступ ограничен"},
        {32, "прибор занят"},
        {33, "отложенный ответ начат"},
        {34, "отложенный ответ выполняется"},
        {35, "отложенный ответ не состоялся"},
        {36, "конфликт отложенных ответов"},
        {64, "команда не поддерживается"},
    };
    const CodeTexts from_file = load_spec().response_codes;
    QCOMPARE(hart_response_codes(), texts);
    QCOMPARE(from_file, texts);
    QCOMPARE(describe_response_code(7, from_file), QString("защита от записи (код 7)"));
    QCOMPARE(describe_response_code(64, from_file), QString("команда не поддерживается (код 64)"));
}

QTEST_GUILESS_MAIN(TestWriteOutcome)
#include "test_write_outcome.moc"
