/*
 * Paints a bar or line chart into an image. The value range of all series, always widened to
 * include zero, is rounded outwards to a step of 1, 2 or 5 times a power of ten, and that step
 * draws the grid lines and axis texts. Each label gets an equal slot across the plot. Bars of
 * every series share 70% of a slot side by side, while line series are joined through the slot
 * centres. A legend is drawn only for more than one series. `scale` enlarges the pixels while all
 * drawing stays in chart units.
 */
#include "print/report.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace korvessa::print {

using namespace Qt::StringLiterals;

namespace {

const QList<QColor>& seriesColours()
{
    // Series take these colours in order, starting over after the eighth.
    static const QList<QColor> colours = { QColor(0x2f, 0x6d, 0xb5), QColor(0xd9, 0x6b, 0x1c), QColor(0x3a, 0x9a, 0x4a),
        QColor(0xb8, 0x33, 0x3a), QColor(0x7a, 0x4f, 0xa8), QColor(0x8a, 0x6d, 0x3b), QColor(0x2b, 0x9c, 0xa8),
        QColor(0x6b, 0x6b, 0x6b) };
    return colours;
}

// A step of 1, 2 or 5 times a power of ten giving about `ticks` intervals.
double niceStep(double span, int ticks)
{
    // A zero or negative span gives a step of 1. Example: span 37 with 5 ticks gives raw 7.4 and
    // power 1; 1, 2 and 5 are too small, so the step is 10.
    if (span <= 0)
        return 1;
    const double raw = span / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : { 1.0, 2.0, 5.0, 10.0 })
        if (raw <= m * power)
            return m * power;
    return 10 * power;
}

QString axisText(double value)
{
    // Whole values get no decimals and others get two, with English grouping: 2000 gives "2,000"
    // and 1234.5 gives "1,234.50".
    return QLocale(QLocale::English).toString(value, 'f', std::abs(value - std::round(value)) < 1e-9 ? 0 : 2);
}

} // namespace

