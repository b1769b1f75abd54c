#include "print/document_p.h"

#include "core/reports/rowstream.h"

#include <QAbstractTextDocumentLayout>
#include <QDataStream>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <limits>

using namespace Qt::StringLiterals;

namespace korvessa::print {

namespace {

// Rows read from the stream at a time, and the pages one layoutMore() adds
// at least (the preview shows the first of them at once).
constexpr int kBlockRows = 200;
constexpr int kPagesPerStep = 4;

// The table the streamed rows are in: the one with the most rows.
const QTextTable* rowsTable(const QTextDocument& text)
{
    const QTextTable* best = nullptr;
    for (QTextFrame* frame : text.rootFrame()->childFrames()) {
        if (const auto* table = qobject_cast<const QTextTable*>(frame))
            if (!best || table->rows() > best->rows())
                best = table;
    }
    return best;
}

bool isSpace(QChar c) { return c == u' ' || c == u'\n' || c == u'\t' || c == u'\r' || c == u'\f'; }

// "&amp;" → "&", "&#39;" → "'" and the like.
QString decodeEntity(QStringView name)
{
    if (name.startsWith(u'#')) {
        bool ok = false;
        const uint code = name.startsWith(u"#x") || name.startsWith(u"#X") ? name.mid(2).toUInt(&ok, 16)
                                                                           : name.mid(1).toUInt(&ok, 10);
        if (ok && code > 0 && code <= 0x10FFFF) {
            const char32_t c = code;
            return QString::fromUcs4(&c, 1);
        }
        return {};
    }
    if (name == u"amp")
        return u"&"_s;
    if (name == u"lt")
        return u"<"_s;
    if (name == u"gt")
        return u">"_s;
    if (name == u"quot")
        return u"\""_s;
    if (name == u"apos")
        return u"'"_s;
    if (name == u"nbsp")
        return QString(QChar(0xa0));
    return {};
}

// The value of attribute `name` in a tag's text (`td colspan="4" …`).
QString attribute(QStringView tag, QStringView name)
{
    qsizetype at = 0;
    while ((at = tag.indexOf(name, at, Qt::CaseInsensitive)) >= 0) {
        const bool starts = at > 0 && isSpace(tag.at(at - 1));
        qsizetype i = at + name.size();
        at = i;
        if (!starts)
            continue;
        while (i < tag.size() && isSpace(tag.at(i)))
            ++i;
        if (i >= tag.size() || tag.at(i) != u'=')
            continue;
        ++i;
        while (i < tag.size() && isSpace(tag.at(i)))
            ++i;
        if (i < tag.size() && (tag.at(i) == u'"' || tag.at(i) == u'\'')) {
            const QChar quote = tag.at(i);
            const qsizetype end = tag.indexOf(quote, i + 1);
            return tag.mid(i + 1, (end < 0 ? tag.size() : end) - i - 1).toString();
        }
        qsizetype end = i;
        while (end < tag.size() && !isSpace(tag.at(end)) && tag.at(end) != u'/')
            ++end;
        return tag.mid(i, end - i).toString();
    }
    return {};
}

GridCell cellOf(QStringView tag, bool header)
{
    GridCell cell;
    cell.header = header;
    cell.align = header ? GridCell::Center : GridCell::Left;
    cell.span = std::clamp(attribute(tag, u"colspan").toInt(), 1, 1000);
    const QString align = attribute(tag, u"align").toLower();
    if (align == u"right")
        cell.align = GridCell::Right;
    else if (align == u"center")
        cell.align = GridCell::Center;
    else if (align == u"left")
        cell.align = GridCell::Left;
    const QString style = attribute(tag, u"style").toLower();
    cell.nowrap = style.contains(u"nowrap") || attribute(tag, u"nowrap") == u"nowrap";
    return cell;
}

void serialise(QDataStream& out, const GridRow& row)
{
    out << row.height << qint32(row.cells.size());
    for (const GridCell& cell : row.cells) {
        out << qint32(cell.span) << quint8(cell.align) << cell.nowrap << cell.header << qint32(cell.runs.size());
        for (const auto& [text, bold] : cell.runs)
            out << text << bold;
    }
}

GridRow deserialise(QDataStream& in)
{
    GridRow row;
    qint32 cells = 0;
    in >> row.height >> cells;
    row.cells.resize(std::max(cells, 0));
    for (GridCell& cell : row.cells) {
        qint32 span = 1;
        quint8 align = 0;
        qint32 runs = 0;
        in >> span >> align >> cell.nowrap >> cell.header >> runs;
        cell.span = span;
        cell.align = GridCell::Align(align);
        cell.runs.resize(std::max(runs, 0));
        for (auto& [text, bold] : cell.runs)
            in >> text >> bold;
    }
    return row;
}

} // namespace

QString GridCell::text() const
{
    QString text;
    for (const auto& run : runs)
        text += run.first;
    return text;
}

QList<GridRow> parseGridRows(QStringView html)
{
    QList<GridRow> rows;
    bool inRow = false;
    bool inCell = false;
    int bold = 0;
    // Appends text to the open cell, white space folded as HTML folds it.
    auto add = [&](QStringView text, bool decode) {
        if (!inCell || text.isEmpty())
            return;
        GridCell& cell = rows.last().cells.last();
        const bool b = bold > 0 || cell.header;
        if (cell.runs.isEmpty() || cell.runs.last().second != b)
            cell.runs.append({ QString(), b });
        QString& out = cell.runs.last().first;
        auto lastIsSpace = [&] {
            for (qsizetype r = cell.runs.size() - 1; r >= 0; --r)
                if (!cell.runs.at(r).first.isEmpty())
                    return cell.runs.at(r).first.back() == u' ';
            return true; // nothing yet: leading space is dropped
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (isSpace(c)) {
                if (!lastIsSpace())
                    out += u' ';
            } else if (c == u'&' && decode) {
                const qsizetype end = text.indexOf(u';', i);
                const QString decoded = end > i && end - i <= 10 ? decodeEntity(text.mid(i + 1, end - i - 1)) : QString();
                if (decoded.isEmpty()) {
                    out += c;
                } else {
                    out += decoded;
                    i = end;
                }
            } else {
                out += c;
            }
        }
    };
    auto closeCell = [&] {
        if (!inCell)
            return;
        GridCell& cell = rows.last().cells.last();
        while (!cell.runs.isEmpty()) {
            QString& last = cell.runs.last().first;
            while (last.endsWith(u' '))
                last.chop(1);
            if (!last.isEmpty())
                break;
            cell.runs.removeLast();
        }
        inCell = false;
        bold = 0;
    };

    qsizetype i = 0;
    while (i < html.size()) {
        if (html.at(i) != u'<') {
            qsizetype end = html.indexOf(u'<', i);
            if (end < 0)
                end = html.size();
            add(html.mid(i, end - i), true);
            i = end;
            continue;
        }
        if (html.mid(i, 4) == u"<!--") {
            const qsizetype end = html.indexOf(u"-->", i + 4);
            i = end < 0 ? html.size() : end + 3;
            continue;
        }
        qsizetype end = html.indexOf(u'>', i);
        if (end < 0)
            end = html.size();
        const QStringView tag = html.mid(i + 1, end - i - 1).trimmed();
        i = end + 1;
        const bool closing = tag.startsWith(u'/');
        const QStringView rest = closing ? tag.mid(1) : tag;
        qsizetype nameEnd = 0;
        while (nameEnd < rest.size() && !isSpace(rest.at(nameEnd)) && rest.at(nameEnd) != u'/')
            ++nameEnd;
        const QString name = rest.left(nameEnd).toString().toLower();
        if (name == u"tr") {
            closeCell();
            if (!closing)
                rows.append(GridRow());
            inRow = !closing;
        } else if (name == u"td" || name == u"th") {
            closeCell();
            if (!closing && inRow) {
                rows.last().cells.append(cellOf(rest, name == u"th"));
                inCell = true;
            }
        } else if (name == u"b" || name == u"strong") {
            bold = std::max(0, bold + (closing ? -1 : 1));
        } else if (name == u"br" && inCell) {
            GridCell& cell = rows.last().cells.last();
            if (cell.runs.isEmpty())
                cell.runs.append({ QString(), bold > 0 || cell.header });
            cell.runs.last().first += u'\n';
        } else if (name == u"table" || name == u"tbody" || name == u"thead") {
            closeCell();
        }
    }
    closeCell();
    return rows;
}

// Measures the table as the template gives it once, on a sample of two rows
// laid out as a text document: where the columns are, how far a cell's text
// stands from its edges, the height of a line, and where the table starts
// on the first page. False when the table has no header row to measure the
// columns by.
Status Document::Private::setUpGrid()
{
    const qsizetype tableAt = cut.head.lastIndexOf(u"<table"_s, -1, Qt::CaseInsensitive);
    headerRows = parseGridRows(cut.tableOpen);
    firstRows = parseGridRows(QStringView(cut.head).mid(tableAt)).mid(headerRows.size());
    int columns = 0;
    for (const GridRow& row : headerRows) {
        int n = 0;
        for (const GridCell& cell : row.cells)
            n += cell.span;
        columns = std::max(columns, n);
    }
    if (columns == 0)
        return Refusal::rule(u"報表錯誤"_s, u"報表範本 %1 的表格沒有標題列。"_s.arg(report.templateName));

    QString sample = u"<tr>"_s;
    for (int c = 0; c < columns; ++c)
        sample += u"<td>x</td>"_s;
    sample += u"</tr>"_s;
    const std::unique_ptr<QTextDocument> probe
        = newText(cut.head.left(tableAt) + cut.tableOpen + sample + sample + cut.tableClose);
    const QTextTable* table = rowsTable(*probe);
    const int first = int(headerRows.size());
    if (!table || table->rows() < first + 2 || table->columns() != columns)
        return Refusal::rule(u"報表錯誤"_s, u"報表範本 %1 的表格無法排版。"_s.arg(report.templateName));
    QAbstractTextDocumentLayout* layout = probe->documentLayout();
    auto content = [&](int row, int column) {
        return layout->blockBoundingRect(probe->findBlock(table->cellAt(row, column).firstPosition()));
    };
    const QRectF one = content(first, 0);
    cellInsetX = columns > 1 ? (content(first, 1).left() - one.right()) / 2
                             : table->format().cellPadding() + (table->format().border() > 0 ? 1 : 0);
    columnEdges.clear();
    columnEdges.append(one.left() - cellInsetX);
    for (int c = 1; c < columns; ++c)
        columnEdges.append((content(first, c - 1).right() + content(first, c).left()) / 2);
    columnEdges.append(content(first, columns - 1).right() + cellInsetX);
    lineHeight = one.height();
    cellInsetY = std::max<qreal>(0, (content(first + 1, 0).top() - one.top() - lineHeight) / 2);
    tableBorder = table->format().border();
    firstTop = content(0, 0).top() - cellInsetY - tableBorder;

    const QTextBlock block = probe->findBlock(table->cellAt(first, 0).firstPosition());
    cellFont = block.charFormat().font().resolve(probe->defaultFont());
    if (block.begin() != block.end())
        cellFont = block.begin().fragment().charFormat().font().resolve(probe->defaultFont());
    cellBoldFont = cellFont;
    cellBoldFont.setBold(true);
    const QBrush shade = table->cellAt(0, 0).format().background();
    headerShade = shade.style() == Qt::NoBrush ? QColor() : shade.color();

    headText = newText(cut.head.left(tableAt));
    const qsizetype tableEnd = cut.tail.indexOf(u"</table>"_s, 0, Qt::CaseInsensitive);
    const QString below = tableEnd < 0 ? QString() : cut.tail.mid(tableEnd + 8);
    tailText.reset();
    if (!below.trimmed().isEmpty()) {
        auto tail = newText(below);
        if (!tail->toPlainText().trimmed().isEmpty())
            tailText = std::move(tail);
    }
    for (GridRow& row : headerRows)
        measure(row);
    for (GridRow& row : firstRows)
        measure(row);
    return Status::success();
}

namespace {

// A cell's text laid out in `width`: wrapped unless it fits on one line or
// the cell does not wrap, aligned as the cell asks. Returns its height.
qreal layoutCell(QTextLayout& layout, const GridCell& cell, const QFont& bold, qreal width, bool wrap)
{
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setAlignment(cell.align == GridCell::Right ? Qt::AlignRight
            : cell.align == GridCell::Center         ? Qt::AlignHCenter
                                                     : Qt::AlignLeft);
    layout.setTextOption(option);
    if (cell.runs.size() > 1 || (cell.runs.size() == 1 && cell.runs.first().second)) {
        QList<QTextLayout::FormatRange> formats;
        int at = 0;
        for (const auto& [text, b] : cell.runs) {
            if (b) {
                QTextLayout::FormatRange range;
                range.start = at;
                range.length = int(text.size());
                range.format.setFont(bold);
                formats.append(range);
            }
            at += int(text.size());
        }
        layout.setFormats(formats);
    }
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

} // namespace

void Document::Private::measure(GridRow& row) const
{
    const int columns = int(columnEdges.size()) - 1;
    // Cells past the table's columns go into its last cell.
    int used = 0;
    for (qsizetype i = 0; i < row.cells.size(); ++i) {
        GridCell& cell = row.cells[i];
        cell.span = std::clamp(cell.span, 1, std::max(1, columns - used));
        if (used >= columns && i > 0) {
            GridCell& last = row.cells[i - 1];
            if (!cell.runs.isEmpty())
                last.runs.append({ u" "_s, false });
            last.runs += cell.runs;
            row.cells.removeAt(i--);
            continue;
        }
        used += cell.span;
    }
    qreal height = lineHeight;
    int c = 0;
    for (const GridCell& cell : row.cells) {
        const qreal width = columnEdges.at(std::min(c + cell.span, columns)) - columnEdges.at(c) - 2 * cellInsetX;
        c += cell.span;
        if (cell.runs.isEmpty())
            continue;
        // One line when the characters' advances add up to less than the
        // cell is wide (shaping never makes a line wider); otherwise laid
        // out to see.
        qreal advance = 0;
        for (const auto& [text, b] : cell.runs)
            advance += charAdvances(text, b);
        if (advance <= width - 0.5)
            continue;
        QTextLayout layout(cell.text(), cellFont, const_cast<QImage*>(&reference));
        height = std::max(height, layoutCell(layout, cell, cellBoldFont, width, true));
    }
    row.height = height + 2 * cellInsetY;
}

// The sum of the characters' advances in the cell font; infinite for text
// that breaks the line or is not made of single characters.
qreal Document::Private::charAdvances(const QString& text, bool bold) const
{
    QHash<char16_t, qreal>& known = bold ? boldAdvances : plainAdvances;
    qreal sum = 0;
    for (const QChar c : text) {
        if (c.isSurrogate() || c == u'\n')
            return std::numeric_limits<qreal>::infinity();
        auto it = known.constFind(c.unicode());
        if (it == known.cend()) {
            const QFontMetricsF metrics(bold ? cellBoldFont : cellFont, &reference);
            it = known.insert(c.unicode(), metrics.horizontalAdvance(c));
        }
        sum += *it;
    }
    return sum;
}

// Packs the page being filled and adds it to the pages.
void Document::Private::finishPage()
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << open.first << open.tailTop << qint32(open.tableRows) << qint32(open.rows.size());
        for (const GridRow& row : open.rows)
            serialise(out, row);
    }
    packedPages.append(qCompress(bytes, 1));
    ++pages;
    open = GridPage();
}

