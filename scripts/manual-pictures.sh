#!/usr/bin/env bash
# Takes the manuals' pictures again from the real windows (offscreen) and
# writes them into help/manuals/pictures, the copies kept in the repository
# and installed with the program. The build's own program folder gets fresh
# ones whenever the test suite runs (gui_tst_manualpictures).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build_korvessa --target gui_tst_manualpictures korvessa_files korvessa_pics
cd "$KORVESSA_BUILD/app"
KORVESSA_MANUAL_PICTURES="$KORVESSA_ROOT/help/manuals/pictures" \
    KORVESSA_SOURCE_DIR="$KORVESSA_ROOT" KORVESSA_APP_DIR="$KORVESSA_BUILD/app" \
    QT_QPA_PLATFORM=offscreen TZ=Asia/Taipei "$KORVESSA_BUILD/tests/gui_tst_manualpictures"
echo "pictures written to help/manuals/pictures"