QImage paintChart(const reports::ChartData& chart, qreal scale)
{
    // The chart is never smaller than 80 by 60 units.
    const QSizeF size(std::max(chart.width, 80), std::max(chart.height, 60));
    QImage image((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);

    QFont font(u"AR PL UMing TW"_s);
    font.setPixelSize(11);
    p.setFont(font);
    const QFontMetricsF fm(font);

    // Starting both ends at 0 keeps the zero line inside the range; NaN and infinite values are
    // skipped. With no values, or all of them zero, the range is widened to 0..1.
    double lo = 0;
    double hi = 0;
    for (const reports::ChartSeries& s : chart.series) {
        for (const double v : s.values) {
            if (!std::isfinite(v))
                continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    if (hi == lo)
        hi = lo + 1;
    const double step = niceStep(hi - lo, 5);
    // Example: values from -3 to 37 give span 40, raw 8 and step 10, so the axis runs from -10 to
    // 40.
    lo = std::floor(lo / step) * step;
    hi = std::ceil(hi / step) * step;

    double axisWidth = 0;
    // Going up to hi + step/2 keeps the last tick when repeated additions land just above hi.
    for (double v = lo; v <= hi + step / 2; v += step)
        axisWidth = std::max(axisWidth, fm.horizontalAdvance(axisText(v)));
    const bool legend = chart.series.size() > 1;
    const double legendHeight = legend ? fm.height() + 6 : 0;
    // The plot starts 10 units right of the widest axis text. Below it, room is left for two text
    // heights of labels, the margins and the legend row.
    const QRectF plot(axisWidth + 10, 8, size.width() - axisWidth - 18,
        size.height() - 8 - fm.height() * 2 - 8 - legendHeight);
    // Maps lo to the bottom edge of the plot and hi to its top.
    auto yOf = [&](double v) { return plot.bottom() - (v - lo) / (hi - lo) * plot.height(); };

    // Value axis and grid lines.
    p.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 0.6));
    for (double v = lo; v <= hi + step / 2; v += step) {
        const double y = yOf(v);
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.save();
        p.setPen(Qt::black);
        p.drawText(QRectF(0, y - fm.height() / 2, axisWidth + 4, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
            axisText(v));
        p.restore();
    }
    p.setPen(QPen(Qt::black, 0.8));
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    p.drawLine(QPointF(plot.left(), yOf(0)), QPointF(plot.right(), yOf(0)));

    const int n = int(chart.labels.size());
    // Without labels there are no slots, so only the axes are drawn and no series.
    if (n == 0)
        return image;
    const double slot = plot.width() / n;
    // Labels under the plot, every k-th one when they would overlap.
    double widest = 0;
    for (const QString& l : chart.labels)
        widest = std::max(widest, fm.horizontalAdvance(l));
    // Example: labels 40 wide in slots of 20 give ceil(46 / 20) = 3, so every third label is
    // drawn.
    const int every = std::max(1, int(std::ceil((widest + 6) / std::max(slot, 1.0))));
    for (int i = 0; i < n; i += every) {
        const QRectF r(plot.left() + slot * i + slot / 2 - widest / 2 - 3, plot.bottom() + 3, widest + 6, fm.height());
        p.drawText(r, Qt::AlignHCenter | Qt::AlignTop, chart.labels.at(i));
    }

    const int count = int(chart.series.size());
    for (int s = 0; s < count; ++s) {
        const QColor colour = seriesColours().at(s % seriesColours().size());
        const QList<double>& values = chart.series.at(s).values;
        if (chart.type == reports::ChartData::Type::Bar) {
            // The bars take 70% of the slot, leaving 15% on each side. With two series and a slot
            // of 50, each bar is 17.5 wide: series 0 starts 7.5 into the slot and series 1 starts
            // 25 into it.
            const double barWidth = slot * 0.7 / std::max(count, 1);
            // Values beyond the number of labels are not drawn; a shorter series simply stops
            // early.
            for (int i = 0; i < n && i < values.size(); ++i) {
                const double x = plot.left() + slot * i + slot * 0.15 + barWidth * s;
                const double y0 = yOf(0);
                const double y1 = yOf(values.at(i));
                // A negative value's bar runs down from the zero line, so the top is the smaller y
                // and the height is the distance between the two.
                p.fillRect(QRectF(x, std::min(y0, y1), barWidth, std::abs(y1 - y0)), colour);
            }
        } else {
            QPainterPath path;
            for (int i = 0; i < n && i < values.size(); ++i) {
                const QPointF at(plot.left() + slot * i + slot / 2, yOf(values.at(i)));
                if (i == 0)
                    path.moveTo(at);
                else
                    path.lineTo(at);
            }
            p.setPen(QPen(colour, 1.6));
            p.drawPath(path);
            // Point markers are drawn only for 60 labels or fewer.
            if (n <= 60) {
                p.setBrush(colour);
                for (int i = 0; i < n && i < values.size(); ++i)
                    p.drawEllipse(QPointF(plot.left() + slot * i + slot / 2, yOf(values.at(i))), 1.8, 1.8);
                p.setBrush(Qt::NoBrush);
            }
        }
    }
    if (legend) {
        // The legend entries run in one row without wrapping: a 10-unit swatch, then the name 14
        // units after the swatch's start, and the next entry 14 units after the name.
        double x = plot.left();
        const double y = size.height() - legendHeight;
        p.setPen(Qt::black);
        for (int s = 0; s < count; ++s) {
            p.fillRect(QRectF(x, y + 3, 10, 10), seriesColours().at(s % seriesColours().size()));
            x += 14;
            const QString name = chart.series.at(s).name;
            p.drawText(QPointF(x, y + fm.ascent() + 1), name);
            x += fm.horizontalAdvance(name) + 14;
        }
    }
    return image;
}

} // namespace korvessa::print
