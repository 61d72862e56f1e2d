#include "headless/command_table.h"

#include "headless/headless_config.h"
#include "headless/headless_full_read.h"
#include "headless/headless_monitor.h"
#include "headless/journal_command.h"
#include "headless/loop_test_command.h"
#include "headless/password_command.h"
#include "headless/scan_command.h"
#include "headless/status_command.h"

namespace {

const QString FILE_VALUE = QStringLiteral("ФАЙЛ");

// --address: the commands that work on one meter choose it among several on a loop.
CommandOption address_option()
{
    return {QStringLiteral("address"),
            QStringLiteral("Прибор на линии с несколькими приборами: его адрес опроса, от 0 до 63 (без него — "
                           "первый ответивший на адресах 0…15); --restore-config берёт и несколько через "
                           "запятую: 1,2,5."),
            QStringLiteral("N"),
            QStringLiteral("--address действует только вместе с командой для одного прибора (--full-read, "
                           "--monitor, --status, --loop-test, --save-config, --compare-config, --restore-config)")};
}

// --verbose: the commands that talk to a meter print their frames on standard error.
CommandOption verbose_option()
{
    return {QStringLiteral("verbose"),
            QStringLiteral("Печатать кадры обмена («📤» — запрос, «📥» — ответ) в стандартный поток ошибок."), {},
            QStringLiteral("--verbose действует только вместе с командой для прибора на порту (--scan, --status, "
                           "--full-read, --monitor, --loop-test, --save-config, --compare-config, --restore-config)")};
}

// --password-stdin: the commands of the service level take the password from a script.
CommandOption password_stdin_option()
{
    return {PASSWORD_STDIN_OPTION,
            QStringLiteral("Сервисный пароль — первая строка стандартного ввода (для сценариев; "
                           "--restore-config с --yes, --loop-test); без него пароль вводится в терминале."),
            {}, password_stdin_refusal()};
}

HeadlessCommand full_read()
{
    HeadlessCommand c;
    c.chosen_by = {{QStringLiteral("full-read"), QStringLiteral("Полное чтение прибора без окна, с отчётом."), {}, {}}};
    c.options = {{QStringLiteral("output"),
                  QStringLiteral("Вместе с --full-read: файл отчёта (без него — стандартный вывод)."), FILE_VALUE,
                  QStringLiteral("--output действует только вместе с --full-read")}};
    c.options << address_option();
    c.clash = QStringLiteral("--full-read не сочетается с другими командами");
    c.summary = QStringLiteral("Полное чтение без окна: tarvolen --port ПОРТ --full-read [--output ФАЙЛ]");
    c.help = QStringLiteral(
                 "Находит прибор на порту (адреса опроса 0…15), читает всё сервисным драйвером\n"
                 "и составляет отчёт, как сервисный экран после «Прочитать всё и сохранить».\n"
                 "Отчёт записывается в ФАЙЛ (целиком или никак) или, без --output, печатается\n"
                 "в стандартный вывод между строками %1 и %2.\n"
                 "Кадры обмена печатаются только с --verbose, в стандартный поток ошибок.\n"
                 "Папка для --output проверяется до открытия порта.")
                 .arg(REPORT_BEGIN_LINE, REPORT_END_LINE);
    c.options << verbose_option();
    c.run = run_full_read;
    return c;
}

HeadlessCommand monitor()
{
    const QString alone = QStringLiteral("--interval и --count действуют только вместе с --monitor");
    HeadlessCommand c;
    c.chosen_by = {{QStringLiteral("monitor"), QStringLiteral("Непрерывное чтение показаний без окна."), {}, {}}};
    c.options = {
        {QStringLiteral("interval"),
         QStringLiteral("Вместе с --monitor: секунд от начала одного показания до начала следующего, "
                        "от 0.1 до 86400."),
         QStringLiteral("С"), alone},
        {QStringLiteral("count"),
         QStringLiteral("Вместе с --monitor: сколько показаний снять (без него — до Ctrl+C)."), QStringLiteral("N"),
         alone},
        {QStringLiteral("csv"), QStringLiteral("Вместе с --monitor: файл CSV со всеми показаниями."), FILE_VALUE,
         alone},
        address_option(),
    };
    c.clash = QStringLiteral("--monitor не сочетается с --full-read, --output и --set-service-password");
    c.summary = QStringLiteral(
        "Непрерывное чтение без окна: tarvolen --port ПОРТ --monitor [--interval С] [--count N] [--csv ФАЙЛ]");
    c.help = QStringLiteral(
        "Находит прибор на порту (адреса опроса 0…15) и читает его показания (команда 3)\n"
        "раз в С секунд (без --interval — так часто, как позволяет линия), печатая одну\n"
        "строку на показание. Останавливается после N показаний, по Ctrl+C или по сигналу\n"
        "завершения (SIGTERM, SIGHUP) и закрывает порт. ФАЙЛ пишется по ходу чтения:\n"
        "все показания в CSV для табличного редактора (UTF-8, «;» между полями, десятичная\n"
        "запятая), строка за строкой, так что при обрыве теряется не больше последнего показания.\n"
        "Показание без ответа или прерванная связь — «сделано, но часть чтений не удалась»;\n"
        "папка ФАЙЛа, которой нет или в которой нельзя создать файл, — ошибка в командной строке.");
    c.options << verbose_option();
    c.run = run_monitor;
    return c;
}

HeadlessCommand config()
{
    HeadlessCommand c;
    c.chosen_by = {
        {QStringLiteral("save-config"), QStringLiteral("Сохранить конфигурацию прибора в файл."), FILE_VALUE, {}},
        {QStringLiteral("compare-config"), QStringLiteral("Сравнить прибор с файлом конфигурации."), FILE_VALUE, {}},
        {QStringLiteral("restore-config"), QStringLiteral("Восстановить конфигурацию прибора из файла."), FILE_VALUE,
         {}},
    };
    c.options = {
        {QStringLiteral("yes"), QStringLiteral("Вместе с --restore-config: записать без вопроса."), {},
         restore_only_refusal(QStringLiteral("yes"))},
        {QStringLiteral("with-identity"),
         QStringLiteral("Вместе с --restore-config: записать и тег, дескриптор, дату, сообщение и длинную метку "
                        "файла, на какой бы прибор он ни шёл."),
         {}, restore_only_refusal(QStringLiteral("with-identity"))},
        {QStringLiteral("with"),
         QStringLiteral("Вместе с --compare-config: сравнить с этим файлом, а не с прибором (без --port)."),
         FILE_VALUE, second_file_refusal()},
        password_stdin_option(),
    };
    c.clash = QStringLiteral("--save-config, --compare-config и --restore-config не сочетаются с "
                             "--full-read, --monitor и --set-service-password");
    c.summary = QStringLiteral(
        "Конфигурация без окна: tarvolen --port ПОРТ --save-config ФАЙЛ, --compare-config ФАЙЛ\n"
        "или --restore-config ФАЙЛ [--address N,M,…] [--yes] [--with-identity] [--password-stdin]\n"
        "(без --yes только показывает, что будет записано; запись спрашивает сервисный пароль);\n"
        "два файла без прибора: tarvolen --compare-config ФАЙЛ --with ФАЙЛ");
    c.help = QStringLiteral(
        "  tarvolen --port ПОРТ --save-config ФАЙЛ      прочитать прибор и сохранить его конфигурацию\n"
        "  tarvolen --port ПОРТ --compare-config ФАЙЛ   сравнить прибор с файлом\n"
        "  tarvolen --compare-config ФАЙЛ --with ФАЙЛ2  сравнить два файла, без прибора и порта\n"
        "  tarvolen --port ПОРТ --restore-config ФАЙЛ [--yes]\n"
        "      сравнить, показать, что будет записано, и с --yes записать отличающиеся значения,\n"
        "      затем сравнить ещё раз; без --yes ничего не записывается.\n"
        "Восстановление — операция сервисного уровня: с --yes сервисный пароль вводится в терминале\n"
        "(не отображается) или, с --password-stdin, первой строкой стандартного ввода; без\n"
        "верного пароля ничего не отправляется прибору. Без --yes пароль не спрашивается.\n"
        "После трёх неверных паролей подряд каждая следующая попытка возможна не сразу:\n"
        "через 1 с, 2 с, 4 с … и не больше 30 с (счёт сохраняется между запусками).\n"
        "На прибор с другим ID записывается только конфигурация (не тег, дескриптор, дата,\n"
        "сообщение, длинная метка и К-фактор; с --with-identity — и они, кроме К-фактора);\n"
        "файл другого типа прибора не принимается.\n"
        "Один файл на несколько приборов линии: --restore-config ФАЙЛ --address 1,2,5 — по очереди\n"
        "для каждого адреса опроса: найти прибор, показать, что будет записано, с --yes записать\n"
        "(пароль спрашивается один раз) и закончить строкой итога с прибором (модель, тег, ID, адрес).\n"
        "Тег, дескриптор, дата, сообщение и длинная метка остаются у каждого прибора свои, если не\n"
        "указан --with-identity. Прибор, который не отвечает или другого типа, — своя строка итога,\n"
        "остальные восстанавливаются; код выхода — худший из приборов.\n"
        "Сравнение двух файлов печатает отличия, как сравнение с прибором; код выхода 0 — файлы\n"
        "совпадают, 4 — отличаются; файлы разных типов приборов не сравниваются.\n"
        "Файл — JSON в UTF-8, записывается целиком или никак. Ход операции печатается\n"
        "в стандартный вывод, кадры обмена — только с --verbose, в стандартный поток ошибок.");
    c.options << address_option();
    c.options << verbose_option();
    c.run = run_config;
    return c;
}

HeadlessCommand status()
{
    HeadlessCommand c;
    c.chosen_by = {{QStringLiteral("status"), QStringLiteral("Состояние прибора без окна."), {}, {}}};
    c.clash = QStringLiteral("--status не сочетается с другими командами");
    c.summary = QStringLiteral("Состояние прибора: tarvolen --port ПОРТ --status");
    c.help = QStringLiteral(
        "Находит прибор на порту (адреса опроса 0…15), читает его показания (команда 3) и печатает\n"
        "состояние из байта состояния ответа: «✅ Неисправностей нет» или установленные признаки.\n"
        "Когда прибор сообщает, что есть дополнительный статус, читает и печатает его (команда 48).\n"
        "Код выхода 3 — прибор сообщает о неисправности.");
    c.options = {address_option()};
    c.options << verbose_option();
    c.run = run_status;
    return c;
}

HeadlessCommand loop_test()
{
    HeadlessCommand c;
    c.chosen_by = {{QStringLiteral("loop-test"),
                    QStringLiteral("Проверка токовой петли: зафиксировать ток по очереди на значениях "
                                   "(мА, через запятую)."),
                    QStringLiteral("МА,…"), {}}};
    c.options = {{QStringLiteral("hold"),
                  QStringLiteral("Вместе с --loop-test: сколько секунд держать каждое значение (по умолчанию 10)."),
                  QStringLiteral("С"), QStringLiteral("--hold действует только вместе с --loop-test")}};
    c.options << address_option() << password_stdin_option();
    c.clash = QStringLiteral("--loop-test не сочетается с другими командами");
    c.summary = QStringLiteral(
        "Проверка токовой петли: tarvolen --port ПОРТ --loop-test 4,12,20 [--hold С] [--password-stdin]");
    c.help = QStringLiteral(
        "Сервисная операция: спрашивает сервисный пароль в терминале (не отображается) или, с\n"
        "--password-stdin, берёт его из первой строки стандартного ввода. Находит прибор, фиксирует ток петли на каждом значении от 3.5 до 23 мА\n"
        "(команда 40), печатает ток, который подтвердил прибор, и держит его С секунд. Затем всегда —\n"
        "после последнего значения, отказа прибора, Ctrl+C или сигнала завершения — снимает фиксацию\n"
        "(команда 40 с нулём). Если снятие не подтверждено, программа об этом говорит: прибор может\n"
        "оставаться в режиме фиксированного тока.\n"
        "Пока ток зафиксирован, контур не регулируется автоматически: предупредите оператора.");
    c.options << verbose_option();
    c.run = run_loop_test;
    return c;
}

HeadlessCommand set_service_password()
{
    HeadlessCommand c;
    c.chosen_by = {{QStringLiteral("set-service-password"),
                    QStringLiteral("Задать сервисный пароль: четыре цифры, дважды, со стандартного ввода "
                                   "(по строке на каждый ввод; заданный — сначала текущий)."),
                    {}, {}}};
    c.on_port = false;
    c.clash = QStringLiteral("--set-service-password не сочетается с другими параметрами");
    c.summary = QStringLiteral("Сервисный пароль: tarvolen --set-service-password");
    c.help = QStringLiteral(
        "Новый пароль — четыре цифры от 0 до 9 — вводится дважды, по строке на каждый ввод:\n"
        "в терминале (не отображается) или со стандартного ввода (для сценариев). Если пароль\n"
        "уже задан, сначала — строкой перед ними — вводится текущий; без него пароль не меняется.\n"
        "Хранится в настройках программы только как свёртка с солью.");
    c.run = run_set_service_password;
    return c;
}

HeadlessCommand journal()
{
    const QString alone = QStringLiteral("--device-id и --since действуют только вместе с --journal");
    HeadlessCommand c;
    c.chosen_by = {{QStringLiteral("journal"), QStringLiteral("Журнал изменений без окна."), {}, {}}};
    c.options = {
        {QStringLiteral("device-id"),
         QStringLiteral("Вместе с --journal: только записи прибора с этим ID (шестнадцатеричные цифры)."),
         QStringLiteral("ID"), alone},
        {QStringLiteral("since"), QStringLiteral("Вместе с --journal: только записи с этого дня (ГГГГ-ММ-ДД)."),
         QStringLiteral("ДАТА"), alone},
        {QStringLiteral("csv"), QStringLiteral("Вместе с --journal: записи в файл CSV вместо вывода."), FILE_VALUE,
         alone},
    };
    c.on_port = false;
    c.clash = QStringLiteral("--journal не сочетается с --port и другими командами");
    c.summary = QStringLiteral(
        "Журнал изменений: tarvolen --journal [--device-id ID] [--since ГГГГ-ММ-ДД] [--csv ФАЙЛ]");
    c.help = QStringLiteral(
        "Печатает записи журнала изменений — каждую попытку записи в прибор, из окна и без него, —\n"
        "по строке на запись, от старых к новым: время (местное, со смещением от UTC), уровень\n"
        "доступа, порт, прибор, операция, параметр со старым и новым значением, команда и результат\n"
        "(«❌» — запись не прошла, «⚠️ результат неизвестен» — ответа программа не дождалась).\n"
        "Порт не нужен. --device-id оставляет записи одного прибора (ID — до шести\n"
        "шестнадцатеричных цифр, как в окне: 0A12F3), --since — с начала этого дня по местному\n"
        "времени записи. С --csv записи пишутся в ФАЙЛ CSV для табличного редактора (UTF-8,\n"
        "«;» между полями), целиком или никак. Повреждённые строки журнала пропускаются\n"
        "с предупреждением. Код выхода 0 — журнал прочитан (и когда записей нет), 1 — не прочитан.");
    c.run = run_journal;
    return c;
}

HeadlessCommand scan()
{
    HeadlessCommand c;
    c.chosen_by = {{QStringLiteral("scan"), QStringLiteral("Найти все приборы на линии."), {}, {}}};
    c.options = {{QStringLiteral("json"),
                  QStringLiteral("Вместе с --scan: по объекту JSON в строке на каждый прибор."), {},
                  QStringLiteral("--json действует только вместе с --scan")}};
    c.clash = QStringLiteral("--scan не сочетается с другими командами");
    c.summary = QStringLiteral("Все приборы на линии: tarvolen --port ПОРТ --scan [--json]");
    c.help = QStringLiteral(
        "Опрашивает все адреса опроса линии командой 0 — от 0 до 15, до 63 по настройке\n"
        "link/highest_poll_address — и читает тег каждого найденного прибора (команда 13).\n"
        "Печатает по строке на прибор, по порядку адресов: адрес, модель и семейство, коды\n"
        "изготовителя и типа прибора, ID и тег; с --json — по объекту JSON в строке с полями\n"
        "address, family, model, manufacturer_code, device_type, device_id, tag (null, если\n"
        "тег не прочитан). Команды для одного прибора выбирают его на такой линии через --address N.\n"
        "Код выхода 0 — ответил хотя бы один прибор, 1 — ни один.");
    c.options << verbose_option();
    c.run = run_scan;
    return c;
}

} // namespace