Document::Private::GridPage Document::Private::gridPage(int index) const
{
    GridPage page;
    if (index < 0 || index >= packedPages.size())
        return page;
    const QByteArray bytes = qUncompress(packedPages.at(index));
    QDataStream in(bytes);
    qint32 tableRows = 0;
    qint32 rows = 0;
    in >> page.first >> page.tailTop >> tableRows >> rows;
    page.tableRows = tableRows;
    page.rows.reserve(std::max(rows, 0));
    for (qint32 i = 0; i < rows && in.status() == QDataStream::Ok; ++i)
        page.rows.append(deserialise(in));
    return page;
}

// Reads and places the rows of the next few pages: a row that does not fit
// under the last one begins a new page under the repeated header rows.
Result<bool> Document::Private::layoutRows()
{
    qreal headerHeight = 0;
    for (const GridRow& row : headerRows)
        headerHeight += row.height;
    const qreal limit = bodyRect.height() - tableBorder;
    auto place = [&](const GridRow& row) {
        if (openBottom + row.height > limit && open.tableRows > 0) {
            finishPage();
            openBottom = tableBorder + headerHeight;
        }
        open.rows.append(row);
        ++open.tableRows;
        openBottom += row.height;
    };
    if (!headerPlaced) {
        headerPlaced = true;
        open.first = true;
        openBottom = firstTop + tableBorder + headerHeight;
        for (const GridRow& row : firstRows)
            place(row);
    }

    const int target = pages + kPagesPerStep;
    while (pages < target) {
        auto block = stream->next(kBlockRows);
        if (!block)
            return block.refusal();
        if (block->isEmpty()) {
            if (tailText) {
                // The text's own height, not the page it is laid out on.
                const QTextBlock lastBlock = tailText->lastBlock();
                const qreal height = tailText->documentLayout()->blockBoundingRect(lastBlock).bottom();
                qreal top = openBottom + tableBorder;
                if (top + height > bodyRect.height() && (open.tableRows > 0 || open.first)) {
                    finishPage();
                    top = 0;
                }
                open.tailTop = top;
            }
            finishPage();
            complete = true;
            return true;
        }
        for (const QVariantMap& values : std::as_const(*block)) {
            QList<GridRow> rows = parseGridRows(cut.renderRow(values));
            for (GridRow& row : rows) {
                measure(row);
                place(row);
            }
        }
    }
    return false;
}

