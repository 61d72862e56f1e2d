#include "guis/choice_box.h"
#include "guis/last_read.h"
#include "utils/dash.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>

ChoiceBox::ChoiceBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->setReadOnly(true);
    lineEdit()->installEventFilter(this);
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        read_value_.reset();
        setEditText(itemText(index));
    });
}

void ChoiceBox::set_choices(const QStringList &texts, const QList<int> &codes)
{
    const QString shown = text();
    clear();
    for (qsizetype i = 0; i < texts.size(); ++i)
        addItem(texts.at(i), i < codes.size() ? QVariant(codes.at(i)) : QVariant());
    setEditText(shown);
}

QString ChoiceBox::text() const
{
    return currentText();
}

void ChoiceBox::set_text(const QString &text)
{
    read_value_.reset();
    const int index = findText(text);
    if (index >= 0)
        setCurrentIndex(index);
    setEditText(text);
}

void ChoiceBox::set_read_value(const QString &text, int code)
{
    set_text(text);
    read_value_ = std::make_pair(text, code);
    remember_read(this, text);
}

void ChoiceBox::show_read(const QString &text)
{
    set_text(or_dash(text));
    remember_read(this, text);
}

std::optional<int> ChoiceBox::code() const
{
    const QString shown = text().trimmed();
    if (read_value_ && read_value_->first.trimmed() == shown)
        return read_value_->second;
    const int index = findText(shown);
    if (index >= 0 && itemData(index).isValid())
        return itemData(index).toInt();
    return std::nullopt;
}

void ChoiceBox::showEvent(QShowEvent *event)
{
    // The text part holds the keyboard focus, so assistive technology reads
    // it: it carries the name of the drop-down, its label's text or, without a
    // label, its own name and description.
    QString name = accessibleName();
    if (parentWidget()) {
        for (const QLabel *label : parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            if (label->buddy() == this)
                name = label->text();
    }
    lineEdit()->setAccessibleName(name);
    lineEdit()->setAccessibleDescription(accessibleDescription());
    QComboBox::showEvent(event);
}

bool ChoiceBox::eventFilter(QObject *watched, QEvent *event)
{
    // The text part opens the list like the arrow does: there is nothing to type.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonPress) {
        showPopup();
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

void name_range_unit_box(ChoiceBox *box)
{
    const QString what = QStringLiteral("Единица расхода");
    box->setAccessibleName(what);
    box->setAccessibleDescription(what);
}
