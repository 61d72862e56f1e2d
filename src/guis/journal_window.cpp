/*
 * Filters the journal, shows the newest matching records and exports to CSV with the same filters.
 * A filter change ends in reload(), which starts a reading on its own thread or, if one is
 * running, stops it and asks for another. The worker gets copies of the path and the query and
 * fills shared results that the GUI thread takes only after the thread has finished, so they need
 * no lock; the atomic stop flag is what both use meanwhile. reading_, read_again_ and exporting_
 * belong to the GUI thread. An export may run beside a reading.
 */
#include "guis/journal_window.h"

#include "guis/guide_page.h"
#include "guis/log_pane.h"
#include "journal/journal_csv.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The first day a "from" date can be; shown as «начала журнала», no bound.
const QDate EARLIEST(2000, 1, 1);
const QString DATE_FORMAT = QStringLiteral("dd.MM.yyyy");

QDateEdit *date_edit(QWidget *parent, const QDate &date)
{
    auto *edit = new QDateEdit(date, parent);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(DATE_FORMAT);
    edit->setMinimumDate(EARLIEST);
    return edit;
}

// Runs `work` on a thread of its own, then `done` on `owner`'s thread unless `owner` is gone by then.
void run_off_gui_thread(QObject *owner, std::function<void()> work, std::function<void()> done)
{
    // The thread has no parent and deletes itself once finished, because `work` may still run
    // after `owner` is gone. So `work` must own what it uses and never touch `owner`; only `done`
    // may.
    QThread *thread = QThread::create(std::move(work));
    QObject::connect(thread, &QThread::finished, owner, std::move(done));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

} // namespace

