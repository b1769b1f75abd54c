#pragma once

#include "print/report.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QTextDocument>

#include <functional>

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
    QString tableOpen; // head from its last "<table" to its "</thead>" (each further chunk starts with it)
    QString tableClose; // tail up to its first "</table>"
    int headerRows = 0; // table rows in tableOpen
    int firstRows = 0; // table rows the head puts before the streamed ones
    std::function<QString(const QVariantMap& row)> renderRow;
};
// nullopt when the template holds no top-level section of `source` inside
// a table (the rows are then read whole and laid out as before).
Result<std::optional<StreamTemplate>> cutTemplate(
    const Report& report, const QString& templateText, const DataSource& source);

// A laid-out report. Geometry is in layout units (1/96 inch): the page, the
// header band (company title, report title), the body band each page shows
// of the text document, and the footer band with the page numbers.
//
// A streamed report is laid out in chunks: the rows of a few pages become
// one text document, of which the pages that are full are kept and the rows
// of its last page start the next chunk. A chunk is remembered by the
// stream position of its first row, so painting a page lays its chunk out
// again from the same rows (the last few chunks stay laid out).
struct Document::Private {
    Private();
    ~Private();

    struct Chunk {
        QVariant position; // of its first row
        int rows = 0; // rows laid out with it (those carried on included)
        int firstPage = 0;
        int pages = 0; // pages kept
        bool first = false;
        bool last = false;
    };

    void setUpGeometry();
    std::unique_ptr<QTextDocument> newText(const QString& html) const;
    QString footerText(int index) const;
    QString body(int index) const;
    void paintBody(QPainter& painter, const QTextDocument& text, int band) const;

    // Streaming.
    QString chunkHtml(const QList<QVariantMap>& rows, bool first, bool last, QList<int>* rowTableRows) const;
    Result<bool> layoutChunk();
    const QTextDocument* chunkText(int page, int* band) const;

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
    std::shared_ptr<reports::RowStream> stream; // read by the layout
    mutable std::unique_ptr<reports::RowStream> painting; // read again to paint
    QList<QVariantMap> carried; // rows read for the next chunk
    QList<QVariant> carriedPositions;
    QList<Chunk> chunks;
    QList<QByteArray> packedBodies; // compressed, a streamed report's page texts
    int chunkRows = 240;
    mutable QList<std::pair<int, std::shared_ptr<QTextDocument>>> laidOut; // the chunks laid out last
    mutable QList<std::pair<QVariant, QVariantMap>> paintAhead; // rows the painting read, with their positions
};

} // namespace korvessa::print
