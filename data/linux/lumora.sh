#!/bin/sh
# Starts Lumora from its program folder, where its channel list DEZUV.dll and
# its pages (site/) are. Found relative to this launcher, so the installed
# tree works wherever it is unpacked.
here=$(dirname "$(readlink -f "$0")")
exec "$here/../lib/lumora/lumora" "$@"