JournalWindow::JournalWindow(QString journal_path, const QList<JournalMeterChoice> &meters, const QString &chosen,
                             QWidget *parent)
    : QDialog(parent), ask_csv_path(csv_save_dialog(this)), journal_path_(std::move(journal_path)),
      model_(new JournalTableModel(this))
{
    setWindowTitle(QStringLiteral("Журнал изменений"));
    set_guide_page(this, QStringLiteral("journal"));
    auto *layout = new QVBoxLayout(this);

    auto *filters = new QHBoxLayout;
    auto *meter_label = new QLabel(QStringLiteral("Прибор:"), this);
    meter_box_ = new QComboBox(this);
    meter_box_->addItem(QStringLiteral("Все приборы"), QString());
    for (const JournalMeterChoice &meter : meters)
        meter_box_->addItem(meter.label, meter.device_id);
    // findData() gives -1 for a meter not in the list, and max() turns that into entry 0, all
    // meters.
    meter_box_->setCurrentIndex(std::max(0, meter_box_->findData(chosen)));
    meter_label->setBuddy(meter_box_);

    auto *from_label = new QLabel(QStringLiteral("С:"), this);
    from_edit_ = date_edit(this, EARLIEST);
    // Qt shows this text while the date equals the minimum, which date_edit() set to EARLIEST;
    // query() then sets no lower bound.
    from_edit_->setSpecialValueText(QStringLiteral("начала журнала"));
    from_edit_->setMinimumWidth(from_edit_->sizeHint().width()
                                + from_edit_->fontMetrics().horizontalAdvance(QStringLiteral("00")));
    from_label->setBuddy(from_edit_);
    auto *to_label = new QLabel(QStringLiteral("по:"), this);
    to_edit_ = date_edit(this, QDate::currentDate());
    to_label->setBuddy(to_edit_);

    auto *text_label = new QLabel(QStringLiteral("Найти:"), this);
    text_edit_ = new QLineEdit(this);
    text_edit_->setPlaceholderText(QStringLiteral("текст в любом поле"));
    text_label->setBuddy(text_edit_);

    auto *refresh = new QPushButton(QStringLiteral("Обновить"), this);
    refresh->setAccessibleDescription(QStringLiteral("Прочитать журнал изменений заново"));

    filters->addWidget(meter_label);
    filters->addWidget(meter_box_);
    filters->addSpacing(15);
    filters->addWidget(from_label);
    filters->addWidget(from_edit_);
    filters->addWidget(to_label);
    filters->addWidget(to_edit_);
    filters->addSpacing(15);
    filters->addWidget(text_label);
    filters->addWidget(text_edit_, 1);
    filters->addWidget(refresh);
    layout->addLayout(filters);

    auto *state = new QHBoxLayout;
    summary_ = new QLabel(this);
    busy_bar_ = new QProgressBar(this);
    busy_bar_->setRange(0, 0);
    busy_bar_->setMaximumWidth(200);
    busy_bar_->setAccessibleName(QStringLiteral("Чтение журнала"));
    busy_bar_->hide();
    state->addWidget(summary_, 1);
    state->addWidget(busy_bar_);
    layout->addLayout(state);

    table_ = new QTableView(this);
    table_->setModel(model_);
    table_->setAccessibleName(QStringLiteral("Записи журнала изменений"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    // What became of which value first, where it is seen without scrolling,
    // then who wrote it where; the family and the polling address, which the
    // model and the port tell, in the CSV only.
    const QStringList names = journal_field_names();
    const QStringList first{QStringLiteral("Время"), QStringLiteral("Результат"), QStringLiteral("Параметр"),
                            QStringLiteral("Старое значение"), QStringLiteral("Новое значение")};
    // moveSection() changes only the visual order, so the model's column numbers stay valid here
    // and for the hiding below. The visual index is asked anew at each step because earlier moves
    // shift other sections: moving section 3 to place 0 pushes sections 0 to 2 to places 1 to 3.
    for (int at = 0; at < first.size(); ++at) {
        QHeaderView *header = table_->horizontalHeader();
        header->moveSection(header->visualIndex(int(names.indexOf(first[at]))), at);
    }
    table_->setColumnHidden(int(names.indexOf(QStringLiteral("Семейство"))), true);
    table_->setColumnHidden(int(names.indexOf(QStringLiteral("Адрес опроса"))), true);
    layout->addWidget(table_, 1);

    log_ = new LogPane(this);
    log_->setAccessibleName(QStringLiteral("Сообщения журнала изменений"));
    log_->set_minimum_size_in_chars(2, 0);
    log_->setMaximumHeight(log_->minimumHeight());
    layout->addWidget(log_);

    auto *buttons = new QDialogButtonBox(this);
    export_button_ = buttons->addButton(QStringLiteral("Экспорт CSV…"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // A text is looked for once the typing pauses, not at every key.
    typing_ = new QTimer(this);
    typing_->setSingleShot(true);
    typing_->setInterval(400);
    connect(typing_, &QTimer::timeout, this, &JournalWindow::reload);
    // start() on a running timer begins the 400 ms again: keys at 0, 200 and 500 ms give one
    // reading, at 900 ms.
    connect(text_edit_, &QLineEdit::textChanged, typing_, qOverload<>(&QTimer::start));
    // Connected only after the filters have their first values, so that setting those starts no
    // reading; the reload() at the end makes the first one.
    connect(meter_box_, qOverload<int>(&QComboBox::currentIndexChanged), this, &JournalWindow::reload);
    connect(from_edit_, &QDateEdit::dateChanged, this, &JournalWindow::reload);
    connect(to_edit_, &QDateEdit::dateChanged, this, &JournalWindow::reload);
    connect(refresh, &QPushButton::clicked, this, &JournalWindow::reload);
    connect(export_button_, &QPushButton::clicked, this, &JournalWindow::export_csv);

    const QScreen *where = screen();
    // With 1000 × 700 free on the screen the limits are 900 × 630, and the window opens at that
    // size instead of 1200 × 640.
    const QSize room = where ? where->availableGeometry().size() * 9 / 10 : QSize(1200, 640);
    resize(std::min(1200, room.width()), std::min(640, room.height()));
    reload();
}

JournalWindow::~JournalWindow()
{
    // The thread is not waited for: the flag asks the reading to end early, and the worker's own
    // shared pointer keeps the flag alive after the window is gone. An export has no such flag and
    // is not stopped here.
    if (stop_reading_)
        *stop_reading_ = true;
}

// Reads the widgets, so it must run on the GUI thread; start_reading() and export_csv() call it in
// the lambda's capture, before the worker starts.
JournalQuery JournalWindow::query() const
{
    JournalQuery q;
    q.device_id = meter_box_->currentData().toString();
    if (from_edit_->date() != EARLIEST)
        q.since = from_edit_->date();
    q.until = to_edit_->date();
    q.text = text_edit_->text().trimmed();
    return q;
}

void JournalWindow::reload()
{
    // This reading takes in the text as it stands, so a pending typing timer is dropped; it would
    // only read the same filters again.
    typing_->stop();
    // Several changes during one reading set the same flag and so lead to one further reading,
    // with the filters as they are by then.
    if (reading_) {
        // The reading under way is for filters no longer set: it stops, and one for these follows.
        read_again_ = true;
        *stop_reading_ = true;
        return;
    }
    start_reading();
}

void JournalWindow::start_reading()
{
    reading_ = true;
    show_busy();
    // Each reading gets a flag of its own: the old one stays true for the reading it stopped, the
    // new one starts false.
    stop_reading_ = std::make_shared<std::atomic_bool>(false);
    auto selection = std::make_shared<JournalSelection>();
    auto rows = std::make_shared<QList<JournalTableModel::Row>>();
    run_off_gui_thread(
        this,
        [path = journal_path_, query = query(), stop = stop_reading_, selection, rows] {
            *selection = newest_matching(path, query, SHOWN_AT_MOST, [stop] { return bool(*stop); });
            // The rows are made on the worker too, so formatting many records does not hold up the
            // window.
            rows->reserve(selection->newest_first.size());
            for (const JournalRecord &record : selection->newest_first)
                rows->append(JournalTableModel::row_of(record));
            selection->newest_first.clear();   // the rows are what is kept
        },
        [this, selection, rows] {
            reading_ = false;
            // The result of a stopped reading is dropped, as it may be partial and belongs to old
            // filters. start_reading() sets reading_ again before another event is handled, so two
            // readings never overlap.
            if (read_again_) {
                read_again_ = false;
                start_reading();
                return;
            }
            show_selection(*selection, *rows);
        });
}

void JournalWindow::show_selection(const JournalSelection &selection, const QList<JournalTableModel::Row> &rows)
{
    model_->set_rows(rows);
    table_->resizeColumnsToContents();
    if (selection.matched > SHOWN_AT_MOST)
        summary_->setText(
            QStringLiteral("Показаны последние %1 записей из %2").arg(SHOWN_AT_MOST).arg(selection.matched));
    else if (selection.matched == 0)
        summary_->setText(QStringLiteral("Записей нет"));
    else
        summary_->setText(QStringLiteral("Записей: %1").arg(selection.matched));
    // Said once, not again at each change of a filter.
    if (selection.warnings != warnings_said_) {
        for (const QString &warning : selection.warnings)
            log_->append_line(warning);
        // The list is kept even when empty, so a warning that went away and came back is said
        // again.
        warnings_said_ = selection.warnings;
    }
    // reading_ is false by now, so show_busy() does not overwrite the summary set above.
    show_busy();
}

void JournalWindow::show_busy()
{
    busy_bar_->setVisible(busy());
    // A reading leaves the button enabled, since an export reads the journal for itself and does
    // not use the table's rows.
    export_button_->setEnabled(!exporting_);
    if (reading_)
        summary_->setText(QStringLiteral("Чтение журнала…"));
}

void JournalWindow::export_csv()
{
    if (exporting_)
        return;
    const std::optional<QString> path =
        ask_csv_path(QStringLiteral("journal_%1.csv")
                         .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"))));
    if (!path)
        return;
    exporting_ = true;
    show_busy();
    auto result = std::make_shared<JournalExport>();
    // The filters are taken after the path was chosen, so the export follows what is set then,
    // even if the table still shows an earlier reading.
    run_off_gui_thread(
        this,
        [journal = journal_path_, query = query(), csv = *path, result] {
            *result = export_journal_csv(journal, query, csv);
        },
        [this, result, csv = *path] {
            exporting_ = false;
            for (const QString &warning : result->warnings)
                log_->append_line(warning);
            if (result->saved)
                log_->append_line(QStringLiteral("✅ Журнал изменений сохранён в %1, записей: %2").arg(csv).arg(result->records));
            else
                log_->append_line(QStringLiteral("❌ Не удалось сохранить CSV в %1: %2").arg(csv, result->error));
            show_busy();
        });
}