// The edges of the cells and of the table, collected for a page and painted
// at its end in one call a colour: a PDF page then holds a few paths
// instead of four rectangles a cell, each with its own drawing state.
struct Document::Private::Edges {
    QList<QRectF> dark;
    QList<QRectF> light;

    // A box sunk in (dark above and left) or raised (light there).
    void add(const QRectF& box, qreal width, bool sunk)
    {
        QList<QRectF>& upper = sunk ? dark : light;
        QList<QRectF>& lower = sunk ? light : dark;
        upper.append(QRectF(box.left(), box.top(), box.width(), width));
        upper.append(QRectF(box.left(), box.top(), width, box.height()));
        lower.append(QRectF(box.left(), box.bottom() - width, box.width(), width));
        lower.append(QRectF(box.right() - width, box.top(), width, box.height()));
    }

    void paint(QPainter& painter) const
    {
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x55, 0x55, 0x55));
        painter.drawRects(dark);
        painter.setBrush(QColor(0xc0, 0xc0, 0xc0));
        painter.drawRects(light);
        painter.restore();
    }
};

// A cell's text laid out for painting, kept with its glyphs for the texts
// that come again and again (the header, dates, account names, zero
// amounts).
const QTextLayout& Document::Private::cellLayout(const GridCell& cell, qreal width, bool wrap) const
{
    QString key = cell.text();
    key += QChar(0x1f);
    for (const auto& run : cell.runs)
        key += QChar(run.second ? u'b' : u'n') + QString::number(run.first.size()) + u',';
    key += QString::number(width, 'f', 2) + QChar(u'0' + int(cell.align)) + QChar(wrap ? u'w' : u'-');
    if (auto it = layouts.constFind(key); it != layouts.cend())
        return **it;
    if (layouts.size() > 20000)
        layouts.clear();
    auto layout = std::make_shared<QTextLayout>(cell.text(), cellFont, const_cast<QImage*>(&reference));
    layout->setCacheEnabled(true); // painted from its glyphs, not shaped again
    layoutCell(*layout, cell, cellBoldFont, width, wrap);
    return **layouts.insert(key, layout);
}

