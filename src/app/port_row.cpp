#include "app/port_row.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>

namespace {

// A button `chars` digits wide, with one more on each side.
QPushButton *narrow_button(const QString &text, int chars, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    const QFontMetrics metrics = button->fontMetrics();
    button->setFixedWidth(metrics.horizontalAdvance(QString(chars, QLatin1Char('0')))
                          + 2 * metrics.horizontalAdvance(QStringLiteral("0")));
    return button;
}

} // namespace

PortRow::PortRow(PortLister list_ports, QWidget *parent) : QWidget(parent), list_ports_(std::move(list_ports))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(0);

    auto *port_label = new QLabel(QStringLiteral("COM порт:"), this);
    com_selector = new QComboBox(this);
    com_selector->setEditable(true);
    com_selector->setMinimumContentsLength(8);
    com_selector->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    port_label->setBuddy(com_selector);
    // The box's own entry, where a port name is typed, is reached on its own too.
    com_selector->lineEdit()->setAccessibleName(port_label->text());
    refresh_ports_btn = narrow_button(QStringLiteral("↺"), 3, this);
    refresh_ports_btn->setAccessibleName(QStringLiteral("Обновить список портов"));
    connect_btn = new QPushButton(QStringLiteral("Подключить"), this);
    // Shown for a secured HART-IP gateway only: its pre-shared key.
    hartip_key_btn = new QPushButton(QStringLiteral("Ключ шлюза…"), this);
    hartip_key_btn->setToolTip(QStringLiteral("Ключ сессий HART-IP версии 2 с этим шлюзом (уровень «сервисный»)"));
    hartip_key_btn->hide();
    connect(com_selector, &QComboBox::currentTextChanged, this, [this](const QString &port) {
        hartip_key_btn->setVisible(port.startsWith(QLatin1String("hartips://"))
                                   || port.startsWith(QLatin1String("hartips+udp://")));
    });
    whole_loop_box = new QCheckBox(QStringLiteral("Искать все приборы на линии"), this);
    whole_loop_box->setToolTip(QStringLiteral("Опросить все адреса линии (несколько приборов на одной паре "
                                              "проводов) и перечислить каждый найденный прибор"));

    auto *devices_label = new QLabel(QStringLiteral("Приборы:"), this);
    device_selector = new QComboBox(this);
    // Wide enough for «Сорвел-А FT-101 · ID 01E240 · адрес 15 · COM3»; a longer
    // name shows whole in the list that opens.
    device_selector->setMinimumContentsLength(40);
    device_selector->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    device_selector->view()->setTextElideMode(Qt::ElideNone);
    devices_label->setBuddy(device_selector);
    open_gui_btn = narrow_button(QStringLiteral("▶"), 3, this);
    open_gui_btn->setAccessibleName(QStringLiteral("Открыть экран прибора"));
    help_btn = narrow_button(QStringLiteral("?"), 3, this);
    help_btn->setAccessibleName(QStringLiteral("Справка"));
    auto *help_menu = new QMenu(help_btn);
    // F1 itself is caught for the whole program (user_guide.h); the menu only shows it.
    guide_action = help_menu->addAction(QStringLiteral("Руководство\tF1"));
    about_action = help_menu->addAction(QStringLiteral("О программе"));
    help_btn->setMenu(help_menu);

    row->addSpacing(10);
    row->addWidget(port_label);
    row->addSpacing(5);
    row->addWidget(com_selector);
    row->addSpacing(2);
    row->addWidget(refresh_ports_btn);
    row->addSpacing(8);
    row->addWidget(connect_btn);
    row->addSpacing(4);
    row->addWidget(hartip_key_btn);
    row->addSpacing(4);
    row->addWidget(whole_loop_box);
    row->addSpacing(20);
    row->addWidget(devices_label);
    row->addSpacing(5);
    row->addWidget(device_selector);
    row->addSpacing(6);
    row->addWidget(open_gui_btn);
    row->addStretch(1);
    row->addSpacing(10);
    row->addWidget(help_btn);
    row->addSpacing(10);

    connect(refresh_ports_btn, &QPushButton::clicked, this, &PortRow::refresh_ports);
    fill_port_list(false);
}

void PortRow::fill_port_list(bool keep_current)
{
    const QString current = com_selector->currentText();
    QStringList ports = list_ports_();
    QString chosen;
    if (ports.isEmpty()) {
        ports = QStringList{QStringLiteral("COM1")};
        chosen = ports.first();
    } else {
        chosen = keep_current && ports.contains(current) ? current : ports.first();
    }
    com_selector->clear();
    com_selector->addItems(ports);
    com_selector->setCurrentText(chosen);
}

void PortRow::choose_port(const QString &port)
{
    com_selector->setCurrentText(port);
}

QString PortRow::chosen_port() const
{
    return com_selector->currentText();
}

void PortRow::refresh_ports()
{
    fill_port_list(true);
}

void PortRow::list_devices(const QStringList &names)
{
    device_selector->clear();
    device_selector->addItems(names);
    device_selector->setCurrentIndex(int(names.size()) - 1);
    fit_device_list();
}

void PortRow::rename_device(int index, const QString &name)
{
    device_selector->setItemText(index, name);
    fit_device_list();
}

void PortRow::fit_device_list()
{
    QAbstractItemView *list = device_selector->view();
    list->setMinimumWidth(list->sizeHintForColumn(0) + list->verticalScrollBar()->sizeHint().width());
}
