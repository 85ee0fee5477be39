# Helpers that GUI tests source: start the real program under the X server that
# under_xvfb made, wait for its windows, take screenshots and close it again.
# Screenshots go to $GUI_SHOTS (default: the current folder).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/documents.sh"

GUI_SHOTS=${GUI_SHOTS:-$PWD}
GUI_PID=
# Every wait polls every tenth of a second, up to this many seconds (a sanitized
# program starts slowly).
GUI_WAIT_SECONDS=${GUI_WAIT_SECONDS:-60}

gui_fail() {
  echo "GUI test failed: $*" >&2
  if [[ -n ${GUI_HOME:-} && -s $GUI_HOME/program.log ]]; then
    echo "--- program output" >&2
    cat "$GUI_HOME/program.log" >&2
  fi
  exit 1
}

gui_cleanup() {
  if [[ -n $GUI_PID ]] && kill -0 "$GUI_PID" 2>/dev/null; then kill -KILL "$GUI_PID" 2>/dev/null || true; fi
  gui_clipboard_release
  if [[ -n ${GUI_HOME:-} ]]; then rm -rf "$GUI_HOME"; fi
}

# Starts PROGRAM ARGS... in the background with a private home, so that a test never
# reads or changes the user's settings; its output goes to a log shown on failure. A
# test that sets GUI_HOME to a fresh folder of its own first can put settings there.
gui_start() {
  GUI_HOME=${GUI_HOME:-$(mktemp -d)}
  trap gui_cleanup EXIT
  mkdir -p "$GUI_SHOTS" "$GUI_HOME/config" "$GUI_HOME/data" "$GUI_HOME/tmp"
  # Its own runtime folder too: a program of another test running at the same time would
  # otherwise be the running instance that this one hands its start over to.
  mkdir -m 0700 "$GUI_HOME/runtime"
  # exec: the background job is the program itself, which the test signals and waits for.
  gui_env exec "$@" > "$GUI_HOME/program.log" 2>&1 &
  GUI_PID=$!
}

# The folder of the tests' xdg-open, which records what the program opens instead of
# opening it.
GUI_FAKE_LAUNCHER=$(cd "$(dirname "${BASH_SOURCE[0]}")/fake-launcher" && pwd)

# Runs PROGRAM ARGS... in the started program's private home and folders. Its temporary
# files (exports, label sheets) stay there too, and the toolkit keeps its own settings in
# memory: without a session bus it would complain at every file dialog. The tests'
# xdg-open comes first on its PATH; what it has read through is listed in
# $GUI_HOME/viewed.
gui_env() {
  XDG_CONFIG_HOME=$GUI_HOME/config XDG_DATA_HOME=$GUI_HOME/data XDG_RUNTIME_DIR=$GUI_HOME/runtime \
    TMPDIR=$GUI_HOME/tmp GSETTINGS_BACKEND=memory PATH=$GUI_FAKE_LAUNCHER:$PATH GUI_VIEWED=$GUI_HOME/viewed "$@"
}

# Whether the started program's output holds the line part TEXT.
gui_logged() {
  grep -qF -- "$1" "$GUI_HOME/program.log"
}

# Whether the started program's output holds the line part TEXT at least COUNT times.
gui_logged_times() {
  (($(grep -cF -- "$2" "$GUI_HOME/program.log" || true) >= $1))
}

# Types TEXT into the window titled TITLE.
gui_type() {
  gui_focus "$1" > /dev/null
  xdotool type --delay 20 "$2"
}

# Whether the settings store of the started program holds VALUE under NAME, written as
# its file writes it ({"dword":2}, {"string":""}).
gui_setting_is() {
  tr -d ' \n' < "$GUI_HOME/config/Tarnwick/Numbrell/1.0.reg" | grep -qF "\"$1\":$2"
}

# Types KEYS... (xdotool's names) into the window titled TITLE. The keys come as real
# input, which GTK takes where it ignores sent events.
gui_keys() {
  gui_focus "$1" > /dev/null
  shift
  xdotool key "$@"
}

