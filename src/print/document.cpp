/*
 * Lays out a report into pages and paints them. begin fills Private with the page layout, the
 * chart images and the header, body and footer rectangles. Its streamed sources either become a
 * grid laid out in batches (layoutMore and complete add pages until the document is complete) or
 * are read whole. Without a grid, the rendered HTML is laid out in one QTextDocument and cut into
 * bands of the body height. paintPage scales from 96-dpi layout units to the device and draws the
 * header, the band or grid, and the footer. find uses the page text collected from the layout.
 */
#include "print/document_p.h"
#include "print/templatefile.h"

#include "core/reports/rowstream.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QUrl>

#include <cmath>

using namespace Qt::StringLiterals;

namespace korvessa::print {

namespace {

// Layout units: pixels of 1/96 inch, whatever the screen. Pages are painted
// by scaling to the target's resolution.
constexpr qreal layoutDpi = 96.0;

// The painter draws in layout units (96 a inch) scaled to its device; a
// font sized in points would be resolved at the device's own resolution and
// then scaled once more, so page headers and footers are sized in layout
// pixels.
QFont pixelFont(const QFont& font)
{
    QFont f = font;
    // Example: 10 points gives 10 × 96 / 72 = 13.33, rounded to a 13-pixel font.
    f.setPixelSize(qMax(1, qRound(font.pointSizeF() * layoutDpi / 72.0)));
    return f;
}

Refusal cancelled()
{
    return Refusal::rule(u"預覽"_s, u"報表準備已取消。"_s);
}

} // namespace

// With Noto CJK, Qt's PDF output maps some glyphs back to Kangxi radicals
// (copied text reads "⽰範公司"); AR PL UMing TW reads back right.
QFont printFont(qreal pointSize, bool bold)
{
    static const QString family = u"AR PL UMing TW"_s;
    // The family list is checked once per process. Without that family, the default family is
    // kept.
    static const bool haveUming = QFontDatabase::families().contains(family);
    QFont font;
    if (haveUming)
        font.setFamily(family);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    // No hinting keeps glyph shapes and advances from being fitted to each device's pixel grid, so
    // the layout at 96 dpi holds at print resolutions.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QPageLayout pageLayoutFor(const Report& report)
{
    QPageLayout page = defaultPageLayout();
    if (report.landscape)
        page.setOrientation(QPageLayout::Landscape);
    return page;
}

QPageLayout defaultPageLayout()
{
    // A4 portrait with 15 mm on every side.
    return QPageLayout(
        QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
}

Document::Private::Private()
    : reference(1, 1, QImage::Format_RGB32)
{
    // 96 dpi exactly: QImage reports qRound(dots per metre × 0.0254).
    reference.setDotsPerMeterX(3780);
    reference.setDotsPerMeterY(3780);
}

Document::Private::~Private() = default;

void Document::Private::setUpGeometry()
{
    // In inches: the point rectangles are rounded to whole points.
    const QRectF full = page.fullRect(QPageLayout::Inch);
    const QRectF paint = page.paintRect(QPageLayout::Inch);
    // A4 is about 8.27 inches wide, so the page is about 794 layout pixels across.
    pageSize = QSizeF(full.width() * layoutDpi, full.height() * layoutDpi);
    const QRectF margins(
        paint.left() * layoutDpi, paint.top() * layoutDpi, paint.width() * layoutDpi, paint.height() * layoutDpi);

    titleFont = printFont(13, true);
    subtitleFont = printFont(11);
    footerFont = printFont(9);
    const QFontMetricsF title(titleFont, &reference);
    const QFontMetricsF subtitle(subtitleFont, &reference);
    const QFontMetricsF footer(footerFont, &reference);

    // The header holds only the lines that are present, and the 10-unit gap below it exists only
    // when there is a header.
    qreal headerHeight = 0;
    if (!companyTitle.isEmpty())
        headerHeight += title.height() + 2;
    if (!report.title.isEmpty())
        headerHeight += subtitle.height() + 2;
    headerRect = QRectF(margins.left(), margins.top(), margins.width(), headerHeight);
    const qreal gap = headerHeight > 0 ? 10 : 0;
    const qreal footerHeight = footer.height();
    footerRect = QRectF(margins.left(), margins.bottom() - footerHeight, margins.width(), footerHeight);
    // The body runs from the header and its gap down to 8 units above the footer.
    bodyRect = QRectF(
        margins.left(), headerRect.bottom() + gap, margins.width(), footerRect.top() - 8 - (headerRect.bottom() + gap));
}

QString Document::Private::footerText(int index) const
{
    // Until a streamed document is complete the total is unknown, so an ellipsis stands in for it.
    if (!complete)
        return u"第 %1 頁 / 共 … 頁"_s.arg(index + 1);
    return u"第 %1 頁 / 共 %2 頁"_s.arg(index + 1).arg(pages);
}

// Collects the text of each page from the laid-out lines: a line belongs to
// the page its middle falls on. Rows of a table's header are repeated on
// every page the table continues on, as the painting repeats them.
bool collectBodies(const QTextDocument& text, int pages, qreal pageHeight, QList<QString>& bodies,
    const Progress& progress)
{
    // One text per page, all empty at the start.
    bodies = QList<QString>(pages);
    struct TableText {
        QString header;
        int headerPage = -1;
        int repeatedOn = -1;
    };
    QHash<const QTextTable*, TableText> tables;
    QAbstractTextDocumentLayout* layout = text.documentLayout();
    int reported = -1;

    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* lines = block.layout();
        if (!lines || lines->lineCount() == 0)
            continue;
        const QRectF box = layout->blockBoundingRect(block);
        QString separator = u"\n"_s;
        const QTextTable* table = qobject_cast<const QTextTable*>(text.frameAt(block.position()));
        QTextTableCell cell;
        int headerRows = 0;
        if (table) {
            cell = table->cellAt(block.position());
            // At most rows - 1 rows count as header, so a table always keeps at least one body
            // row.
            headerRows = std::min(table->format().headerRowCount(), table->rows() - 1);
            // The first block of a cell after the first column is joined with a tab; every other
            // block starts a new line.
            if (cell.isValid() && cell.firstPosition() == block.position() && cell.column() > 0)
                separator = u"\t"_s;
        }
        const QString blockText = block.text();
        int previousPage = -1;
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const QString lineText = blockText.mid(line.textStart(), line.textLength());
            const qreal middle = box.top() + line.y() + line.height() / 2;
            // Example: a line whose middle is at 1500 with a page height of 900 goes to page 1.
            // The clamp keeps lines at the very end on the last page.
            const int page = std::clamp(int(std::floor(middle / pageHeight)), 0, pages - 1);
            if (table && cell.isValid() && headerRows > 0) {
                TableText& t = tables[table];
                if (cell.row() < headerRows) {
                    if (t.headerPage < 0)
                        t.headerPage = page;
                    if (i == 0)
                        t.header += separator;
                    t.header += lineText;
                } else if (t.headerPage >= 0 && page > t.headerPage && t.repeatedOn != page) {
                    bodies[page] += t.header;
                    t.repeatedOn = page;
                }
            }
            // A wrapped line continues its block without a break unless it falls on another page.
            if (i == 0)
                bodies[page] += separator;
            else if (page != previousPage)
                bodies[page] += u'\n';
            bodies[page] += lineText;
            previousPage = page;
            // Progress is called once for each new page reached; a false answer stops the
            // collection, and the function returns false.
            if (progress && page > reported) {
                reported = page;
                if (!progress(page))
                    return false;
            }
        }
    }
    for (QString& b : bodies)
        if (b.startsWith(u'\n'))
            b.remove(0, 1);
    return true;
}

std::unique_ptr<QTextDocument> Document::Private::newText(const QString& html) const
{
    auto text = std::make_unique<QTextDocument>();
    // Laying out against the 96-dpi reference image makes the metrics independent of the screen.
    text->documentLayout()->setPaintDevice(const_cast<QImage*>(&reference));
    text->setUseDesignMetrics(true);
    text->setDefaultFont(printFont(10));
    text->setDocumentMargin(0);
    // Paging the document at the body size makes its pages match the bands that paintBody draws.
    text->setPageSize(bodyRect.size());
    for (const reports::ChartData& chart : report.charts)
        text->addResource(QTextDocument::ImageResource, QUrl(u"chart:"_s + chart.name), chartImages.value(chart.name));
    text->setHtml(html);
    return text;
}

Document::Document(std::unique_ptr<Private> p)
    : d(std::move(p))
{
}

Document::~Document() = default;

Result<std::shared_ptr<Document>> Document::layout(
    const Report& report, const QString& templateDir, const Progress& progress)
{
    // The page layout follows the report's orientation.
    return layout(report, templateDir, pageLayoutFor(report), progress);
}

Result<std::shared_ptr<Document>> Document::layout(
    const Report& report, const QString& templateDir, const QPageLayout& page, const Progress& progress)
{
    // Progress is called with 0 before any work, so a cancel takes effect at once.
    if (progress && !progress(0))
        return cancelled();
    auto document = begin(report, templateDir, page);
    if (!document)
        return document;
    Document& doc = **document;
    // A document without a grid is already fully laid out, so progress only hears the final page
    // count.
    if (!doc.d->streamed) {
        if (progress && !progress(doc.pageCount()))
            return cancelled();
        return document;
    }
    // A streamed document is laid out to the end before it is returned.
    if (Status s = doc.complete(progress); !s)
        return s.refusal();
    return document;
}

Result<std::shared_ptr<Document>> Document::begin(
    const Report& report, const QString& templateDir, const QPageLayout& page)
{
    auto p = std::make_unique<Private>();
    p->report = report;
    // An invalid page layout falls back to A4 portrait.
    p->page = page.isValid() ? page : defaultPageLayout();
    p->companyTitle = plainText(report.company.value(u"comp_title"_s));
    // Painted once at twice the layout size, sharp in print and PDF.
    for (const reports::ChartData& chart : report.charts) {
        QImage image = paintChart(chart, 2.0);
        image.setDevicePixelRatio(2.0);
        p->chartImages.insert(chart.name, image);
    }
    p->setUpGeometry();

    QFile file(templateDir + u'/' + report.templateName + u".html"_s);
    // Without a template name or a readable file, the document has no HTML, text or grid.
    if (report.templateName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::shared_ptr<Document>(new Document(std::move(p)));
    const QString templateText = withParts(templateDir, QString::fromUtf8(file.readAll()));

    // A streamed source: laid out row by row when the template shows it in
    // a table with a header; otherwise its rows are read whole.
    for (qsizetype i = 0; i < p->report.sources.size(); ++i) {
        DataSource& source = p->report.sources[i];
        if (!source.stream)
            continue;
        // Only the first streamed source whose template can be cut becomes the grid. Later
        // streamed sources, and sources whose template cannot be cut or gridded, are read whole.
        if (!p->streamed) {
            auto cut = cutTemplate(p->report, templateText, source);
            if (!cut)
                return cut.refusal();
            if (*cut) {
                p->cut = std::move(**cut);
                if (p->setUpGrid()) {
                    p->streamed = true;
                    p->complete = false;
                    p->stream = source.stream;
                    // The stream is rewound to the start before the grid reads it.
                    if (Status s = p->stream->seek({}); !s)
                        return s.refusal();
                    continue;
                }
                p->cut = {};
            }
        }
        auto rows = reports::readAll(*source.stream);
        if (!rows)
            return rows.refusal();
        source.rows = *rows;
        // Once its rows are read, the stream is dropped, and the template is rendered from
        // source.rows.
        source.stream.reset();
    }

    if (p->streamed) {
        auto document = std::shared_ptr<Document>(new Document(std::move(p)));
        // The first batch is laid out before the document is returned.
        if (auto first = document->layoutMore(); !first)
            return first.refusal();
        return document;
    }

    const auto html = renderTemplate(p->report, templateText);
    if (!html)
        return html.refusal();
    p->html = *html;
    p->text = p->newText(p->html);
    // The page count comes from the text document's own pagination at the body size.
    p->pages = p->text->pageCount();
    // The page texts are collected once here, so pageText and find need no new layout.
    if (!collectBodies(*p->text, p->pages, p->bodyRect.height(), p->bodies))
        return cancelled();
    return std::shared_ptr<Document>(new Document(std::move(p)));
}

Result<bool> Document::layoutMore()
{
    // A complete document answers true without laying out anything more.
    if (d->complete)
        return true;
    return d->layoutRows();
}

Status Document::complete(const Progress& progress)
{
    while (!d->complete) {
        // Each round tells progress the pages laid out so far and then lays out the next batch; a
        // false answer cancels.
        if (progress && !progress(d->pages))
            return cancelled();
        if (auto done = d->layoutRows(); !done)
            return done.refusal();
    }
    return Status::success();
}

bool Document::isComplete() const
{
    return d->complete;
}

bool Document::isStreamed() const
{
    return d->streamed;
}

const Report& Document::report() const
{
    return d->report;
}

QPageLayout Document::pageLayout() const
{
    return d->page;
}

const QString& Document::html() const
{
    return d->html;
}

int Document::pageCount() const
{
    return d->pages;
}

void Document::paintPage(QPainter& painter, int index) const
{
    // An index outside 0..pages-1 paints nothing.
    if (index < 0 || index >= d->pages)
        return;
    painter.save();
    if (const QPaintDevice* device = painter.device())
        painter.scale(device->logicalDpiX() / layoutDpi, device->logicalDpiY() / layoutDpi);
    painter.setPen(Qt::black);

    // The page header: the company title centred, the report's title below.
    qreal y = d->headerRect.top();
    if (!d->companyTitle.isEmpty()) {
        // The font is sized in layout pixels because the painter is already scaled. Heights come
        // from the reference image, so they match what setUpGeometry reserved.
        painter.setFont(pixelFont(d->titleFont));
        const qreal h = QFontMetricsF(d->titleFont, &d->reference).height();
        painter.drawText(QRectF(d->headerRect.left(), y, d->headerRect.width(), h), Qt::AlignHCenter | Qt::AlignTop,
            d->companyTitle);
        y += h + 2;
    }
    if (!d->report.title.isEmpty()) {
        painter.setFont(pixelFont(d->subtitleFont));
        const qreal h = QFontMetricsF(d->subtitleFont, &d->reference).height();
        painter.drawText(QRectF(d->headerRect.left(), y, d->headerRect.width(), h), Qt::AlignHCenter | Qt::AlignTop,
            d->report.title);
    }

    // The body: this page's band of the laid-out document.
    if (d->streamed) {
        d->paintGrid(painter, index);
    } else if (d->text) {
        d->paintBody(painter, *d->text, index);
    }

    painter.setFont(pixelFont(d->footerFont));
    painter.drawText(d->footerRect, Qt::AlignHCenter | Qt::AlignBottom, d->footerText(index));
    painter.restore();
}

void Document::Private::paintBody(QPainter& painter, const QTextDocument& body, int band) const
{
    const qreal pageHeight = bodyRect.height();
    painter.save();
    // The band's top is moved to the top of the body rectangle and the clip keeps only that band.
    // Example: band 2 with a page height of 900 draws document y 1800 to 2700.
    painter.translate(bodyRect.left(), bodyRect.top() - band * pageHeight);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, band * pageHeight, bodyRect.width(), pageHeight);
    context.palette.setColor(QPalette::Text, Qt::black);
    painter.setClipRect(context.clip);
    body.documentLayout()->draw(&painter, context);
    painter.restore();
}

QImage Document::pageImage(int index, int dpi) const
{
    if (index < 0 || index >= d->pages || dpi <= 0)
        return {};
    // Example: at 192 dpi the scale is 2, so a page 794 layout pixels wide becomes about 1588
    // pixels wide.
    const qreal scale = dpi / layoutDpi;
    QImage image(
        QSize(qRound(d->pageSize.width() * scale), qRound(d->pageSize.height() * scale)), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The image's own resolution is rounded to whole dots per metre: scale
    // by the exact one asked for.
    painter.scale(dpi / qreal(image.logicalDpiX()), dpi / qreal(image.logicalDpiY()));
    paintPage(painter, index);
    return image;
}

QList<int> Document::find(const QString& text) const
{
    // The search is a case-insensitive match against each page's full text, headers and footer
    // included. An empty search finds nothing.
    QList<int> found;
    if (text.isEmpty())
        return found;
    for (int i = 0; i < d->pages; ++i)
        if (pageText(i).contains(text, Qt::CaseInsensitive))
            found.append(i);
    return found;
}

QString Document::pageText(int index) const
{
    if (index < 0 || index >= d->pages)
        return {};
    // The page text is the header lines, then the body text of that page, then the footer line.
    QString page;
    if (!d->companyTitle.isEmpty())
        page += d->companyTitle + u'\n';
    if (!d->report.title.isEmpty())
        page += d->report.title + u'\n';
    page += d->body(index);
    page += u'\n' + d->footerText(index);
    return page;
}

const QTextDocument* Document::textDocument() const
{
    // Null when the document has a streamed grid or no template text.
    return d->text.get();
}

} // namespace korvessa::print
