#include "gui/shell/newswindow.h"

#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace korvessa {

using namespace Qt::StringLiterals;

NewsWindow::NewsWindow(const QUrl& page, int timeoutMs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(u"vaduvoza"_s);
    setWindowTitle(u"最新消息"_s);
    resize(640, 480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(u"WebBrowser1"_s);
    m_browser->setOpenExternalLinks(true);
    m_browser->setPlainText(u"正在讀取最新消息…"_s);
    layout->addWidget(m_browser);
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    m_network = new QNetworkAccessManager(this);
    m_network->setTransferTimeout(timeoutMs);
    QNetworkRequest request(page);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { pageArrived(reply); });
}

void NewsWindow::pageArrived(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply->error() == QNetworkReply::NoError) {
        m_browser->document()->setBaseUrl(reply->url());
        m_browser->setHtml(QString::fromUtf8(reply->readAll()));
    } else {
        m_browser->setPlainText(u"目前無法連上最新消息的網頁，請稍後再試。\n\n%1\n%2"_s.arg(
            reply->url().toDisplayString(), reply->errorString()));
    }
    m_settled = true;
    Q_EMIT settled();
}

} // namespace korvessa
