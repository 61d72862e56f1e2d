#include "guis/trend_chart.h"

#include "utils/unit_utils.h"

#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr int minimum_columns = 100;
constexpr int chart_height = 260;
constexpr double loop_low_ma = 4;
constexpr double loop_high_ma = 20;
constexpr int current_ticks = 5;   // 4, 8, 12, 16, 20 mA

// The time axis of each window: the step between its ticks and their format.
struct TimeScale {
    qint64 step_ms;
    QString format;
};

TimeScale time_scale(int window_minutes)
{
    if (window_minutes <= 1)
        return {10'000, QStringLiteral("HH:mm:ss")};
    if (window_minutes <= 10)
        return {120'000, QStringLiteral("HH:mm")};
    return {600'000, QStringLiteral("HH:mm")};
}
const QColor flow_colour(0x1f, 0x77, 0xb4);
const QColor current_colour(0xd6, 0x27, 0x28);

QValueAxis *value_axis(const QColor &colour)
{
    auto *axis = new QValueAxis;
    axis->setLabelsColor(colour);
    axis->setTitleBrush(colour);
    axis->setLabelFormat(QStringLiteral("%.4g"));
    return axis;
}

// The values drawn: lowest and highest; nothing when none is drawn.
std::optional<std::pair<double, double>> extent(const QList<LineStretch> &stretches)
{
    std::optional<std::pair<double, double>> out;
    for (const LineStretch &stretch : stretches) {
        for (const QPointF &p : stretch)
            out = out ? std::pair{std::min(out->first, p.y()), std::max(out->second, p.y())} : std::pair{p.y(), p.y()};
    }
    return out;
}

// The flow axis spans the values drawn with a little room above and below.
void fit_flow(QValueAxis *axis, const QList<LineStretch> &stretches)
{
    const auto drawn = extent(stretches);
    const double low = drawn ? drawn->first : 0;
    const double high = drawn ? drawn->second : 1;
    const double room = high > low ? (high - low) * 0.05 : std::max(1.0, std::abs(high) * 0.05);
    axis->setRange(low - room, high + room);
    axis->applyNiceNumbers();
}

// The current axis spans the loop's 4 to 20 mA, and what is drawn beyond
// them, so the line shows where in its range the output stands.
void fit_current(QValueAxis *axis, const QList<LineStretch> &stretches)
{
    const auto drawn = extent(stretches);
    axis->setRange(std::min(loop_low_ma, drawn ? std::floor(drawn->first) : loop_low_ma),
                   std::max(loop_high_ma, drawn ? std::ceil(drawn->second) : loop_high_ma));
}

} // namespace

TrendChart::TrendChart(QWidget *parent)
    : QChartView(parent), time_axis_(new QDateTimeAxis), flow_axis_(value_axis(flow_colour)),
      current_axis_(value_axis(current_colour)), flow_{flow_axis_, flow_colour, {}},
      current_{current_axis_, current_colour, {}}
{
    QChart *c = chart();
    c->legend()->hide();
    c->setMargins(QMargins(4, 4, 4, 4));
    c->setBackgroundRoundness(0);
    c->addAxis(time_axis_, Qt::AlignBottom);
    c->addAxis(flow_axis_, Qt::AlignLeft);
    c->addAxis(current_axis_, Qt::AlignRight);
    flow_axis_->setTitleText(QStringLiteral("Текущий расход"));
    current_axis_->setTitleText(QStringLiteral("Ток, мА"));
    current_axis_->setTickCount(current_ticks);
    setRenderHint(QPainter::Antialiasing);
    setMinimumHeight(chart_height);
    setAccessibleName(QStringLiteral("График показаний"));
    setAccessibleDescription(QStringLiteral("Текущий расход и ток по времени"));
    redraw();
}

void TrendChart::set_window_minutes(int minutes)
{
    window_minutes_ = minutes;
    redraw();
}

void TrendChart::show_samples(const SampleStore &store, std::optional<int> flow_unit)
{
    store_ = &store;
    flow_unit_ = flow_unit;
    redraw();
}

QList<LineStretch> TrendChart::drawn(LiveVariable variable) const
{
    const Line &line = variable == LiveVariable::Current ? current_ : flow_;
    QList<LineStretch> out;
    for (const QLineSeries *series : line.series) {
        if (series->count() > 0)
            out << series->points();
    }
    return out;
}

void TrendChart::draw(Line &line, const QList<LineStretch> &stretches)
{
    while (line.series.size() < stretches.size()) {
        auto *series = new QLineSeries;
        QPen pen(line.colour);
        pen.setWidthF(1.5);
        series->setPen(pen);
        chart()->addSeries(series);
        series->attachAxis(time_axis_);
        series->attachAxis(line.axis);
        line.series << series;
    }
    for (int i = 0; i < line.series.size(); ++i) {
        if (i < stretches.size())
            line.series[i]->replace(stretches[i]);
        else if (line.series[i]->count() > 0)
            line.series[i]->clear();
    }
}

void TrendChart::redraw()
{
    // The window ends at the first tick at or after the last sample, so the
    // ticks stand on round times and the chart moves on a tick at a time.
    const TimeScale scale = time_scale(window_minutes_);
    const qint64 span_ms = qint64(window_minutes_) * 60'000;
    const qint64 last_ms = store_ && !store_->empty() ? store_->time_at(store_->size() - 1)
                                                       : QDateTime::currentMSecsSinceEpoch();
    const qint64 end_ms = (last_ms + scale.step_ms - 1) / scale.step_ms * scale.step_ms;
    const qint64 start_ms = end_ms - span_ms;
    time_axis_->setFormat(scale.format);
    time_axis_->setTickCount(int(span_ms / scale.step_ms) + 1);
    time_axis_->setRange(QDateTime::fromMSecsSinceEpoch(start_ms), QDateTime::fromMSecsSinceEpoch(end_ms));

    const int columns = std::max(minimum_columns, int(chart()->plotArea().width()));
    QList<LineStretch> flow;
    QList<LineStretch> current;
    if (store_ && flow_unit_)
        flow = reduced_line(*store_, LiveVariable::Pv, start_ms, end_ms, columns, flow_unit_);
    if (store_)
        current = reduced_line(*store_, LiveVariable::Current, start_ms, end_ms, columns);
    draw(flow_, flow);
    draw(current_, current);
    flow_axis_->setTitleText(flow_unit_ ? QStringLiteral("Текущий расход, %1").arg(get_unit_name(*flow_unit_))
                                        : QStringLiteral("Текущий расход"));
    fit_flow(flow_axis_, flow);
    fit_current(current_axis_, current);
}
