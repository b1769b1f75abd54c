// korvessa-backup: backs up and restores the books that link.txt in the
// working folder names. The desktop program's "&資料備份" starts it there.

#include "gui/shell/application.h"
#include "gui/shell/backupwindow.h"

#include <QDir>

int main(int argc, char* argv[])
{
    korvessa::KorvessaApplication app(argc, argv);
    korvessa::BackupWindow window(QDir::currentPath());
    window.show();
    return app.exec();
}
