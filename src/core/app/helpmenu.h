#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QUrl>

namespace korvessa::helpmenu {

// What the top-level entries "&線上更新" and "&資料備份" and the help menu
// ("&關於...", "&票據手冊", "&會計手冊") and the news window reach outside the
// books. The web addresses are settings (QSettings "vaduvoza"/"zedodo",
// group "web"), so that a site can point them at its own server:
//   web/server           the maker's web server, "http://www.vaduvoza.com.tw" by default
//   web/update_url       the whole update address (default: server + the update page)
//   web/news_url         the whole news address (default: server + the news page)
//   web/news_timeout_ms  how long the news window waits for its page (default 5000)

QUrl updatePageUrl();
QUrl newsPageUrl();
int newsTimeoutMs();

// The news window shows at start-up on the first day of a month only.
bool newsDue(const QDate& today);

enum class Manual { Notes, Accounting };

// The manual's HTML file in the program folder's help/ folder.
QString manualPath(const QString& appDir, Manual manual);
// The caption the help menu gives it, without the accelerator: 票據手冊, 會計手冊.
QString manualTitle(Manual manual);

// The backup program laid beside the program.
QString backupProgramPath(const QString& programDir);

// The program's version and the day it was built (yyyy/MM/dd).
QString programVersion();
QString buildDate();

// What the program ships that others made, with their licences.
struct Shipped {
    QString name;
    QString licence;
};
QList<Shipped> shippedComponents();

} // namespace korvessa::helpmenu
