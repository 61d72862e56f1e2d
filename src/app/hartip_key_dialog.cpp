#include "app/hartip_key_dialog.h"

#include "hart/hartip_key.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

HartIpKeyDialog::HartIpKeyDialog(const HartIpAddress &gateway, QSettings &settings, QWidget *parent)
    : QDialog(parent), gateway_(gateway), settings_(settings), identity_(new QLineEdit(this)), key_(new QLineEdit(this)),
      problem_(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Ключ шлюза HART-IP"));
    auto *about = new QLabel(QStringLiteral("Шлюз %1. Ключ и его идентификатор — те, что заданы в шлюзе; ключ "
                                            "хранится в файле настроек пользователя, доступном только ему, и "
                                            "нигде не показывается.")
                                 .arg(gateway_.text()),
                             this);
    about->setWordWrap(true);
    if (const std::optional<HartIpKey> kept = stored_hartip_key(settings_, gateway_))
        identity_->setText(QString::fromUtf8(kept->identity));
    key_->setEchoMode(QLineEdit::Password);
    key_->setPlaceholderText(QStringLiteral("от %1 до %2 байт шестнадцатеричными цифрами")
                                 .arg(HartIpKey::MIN_BYTES)
                                 .arg(HartIpKey::MAX_BYTES));
    key_->setMinimumWidth(key_->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 48);
    problem_->setWordWrap(true);
    problem_->setAccessibleName(QStringLiteral("Что не так с ключом"));
    problem_->hide();

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Идентификатор:"), identity_);
    form->addRow(QStringLiteral("Ключ:"), key_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &HartIpKeyDialog::keep);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(about);
    layout->addLayout(form);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
}

void HartIpKeyDialog::keep()
{
    QString why;
    const std::optional<QByteArray> identity = identity_from_text(identity_->text(), &why);
    const std::optional<QByteArray> key = identity ? key_from_hex(key_->text(), &why) : std::nullopt;
    if (identity && key && store_hartip_key(settings_, gateway_, {*identity, *key}, &why)) {
        accept();
        return;
    }
    problem_->setText(QStringLiteral("❌ Ключ не сохранён: %1").arg(why));
    problem_->show();
}

bool ask_hartip_key_in_dialog(const HartIpAddress &gateway, QWidget *owner)
{
    QSettings settings;
    HartIpKeyDialog dialog(gateway, settings, owner);
    return dialog.exec() == QDialog::Accepted;
}
