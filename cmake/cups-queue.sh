#!/bin/sh
# cups-queue.sh start|stop FOLDER: a private print server for the print tests. start runs a cupsd of
# its own (configuration, spool, logs and a unix socket, FOLDER/cups.sock, all in FOLDER; no TCP
# port) with one queue, "tintora-pdf", on the cups-pdf backend, which writes each job as a PDF into
# FOLDER/out; it returns once the queue accepts jobs. stop ends that cupsd and removes FOLDER.
#
# cups-pdf reads its settings only from /etc/cups (cups-pdf-<name>.conf for a device URI
# cups-pdf:/<name>), so start writes one file there, named after this server's own socket, and
# stop removes it: the system's cups-pdf.conf and queues stay as they are. Each PDF's name ends in
# "-job_<id>.pdf" (Label 2): a batch printed as several jobs of one title keeps every job's PDF.
# The backend must run as root (cupsd runs a backend that only root may execute as root), so the
# tests that print run as root, as they do in CI.
set -e
folder="$2"
[ -n "$folder" ] || { echo "usage: cups-queue.sh start|stop FOLDER" >&2; exit 2; }

# The queue's own name for cups-pdf's settings file: one per build folder, so that two build
# trees printing at once do not share an output folder.
name="tintora-$(printf '%s' "$folder" | cksum | cut -d' ' -f1)"
pdfconf="/etc/cups/cups-pdf-$name.conf"

stop() {
  if [ -f "$folder/pid" ]; then
    pid="$(cat "$folder/pid")"
    kill "$pid" 2>/dev/null || true
    i=0
    while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do
      sleep 0.05
      i=$((i + 1))
    done
  fi
  rm -f "$pdfconf"
  rm -rf "$folder"
}

case "$1" in
start)
  stop
  mkdir -p "$folder/etc/ppd" "$folder/spool/tmp" "$folder/cache" "$folder/state/certs" "$folder/log" \
    "$folder/out" "$folder/pdf-spool"
  folder="$(cd "$folder" && pwd)"
  pdfconf="/etc/cups/cups-pdf-$name.conf"
  # The filters run as lp: they read the job from the spool and cups-pdf hands them its files.
  chmod 0755 "$folder" "$folder/etc" "$folder/log" "$folder/out"
  chmod 1777 "$folder/spool/tmp" "$folder/pdf-spool"
  cat >"$folder/etc/cups-files.conf" <<EOF
ServerRoot $folder/etc
RequestRoot $folder/spool
TempDir $folder/spool/tmp
CacheDir $folder/cache
StateDir $folder/state
AccessLog $folder/log/access_log
ErrorLog $folder/log/error_log
PageLog $folder/log/page_log
User lp
Group lp
SystemGroup root
FileDevice No
EOF
  cat >"$folder/etc/cupsd.conf" <<EOF
Listen $folder/cups.sock
LogLevel warn
Browsing No
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
  cat >"$pdfconf" <<EOF
Out $folder/out
AnonDirName $folder/out
Spool $folder/pdf-spool
Log $folder/log
UserUMask 0022
Grp root
Label 2
EOF
  # -l: on demand, in the foreground as far as its parent is concerned; -f keeps it ours to end.
  cupsd -f -c "$folder/etc/cupsd.conf" -s "$folder/etc/cups-files.conf" </dev/null >"$folder/log/cupsd.out" 2>&1 &
  echo $! >"$folder/pid"
  i=0
  while [ ! -S "$folder/cups.sock" ] && [ $i -lt 200 ]; do
    sleep 0.05
    i=$((i + 1))
  done
  [ -S "$folder/cups.sock" ] || { cat "$folder/log/cupsd.out" "$folder/log/error_log" >&2 2>/dev/null; exit 1; }
  ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd
  lpadmin -h "$folder/cups.sock" -p tintora-pdf -E -v "cups-pdf:/$name" -P "$ppd"
  lpadmin -h "$folder/cups.sock" -d tintora-pdf
  ;;
stop)
  stop
  ;;
*)
  echo "usage: cups-queue.sh start|stop FOLDER" >&2
  exit 2
  ;;
esac
