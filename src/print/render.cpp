#include "core/common/capitals.h"
#include "core/common/dates.h"
#include "print/document_p.h"

#include <QHash>
#include <QSet>

#include <kainjow/mustache.hpp>

using namespace Qt::StringLiterals;

namespace korvessa::print {

namespace {

namespace mu = kainjow::mustache;

std::string utf8(const QString& text)
{
    return text.toStdString();
}

mu::data valueData(const QVariant& value, int depth = 0)
{
    if (depth > 16)
        return mu::data(std::string());
    switch (value.typeId()) {
    case QMetaType::Bool:
        return mu::data(value.toBool());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        mu::data list(mu::data::type::list);
        for (const QVariant& item : value.toList())
            list.push_back(valueData(item, depth + 1));
        return list;
    }
    case QMetaType::QVariantMap: {
        mu::data object;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.set(utf8(it.key()), valueData(it.value(), depth + 1));
        return object;
    }
    default:
        return mu::data(utf8(plainText(value)));
    }
}

// A row's value by column name; rows read from PostgreSQL come with folded
// names, so a name that is not there exactly is looked up without case.
QVariant field(const QVariantMap& row, const QString& name)
{
    const auto it = row.constFind(name);
    if (it != row.cend())
        return *it;
    for (auto i = row.cbegin(); i != row.cend(); ++i)
        if (i.key().compare(name, Qt::CaseInsensitive) == 0)
            return *i;
    return {};
}

QString linkKey(const QVariantMap& row, const QStringList& columns)
{
    QString key;
    for (const QString& column : columns) {
        key += plainText(field(row, column)).trimmed();
        key += QChar(0x1f);
    }
    return key;
}

// A row's own values: every column formatted and raw as `<name>_raw` (with
// `<name>_capital` and `<name>_title` where the column asks), the row's
// other values as they are.
mu::data flatRowData(const DataSource& source, const QVariantMap& row, bool roc)
{
    mu::data object;
    QSet<QString> named;
    for (const Column& column : source.columns) {
        const QVariant value = field(row, column.name);
        object.set(utf8(column.name), mu::data(utf8(formatValue(value, column, roc))));
        object.set(utf8(column.name + u"_raw"_s), mu::data(utf8(plainText(value))));
        if (column.capitals) {
            const auto text = money::capitals(value, column.format == Format::Amount ? column.decimals : 0);
            object.set(utf8(column.name + u"_capital"_s), mu::data(utf8(text.value_or(QString()))));
        }
        if (column.format == Format::Date) {
            const QString date = plainText(value);
            object.set(utf8(column.name + u"_title"_s), mu::data(utf8(roc ? rocDateTitle(date) : date)));
        }
        named.insert(column.name.toLower());
    }
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        if (named.contains(it.key().toLower()))
            continue;
        object.set(utf8(it.key()), valueData(it.value()));
        object.set(utf8(it.key() + u"_raw"_s), mu::data(utf8(plainText(it.value()))));
    }
    return object;
}

class ContextBuilder {
public:
    explicit ContextBuilder(const Report& report)
        : m_report(report)
        , m_roc(printsRocDates(report))
    {
        const auto& sources = report.sources;
        m_children.resize(sources.size());
        m_byKey.resize(sources.size());
        for (qsizetype i = 0; i < sources.size(); ++i) {
            const DataSource& source = sources.at(i);
            if (source.master.isEmpty() || source.master == source.name)
                continue;
            for (qsizetype m = 0; m < sources.size(); ++m) {
                if (sources.at(m).name == source.master) {
                    m_children[m].append(int(i));
                    for (qsizetype r = 0; r < source.rows.size(); ++r)
                        m_byKey[i][linkKey(source.rows.at(r), source.linkColumns)].append(int(r));
                    break;
                }
            }
        }
    }

    mu::data build() const
    {
        mu::data context;
        for (auto it = m_report.variables.cbegin(); it != m_report.variables.cend(); ++it) {
            if (!m_report.dateVariables.contains(it.key())) {
                context.set(utf8(it.key()), valueData(it.value()));
                continue;
            }
            const QString date = plainText(it.value());
            context.set(utf8(it.key()), mu::data(utf8(m_roc ? rocDateText(date) : date)));
            context.set(utf8(it.key() + u"_title"_s), mu::data(utf8(m_roc ? rocDateTitle(date) : date)));
        }
        for (qsizetype i = 0; i < m_report.sources.size(); ++i) {
            const DataSource& source = m_report.sources.at(i);
            mu::data list(mu::data::type::list);
            for (const QVariantMap& row : source.rows)
                list.push_back(rowData(int(i), row, 0));
            context.set(utf8(source.name), list);
        }
        mu::data company;
        for (auto it = m_report.company.cbegin(); it != m_report.company.cend(); ++it)
            company.set(utf8(it.key()), mu::data(utf8(plainText(it.value()))));
        context.set("company", company);
        if (!m_report.variables.contains(u"report_title"_s))
            context.set("report_title", mu::data(utf8(m_report.title)));
        return context;
    }

private:
    mu::data rowData(int sourceIndex, const QVariantMap& row, int depth) const
    {
        const DataSource& source = m_report.sources.at(sourceIndex);
        mu::data object = flatRowData(source, row, m_roc);
        if (depth < 8) {
            for (const int child : m_children.at(sourceIndex)) {
                const DataSource& detail = m_report.sources.at(child);
                mu::data list(mu::data::type::list);
                const auto rows = m_byKey.at(child).value(linkKey(row, detail.linkColumns));
                for (const int r : rows)
                    list.push_back(rowData(child, detail.rows.at(r), depth + 1));
                object.set(utf8(detail.name), list);
            }
        }
        return object;
    }

