// Makes the user guide's pictures of the main window: starts tarvolen-sim on a
// pseudo-terminal, connects the window to it, opens the instrument's screen,
// lets the read sequence fill it, reads the live values (at the service level:
// runs the full read and saves its report in a temporary folder; with
// "monitor": reads continuously for SECONDS, default 300, with the simulated
// flow moving, and scrolls to the chart; with "compare": saves the meter's
// configuration, changes its tag and upper range in the file and shows the
// comparison window) and saves the window as a PNG. With "connect" the meter
// answers at polling address 7 and the window is taken while it searches the
// loop, at address 4. With "loop" or "trim" the service screen opens the loop
// test (the current fixed at 12 mA) or the trim of the current output (at its
// first step; with "trim-end" after both steps, its summary shown), and the
// whole screen is taken, the dialog over the window. With "journal" the
// window's journal of changes (a temporary one, filled with a few days of
// writes to the meter and to another) is opened over it, the whole screen taken.
// With "folded-log" the service screen, after its full read, is joined by
// «Лог подключения»: «Подключить» again finds the meter listed already, and
// the screen shown again folds the log to its title row.
// With "multidrop" the simulator plays a loop of three meters (the given kind
// at polling address 1, the other kind at 4, the given kind at 9), the window
// searches the whole loop and opens the meter at address 4.
//   tarvolen-screenshot OUTPUT.png [electromag|vortex|generic]
//                       [service|monitor [SECONDS]|compare|connect|loop|trim|trim-end|journal|multidrop|folded-log]
// Run it on a display (for example under xvfb-run).
#include "app/root_app.h"
#include "app/window_journal.h"
#include "config/config_file.h"
#include "guis/commissioning_block.h"
#include "guis/config_compare_window.h"
#include "guis/electromag_exp_gui.h"
#include "guis/electromag_gui.h"
#include "guis/generic_gui.h"
#include "guis/journal_window.h"
#include "guis/vortex_exp_gui.h"
#include "guis/log_pane.h"
#include "guis/loop_test_dialog.h"
#include "guis/trim_dialog.h"
#include "guis/monitor_panel.h"
#include "guis/operation_bar.h"
#include "guis/readings_block.h"
#include "sim_process.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QEventLoop>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <cstdio>

