# Helpers sourced by the shell scripts (POSIX sh):   . "$ROOT/scripts/lib/common.sh"

# The Windows path of a Unix path, through Wine's drive Z: (the root of the Unix file system).
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

# The screen of the X server that runs Wine where there is no display: large enough for the wizard
# and for a Wine desktop of the same size.
SV_SCREEN_SIZE=1024x768
SV_XVFB_SCREEN="-screen 0 ${SV_SCREEN_SIZE}x24"

# Runs a command under a new Xvfb server on a free display number with that screen.
sv_xvfb_run() { xvfb-run -a -s "$SV_XVFB_SCREEN" "$@"; }