# Gives the window titled TITLE the keyboard, as a window manager would, and prints its
# id. The main window that gets it from elsewhere hands it to its page only after it
# has seen itself activated: a key sent before that is lost, so the wait is for the
# program to say that its page has the keyboard.
gui_focus() {
  local window focused
  window=$(gui_shown_window_id "$1")
  # With the focus nowhere (PointerRoot), xdotool fails to name it.
  focused=$(xdotool getwindowfocus 2> /dev/null || echo 0)
  if ((focused == window)) || ! gui_is_main_window_title "$1"; then
    xdotool windowfocus --sync "$window"
  else
    local said
    said=$(grep -cF "the page shown has the keyboard" "$GUI_HOME/program.log" || true)
    xdotool windowfocus --sync "$window"
    gui_poll "the page shown to have the keyboard" gui_logged_times $((said + 1)) "the page shown has the keyboard"
  fi
  echo "$window"
}

# Whether TITLE is the main window's: the program's name, or it and a document list's.
gui_is_main_window_title() {
  [[ $1 == Numbrell || $1 == "Numbrell - "* ]]
}

# The id of the viewable top-level window titled TITLE.
gui_window_id() {
  xwininfo -name "$1" 2>/dev/null | awk '/Window id:/ { print $4; exit }'
}

# The id of the top-level window titled TITLE once it is shown: keys sent to a window
# not yet mapped are lost.
gui_shown_window_id() {
  gui_poll "window \"$1\" shown" gui_window_geometry "$1" > /dev/null
  gui_window_id "$1"
}

# Calls COMMAND ARGS... until it succeeds; fails the test when the program has ended or
# the time is up.
gui_poll() {
  local -r what=$1
  shift
  local tries
  for ((tries = GUI_WAIT_SECONDS * 10; tries > 0; tries--)); do
    if "$@"; then return 0; fi
    kill -0 "$GUI_PID" 2>/dev/null || gui_fail "the program ended while waiting for $what"
    sleep 0.1
  done
  gui_fail "no $what within $GUI_WAIT_SECONDS seconds"
}

# Answers the file dialog that the program has just opened with PATH, typed into its
# location field, and leaves a screenshot of the dialog as $GUI_SHOTS/SHOT.png.
gui_answer_file_dialog() {
  gui_poll "the file dialog" gui_file_dialog_title > /dev/null
  local -r title=$(gui_file_dialog_title)
  # GTK takes typed keys only once the dialog has drawn its name field.
  gui_screenshot_window "$title" "$2"
  # The path typed replaces the whole name field, the name the save dialog suggests too.
  gui_keys "$title" ctrl+l ctrl+a
  gui_type "$title" "$1"
  # Return while the name field still completes what was typed would be lost.
  sleep 1
  gui_keys "$title" Return
  gui_poll "the file dialog closed" bash -c "! xwininfo -name '$title' > /dev/null 2>&1"
}

# The title of the document-list file dialog that is shown, named after its menu entry.
gui_file_dialog_title() {
  local title
  for title in "Open Document List" "Save Document List As"; do
    if gui_window_geometry "$title" > /dev/null; then
      echo "$title"
      return 0
    fi
  done
  return 1
}

GUI_CLIPBOARD_PID=
# Offers PATHS... on the clipboard as a file manager's copy does (text/uri-list), until
# gui_clipboard_release or the end of the test.
gui_clipboard_offer() {
  gui_clipboard_release
  local list="" path
  for path in "$@"; do list+="file://$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$path")"$'\r\n'; done
  printf '%s' "$list" | xclip -quiet -selection clipboard -t text/uri-list -i > /dev/null 2>&1 &
  GUI_CLIPBOARD_PID=$!
  gui_poll "the clipboard offer" bash -c "timeout 10 xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -q text/uri-list"
}

gui_clipboard_release() {
  if [[ -n $GUI_CLIPBOARD_PID ]]; then
    kill "$GUI_CLIPBOARD_PID" 2>/dev/null || true
    wait "$GUI_CLIPBOARD_PID" 2>/dev/null || true
    GUI_CLIPBOARD_PID=
  fi
}

# Prints "X Y WIDTH HEIGHT" of the viewable top-level window titled TITLE.
gui_window_geometry() {
  xwininfo -name "$1" 2>/dev/null | gui_viewable_geometry
}

