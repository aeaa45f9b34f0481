#!/bin/sh
# lock_folder.sh lock|unlock FOLDER: makes FOLDER hold "data.bin" ("ABC") with the folder and the
# file immutable, which binds root too (and so wine's programs run as root), or undoes it all.
# Where the file system takes no immutable attribute the folder is left out, and the tests that
# need it skip.
set -u
folder="$2"
chattr -R -i "$folder" 2>/dev/null
rm -rf "$folder"
[ "$1" = lock ] || exit 0
mkdir -p "$folder"
printf 'ABC' > "$folder/data.bin"
if ! chattr +i "$folder/data.bin" "$folder" 2>/dev/null; then
    chattr -R -i "$folder" 2>/dev/null
    rm -rf "$folder"
fi
exit 0
