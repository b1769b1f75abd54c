#pragma once

#include <QDialog>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTextBrowser;

namespace korvessa {

// "最新消息" (window `vaduvoza`): the maker's news page, shown at start-up on
// the first day of a month. The page is fetched while the window is already
// up, with a short timeout: without a network the window says so in a plain
// sentence and start-up goes on when it is closed.
class NewsWindow : public QDialog {
    Q_OBJECT

public:
    explicit NewsWindow(const QUrl& page, int timeoutMs, QWidget* parent = nullptr);

    QTextBrowser* browser() const { return m_browser; }
    // Whether the page has arrived or failed.
    bool isSettled() const { return m_settled; }

Q_SIGNALS:
    void settled();

private:
    void pageArrived(QNetworkReply* reply);

    QTextBrowser* m_browser;
    QNetworkAccessManager* m_network;
    bool m_settled = false;
};

} // namespace korvessa
