#include "gui/shell/pickaction.h"

#include <QAction>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

namespace korvessa {

using namespace Qt::StringLiterals;

namespace {

QIcon ellipsisIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.drawText(pixmap.rect(), Qt::AlignCenter, u"…"_s);
    return QIcon(pixmap);
}

} // namespace

QAction* addPickAction(QLineEdit* edit, const QString& toolTip)
{
    QAction* action = edit->addAction(ellipsisIcon(), QLineEdit::TrailingPosition);
    action->setObjectName(u"pickAction"_s);
    action->setToolTip(toolTip);
    return action;
}

bool triggerPickAction(QLineEdit* edit, const QKeyEvent* key)
{
    if (!edit || key->key() != Qt::Key_F4)
        return false;
    auto* pick = edit->findChild<QAction*>(u"pickAction"_s);
    if (!pick)
        return false;
    pick->trigger();
    return true;
}

} // namespace korvessa