    const Report& m_report;
    const bool m_roc;
    QList<QList<int>> m_children;
    QList<QHash<QString, QList<int>>> m_byKey;
};

} // namespace

Result<QString> renderTemplate(const Report& report, const QString& templateText)
{
    mu::mustache tmpl(utf8(templateText));
    if (!tmpl.is_valid())
        return Refusal::rule(u"報表錯誤"_s,
            u"報表範本 %1 無法處理：%2"_s.arg(report.templateName, QString::fromStdString(tmpl.error_message())));
    const std::string html = tmpl.render(ContextBuilder(report).build());
    if (!tmpl.is_valid())
        return Refusal::rule(u"報表錯誤"_s,
            u"報表範本 %1 無法處理：%2"_s.arg(report.templateName, QString::fromStdString(tmpl.error_message())));
    return QString::fromStdString(html);
}

Result<std::optional<StreamTemplate>> cutTemplate(
    const Report& report, const QString& templateText, const DataSource& source)
{
    const QString open = u"{{#"_s + source.name + u"}}"_s;
    const QString close = u"{{/"_s + source.name + u"}}"_s;
    const qsizetype start = templateText.indexOf(open);
    if (start < 0)
        return std::optional<StreamTemplate>();
    // The matching end, sections of the same name nested inside counted.
    qsizetype at = start + open.size();
    qsizetype end = -1;
    for (int depth = 1; depth > 0;) {
        const qsizetype nextOpen = templateText.indexOf(open, at);
        const qsizetype nextClose = templateText.indexOf(close, at);
        if (nextClose < 0)
            return std::optional<StreamTemplate>();
        if (nextOpen >= 0 && nextOpen < nextClose) {
            ++depth;
            at = nextOpen + open.size();
        } else {
            --depth;
            at = nextClose + close.size();
            end = nextClose;
        }
    }
    // The parts around the section must stand as templates of their own:
    // the section is at the top level.
    mu::mustache headTemplate(utf8(templateText.left(start)));
    mu::mustache tailTemplate(utf8(templateText.mid(end + close.size())));
    if (!headTemplate.is_valid() || !tailTemplate.is_valid())
        return std::optional<StreamTemplate>();
    const mu::data context = ContextBuilder(report).build();
    StreamTemplate cut;
    cut.head = QString::fromStdString(headTemplate.render(context));
    cut.tail = QString::fromStdString(tailTemplate.render(context));
    const qsizetype table = cut.head.lastIndexOf(u"<table"_s, -1, Qt::CaseInsensitive);
    const qsizetype tableEnd = cut.tail.indexOf(u"</table>"_s, 0, Qt::CaseInsensitive);
    if (table < 0 || tableEnd < 0)
        return std::optional<StreamTemplate>();
    // Later pages open the table with its header rows only, not with rows
    // the head prints once before the streamed ones.
    cut.tableOpen = cut.head.mid(table);
    cut.firstRows = int(cut.tableOpen.count(u"<tr"_s, Qt::CaseInsensitive));
    const qsizetype headEnd = cut.tableOpen.indexOf(u"</thead>"_s, 0, Qt::CaseInsensitive);
    if (headEnd >= 0)
        cut.tableOpen = cut.tableOpen.left(headEnd + 8);
    cut.headerRows = int(cut.tableOpen.count(u"<tr"_s, Qt::CaseInsensitive));
    cut.tableClose = cut.tail.left(tableEnd + 8);

    auto body = std::make_shared<mu::mustache>(utf8(templateText.mid(start + open.size(), end - start - open.size())));
    if (!body->is_valid())
        return Refusal::rule(u"報表錯誤"_s,
            u"報表範本 %1 無法處理：%2"_s.arg(report.templateName, QString::fromStdString(body->error_message())));
    const bool roc = printsRocDates(report);
    cut.renderRow = [body, source, roc](const QVariantMap& row) {
        return QString::fromStdString(body->render(flatRowData(source, row, roc)));
    };
    return std::optional<StreamTemplate>(std::move(cut));
}

} // namespace korvessa::print