const QList<HeadlessCommand> &headless_commands()
{
    static const QList<HeadlessCommand> commands{config(),    monitor(),   full_read(),
                                                 status(),    loop_test(), scan(),
                                                 set_service_password(),   journal()};
    return commands;
}

CommandOption port_option()
{
    return {QStringLiteral("port"),
            QStringLiteral("Порт HART-модема (например, /dev/ttyUSB0 или COM3) или шлюз HART-IP "
                           "(hartip://УЗЕЛ[:ПОРТ] по TCP, hartip+udp://УЗЕЛ[:ПОРТ] по UDP, порт 5094 по умолчанию; "
                           "защищённый, HART-IP версии 2 с ключом: hartips://УЗЕЛ[:ПОРТ] по TLS, "
                           "hartips+udp://УЗЕЛ[:ПОРТ] по DTLS): порт прибора для команды без окна; без команды "
                           "подставляется в окно."),
            QStringLiteral("ПОРТ"),
            {}};
}

CommandOption psk_identity_option()
{
    return {QStringLiteral("psk-identity"),
            QStringLiteral("Идентификатор ключа (PSK) защищённого шлюза HART-IP (--port hartips://… или "
                           "hartips+udp://…), как он задан шлюзу; вместе с --psk-file."),
            QStringLiteral("ИД"),
            {}};
}

CommandOption psk_file_option()
{
    return {QStringLiteral("psk-file"),
            QStringLiteral("Файл с ключом (PSK) защищённого шлюза HART-IP: шестнадцатеричные цифры, от 16 до 64 "
                           "байт, как ключ задан шлюзу. Идентификатор и ключ сохраняются для этого шлюза (узел и "
                           "порт) в файле настроек пользователя (Linux: ~/.config/Tarvolen/tarvolen.conf, "
                           "доступен только владельцу; Windows: реестр пользователя) и больше нигде не "
                           "выводятся; без --psk-identity и --psk-file берётся ключ, сохранённый для шлюза."),
            QStringLiteral("ФАЙЛ"),
            {}};
}
