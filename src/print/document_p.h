#pragma once

#include "print/report.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QTextDocument>
#include <QTextLayout>

#include <functional>
#include <memory>

namespace korvessa::print {

// The text of each page of a laid-out text document, the rows of a table's
// header repeated on every page the table continues on (as painting repeats
// them). `pages` bodies of `pageHeight` each; false when `progress`
// cancelled.
bool collectBodies(const QTextDocument& text, int pages, qreal pageHeight, QList<QString>& bodies,
    const Progress& progress = {});

// A template cut around the section of a streamed source: what comes
// before and after it rendered once, the section's body rendered per row.
struct StreamTemplate {
    QString head; // rendered, up to the section
    QString tail; // rendered, after it
    QString tableOpen; // head from its last "<table" to its "</thead>" (repeated on each page)
    QString tableClose; // tail up to its first "</table>"
    int headerRows = 0; // table rows in tableOpen
    int firstRows = 0; // table rows the head puts before the streamed ones
    std::function<QString(const QVariantMap& row)> renderRow;
};
// nullopt when the template holds no top-level section of `source` inside
// a table (the rows are then read whole and laid out as before).
Result<std::optional<StreamTemplate>> cutTemplate(
    const Report& report, const QString& templateText, const DataSource& source);

// The fonts of the printed pages, in points: AR PL UMing TW where the
// machine has it.
QFont printFont(qreal pointSize, bool bold = false);

// A row of a table as the streamed layout prints it: its cells (`<td>` or
// `<th>`) with their text in runs of plain and bold, read from the row's
// rendered HTML.
struct GridCell {
    enum Align : quint8 { Left, Center, Right };
    QList<std::pair<QString, bool>> runs; // text, bold
    int span = 1;
    Align align = Left;
    bool nowrap = false;
    bool header = false; // a <th>: shaded, bold and centred
    QString text() const;
};
struct GridRow {
    QList<GridCell> cells;
    qreal height = 0; // in layout units, once measured
};
// The table rows (`<tr>…</tr>`) of an HTML fragment; entities decoded and
// white space folded as HTML does.
QList<GridRow> parseGridRows(QStringView html);

// A laid-out report. Geometry is in layout units (1/96 inch): the page, the
// header band (company title, report title), the body band each page shows
// of the text document, and the footer band with the page numbers.
//
// A streamed report's table is laid out row by row without a text document:
// the columns are measured once on a sample of the table as the template
// gives it, each row's cells are measured as the row is read and placed on
// the page, and each page keeps its rows (packed) to be painted from, so
// that neither the rows nor the layout are read or done twice.
struct Document::Private {
    Private();
    ~Private();

    struct GridPage {
        bool first = false; // with the text above the table
        qreal tailTop = -1; // where the text below the table starts, if on this page
        int tableRows = 0; // rows of the table (header rows not counted)
        QList<GridRow> rows;
    };

    void setUpGeometry();
    std::unique_ptr<QTextDocument> newText(const QString& html) const;
    QString footerText(int index) const;
    QString body(int index) const;
    void paintBody(QPainter& painter, const QTextDocument& text, int band) const;

    // Streaming.
    Status setUpGrid();
    Result<bool> layoutRows();
    void measure(GridRow& row) const;
    qreal charAdvances(const QString& text, bool bold) const;
    void finishPage();
    GridPage gridPage(int index) const;
    void paintGrid(QPainter& painter, int index) const;
    struct Edges;
    void paintRow(QPainter& painter, const GridRow& row, qreal top, Edges& edges) const;
    const QTextLayout& cellLayout(const GridCell& cell, qreal width, bool wrap) const;
    QString rowText(const GridRow& row) const;

    Report report;
    QString companyTitle;
    QHash<QString, QImage> chartImages; // the report's charts, by name
    QString html;
    QPageLayout page;
    QImage reference; // the 96-dpi device the text is laid out for
    std::unique_ptr<QTextDocument> text;
    int pages = 0;
    QList<QString> bodies; // each page's text below the header

    QSizeF pageSize;
    QRectF headerRect;
    QRectF bodyRect;
    QRectF footerRect;
    QFont titleFont;
    QFont subtitleFont;
    QFont footerFont;

    bool streamed = false;
    bool complete = true;
    StreamTemplate cut;
    std::shared_ptr<reports::RowStream> stream; // read once, by the layout

    // The streamed table's geometry and the pages laid out so far.
    std::unique_ptr<QTextDocument> headText; // above the table, on the first page
    std::unique_ptr<QTextDocument> tailText; // below it, on the last (null when empty)
    QList<GridRow> headerRows; // repeated on every page
    QList<GridRow> firstRows; // the table rows the head prints before the streamed ones
    QList<qreal> columnEdges; // the columns' left edges and the last one's right edge
    qreal cellInsetX = 0; // from a cell's edge to its text
    qreal cellInsetY = 0;
    qreal lineHeight = 0;
    qreal tableBorder = 0;
    qreal firstTop = 0; // the table's top on the first page
    QFont cellFont;
    QFont cellBoldFont;
    QColor headerShade;
    QList<QByteArray> packedPages; // each page's rows, compressed
    GridPage open; // the page being filled
    qreal openBottom = 0; // where its next row goes
    bool headerPlaced = false;
    mutable QHash<QString, std::shared_ptr<QTextLayout>> layouts; // painted cells' texts
    mutable QHash<char16_t, qreal> plainAdvances; // by character, in the cell font
    mutable QHash<char16_t, qreal> boldAdvances;
};

} // namespace korvessa::print
