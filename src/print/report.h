#pragma once

#include "core/common/result.h"
#include "core/reports/reportdata.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QImage;
class QPageLayout;
class QTextDocument;

namespace korvessa::reports {
class RowStream;
}

namespace korvessa::print {

// How a column's values are shown in the printed report and written into a
// spreadsheet. The rows hold raw values (numbers as numbers, or as the text
// forms the work tables store); formatting happens here, once.
enum class Format {
    Text,
    Amount, // right-aligned, thousands separators, `decimals` places
    Count, // whole number, right-aligned, thousands separators
    AccountCode, // 4 digits as they are, 7 digits as "9999-999"
    Date, // "yyyy/MM/dd" or "yyyy/MM"; in ROC years when the company prints them so
};

struct Column {
    QString name; // the row's key
    Format format = Format::Text;
    int decimals = 0;
    // An amount also written in Chinese capitals as `<name>_capital`
    // ("壹萬貳仟元整"), to the column's decimals, for vouchers, receipts
    // and bank forms.
    bool capitals = false;
};

// A named data source of a template ("frxDBDataset1"). A detail source names
// its master and the columns whose values must be equal in both rows; in the
// template each master row then holds the list of its detail rows under the
// detail source's name.
//
// A long report's lines come as a stream instead of rows (a source without
// master or details): the template then shows them in one top-level section
// `{{#name}}…{{/name}}` inside a table, and the document is laid out and
// painted a few pages at a time as the rows are read, never held whole. The
// same template serves rows held in memory.
struct DataSource {
    QString name;
    QList<Column> columns;
    QList<QVariantMap> rows;
    QString master;
    QStringList linkColumns;
    std::shared_ptr<reports::RowStream> stream = {};
};

// A report: the template's base name ("flist1" reads templates/flist1.html),
// its data sources, its variables ("cda", "cdb", "det") and the company row,
// whose comp_title heads every page and whose comp_rocdate 'Y' prints the
// dates (Date columns and the variables named in dateVariables) in ROC years.
struct Report {
    QString templateName;
    QString title; // the preview's caption and the default export file name
    QList<DataSource> sources;
    QVariantMap variables;
    QStringList dateVariables; // variables holding a date or a month
    QVariantMap company;
    bool landscape = false; // A4 across, for wide reports
    // Charts painted by the layer, shown where the template has
    // <img src="chart:NAME">.
    QList<reports::ChartData> charts = {};
};

// Called now and then while a long report is laid out: pages done so far;
// returning false cancels.
using Progress = std::function<bool(int pages)>;

// A report laid out on pages (A4 unless a page layout is given). A missing
// template gives a document without pages and no refusal.
class Document {
public:
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Renders the template with the report's data and paginates it: the page
    // header with the company title on every page, "第 n 頁 / 共 m 頁",
    // table headers repeated on each page. A refusal when the template
    // cannot be rendered or when `progress` cancelled.
    static Result<std::shared_ptr<Document>> layout(
        const Report& report, const QString& templateDir, const Progress& progress = {});
    static Result<std::shared_ptr<Document>> layout(
        const Report& report, const QString& templateDir, const QPageLayout& page, const Progress& progress = {});

    // Starts laying a report out without finishing it: a report with a
    // streamed source has only its first pages then, and layoutMore() adds
    // the next few each call, so a preview can show the first page at once.
    // A report without a stream comes back complete.
    static Result<std::shared_ptr<Document>> begin(
        const Report& report, const QString& templateDir, const QPageLayout& page);
    // Lays out the next pages; true once the last page is laid out.
    Result<bool> layoutMore();
    // Lays out every page left; a refusal when `progress` cancelled.
    Status complete(const Progress& progress = {});
    // Whether every page is laid out; until then pageCount() counts the
    // pages so far and the page footers read "共 … 頁".
    bool isComplete() const;
    // Whether the report's lines are read as a stream.
    bool isStreamed() const;

    const Report& report() const;
    // The page the document was laid out on (A4 portrait unless given).
    QPageLayout pageLayout() const;
    // The rendered HTML (before pagination); empty for a streamed report.
    const QString& html() const;
    bool isEmpty() const { return pageCount() == 0; }
    int pageCount() const;
    // Paints page `index` (0-based) into `painter`, whose device is a page
    // of the document's page size at its own resolution.
    void paintPage(QPainter& painter, int index) const;
    QImage pageImage(int index, int dpi) const;
    // The pages (0-based) whose text contains `text`, ignoring letter case.
    QList<int> find(const QString& text) const;
    // The page text, for tests and searching.
    QString pageText(int index) const;
    // The laid-out text (the body of the pages); null when there are none
    // and for a streamed report.
    const QTextDocument* textDocument() const;

    struct Private;

private:
    explicit Document(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};

// Exports write exactly the pages the preview shows, a page at a time (a
// document not yet complete is laid out to its end first). `progress` hears
// the pages written and can cancel: a cancelled or failed export leaves no
// file behind.
Status exportPdf(Document& document, const QString& fileName, const Progress& progress = {});
// One PNG file a page: "name-1.png", "name-2.png" … for "name.png".
Status exportPng(Document& document, const QString& fileName, int dpi = 150, const Progress& progress = {});
// Not for streamed reports (refused).
Status exportOdt(const Document& document, const QString& fileName);
// The report's data as sheets, one a data source, numbers as numbers; a
// streamed source is written as it is read, and goes on in a further sheet
// ("name~2") past the format's limit of 1,048,576 rows.
Status exportXlsx(const Report& report, const QString& fileName, const Progress& progress = {});
// Rows of a sheet, the header row included (Excel's limit); tests lower it.
void setXlsxSheetRowLimit(int rows);

// Formats one value as the printed report shows it ("1,234,567", "1101-001";
// a date "113/05/17" with `rocDates`).
QString formatValue(const QVariant& value, const Column& column, bool rocDates = false);

// Whether the report prints its dates in ROC years (the company's setting).
bool printsRocDates(const Report& report);

// The value as plain text: numbers in their shortest decimal form ("12500",
// "-300.5"), text as it is, null as empty text. What `<name>_raw` shows.
QString plainText(const QVariant& value);
// The value as a number when it is one or is the text of one; nullopt for
// empty or other text.
std::optional<double> numericValue(const QVariant& value);

// Paints a chart at `scale` times its size in layout pixels: bars (one
// group per label, one bar a series) or lines (one a series), with the value
// axis, its grid lines, the labels and, for several series, a legend.
QImage paintChart(const reports::ChartData& chart, qreal scale = 2.0);

// A4 portrait with margins of 15 mm: the page a report is laid out on unless
// the caller gives another.
QPageLayout defaultPageLayout();
// The default page turned as the report asks.
QPageLayout pageLayoutFor(const Report& report);

// Renders a Mustache template text with the report's data: each data source
// by name as a list of rows (a detail source's rows also under each row of
// its master), every column formatted (and raw as `<name>_raw`), the
// variables at the top level, the company row as `company`. An amount column
// asked for capitals also comes as `<name>_capital`. A date column or
// date variable also comes in the form of titles as `<name>_title`
// ("中華民國113年5月17日" in ROC years, else the date as stored). A refusal
// when the template is malformed.
Result<QString> renderTemplate(const Report& report, const QString& templateText);

} // namespace korvessa::print
