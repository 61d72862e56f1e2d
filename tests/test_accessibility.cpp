// What assistive technology reads of the window: every screen, at the level
// it belongs to, opened in the main window on a simulated meter, and the
// windows it opens.
#include "guis/block_frame.h"
#include "guis/config_compare_window.h"
#include "guis/journal_window.h"
#include "guis/picture_label.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QScrollArea>
#include <QTest>

using sim::DeviceKind;
Q_DECLARE_METATYPE(sim::DeviceKind)

namespace {

QAccessibleInterface *accessible(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

QString where(const QWidget *widget)
{
    QString path = QString::fromLatin1(widget->metaObject()->className());
    for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget())
        path = QString::fromLatin1(w->metaObject()->className()) + '/' + path;
    return path;
}

// The label whose buddy the widget is, if any.
QLabel *label_of(const QWidget *window, const QWidget *widget)
{
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->buddy() == widget)
            return label;
    return nullptr;
}

// The texts of the labels the widget is labelled by.
QStringList label_relations(QWidget *widget)
{
    QStringList out;
    for (const auto &relation : accessible(widget)->relations(QAccessible::Label))
        out << relation.first->text(QAccessible::Name);
    return out;
}

// A part of another control: a drop-down's or a date's list and entry (the
// entry is checked with its control), a table's header, a text area's
// viewport, a scroll bar. What a scroll area scrolls (a screen's blocks) is no
// part of it.
bool part_of_a_control(const QWidget *widget)
{
    for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w))
            return true;
        if (const auto *area = qobject_cast<const QScrollArea *>(w))
            return !(area->widget() && (area->widget() == widget || area->widget()->isAncestorOf(widget)));
        if (qobject_cast<const QAbstractScrollArea *>(w))
            return true;
    }
    return false;
}

// Every control of `window` is named: an entry and a date by its label, a
// drop-down by its label or its own name, a label by its text, a button and a
// table or text area by a name. Counts the entries and the drop-downs met.
void check_every_control(QWidget *window, int &entries, int &drop_downs)
{
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (part_of_a_control(widget))
            continue;
        const QString name = accessible(widget)->text(QAccessible::Name);
        const QLabel *label = label_of(window, widget);
        if (qobject_cast<QLineEdit *>(widget)) {
            // Named by its label: its text is the name.
            ++entries;
            QVERIFY2(label, qPrintable(where(widget)));
            QCOMPARE(name, label->text());
            QCOMPARE(label_relations(widget), QStringList{label->text()});
        } else if (auto *box = qobject_cast<QComboBox *>(widget)) {
            // A drop-down's name is its value where the platform reads it so;
            // its label is read through the label relation, and one without
            // a label says what it is in its name and description.
            ++drop_downs;
            QVERIFY2(!name.isEmpty(), qPrintable(where(widget)));
            if (label) {
                QCOMPARE(label_relations(widget), QStringList{label->text()});
            } else {
                QVERIFY2(!box->accessibleName().isEmpty(), qPrintable(where(widget)));
                QCOMPARE(accessible(widget)->text(QAccessible::Description), box->accessibleName());
            }
            // The entry of a drop-down has the focus and is read as the drop-down.
            if (box->isEditable())
                QCOMPARE(accessible(box->lineEdit())->text(QAccessible::Name),
                         label ? label->text() : box->accessibleName());
        } else if (qobject_cast<PictureLabel *>(widget)) {
            QCOMPARE(name, QString("Изображение прибора"));
        } else if (auto *text = qobject_cast<QLabel *>(widget)) {
            // A label is read as the text it shows, a value included.
            QCOMPARE(name, text->text());
        } else if (qobject_cast<QAbstractSpinBox *>(widget)) {
            ++entries;
            QVERIFY2(label, qPrintable(where(widget)));
            QCOMPARE(label_relations(widget), QStringList{label->text()});
        } else if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QAbstractScrollArea *>(widget)) {
            QVERIFY2(!name.isEmpty(), qPrintable(where(widget)));
        }
    }
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void every_control_is_named_data();
    void every_control_is_named();
    void comparison_window_is_read_by_name();
    void journal_window_is_read_by_name();
};

