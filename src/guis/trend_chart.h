#pragma once

#include "monitor/series_reduction.h"

#include <QChartView>
#include <QList>

class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

// The monitor's chart: the primary variable (left axis, with its unit) and the
// loop current (right axis, mA) against the local time, over the last minutes
// of the run, scrolling as samples come. It draws each variable's reduced line
// (reduced_line), so its cost depends on the chart's width, not on how many
// samples the run holds; a sample without a reply leaves a gap.
class TrendChart : public QChartView {
    Q_OBJECT
public:
    explicit TrendChart(QWidget *parent = nullptr);

    // The span shown, ending at the last sample.
    void set_window_minutes(int minutes);
    int window_minutes() const { return window_minutes_; }

    // Redraws from the store; `flow_unit` is the unit code of the primary
    // variable to draw (its last sample's), or nothing before any reply.
    void show_samples(const SampleStore &store, std::optional<int> flow_unit);

    // What is drawn of a variable (the primary one or the current): its line
    // stretches, in time order.
    QList<LineStretch> drawn(LiveVariable variable) const;

    QDateTimeAxis *time_axis() const { return time_axis_; }
    QValueAxis *flow_axis() const { return flow_axis_; }
    QValueAxis *current_axis() const { return current_axis_; }

private:
    struct Line {
        QValueAxis *axis;
        QColor colour;
        QList<QLineSeries *> series;   // one per stretch; spare ones stay empty
    };
    void draw(Line &line, const QList<LineStretch> &stretches);
    void redraw();

    QDateTimeAxis *time_axis_;
    QValueAxis *flow_axis_;
    QValueAxis *current_axis_;
    Line flow_;
    Line current_;
    int window_minutes_ = 10;
    const SampleStore *store_ = nullptr;
    std::optional<int> flow_unit_;
};
