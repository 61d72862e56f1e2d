#include "guis/vortex_media_block.h"

#include "devices/vortex_modes.h"
#include "guis/char_width.h"
#include "guis/choice_box.h"
#include "utils/unit_utils.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr int mode_list_chars = 36;
constexpr int entry_chars = 12;
} // namespace

VortexMediaBlock::VortexMediaBlock(QWidget *parent)
    : BlockFrame(QStringLiteral("Параметры среды"), HeaderButtons{}, parent),
      read_button(add_button(QStringLiteral("📥 Прочитать"))),
      write_button(add_button(QStringLiteral("💾 Записать"))),
      media_mode_combobox(new ChoiceBox(this))
{
    QStringList labels;
    QList<int> codes;
    for (const auto &[code, label] : vortex_mode_labels()) {
        labels << label;
        codes << code;
    }
    media_mode_combobox->set_choices(labels, codes);
    media_mode_combobox->set_text(QString());
    set_width_in_chars(media_mode_combobox, mode_list_chars);
    // The list is wider than the entries below it: it spans their unit column too.
    auto *mode_label = new QLabel(QStringLiteral("Режим измерения:"), this);
    mode_label->setBuddy(media_mode_combobox);
    grid()->addWidget(mode_label, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid()->addWidget(media_mode_combobox, 0, 1, 1, 3, Qt::AlignLeft | Qt::AlignVCenter);

    _media_rows[QStringLiteral("liquid")] = {
        make_row(QStringLiteral("Плотность жидкости:"), liquid_density_entry, liquid_density_unit_label,
                 get_unit_name(_liquid_density_unit_code))};
    _media_rows[QStringLiteral("gas")] = {
        make_row(QStringLiteral("Плотность газа:"), gas_density_entry, gas_density_unit_label,
                 get_unit_name(_gas_density_unit_code)),
        make_row(QStringLiteral("Давление газа:"), gas_press_entry, gas_press_unit_label, QStringLiteral("кПа")),
        make_row(QStringLiteral("Температура газа:"), gas_temp_entry, gas_temp_unit_label, QStringLiteral("°C")),
    };
    grid()->setColumnStretch(3, 1);
    show_rows_for(std::nullopt);
}

VortexMediaBlock::MediaRow VortexMediaBlock::make_row(const QString &label, QLineEdit *&entry, QLabel *&unit,
                                                      const QString &unit_text)
{
    entry = new QLineEdit(this);
    set_width_in_chars(entry, entry_chars);
    unit = new QLabel(unit_text, this);
    auto *text = new QLabel(label, this);
    text->setBuddy(entry);
    return {text, entry, unit};
}

std::optional<int> VortexMediaBlock::mode_code() const
{
    return vortex_mode_for_label(media_mode_combobox->text().trimmed());
}

void VortexMediaBlock::show_rows_for(std::optional<int> mode)
{
    const bool liquid = !mode || vortex_liquid_modes().count(*mode) > 0;
    const bool gas = !mode || vortex_liquid_modes().count(*mode) == 0;
    int row = 1;
    for (const auto &[branch, shown] : {std::make_pair(QStringLiteral("liquid"), liquid),
                                        std::make_pair(QStringLiteral("gas"), gas)}) {
        for (const MediaRow &r : _media_rows.at(branch)) {
            for (QWidget *w : {static_cast<QWidget *>(r.label), static_cast<QWidget *>(r.entry),
                               static_cast<QWidget *>(r.unit)}) {
                grid()->removeWidget(w);
                w->setHidden(!shown);
            }
            if (!shown)
                continue;
            grid()->addWidget(r.label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
            grid()->addWidget(r.entry, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
            grid()->addWidget(r.unit, row, 2, Qt::AlignLeft | Qt::AlignVCenter);
            ++row;
        }
    }
}