namespace {

void wait_ms(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits until what the window handed to its ports has ended: the wait
// cursor is back to the arrow (a minute at most).
void wait_for_jobs()
{
    QElapsedTimer waited;
    waited.start();
    do
        wait_ms(100);
    while (QApplication::overrideCursor() && waited.elapsed() < 60000);
}

// Waits until the screen's log has not grown for `quiet_ms`, at most `limit_ms`.
void wait_until_read(const RootApp &window, int quiet_ms, int limit_ms)
{
    QElapsedTimer total;
    total.start();
    int lines = -1;
    QElapsedTimer quiet;
    quiet.start();
    while (total.elapsed() < limit_ms) {
        wait_ms(100);
        const int now = window.current_frame && window.current_frame->log()
            ? window.current_frame->log()->blockCount()
            : 0;
        if (now != lines) {
            lines = now;
            quiet.restart();
        } else if (quiet.elapsed() >= quiet_ms) {
            return;
        }
    }
}

// Saves the meter's configuration, changes two of its values in the file and
// saves the comparison window as `output`.
int grab_comparison(RootApp &window, const QTemporaryDir &folder, const QString &output)
{
    const QString path = folder.filePath(QStringLiteral("config.json"));
    window.config_actions->ask_save_path = [&path](const QString &) { return std::optional<QString>(path); };
    window.config_actions->ask_open_path = [&path] { return std::optional<QString>(path); };
    window.config_actions->save();
    wait_for_jobs();
    MeterConfig file = load_config_file(path);
    file.values[QStringLiteral("tag")].value = QStringLiteral("FT-102");
    file.values[QStringLiteral("range_upper")].value = 80.0;
    QFile changed(path);
    if (!changed.open(QIODevice::WriteOnly) || changed.write(config_file_bytes(file)) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    changed.close();
    window.config_actions->compare();
    wait_for_jobs();
    if (!window.config_actions->comparison_window) {
        std::fprintf(stderr, "no comparison was shown\n");
        return 1;
    }
    wait_ms(300);
    if (!window.config_actions->comparison_window->grab().save(output)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}

// Connects and saves the window as `output` while it polls address 4.
int grab_while_connecting(RootApp &window, const QString &output)
{
    bool grabbed = false;
    bool saved = false;
    QObject::connect(window.operation_bar->progress_bar(), &QProgressBar::valueChanged, &window, [&](int value) {
        if (value != 4 || grabbed)
            return;
        grabbed = true;
        // The bar and the log are drawn before the picture is taken.
        QTimer::singleShot(300, &window, [&] { saved = window.grab().save(output); });
    });
    window.connect_and_detect();
    wait_for_jobs();
    if (!saved) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}

// Opens the loop test ("loop") or the trim ("trim", "trim-end") of the service
// screen and saves the whole screen as `output`.
int grab_commissioning(RootApp &window, const QString &mode, const QString &output)
{
    auto *block = window.current_frame ? window.current_frame->findChild<CommissioningBlock *>() : nullptr;
    if (!block) {
        std::fprintf(stderr, "no commissioning block on the screen\n");
        return 1;
    }
    window.grow_to_fit();
    if (mode == QStringLiteral("loop")) {
        block->open_loop_test();
        auto *dialog = qobject_cast<LoopTestDialog *>(block->dialog());
        dialog->confirm_button()->click();
        wait_ms(300);
        dialog->value_button(12.0)->click();
        wait_for_jobs();
        dialog->reading_entry()->setText(QStringLiteral("12,03"));
    } else {
        block->open_trim();
        auto *dialog = qobject_cast<TrimDialog *>(block->dialog());
        dialog->confirm_button()->click();
        dialog->reading_entry()->setText(QStringLiteral("4,012"));
        if (mode == QStringLiteral("trim-end")) {
            wait_ms(500);
            dialog->send_button()->click();
            wait_for_jobs();
            dialog->reading_entry()->setText(QStringLiteral("19,98"));
            dialog->send_button()->click();
            wait_for_jobs();
        }
    }
    wait_ms(500);
    const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(output);
    block->end_fixed_current();
    if (!saved) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}

// A few days of writes in the journal at `path`, as the window and the
// commands without a window would have made them: to the meter `device_id`
// and to another, with a refusal, a write without a reply and, last, one whose
// outcome never came.
bool fill_journal(const QString &path, const QString &device_id, const QString &model)
{
    struct Write {
        int days_ago;
        QString level, operation, label, old_value, new_value;
        int command;
        std::optional<JournalOutcome> outcome;
    };
    const JournalOutcome done{JournalResult::Done, std::nullopt, {}};
    const QString service = QStringLiteral("сервисный");
    const QString user = QStringLiteral("пользователь");
    const QString write = QStringLiteral("Запись");
    const QList<Write> writes{
        {6, user, write, QStringLiteral("Верхняя граница диапазона"), QStringLiteral("80 м³/ч"),
         QStringLiteral("100 м³/ч"), 35, done},
        {6, user, write, QStringLiteral("Демпфирование"), QStringLiteral("2 с"), QStringLiteral("5 с"), 34, done},
        {4, service, QStringLiteral("Восстановление из файла"), QStringLiteral("Тег"), QStringLiteral("FT-101"),
         QStringLiteral("FT-102"), 18, JournalOutcome{JournalResult::Refused, 7, QStringLiteral("защита от записи (код 7)")}},
        {4, service, QStringLiteral("Проверка токовой петли"), QStringLiteral("Фиксированный ток"), QString(),
         QStringLiteral("12.000 мА"), 40, done},
        {4, service, QStringLiteral("Проверка токовой петли"), QStringLiteral("Фиксированный ток"), QString(),
         QStringLiteral("снят (ток следует измерению)"), 40, done},
        {2, QStringLiteral("без окна"), QStringLiteral("Восстановление из файла"),
         QStringLiteral("Единица расхода"), QStringLiteral("м³/ч"), QStringLiteral("л/с"), 44,
         JournalOutcome{JournalResult::NoReply, std::nullopt, QStringLiteral("прибор не ответил")}},
        {1, service, write, QStringLiteral("Сообщение"), QStringLiteral("ПУСК"), QStringLiteral("НАЛАДКА 16.12"), 17, done},
        {0, service, write, QStringLiteral("Верхняя граница диапазона"), QStringLiteral("100 м³/ч"),
         QStringLiteral("120 м³/ч"), 35, std::nullopt},
    };
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QDateTime now = QDateTime::currentDateTime();
    int n = 0;
    for (const Write &w : writes) {
        JournalIntent intent;
        intent.level = w.level;
        intent.port = QStringLiteral("/dev/ttyUSB0");
        intent.meter = {QStringLiteral("electromag"), model, device_id, QStringLiteral("FT-101"), 0};
        intent.operation = w.operation;
        intent.label = w.label;
        if (!w.old_value.isEmpty())
            intent.old_value = w.old_value;
        intent.new_value = w.new_value;
        intent.command = w.command;
        const QDateTime at = now.addDays(-w.days_ago).addSecs(-3600 + 97 * n++);
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QByteArray lines = QJsonDocument(intent_json(id, at.toUTC(), at.offsetFromUtc(), QStringLiteral("1.0"), intent))
                               .toJson(QJsonDocument::Compact)
                           + '\n';
        if (w.outcome)
            lines += QJsonDocument(outcome_json(id, at.addSecs(1).toUTC(), at.offsetFromUtc(), *w.outcome))
                         .toJson(QJsonDocument::Compact)
                     + '\n';
        if (file.write(lines) != lines.size())
            return false;
    }
    return true;
}

// Fills the window's journal at `journal_path`, opens it on the shown meter and saves the whole screen as `output`.
int grab_journal(RootApp &window, const QString &journal_path, const QString &output)
{
    const QList<JournalMeterChoice> meters = journal_meter_choices(window.devices);
    if (meters.isEmpty() || !fill_journal(journal_path, meters.first().device_id, window.devices.front().name)) {
        std::fprintf(stderr, "cannot fill the journal\n");
        return 1;
    }
    window.show_journal();
    JournalWindow *journal = window.journal_window;
    QElapsedTimer waited;
    waited.start();
    while (journal->busy() && waited.elapsed() < 10000)
        wait_ms(100);
    wait_ms(500);
    if (!QGuiApplication::primaryScreen()->grabWindow(0).save(output)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tarvolen-screenshot OUTPUT.png [electromag|vortex|generic] "
                             "[service|monitor [SECONDS]|compare|connect|loop|trim|trim-end|journal|multidrop|folded-log]\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    const QString device = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("electromag");
    const QString mode = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const bool commissioning =
        mode == QStringLiteral("loop") || mode == QStringLiteral("trim") || mode == QStringLiteral("trim-end");
    const bool folded_log = mode == QStringLiteral("folded-log");
    const bool service = mode == QStringLiteral("service") || commissioning || folded_log;
    const bool monitor = mode == QStringLiteral("monitor");
    const bool compare = mode == QStringLiteral("compare");
    const bool connecting = mode == QStringLiteral("connect");
    const bool journal = mode == QStringLiteral("journal");
    const bool multidrop = mode == QStringLiteral("multidrop");
    const int monitor_seconds = argc > 4 ? QString::fromLocal8Bit(argv[4]).toInt() : 300;

    const QString other = device == QStringLiteral("vortex") ? QStringLiteral("electromag") : QStringLiteral("vortex");
    QStringList simulated{QStringLiteral("--device"), device};
    if (multidrop)
        simulated = QStringList{QStringLiteral("--device"), device + QStringLiteral("@1"), QStringLiteral("--device"),
                                other + QStringLiteral("@4"), QStringLiteral("--device"), device + QStringLiteral("@9")};
    if (monitor)
        simulated << QStringLiteral("--moving-flow");
    if (connecting)
        simulated << QStringLiteral("--poll-address") << QStringLiteral("7");
    sim::SimulatorProcess simulator(simulated);
    if (!simulator.wait_for_link()) {
        std::fprintf(stderr, "tarvolen-sim did not put its link in place\n");
        return 1;
    }

    RootAppParts parts;
    // The pictures show the port a user types; the simulator's link stands behind it.
    const QString shown_port = QStringLiteral("/dev/ttyUSB0");
    parts.open_port = [&simulator, shown_port](const QString &port) {
        return open_link(port == shown_port ? simulator.link_path() : port);
    };
    if (service) {
        // The picture shows the service screen; the stored password is not asked for.
        parts.check_password = [](const QString &) { return ServicePassword::Verdict::Match; };
    }
    // The journal's picture shows writes made up for it, never the user's own journal.
    QTemporaryDir journal_folder;
    if (journal)
        parts.journal = std::make_shared<WriteJournal>(journal_folder.filePath(QStringLiteral("journal.jsonl")));
    RootApp window(parts);
    if (service) {
        window.access_panel->selector->setCurrentText(ACCESS_SERVICE);
        window.access_panel->password_entry->setText(QStringLiteral("0000"));
    }
    window.port_row->choose_port(shown_port);
    window.engineer_entry->setText(QStringLiteral("Петров П. П."));
    window.port_row->whole_loop_box->setChecked(multidrop);
    window.show();
    wait_ms(300);
    if (connecting)
        return grab_while_connecting(window, output);
    window.connect_and_detect();
    wait_for_jobs();
    if (multidrop)
        window.port_row->device_selector->setCurrentIndex(1);
    window.open_selected_device_gui();
    wait_until_read(window, 2500, 60000);
    // The live readings are read on request only; the picture shows them too.
    auto *panel = window.current_frame ? window.current_frame->findChild<MonitorPanel *>() : nullptr;
    if (monitor && panel) {
        panel->toggle_button()->click();
        wait_ms(monitor_seconds * 1000);
    } else if (auto *electromag = qobject_cast<ElectromagReaderFrame *>(window.current_frame)) {
        electromag->readings_block()->read_current_values();
        wait_for_jobs();
    }
    QTemporaryDir reports;
    const ReportSaveDialog save_in_temp = [&reports](const QString &name) {
        return std::optional<QString>(reports.filePath(name));
    };
    if (auto *screen = qobject_cast<ElectromagExpReaderFrame *>(window.current_frame))
        screen->ask_save_path = save_in_temp;
    if (auto *screen = qobject_cast<VortexExpReaderFrame *>(window.current_frame))
        screen->ask_save_path = save_in_temp;
    if (auto *screen = qobject_cast<GenericExpReaderFrame *>(window.current_frame))
        screen->ask_save_path = save_in_temp;
    if (service && !commissioning) {
        window.read_all_and_save();
        wait_for_jobs();
    }
    if (compare)
        return grab_comparison(window, reports, output);
    if (commissioning)
        return grab_commissioning(window, mode, output);
    if (journal)
        return grab_journal(window, parts.journal->path(), output);
    if (folded_log) {
        window.connect_and_detect();
        wait_for_jobs();
        wait_ms(500);
        window.port_row->device_selector->setCurrentIndex(0);
        emit window.port_row->device_selector->activated(0);
    }
    window.grow_to_fit();
    wait_ms(300);
    // On a laptop's screen the chart is below the first blocks: scrolled to, as the user does.
    if (monitor && panel)
        window.current_frame->blocks_area()->ensureWidgetVisible(panel, 0, 0);
    // The log as a user sees it after the last step: scrolled to its last line.
    window.current_frame->log()->scroll_to_end();
    wait_ms(100);

    if (!window.grab().save(output)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}
