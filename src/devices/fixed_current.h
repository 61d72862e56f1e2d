#pragma once

#include "devices/base_device.h"
#include "devices/write_outcome.h"

#include <optional>

// The loop test and the trim of the current output: the meter's current is
// fixed (command 40), and it must always be returned to the measured value.

// What a fixing or trimming command came to, judged from its reply, and the
// current the meter reports it set or took.
struct CurrentStep {
    WriteOutcome outcome;
    std::optional<double> confirmed;   // mA
};

// The currents a loop test may fix: the HART output's range and a little
// beyond it, where a meter signals a fault.
constexpr double LOWEST_FIXED_CURRENT = 3.5;
constexpr double HIGHEST_FIXED_CURRENT = 23.0;
// The trim points, and how far an ammeter's reading may be from them.
constexpr double TRIM_ZERO_CURRENT = 4.0;
constexpr double TRIM_GAIN_CURRENT = 20.0;
constexpr double TRIM_READING_TOLERANCE = 0.10;

// Why a typed current is not fixed: outside the range above; nothing when it may be.
std::optional<QString> fixed_current_refusal(double milliamperes);

// Why an ammeter's reading is not sent as a trim: more than 10 % away from
// the current fixed (a wrong range on the ammeter, a typo); nothing when it is sent.
std::optional<QString> trim_reading_refusal(double fixed_milliamperes, double reading_milliamperes);

// Holds the meter's current fixed for as long as a loop test or a trim lasts.
// Whoever owns it calls leave() on every way out; `may_be_fixed` says whether
// the meter may still hold a fixed current (a fix was taken, or got no reply,
// and no return to the measured value was confirmed since). Each command goes
// on the journal of changes under `operation` ("Проверка токовой петли").
class FixedCurrent {
public:
    FixedCurrent(BaseDevice &driver, QString operation) : driver_(driver), operation_(std::move(operation)) {}

    CurrentStep fix(double milliamperes);
    // Command 40 with 0: the current follows the measurement again.
    CurrentStep leave();
    CurrentStep trim_zero(double measured_milliamperes);
    CurrentStep trim_gain(double measured_milliamperes);

    bool may_be_fixed() const { return may_be_fixed_; }

private:
    // Sends one command, recorded with `label` and `new_value`, and judges its reply.
    CurrentStep send(JournalLabel label, const QString &new_value,
                     const std::function<std::optional<Response>()> &command);

    BaseDevice &driver_;
    QString operation_;
    bool may_be_fixed_ = false;
};

// "⚠️ Прибор может оставаться в режиме фиксированного тока: {reason}" — said when leave() failed.
QString still_fixed_warning(const QString &reason);

// What the operator is told before the current is fixed: the loop leaves automatic control.
QString fixed_current_notice();
// "4.000 мА": a current as the loop test and the trim say it.
QString milliamperes_text(double milliamperes);
// "✅ Задано 4.000 мА, прибор подтвердил 4.000 мА" — a fix the meter took.
QString fixed_current_line(double milliamperes, const CurrentStep &step);
// Said when leave() was taken: the current follows the measurement again.
QString fixed_current_left_line();