void Document::Private::paintRow(QPainter& painter, const GridRow& row, qreal top, Edges& edges) const
{
    const int columns = int(columnEdges.size()) - 1;
    int c = 0;
    for (const GridCell& cell : row.cells) {
        if (c >= columns)
            break;
        const qreal left = columnEdges.at(c);
        const qreal right = columnEdges.at(std::min(c + cell.span, columns));
        c += cell.span;
        const QRectF box(left, top, right - left, row.height);
        if (cell.header && headerShade.isValid())
            painter.fillRect(box, headerShade);
        if (tableBorder > 0)
            edges.add(box, 1, true);
        if (cell.runs.isEmpty())
            continue;
        bool wrap = row.height > lineHeight + 2 * cellInsetY + 0.5;
        for (const auto& run : cell.runs)
            wrap = wrap || run.first.contains(u'\n');
        cellLayout(cell, box.width() - 2 * cellInsetX, wrap)
            .draw(&painter, QPointF(box.left() + cellInsetX, box.top() + cellInsetY));
    }
}

void Document::Private::paintGrid(QPainter& painter, int index) const
{
    const GridPage grid = gridPage(index);
    painter.save();
    painter.translate(bodyRect.topLeft());
    painter.setPen(Qt::black);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    qreal y = 0;
    if (grid.first && headText) {
        painter.save();
        context.clip = QRectF(0, 0, bodyRect.width(), std::max<qreal>(0, firstTop));
        painter.setClipRect(context.clip);
        headText->documentLayout()->draw(&painter, context);
        painter.restore();
        y = firstTop;
    }
    if (grid.first || grid.tableRows > 0) {
        const qreal tableTop = y;
        y += tableBorder;
        Edges edges;
        for (const GridRow& row : headerRows) {
            paintRow(painter, row, y, edges);
            y += row.height;
        }
        for (const GridRow& row : grid.rows) {
            paintRow(painter, row, y, edges);
            y += row.height;
        }
        if (tableBorder > 0) {
            // The table stands out: its own edge raised round the sunk cells.
            const qreal t = tableBorder;
            edges.add(QRectF(columnEdges.first() - t, tableTop, columnEdges.last() - columnEdges.first() + 2 * t,
                          y + t - tableTop),
                t, false);
        }
        edges.paint(painter);
    }
    if (grid.tailTop >= 0 && tailText) {
        painter.translate(0, grid.tailTop);
        context.clip = QRectF(0, 0, bodyRect.width(), bodyRect.height() - grid.tailTop);
        tailText->documentLayout()->draw(&painter, context);
    }
    painter.restore();
}

QString Document::Private::rowText(const GridRow& row) const
{
    QStringList cells;
    cells.reserve(row.cells.size());
    for (const GridCell& cell : row.cells)
        cells.append(cell.text());
    return cells.join(u'\t');
}

QString Document::Private::body(int index) const
{
    if (!streamed)
        return bodies.value(index);
    if (index < 0 || index >= pages)
        return {};
    const GridPage grid = gridPage(index);
    QStringList lines;
    if (grid.first && headText)
        lines.append(headText->toPlainText().trimmed());
    if (grid.first || grid.tableRows > 0)
        for (const GridRow& row : headerRows)
            lines.append(rowText(row));
    for (const GridRow& row : grid.rows)
        lines.append(rowText(row));
    if (grid.tailTop >= 0 && tailText)
        lines.append(tailText->toPlainText().trimmed());
    return lines.join(u'\n');
}

} // namespace korvessa::print
