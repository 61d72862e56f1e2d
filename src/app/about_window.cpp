#include "app/about_window.h"

#include "app/link_label.h"
#include "utils/program_version.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

namespace {

// Rounds down, as the placement wants for negative differences too.
int floor_div(int a, int b)
{
    const int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

AboutWindow::AboutWindow(const Contacts &contacts, QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("О программе"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(0);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    auto *title = new QLabel(QStringLiteral("Tarvolen ") + program_version(), this);
    QFont title_font(QStringLiteral("Segoe UI"), 11);
    title_font.setBold(true);
    title->setFont(title_font);
    grid->addWidget(title, 0, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("Версия ") + version_text(), this), 1, 0, 1, 2, Qt::AlignLeft);
    grid->setRowMinimumHeight(1, 6);

    auto *description = new QLabel(
        QStringLiteral("Программа предназначена для настройки электромагнитных и вихревых расходомеров "
                       "компании ООО \"Ведмарис\" по протоколу HART."),
        this);
    description->setWordWrap(true);
    description->setFixedWidth(380);
    description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(description, 2, 0, 1, 2);
    grid->setRowMinimumHeight(3, 10);

    grid->addWidget(new QLabel(QStringLiteral("Сайт:"), this), 4, 0, Qt::AlignLeft);
    grid->addWidget(_make_link(this, contacts.site.host(), contacts.site), 4, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("E-mail:"), this), 5, 0, Qt::AlignLeft);
    grid->addWidget(_make_link(this, contacts.email, QUrl(QStringLiteral("mailto:") + contacts.email)), 5, 1,
                    Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("Тел:"), this), 6, 0, Qt::AlignLeft);
    grid->addWidget(new QLabel(contacts.phone, this), 6, 1, Qt::AlignLeft);
    grid->setRowMinimumHeight(7, 14);

    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    grid->addWidget(close, 8, 0, 1, 2, Qt::AlignHCenter);
    grid->setColumnStretch(1, 1);
}

Contacts AboutWindow::contacts_from(QSettings &settings)
{
    return Contacts{
        QUrl(settings.value(QStringLiteral("about/site"), QStringLiteral("https://vedmaris.example/")).toString()),
        settings.value(QStringLiteral("about/email"), QStringLiteral("info@vedmaris.example")).toString(),
        settings.value(QStringLiteral("about/phone"), QStringLiteral("+7 (000) 000-00-00")).toString(),
    };
}

QPoint AboutWindow::placement(const QRect &owner, const QSize &size)
{
    const int x = owner.x() + floor_div(owner.width() - size.width(), 2);
    const int y = owner.y() + floor_div(owner.height() - size.height(), 3);
    return QPoint(qMax(0, x), qMax(0, y));
}

void AboutWindow::show_over(QWidget *owner)
{
    setWindowModality(Qt::ApplicationModal);
    adjustSize();
    move(placement(owner->frameGeometry(), size()));
    show();
}

LinkLabel *AboutWindow::_make_link(QWidget *parent, const QString &text, const QUrl &url)
{
    return new LinkLabel(text, url, parent);
}