void TestAccessibility::every_control_is_named_data()
{
    QTest::addColumn<DeviceKind>("kind");
    QTest::addColumn<bool>("service");
    QTest::newRow("electromagnetic, user level") << DeviceKind::Electromag << false;
    QTest::newRow("electromagnetic, service level") << DeviceKind::Electromag << true;
    QTest::newRow("vortex, user level") << DeviceKind::Vortex << false;
    QTest::newRow("vortex, service level") << DeviceKind::Vortex << true;
}

void TestAccessibility::every_control_is_named()
{
    QFETCH(DeviceKind, kind);
    QFETCH(bool, service);
    WindowFixture f({}, ServicePassword::Verdict::Mismatch, WindowFixture::Screens::Real);
    f.plug("COM1", kind);
    f.open_screen("COM1", service);
    f.window->show();
    // After the screen's first read too, when the value labels hold values.
    QTRY_VERIFY(f.window->current_frame->log()->toPlainText().contains(QStringLiteral("Информация о приборе")));
    int entries = 0;
    int drop_downs = 0;
    check_every_control(f.window.get(), entries, drop_downs);
    if (QTest::currentTestFailed())
        return;
    // The screen's own fields were among them: outputs, and more.
    QVERIFY(entries >= 4);
    QVERIFY(drop_downs >= 3);
    // Within a block no two buttons are read alike: each row's «📥 Прочитать»
    // and «💾 Записать» says which field it reads or writes.
    for (const BlockFrame *block : f.window->current_frame->findChildren<BlockFrame *>()) {
        QStringList names;
        for (QAbstractButton *button : block->findChildren<QAbstractButton *>())
            if (!part_of_a_control(button))
                names << accessible(button)->text(QAccessible::Name);
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    }

    // The level after the lock: read as the level, with what it is described.
    QCOMPARE(accessible(f.window->access_panel->level_label)->text(QAccessible::Name), service ? ACCESS_SERVICE : ACCESS_USER);
    QCOMPARE(accessible(f.window->access_panel->level_label)->text(QAccessible::Description), QString("Уровень доступа"));
}

// The journal's window, opened from the access row: its filters by their
// labels, its table, log and buttons by name.
void TestAccessibility::journal_window_is_read_by_name()
{
    WindowFixture f;
    f.plug("COM1", DeviceKind::Electromag);
    f.connect_to("COM1");
    f.window->show();
    JournalWindow *journal = f.open_journal();
    QVERIFY(journal);
    int entries = 0;
    int drop_downs = 0;
    check_every_control(journal, entries, drop_downs);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(entries, 3);   // from, to, the text
    QCOMPARE(drop_downs, 1);
    QCOMPARE(accessible(journal->table())->text(QAccessible::Name), QString("Записи журнала изменений"));
}

void TestAccessibility::comparison_window_is_read_by_name()
{
    MeterConfig file;
    file.values["tag"] = {QString("FT-1"), std::nullopt};
    MeterConfig meter = file;
    meter.values["tag"] = {QString("FT-2"), std::nullopt};
    const ConfigComparison comparison = compare_configs(file, meter);
    const RestorePlan plan = plan_restore(file, file.meter, comparison);

    ConfigCompareWindow shown(comparison);
    QCOMPARE(accessible(shown.table())->text(QAccessible::Name), QString("Значения в файле и в приборе"));
    QCOMPARE(accessible(shown.summary())->text(QAccessible::Name), QString("⚠️ Отличий от файла: 1"));

    ConfigCompareWindow asked(comparison, plan);
    QCOMPARE(accessible(asked.table())->text(QAccessible::Name), QString("Значения, которые будут записаны"));
    QCOMPARE(accessible(asked.summary())->text(QAccessible::Name), asked.summary()->text());
    QStringList buttons;
    for (QAbstractButton *button : asked.buttons()->buttons())
        buttons << accessible(button)->text(QAccessible::Name);
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"Записать", "Отмена"}));
}

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
