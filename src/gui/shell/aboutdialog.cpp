#include "gui/shell/aboutdialog.h"

#include "core/app/helpmenu.h"
#include "gui/shell/application.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvessa {

using namespace Qt::StringLiterals;

AboutDialog::AboutDialog(const QSqlDatabase& books, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(u"AboutBox"_s);
    setWindowTitle(u"關於企業Korvessa"_s);
    auto* layout = new QVBoxLayout(this);

    auto* head = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(programIcon().pixmap(64, 64));
    head->addWidget(icon, 0, Qt::AlignTop);
    auto* title = new QLabel(this);
    title->setObjectName(u"ProductName"_s);
    title->setTextFormat(Qt::RichText);
    title->setText(u"<b style=\"font-size:16pt\">企業Korvessa</b><br>中小企業的會計與票據出納系統"_s);
    head->addWidget(title, 1);
    layout->addLayout(head);

    auto* version = new QLabel(u"版本 %1　建置日期 %2"_s.arg(helpmenu::programVersion(), helpmenu::buildDate()), this);
    version->setObjectName(u"Version"_s);
    layout->addWidget(version);

    auto* booksLabel = new QLabel(u"帳冊：%1"_s.arg(describeBooks(books)), this);
    booksLabel->setObjectName(u"Books"_s);
    booksLabel->setWordWrap(true);
    booksLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(booksLabel);

    QString rows;
    for (const helpmenu::Shipped& s : helpmenu::shippedComponents())
        rows += u"<tr><td>%1</td><td>　%2</td></tr>"_s.arg(s.name.toHtmlEscaped(), s.licence.toHtmlEscaped());
    auto* licences = new QLabel(this);
    licences->setObjectName(u"Licences"_s);
    licences->setTextFormat(Qt::RichText);
    licences->setText(u"<p>本程式使用下列元件與資料，依各自的授權條款散布：</p><table>%1</table>"_s.arg(rows));
    layout->addWidget(licences);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(u"確定"_s, QDialogButtonBox::AcceptRole);
    ok->setObjectName(u"OKButton"_s);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QString AboutDialog::describeBooks(const QSqlDatabase& books)
{
    if (!books.isValid())
        return u"未開啟"_s;
    if (books.driverName() == u"QPSQL"_s) {
        QString server = books.hostName();
        if (books.port() > 0)
            server += u':' + QString::number(books.port());
        return u"PostgreSQL 伺服器 %1，資料庫 %2，使用者 %3"_s.arg(server, books.databaseName(), books.userName());
    }
    return u"SQLite 桌上型資料庫 %1"_s.arg(QDir::toNativeSeparators(QDir::cleanPath(books.databaseName())));
}

} // namespace korvessa
