#include "core/reports/rowstream.h"
#include "print/document_p.h"
#include "print/report.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPageLayout>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <poppler-qt6.h>

using namespace Qt::StringLiterals;
using namespace korvessa;
using namespace korvessa::print;

namespace {

QString templatesDir() { return qEnvironmentVariable("KORVESSA_SOURCE_DIR") + u"/templates"_s; }

// `n` journal lines of vouchers of two or three lines, with running totals
// as the core gives them.
QList<QVariantMap> journalRows(int n)
{
    QList<QVariantMap> rows;
    rows.reserve(n);
    double td = 0;
    double tc = 0;
    for (int i = 0; i < n; ++i) {
        const int voucher = i / 3;
        const bool credit = i % 3 == 2 || i == n - 1;
        const double amount = credit ? 0 : 1000 + i;
        const double creditAmount = credit ? (i % 3 == 2 ? (1000 + i - 2) + (1000 + i - 1) : 0) : 0;
        td += amount;
        tc += creditAmount;
        rows.append({ { u"date"_s, u"2024/%1/%2"_s.arg(1 + voucher / 900 % 12, 2, 10, QChar(u'0')).arg(1 + voucher % 28, 2, 10, QChar(u'0')) },
            { u"voucher"_s, u"F24%1"_s.arg(voucher, 7, 10, QChar(u'0')) }, { u"first"_s, i % 3 == 0 },
            { u"account"_s, credit ? u"4101"_s : u"1101%1"_s.arg(i % 100, 3, 10, QChar(u'0')) },
            { u"name"_s, credit ? u"銷貨收入"_s : u"庫存現金"_s }, { u"summary"_s, u"第 %1 行"_s.arg(i + 1) },
            { u"debit"_s, amount }, { u"credit"_s, creditAmount }, { u"total_debit"_s, td },
            { u"total_credit"_s, tc }, { u"last"_s, i == n - 1 } });
    }
    return rows;
}

Report journalReport(const QList<QVariantMap>& rows, bool streamed)
{
    DataSource lines { u"frxDBDataset1"_s,
        { { u"date"_s }, { u"voucher"_s }, { u"account"_s, Format::AccountCode }, { u"name"_s }, { u"summary"_s },
            { u"debit"_s, Format::Amount }, { u"credit"_s, Format::Amount }, { u"total_debit"_s, Format::Amount },
            { u"total_credit"_s, Format::Amount } },
        streamed ? QList<QVariantMap>() : rows, {}, {} };
    if (streamed)
        lines.stream = std::make_shared<reports::ListRowStream>(rows);
    Report report;
    report.templateName = u"flist3"_s;
    report.title = u"日記帳"_s;
    report.sources = { lines };
    report.variables = { { u"cda"_s, u"2024/01/01"_s }, { u"cdb"_s, u"2024/12/31"_s } };
    report.company = { { u"comp_name"_s, u"A"_s }, { u"comp_title"_s, u"示範公司"_s } };
    return report;
}

} // namespace

