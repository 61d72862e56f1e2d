#include "devices/fixed_current.h"

#include "hart/wire_float.h"
#include "utils/number_text.h"

#include <cmath>

namespace {

// What commands 40, 45 and 46 mean by the codes HART leaves to each command.
const CodeTexts &current_command_codes()
{
    static const CodeTexts codes{
        {9, QStringLiteral("неверный режим или значение тока петли")},
        {11, QStringLiteral("прибор в многоточечном режиме, ток не фиксируется")},
        {12, QStringLiteral("недопустимый код единиц")},
    };
    return codes;
}

CurrentStep judged(const std::optional<Response> &response, const BaseDevice &driver)
{
    CurrentStep step{judge_write(response, driver, current_command_codes()), std::nullopt};
    if (step.outcome.applied() && response->data.size() >= 4) {
        const double value = decode_float_be(response->data, 0);
        if (std::isfinite(value))
            step.confirmed = value;
    }
    return step;
}

} // namespace

std::optional<QString> fixed_current_refusal(double milliamperes)
{
    if (std::isfinite(milliamperes) && milliamperes >= LOWEST_FIXED_CURRENT && milliamperes <= HIGHEST_FIXED_CURRENT)
        return std::nullopt;
    return QStringLiteral("ток должен быть от %1 до %2 мА")
        .arg(format_general6(LOWEST_FIXED_CURRENT), format_general6(HIGHEST_FIXED_CURRENT));
}

std::optional<QString> trim_reading_refusal(double fixed_milliamperes, double reading_milliamperes)
{
    if (std::isfinite(reading_milliamperes)
        // (the margin keeps 4.4 mA within 10 % of 4 mA in binary arithmetic)
        && std::abs(reading_milliamperes - fixed_milliamperes) <= TRIM_READING_TOLERANCE * fixed_milliamperes + 1e-9)
        return std::nullopt;
    return QStringLiteral("показание %1 мА дальше 10 % от %2 мА: проверьте предел амперметра и введённое число")
        .arg(format_general6(reading_milliamperes), format_general6(fixed_milliamperes));
}

CurrentStep FixedCurrent::send(JournalLabel label, const QString &new_value,
                               const std::function<std::optional<Response>()> &command)
{
    const JournalNoteScope noted(driver_.journal_note, {operation_, journal_label(label), std::nullopt, new_value});
    return judged(command(), driver_);
}

CurrentStep FixedCurrent::fix(double milliamperes)
{
    const CurrentStep step = send(JournalLabel::FixedCurrent, milliamperes_text(milliamperes),
                                  [&] { return driver_.write_command_40(milliamperes); });
    // A reply lost on its way back may have left the meter fixed; a refusal,
    // or a request that never went out, did not.
    if (!step.outcome.left_as_it_was())
        may_be_fixed_ = true;
    return step;
}

CurrentStep FixedCurrent::leave()
{
    const CurrentStep step = send(JournalLabel::FixedCurrent, QStringLiteral("снят (ток следует измерению)"),
                                  [this] { return driver_.write_command_40(0.0); });
    if (step.outcome.applied())
        may_be_fixed_ = false;
    return step;
}

CurrentStep FixedCurrent::trim_zero(double measured_milliamperes)
{
    return send(JournalLabel::TrimZero,
                QStringLiteral("амперметр: %1").arg(milliamperes_text(measured_milliamperes)),
                [&] { return driver_.write_command_45(measured_milliamperes); });
}

CurrentStep FixedCurrent::trim_gain(double measured_milliamperes)
{
    return send(JournalLabel::TrimGain,
                QStringLiteral("амперметр: %1").arg(milliamperes_text(measured_milliamperes)),
                [&] { return driver_.write_command_46(measured_milliamperes); });
}

QString still_fixed_warning(const QString &reason)
{
    return QStringLiteral("⚠️ Прибор может оставаться в режиме фиксированного тока: %1").arg(reason);
}

QString fixed_current_notice()
{
    return QStringLiteral("⚠️ Ток петли фиксируется: контур выходит из автоматического регулирования "
                          "(предупредите оператора)");
}

QString milliamperes_text(double milliamperes)
{
    return QStringLiteral("%1 мА").arg(format_fixed(milliamperes, 3));
}

QString fixed_current_line(double milliamperes, const CurrentStep &step)
{
    return QStringLiteral("✅ Задано %1, прибор подтвердил %2")
        .arg(milliamperes_text(milliamperes),
             step.confirmed ? milliamperes_text(*step.confirmed) : QStringLiteral("без значения"));
}

QString fixed_current_left_line()
{
    return QStringLiteral("✅ Режим фиксированного тока снят: ток петли снова следует измерению");
}