# The same of the window with the id WINDOW.
gui_id_geometry() {
  xwininfo -id "$1" 2>/dev/null | gui_viewable_geometry
}

# "X Y WIDTH HEIGHT" from xwininfo's description of a viewable window on standard input.
gui_viewable_geometry() {
  awk '
    /Absolute upper-left X:/ { x = $NF }
    /Absolute upper-left Y:/ { y = $NF }
    /Width:/ { w = $NF }
    /Height:/ { h = $NF }
    /Map State: IsViewable/ { viewable = 1 }
    END { if (!viewable) exit 1; print x, y, w, h }'
}

# The id of a menu that the program shows beside its window titled TITLE: another
# viewable window of the program.
gui_menu_id() {
  local main id
  main=$(gui_window_id "$1")
  [[ -n $main ]] || return 1
  for id in $(xdotool search --onlyvisible --class numbrell 2>/dev/null); do
    if ((id != main)); then
      echo "$id"
      return 0
    fi
  done
  return 1
}

# Whether the menu shown beside the window titled TITLE is drawn in the screenshot FILE.
gui_menu_drawn_in() {
  local menu geometry
  menu=$(gui_menu_id "$1") || return 1
  geometry=$(gui_id_geometry "$menu") || return 1
  gui_area_drawn_in "$geometry" "$2"
}

# Opens the menu of the window titled TITLE that KEY (Alt and its mnemonic) opens, waits
# until it is drawn and leaves the screen as $GUI_SHOTS/NAME.png; the menu stays open.
gui_screenshot_menu() {
  gui_keys "$1" "$2"
  gui_poll "the menu of $2 shown" gui_menu_id "$1" > /dev/null
  gui_poll "the menu of $2 drawn" gui_shoot_menu "$1" "$3"
  echo "screenshot: $GUI_SHOTS/$3.png"
}

gui_shoot_menu() {
  import -window root "$GUI_SHOTS/$2.png" 2>/dev/null && gui_menu_drawn_in "$1" "$GUI_SHOTS/$2.png"
}

# Closes the menu open beside the window titled TITLE.
gui_close_menu() {
  xdotool key Escape
  gui_poll "the menu closed" gui_no_menu "$1"
}

gui_no_menu() {
  ! gui_menu_id "$1" > /dev/null
}

# Whether the screen area of the window titled TITLE in the screenshot FILE holds drawn
# pixels: under_xvfb's screen is black where nothing is drawn.
gui_drawn_in() {
  local geometry
  geometry=$(gui_window_geometry "$1") || return 1
  gui_area_drawn_in "$geometry" "$2"
}

# The same of the area "X Y WIDTH HEIGHT".
gui_area_drawn_in() {
  local x y w h
  read -r x y w h <<< "$1"
  local mean
  mean=$(convert "$2" -crop "${w}x${h}+${x}+${y}" +repage -format '%[fx:mean]' info:) || return 1
  awk -v mean="$mean" 'BEGIN { exit !(mean > 0.05) }'
}

gui_shoot_and_check() {
  import -window root "$GUI_SHOTS/$2.png" 2>/dev/null && gui_drawn_in "$1" "$GUI_SHOTS/$2.png"
}

# Waits until the window titled TITLE is shown and drawn, and leaves the screen as
# $GUI_SHOTS/NAME.png.
gui_screenshot_window() {
  gui_poll "window \"$1\"" gui_window_geometry "$1" > /dev/null
  gui_poll "drawn window \"$1\"" gui_shoot_and_check "$1" "$2"
  echo "screenshot: $GUI_SHOTS/$2.png"
}

# Asks the program to close the way a session end does, and expects it to finish cleanly.
gui_close() {
  kill -TERM "$GUI_PID"
  local tries
  for ((tries = GUI_WAIT_SECONDS * 10; tries > 0; tries--)); do
    kill -0 "$GUI_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$GUI_PID" 2>/dev/null && gui_fail "the program did not close within $GUI_WAIT_SECONDS seconds"
  local status=0
  wait "$GUI_PID" || status=$?
  GUI_PID=
  ((status == 0)) || gui_fail "the program ended with status $status"
}