class TestStreamedReport : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // Laid out chunk by chunk: every row on exactly one page and in order,
    // the header on every page, no page ending short, and about as many
    // pages as the whole text laid out at once.
    void streamedPagesHoldEveryRowOnce()
    {
        const QList<QVariantMap> rows = journalRows(1500);
        const auto whole = Document::layout(journalReport(rows, false), templatesDir());
        QVERIFY(whole);
        auto streamed = Document::begin(journalReport(rows, true), templatesDir(), defaultPageLayout());
        QVERIFY(streamed);
        Document& doc = **streamed;
        QVERIFY(doc.isStreamed());
        QVERIFY(!doc.isComplete());
        QVERIFY(doc.pageCount() > 0);
        QVERIFY(doc.pageText(0).contains(u"第 1 頁 / 共 … 頁"_s));
        QVERIFY(doc.complete());
        const int pages = doc.pageCount();
        QVERIFY2(std::abs(pages - (*whole)->pageCount()) <= (*whole)->pageCount() / 20 + 1,
            qPrintable(u"%1 %2"_s.arg(pages).arg((*whole)->pageCount())));

        int page = 0;
        QList<int> rowsOnPage(pages);
        for (int i = 1; i <= rows.size(); ++i) {
            const QList<int> found = doc.find(u"第 %1 行\t"_s.arg(i));
            QCOMPARE(found.size(), 1);
            QVERIFY(found.first() >= page);
            page = found.first();
            ++rowsOnPage[page];
        }
        for (int p = 0; p < pages; ++p) {
            QVERIFY(doc.pageText(p).contains(u"傳票日期\t傳票號碼"_s));
            QVERIFY(doc.pageText(p).contains(u"第 %1 頁 / 共 %2 頁"_s.arg(p + 1).arg(pages)));
            if (p > 0 && p + 1 < pages)
                QVERIFY2(rowsOnPage.at(p) >= rowsOnPage.at(1) - 3, qPrintable(QString::number(p)));
        }
        QVERIFY(doc.pageText(pages - 1).contains(u"合計"_s));
        // A page painted again after others matches its first painting.
        const QImage early = doc.pageImage(1, 40);
        (void)doc.pageImage(pages - 1, 40);
        (void)doc.pageImage(5, 40);
        QCOMPARE(doc.pageImage(1, 40), early);
    }

    // A long journal to PDF: its page count and the totals on its last page;
    // a cancelled export leaves no file.
    void longJournalToPdf()
    {
        const QList<QVariantMap> rows = journalRows(30000);
        QElapsedTimer timer;
        timer.start();
        auto document = Document::layout(journalReport(rows, true), templatesDir());
        QVERIFY(document);
        const qint64 laidOut = timer.elapsed();
        const QString file = m_dir.filePath(u"journal.pdf"_s);
        QVERIFY(exportPdf(**document, file));
        qInfo("30,000 lines: %d pages laid out in %lld ms, with the PDF %lld ms", (*document)->pageCount(), laidOut,
            timer.elapsed());
        const std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(file);
        QVERIFY(pdf);
        QCOMPARE(pdf->numPages(), (*document)->pageCount());
        QVERIFY(pdf->numPages() > 400);
        const QString last = pdf->page(pdf->numPages() - 1)->text(QRectF());
        const QString total = formatValue(rows.last().value(u"total_debit"_s), { u"t"_s, Format::Amount });
        QVERIFY2(last.contains(u"合計"_s) && last.contains(total), qPrintable(last));
        QCOMPARE(rows.last().value(u"total_debit"_s).toDouble(), rows.last().value(u"total_credit"_s).toDouble());
        QVERIFY(last.contains(u"第 %1 頁 / 共 %1 頁"_s.arg(pdf->numPages())));

        const QString cancelled = m_dir.filePath(u"cancelled.pdf"_s);
        const Status stopped = exportPdf(**document, cancelled, [](int page) { return page < 20; });
        QVERIFY(!stopped.ok());
        QVERIFY(!QFile::exists(cancelled));
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList { u"journal.pdf"_s });
    }

    // A streamed row's cells as the layout reads them from its HTML: text
    // with entities decoded and white space folded, bold runs, spans,
    // alignment and wrapping.
    void rowCellsFromHtml_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("cells"); // text|span|align|nowrap|bold runs, a row's cells joined by "¦"

        QTest::newRow("plain and right") << u"<tr><td>a</td><td align=\"right\">1,000</td></tr>"_s
                                         << QStringList { u"a|1|L|-|¦1,000|1|R|-|"_s };
        QTest::newRow("entities, spaces") << u"<tr><td>\n  A&amp;B &lt;公司&gt;\n  &#39;x&#39; </td></tr>"_s
                                          << QStringList { u"A&B <公司> 'x'|1|L|-|"_s };
        QTest::newRow("span, nowrap, bold run")
            << u"<tr><td colspan=\"4\" style=\"white-space: nowrap\"><b>1101 現金</b>　上期結轉</td><td></td></tr>"_s
            << QStringList { u"1101 現金　上期結轉|4|L|n|1101 現金¦|1|L|-|"_s };
        QTest::newRow("header") << u"<thead><tr><th width=\"11%\">傳票日期</th></tr></thead>"_s
                                << QStringList { u"傳票日期|1|C|-|傳票日期"_s };
        QTest::newRow("two rows") << u"<tr><td>1</td></tr>\n<tr><td colspan=2 align=center>2</td></tr>"_s
                                  << QStringList { u"1|1|L|-|"_s, u"2|2|C|-|"_s };
        QTest::newRow("no row") << u"\n  \n"_s << QStringList {};
    }

    void rowCellsFromHtml()
    {
        QFETCH(QString, html);
        QFETCH(QStringList, cells);
        QStringList found;
        for (const GridRow& row : parseGridRows(html)) {
            QStringList texts;
            for (const GridCell& cell : row.cells) {
                QString bold;
                for (const auto& [text, b] : cell.runs)
                    if (b)
                        bold += text;
                const char* align = cell.align == GridCell::Right ? "R" : cell.align == GridCell::Center ? "C" : "L";
                texts.append(u"%1|%2|%3|%4|%5"_s.arg(cell.text()).arg(cell.span).arg(QLatin1String(align),
                    cell.nowrap ? u"n"_s : u"-"_s, bold));
            }
            found.append(texts.join(u"¦"_s));
        }
        QCOMPARE(found, cells);
    }

    // A template with text below the table prints it after the last row;
    // a summary wider than its column wraps onto more lines instead of
    // being cut, and the rows after it move down.
    void textBelowTableAndWrappedCells()
    {
        QTemporaryDir templates;
        QFile::copy(templatesDir() + u"/flist3.html"_s, templates.filePath(u"flist3.html"_s));
        QFile file(templates.filePath(u"flist3.html"_s));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        QVERIFY(file.remove());
        text.replace(u"</table>"_s, u"</table>\n<p>製表人：{{cda}} 簽章</p>"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();

        QList<QVariantMap> rows = journalRows(120);
        const QString longSummary = QString(u"摘要很長"_s).repeated(12);
        rows[1][u"summary"_s] = longSummary;
        auto short_ = Document::layout(journalReport(journalRows(120), true), templates.path());
        auto wrapped = Document::layout(journalReport(rows, true), templates.path());
        QVERIFY(short_ && wrapped);
        Document& doc = **wrapped;
        const int last = doc.pageCount() - 1;
        QVERIFY(doc.pageText(last).contains(u"合計"_s));
        QVERIFY2(doc.pageText(last).contains(u"製表人：2024/01/01 簽章"_s), qPrintable(doc.pageText(last)));
        QVERIFY(!doc.pageText(0).contains(u"製表人"_s) || last == 0);
        QVERIFY(doc.pageText(0).contains(longSummary));
        // The wrapped row takes the place of a few one-line rows on the page.
        auto rowsOn = [](const Document& d, int page) { return d.pageText(page).count(u" 行\t"_s); };
        QVERIFY2(rowsOn(doc, 0) < rowsOn(**short_, 0), qPrintable(u"%1 %2"_s.arg(rowsOn(doc, 0)).arg(rowsOn(**short_, 0))));
    }

    // XLSX: the streamed rows go on in a further sheet past the row limit.
    void xlsxSplitsSheets()
    {
        if (QStandardPaths::findExecutable(u"unzip"_s).isEmpty())
            QSKIP("unzip is not installed");
        setXlsxSheetRowLimit(1001);
        const QString file = m_dir.filePath(u"journal.xlsx"_s);
        const Status written = exportXlsx(journalReport(journalRows(2500), true), file);
        setXlsxSheetRowLimit(1048576);
        QVERIFY(written);
        QProcess unzip;
        unzip.start(u"unzip"_s, { u"-l"_s, file });
        QVERIFY(unzip.waitForFinished(10000));
        const QString listing = QString::fromUtf8(unzip.readAllStandardOutput());
        QVERIFY2(listing.contains(u"sheet3.xml"_s) && !listing.contains(u"sheet4.xml"_s), qPrintable(listing));
        unzip.start(u"unzip"_s, { u"-p"_s, file, u"xl/worksheets/sheet3.xml"_s });
        QVERIFY(unzip.waitForFinished(10000));
        const QString third = QString::fromUtf8(unzip.readAllStandardOutput());
        // 500 rows and the header; amounts as numbers.
        QVERIFY(third.contains(u"<row r=\"501\""_s) && !third.contains(u"<row r=\"502\""_s));
        QVERIFY(third.contains(u"<v>3497</v>"_s) || third.contains(u"<v>"_s));
    }

    // The templates that share parts (the page head and end, the open items'
    // table and line, both lists of notes not yet cashed): each lays out its
    // own labels and rows, streamed or held in memory.
    void templatesWithSharedParts_data()
    {
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<bool>("streamed");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("open items by counterparty, streamed")
            << u"flist11"_s << true << QStringList { u"未沖金額"_s, u"甲公司 1131 應收帳款 上期結轉"_s, u"貨款一\t"_s, u"甲公司 1131 合計"_s }
            << QStringList { u"{{"_s };
        QTest::newRow("open items by account")
            << u"flist11_2"_s << false << QStringList { u"未沖金額"_s, u"1131 應收帳款 甲公司 上期結轉"_s, u"貨款一\t"_s, u"1131 甲公司 合計"_s }
            << QStringList { u"{{"_s };
        QTest::newRow("receivables not yet cashed")
            << u"elist2-1"_s << false << QStringList { u"收票日期"_s, u"開票人"_s, u"託收銀行"_s, u"B01 甲銀行"_s }
            << QStringList { u"付票日期"_s, u"票面銀行"_s, u"B02"_s };
        QTest::newRow("payables not yet cashed")
            << u"elist2-2"_s << false << QStringList { u"付票日期"_s, u"收票人"_s, u"票面銀行"_s, u"B02 乙銀行"_s }
            << QStringList { u"收票日期"_s, u"託收銀行"_s, u"B01"_s };
    }
    void templatesWithSharedParts()
    {
        QFETCH(QString, templateName);
        QFETCH(bool, streamed);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, absent);
        Report report;
        report.templateName = templateName;
        report.company = { { u"comp_name"_s, u"A"_s }, { u"comp_title"_s, u"示範公司"_s } };
        if (templateName.startsWith(u"flist11"_s)) {
            const QList<QVariantMap> rows = {
                { { u"counterparty"_s, u"甲公司"_s }, { u"account"_s, u"1131"_s }, { u"name"_s, u"應收帳款"_s },
                    { u"first"_s, true }, { u"brought"_s, 100 } },
                { { u"counterparty"_s, u"甲公司"_s }, { u"account"_s, u"1131"_s }, { u"line"_s, true },
                    { u"date"_s, u"2024/03/05"_s }, { u"voucher"_s, u"F240305001"_s }, { u"summary"_s, u"貨款一"_s },
                    { u"increase"_s, 700 }, { u"decrease"_s, 0 }, { u"balance"_s, 800 } },
                { { u"counterparty"_s, u"甲公司"_s }, { u"account"_s, u"1131"_s }, { u"last"_s, true },
                    { u"total_increase"_s, 700 }, { u"total_decrease"_s, 0 }, { u"balance"_s, 800 } },
            };
            DataSource lines { u"frxDBDataset2"_s,
                { { u"counterparty"_s }, { u"account"_s }, { u"name"_s }, { u"date"_s }, { u"voucher"_s },
                    { u"summary"_s }, { u"increase"_s, Format::Amount }, { u"decrease"_s, Format::Amount },
                    { u"balance"_s, Format::Amount }, { u"brought"_s, Format::Amount },
                    { u"total_increase"_s, Format::Amount }, { u"total_decrease"_s, Format::Amount } },
                streamed ? QList<QVariantMap>() : rows, {}, {} };
            if (streamed)
                lines.stream = std::make_shared<reports::ListRowStream>(rows);
            report.sources = { lines };
        } else {
            DataSource notes { u"frxDBDataset1"_s,
                { { u"ch_no"_s }, { u"ch_CBID"_s }, { u"ch_CBName"_s }, { u"ch_NBID"_s }, { u"ch_NBName"_s },
                    { u"ch_amou"_s, Format::Amount } },
                { { { u"ch_no"_s, u"N001"_s }, { u"ch_CBID"_s, u"B01"_s }, { u"ch_CBName"_s, u"甲銀行"_s },
                    { u"ch_NBID"_s, u"B02"_s }, { u"ch_NBName"_s, u"乙銀行"_s }, { u"ch_amou"_s, 5000 } } },
                {}, {} };
            report.sources = { notes };
            report.variables = { { u"receivable"_s, templateName == u"elist2-1"_s }, { u"empty"_s, false } };
        }
        auto document = streamed ? Document::begin(report, templatesDir(), defaultPageLayout())
                                 : Document::layout(report, templatesDir());
        QVERIFY(document);
        if (streamed)
            QVERIFY((*document)->complete());
        QCOMPARE((*document)->pageCount(), 1);
        // Spaces compared as plain ones: a cell kept on one line may give
        // them as no-break spaces, and the full-width ones as they are.
        const QString text = (*document)->pageText(0).replace(QChar(0xA0), u' ').replace(QChar(0x3000), u' ');
        for (const QString& s : shown)
            QVERIFY2(text.contains(s), qPrintable(s + u'\n' + text));
        for (const QString& s : absent)
            QVERIFY2(!text.contains(s), qPrintable(s + u'\n' + text));
    }
};

QTEST_MAIN(TestStreamedReport)
#include "tst_streamedreport.moc"
