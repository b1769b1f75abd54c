#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace korvessa::reports {

class RowStream;

// The data a report hands to the print layer, as plain values: the core
// computes every row, running balance and total a template prints, and the
// windows and the CLI turn this into the layer's report one to one.

// How a column is printed.
enum class ValueKind {
    Text,
    Amount, // `decimals` places, thousands separators
    Count, // whole number
    AccountCode, // 7 digits shown "9999-999"
    Date, // "yyyy/MM/dd" or "yyyy/MM", in ROC years when the company prints them so
};

struct ValueColumn {
    QString name;
    ValueKind kind = ValueKind::Text;
    int decimals = 0;
    bool capitals = false; // an amount also in Chinese capitals, `<name>_capital`
};

// A named data source of a template ("frxDBDataset1"); a detail source names
// its master and the columns equal in both rows. A long report's lines come
// as a stream instead of rows: the print layer then lays the report out page
// by page as it reads them (such a source has no master).
struct DataRows {
    QString name;
    QList<ValueColumn> columns;
    QList<QVariantMap> rows;
    QString master = {};
    QStringList linkColumns = {};
    std::shared_ptr<RowStream> stream = {};
};

// A chart the print layer paints beside a report's table: one value per
// label in each series, as bars or as lines. A template shows it as
// <img src="chart:NAME">.
struct ChartSeries {
    QString name;
    QList<double> values;
};

struct ChartData {
    enum class Type { Bar, Line };
    QString name; // "shares": the template's "chart:shares"
    Type type = Type::Bar;
    QStringList labels;
    QList<ChartSeries> series;
    int width = 640; // layout pixels (1/96 inch)
    int height = 320;
};

struct ReportData {
    QString templateName; // "flist1": templates/flist1.html
    QString title;
    QList<DataRows> sources;
    QVariantMap variables; // "cda", "cdb", "det" …
    QStringList dateVariables = {}; // the variables holding a date or a month
    QVariantMap company; // the company record (comp_title …)
    bool landscape = false; // A4 across, for wide reports
    QList<ChartData> charts = {};
};

} // namespace korvessa::reports
